// The world region by hand: the village, the forest and the frost valley with the player and
// the game camera, in the application loop (a fresh level-1 kitten, saves in a folder of its own).
//   Esc quits. frames=N runs N frames and quits; capture=PATH writes the last frame as a PNG;
//   at=X,Z starts the player there (the frost valley lies around -900,0).
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "art/art.h"
#include "engine/app/app_loop.h"
#include "engine/input/input.h"
#include "engine/input/keys.h"
#include "engine/io/files.h"
#include "engine/platform/launch_args.h"
#include "engine/platform/platform.h"
#include "engine/platform/window.h"
#include "engine/scene/scene_tree.h"
#include "game/hud/game_windows.h"
#include "game/player/player.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/settings.h"
#include "game/world/region.h"
#include "game/world/region_scene.h"

using namespace virla;

namespace {

// Quits on Esc or after the asked frames.
class RegionDriver : public Node {
public:
    explicit RegionDriver(int frames) : Node("RegionDriver"), left_(frames) {}

protected:
    void process(double) override {
        if (Input::instance().is_key_pressed(key::ESCAPE)) tree()->quit(0);
        if (left_ > 0 && --left_ == 0) tree()->quit(0);
    }

private:
    int left_;
};

}  // namespace

int main(int argc, char** argv) {
    LaunchArgs::set(argc, argv);
    Resources::set_root(Resources::find_root(LaunchArgs::value("root"), platform::executable_dir()));
    art::install();
    EventBus bus;
    EventBus::instance = &bus;
    DataRegistry registry;
    DataRegistry::instance = &registry;
    if (!registry.load_all()) {
        std::fprintf(stderr, "[data] %s\n", registry.error_report().c_str());
        return 1;
    }
    Settings::register_actions(InputMap::instance());
    WindowConfig cfg;
    cfg.title = "Virla · región";
    std::string err;
    auto window = Window::open(cfg, &err);
    if (!window) {
        std::fprintf(stderr, "[render] no se pudo abrir la ventana: %s\n", err.c_str());
        return 1;
    }
    SceneTree tree;
    const std::string home = (std::filesystem::temp_directory_path() / "virla_demo_region").string();
    auto* game = tree.root()->add_child(std::make_unique<GameState>(&registry, &bus));
    game->save_dir = home + "/saves";
    game->legacy_save_path = home + "/save.json";
    GameState::instance = game;
    game->start();
    game->character = game->make_character("Miso", "gatito");
    AppLoop loop(tree, *window);
    if (std::string e = loop.init(); !e.empty()) {
        std::fprintf(stderr, "[ui] %s\n", e.c_str());
        return 1;
    }
    Region::add_interface = add_game_interface;
    auto* region = dynamic_cast<Region*>(tree.root()->add_child(RegionScene::build()));
    if (const std::string at = LaunchArgs::value("at"); !at.empty() && region && region->player()) {
        const float x = std::strtof(at.c_str(), nullptr);
        const size_t comma = at.find(',');
        const float z = comma == std::string::npos ? 0.0f : std::strtof(at.c_str() + comma + 1, nullptr);
        region->player()->teleport({x, 0.0f, z});
    }
    const std::string capture = LaunchArgs::value("capture");
    loop.set_keep_screen(!capture.empty());
    tree.root()->add_child(std::make_unique<RegionDriver>(std::atoi(LaunchArgs::value("frames", "0").c_str())));
    const int code = loop.run();
    if (!capture.empty())
        if (std::string e = loop.save_screen_png(capture); !e.empty()) std::fprintf(stderr, "[render] %s\n", e.c_str());
    GameState::instance = nullptr;
    DataRegistry::instance = nullptr;
    EventBus::instance = nullptr;
    return code;
}
