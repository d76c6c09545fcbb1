#include "app/program.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "art/art.h"
#include "core/util/log.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/mixer.h"
#include "engine/io/files.h"
#include "engine/platform/launch_args.h"
#include "engine/platform/platform.h"
#include "engine/platform/window.h"
#include "engine/scene/scene_registry.h"
#include "game/hud/game_windows.h"
#include "game/menu/character_select_stage.h"
#include "game/menu/main_menu.h"
#include "game/net/remote_player.h"
#include "game/services/cloud_saves.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/lang.h"
#include "game/services/online.h"
#include "game/services/render_profile.h"
#include "game/services/settings.h"
#include "game/services/sfx.h"
#include "game/services/toon_shading.h"
#include "game/services/touch_input.h"
#include "game/services/world_clock.h"
#include "game/ui/goose_dialog.h"
#include "game/ui/language_picker.h"
#include "game/ui/online_window.h"
#include "game/ui/peer_play.h"
#include "game/hud/hud.h"
#include "game/hud/party_frames.h"
#include "game/world/party_guests.h"
#include "game/world/region.h"
#include "game/world/region_scene.h"
#include "game/style/ui_theme.h"
#ifndef __EMSCRIPTEN__
#include "scenes/dev/dev_scenes.h"
#endif

namespace virla {

namespace {
// A scene change whose failure is logged, not fatal.
void change_scene_logged(SceneTree& tree, const std::string& path) {
    if (std::string err = tree.change_scene(path); !err.empty()) log::error("[app] " + err);
}
}  // namespace

struct Program::Services {
    EventBus bus;
    DataRegistry registry;
    Lang lang;
    AudioMixer mixer;
    SdlAudioDevice audio_device;
    std::unique_ptr<MixerSettingsAudio> settings_audio;
    Settings settings;
    Sfx sfx;
    CloudSaves cloud;
    ToonShading toon;
    std::unique_ptr<RenderProfile> profile;
};

Program::Program() = default;

Program::~Program() {
    // The scene goes first: its objects still reach the services while they leave (the tree
    // would free its children in order, the services before the scene).
    if (tree_)
        if (Node* scene = tree_->current_scene()) scene->free_now();
    loop_.reset();
    tree_.reset();
    window_.reset();
    RenderProfile::instance = nullptr;
    Sfx::instance = nullptr;
    ToonShading::instance = nullptr;
    CloudSaves::instance = nullptr;
    Online::instance = nullptr;
    Settings::instance = nullptr;
    Lang::instance = nullptr;
    DataRegistry::instance = nullptr;
    EventBus::instance = nullptr;
    GameState::instance = nullptr;
    WorldClock::instance = nullptr;
    LanguagePicker::reload_scene = nullptr;
    MainMenu::screen_size = nullptr;
    AudioMixer::set_main(nullptr);
}

bool Program::can_show_window() {
    if (platform::has_display()) return true;
    const char* drv = std::getenv("SDL_VIDEODRIVER");
    return drv && std::string_view(drv) == "offscreen";
}

std::unique_ptr<Program> Program::start(const Options& options, std::string* why, int* exit_code) {
    auto fail = [&](const std::string& reason, int code) -> std::unique_ptr<Program> {
        if (why) *why = reason;
        if (exit_code) *exit_code = code;
        return nullptr;
    };
    if (options.window && !can_show_window())
        return fail("No hay pantalla: Virla necesita una ventana para jugar (en una máquina sin pantalla, "
                    "probá «xvfb-run make play»).",
                    2);
    art::install();
    std::unique_ptr<Program> p(new Program());
    p->services_ = std::make_unique<Services>();
    Services& s = *p->services_;

    // The global services, in start-up order. Each one only leans on those above it.
    // Event bus: needs nothing; precedes everything that subscribes at start.
    EventBus::instance = &s.bus;
    // Language: before the data, whose texts are translated as they load.
    DataRegistry::instance = &s.registry;
    Lang::instance = &s.lang;
    s.lang.start();
    s.lang.attach(s.registry);

    // The mixer the buses live on; without an output device the game runs silent.
    AudioMixer::set_main(&s.mixer);
    if (std::string err = s.audio_device.open(s.mixer); !err.empty()) log::warning("[sfx] sin salida de sonido: " + err);
    s.settings_audio = std::make_unique<MixerSettingsAudio>(s.mixer);

    // Settings: before the sound cues (it makes the buses) and the render profile; the input
    // map first, so the saved key bindings find their actions.
    Settings::register_actions(InputMap::instance());
    Settings::instance = &s.settings;
    s.settings.set_audio(s.settings_audio.get());
    s.settings.start();

    // Game data: everything at once; invalid data ends the program here.
    if (!s.registry.start()) return fail("[data] datos inválidos", 1);

    // Services that live in the scene tree (they get frame updates and input).
    p->tree_ = std::make_unique<SceneTree>();
    SceneTree& tree = *p->tree_;
    auto* game_state = tree.root()->add_child(std::make_unique<GameState>(&s.registry, &s.bus));
    GameState::instance = game_state;
    p->game_state_ = game_state;
    game_state->start();
    game_state->set_scene_changer([&tree](const std::string& path) {
        change_scene_logged(tree, path);
    });

    // World clock: needs the loaded data (start time and day length).
    WorldClock::instance = tree.root()->add_child(std::make_unique<WorldClock>(s.registry.progression));
    // Sound cues: after the bus and the settings (its bus "Efectos" exists by now).
    Sfx::instance = &s.sfx;
    s.sfx.start(&s.bus, &s.registry);
    // The online service: after the bus; it reads its configuration now and restores the
    // last session at the end of the first frame, once every service has started.
    auto* online = tree.root()->add_child(std::make_unique<Online>());
    Online::instance = online;
    online->configure(Resources::global_path(std::string(RESOURCE_PREFIX) + "data/" + Online::CONFIG_FILE));
    // Cloud copies: after the online service; they sync on every sign-in.
    CloudSaves::instance = &s.cloud;
    s.cloud.attach(online, game_state, &s.registry);
    game_state->set_cloud(&s.cloud);
    // Toon shading: before the first scene, since it converts what enters after it.
    ToonShading::instance = &s.toon;
    s.toon.start();
    // Touch gestures: need nothing.
    tree.root()->add_child(std::make_unique<TouchInput>());

    // The window and the loop that draws the world and the interface into it.
    if (options.window) {
        WindowConfig cfg;
        cfg.width = options.size.x;
        cfg.height = options.size.y;
        cfg.hidden = options.hidden;
        cfg.vsync = options.vsync;
        std::string err;
        p->window_ = Window::open(cfg, &err);
        if (!p->window_) return fail("[app] sin ventana: " + err, 1);
        p->loop_ = std::make_unique<AppLoop>(tree, *p->window_);
        if (std::string e = p->loop_->init(); !e.empty()) log::warning("[app] " + e);
    } else {
        p->loop_ = std::make_unique<AppLoop>(tree, options.size);
    }
    AppLoop& loop = *p->loop_;
    // The game saves before a close and ends the program itself (after asking, if the save failed).
    loop.set_quit_on_close(false);
    game_state->watch_window(tree.close_requested, tree.focus_changed);

    // The render profile: after the settings, with the window and its renderer.
    s.profile = std::make_unique<RenderProfile>(&s.settings, &loop.renderer());
    RenderProfile::instance = s.profile.get();
    s.profile->start(p->window_ ? p->window_->drawable_size() : options.size);
    if (p->window_) s.profile->watch(*p->window_);

    // The first scene: the main menu.
    SceneRegistry& scenes = SceneRegistry::instance();
    RegionScene::install(scenes);
    Region::add_interface = add_game_interface;
    GooseDialog::install();
    // Other players' avatars: bodies from the campfire stage's builder, made by the session.
    RemotePlayer::make_body = CharacterSelectStage::make_body;
    RemotePlayer::install(Online::get());
    install_peer_play(Online::get());
    HUD::make_party_frames = [] { return std::make_unique<PartyFrames>(); };
    // The party's cats and dances come from the campfire stage too.
    PartyGuests::make_body = CharacterSelectStage::make_body;
    PartyGuests::camp_libraries = CharacterSelectStage::camp_libraries;
    PartyGuests::dances = [] { return CharacterSelectStage::dances(); };
    PartyGuests::dance_clips = CharacterSelectStage::dance_clips;
    Region::windows.online = [] { return std::make_unique<OnlineWindow>(); };
    MainMenu::install(scenes);
#ifndef __EMSCRIPTEN__
    dev::install_dev_scenes(scenes);
#endif
    MainMenu::screen_size = [&loop] { return glm::vec2(loop.screen_size()); };
    LanguagePicker::reload_scene = [&tree](Node*) {
        const std::string path = tree.current_scene_path().empty() ? GameState::MENU : tree.current_scene_path();
        change_scene_logged(tree, path);
    };
    // A developer scene named with "scene=" after "--" (a capture run) starts in place of the menu.
    const std::string first = UiTheme::dev_arg("scene");
    const bool dev_scene = first.rfind("scenes/dev/", 0) == 0 && scenes.has(first);
    if (!first.empty() && !dev_scene) log::warning("[app] escena de desarrollo desconocida: " + first);
    change_scene_logged(tree, dev_scene ? first : GameState::MENU);
    return p;
}

int Program::check_data(std::FILE* out, std::FILE* err) {
    art::install();
    DataRegistry registry;
    Lang lang;
    lang.start();
    lang.attach(registry);
    const bool ok = registry.load_all();
    if (ok) {
        std::fprintf(out, "%s\n", registry.summary_line().c_str());
        std::fprintf(out, "[data] datos correctos (%zu avisos)\n", registry.warnings.size());
    } else {
        std::fprintf(err, "[data] %s\n", registry.error_report().c_str());
    }
    std::fflush(out);
    std::fflush(err);
    return ok ? 0 : 1;
}

int Program::run() { return loop_->run(); }

void Program::step(double delta) { loop_->step(delta); }

}  // namespace virla
