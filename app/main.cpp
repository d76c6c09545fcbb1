// Virla: start-up of the global services and the first scene.
#include <cstdio>
#include <memory>

#include "art/art.h"
#include "core/util/log.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/mixer.h"
#include "engine/io/files.h"
#include "engine/platform/launch_args.h"
#include "engine/platform/platform.h"
#include "engine/scene/scene_tree.h"
#include "game/net/cloud_saves.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/lang.h"
#include "game/services/settings.h"
#include "game/services/sfx.h"
#include "game/services/toon_shading.h"
#include "game/services/touch_input.h"
#include "game/services/world_clock.h"

using namespace virla;

int main(int argc, char** argv) {
    LaunchArgs::set(argc, argv);
    Resources::set_root(Resources::find_root(LaunchArgs::value("root"), platform::executable_dir()));
    art::install();

    // The global services, in start-up order. Each one only leans on those above it.

    // Event bus: needs nothing; precedes everything that subscribes at start.
    EventBus bus;
    EventBus::instance = &bus;

    // Language: before the data, whose texts are translated as they load.
    static DataRegistry registry;
    DataRegistry::instance = &registry;
    Lang lang;
    Lang::instance = &lang;
    lang.start();
    lang.attach(registry);

    if (LaunchArgs::flag("--check-data")) {
        const bool ok = registry.load_all();
        if (ok) {
            std::printf("%s\n", registry.summary_line().c_str());
            std::printf("[data] datos correctos (%zu avisos)\n", registry.warnings.size());
        } else {
            std::fprintf(stderr, "[data] %s\n", registry.error_report().c_str());
        }
        return ok ? 0 : 1;
    }

    // The mixer the buses live on; without an output device the game runs silent.
    AudioMixer mixer;
    AudioMixer::set_main(&mixer);
    SdlAudioDevice audio_device;
    if (std::string why = audio_device.open(mixer); !why.empty())
        log::warning("[sfx] sin salida de sonido: " + why);
    MixerSettingsAudio settings_audio(mixer);

    // Settings: before the sound cues (it makes the buses) and the render profile.
    Settings settings;
    Settings::instance = &settings;
    settings.set_audio(&settings_audio);
    settings.start();

    // Game data: everything at once; invalid data ends the program here.
    if (!registry.start()) return 1;

    // Services that live in the scene tree (they get frame updates and input).
    SceneTree tree;

    // Game state: needs the bus and the loaded data.
    auto* game_state = tree.root()->add_child(std::make_unique<GameState>(&registry, &bus));
    GameState::instance = game_state;
    game_state->start();

    // World clock: needs the loaded data (start time and day length).
    auto* clock = tree.root()->add_child(std::make_unique<WorldClock>(registry.progression));
    WorldClock::instance = clock;

    // Sound cues: after the bus and the settings (its bus "Efectos" exists by now).
    Sfx sfx;
    Sfx::instance = &sfx;
    sfx.start(&bus, &registry);

    // The online service (after the bus) starts here once it exists.

    // Cloud copies: after the online service; signed out until it exists.
    CloudSaves cloud;
    CloudSaves::instance = &cloud;
    game_state->set_cloud(&cloud);

    // Toon shading: before the first scene, since it converts what enters after it.
    ToonShading toon;
    ToonShading::instance = &toon;
    toon.start();

    // The render profile (after the settings) starts with the window and its renderer.

    // Touch gestures: need nothing.
    tree.root()->add_child(std::make_unique<TouchInput>());

    // The window and the first scene come next; until then the start-up ends here.
    Sfx::instance = nullptr;
    ToonShading::instance = nullptr;
    AudioMixer::set_main(nullptr);
    return 0;
}
