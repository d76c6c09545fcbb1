// Virla: start-up of the global services and the first scene.
#include <cstdio>
#include <memory>

#include "art/art.h"
#include "core/util/log.h"
#include "engine/app/app_loop.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/mixer.h"
#include "engine/io/files.h"
#include "engine/platform/launch_args.h"
#include "engine/platform/platform.h"
#include "engine/platform/window.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "game/net/cloud_saves.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/lang.h"
#include "game/services/render_profile.h"
#include "game/services/settings.h"
#include "game/services/sfx.h"
#include "game/services/toon_shading.h"
#include "game/services/touch_input.h"
#include "game/services/world_clock.h"
#include "game/world/region_scene.h"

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

    // Settings: before the sound cues (it makes the buses) and the render profile; the input
    // map first, so the saved key bindings find their actions.
    Settings::register_actions(InputMap::instance());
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

    // Touch gestures: need nothing.
    tree.root()->add_child(std::make_unique<TouchInput>());

    // The window and the loop that draws the world and the interface into it.
    std::string why;
    std::unique_ptr<Window> window = Window::open(WindowConfig{}, &why);
    if (!window) {
        log::error("[app] sin ventana: " + why);
        Sfx::instance = nullptr;
        ToonShading::instance = nullptr;
        AudioMixer::set_main(nullptr);
        return 1;
    }
    AppLoop loop(tree, *window);
    if (std::string err = loop.init(); !err.empty()) log::warning("[app] " + err);
    // The game saves before a close and ends the program itself (after asking, if the save failed).
    loop.set_quit_on_close(false);
    game_state->watch_window(tree.close_requested, tree.focus_changed);

    // The render profile: after the settings, with the window and its renderer.
    RenderProfile profile(&settings, &loop.renderer());
    RenderProfile::instance = &profile;
    profile.start(window->drawable_size());
    profile.watch(*window);

    // The first scene: the main menu (an empty stand-in until the menu is registered).
    SceneRegistry& scenes = SceneRegistry::instance();
    RegionScene::install(scenes);
    if (!scenes.has(GameState::MENU)) scenes.add(GameState::MENU, [] { return std::make_unique<Node>("MainMenu"); });
    if (std::string err = tree.change_scene(GameState::MENU); !err.empty()) log::error("[app] " + err);

    const int code = loop.run();

    RenderProfile::instance = nullptr;
    Sfx::instance = nullptr;
    ToonShading::instance = nullptr;
    AudioMixer::set_main(nullptr);
    return code;
}
