// One frame of the whole world region at 1280x720 through the GL backend, seen by the game
// camera behind the player in the village, at the forest edge, in the frost valley and on the
// party lawn of the lagoon looking over the lake: milliseconds, draw calls (with the shadow
// pass's) and instances.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "art/art.h"
#include "art/art_registry.h"
#include "core/util/log.h"
#include "engine/io/files.h"
#include "engine/render/gl_backend.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "game/camera/game_camera.h"
#include "game/hud/game_windows.h"
#include "game/player/player.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/world/region.h"
#include "game/world/birthday_party.h"
#include "game/world/lagoon_fauna.h"
#include "game/world/region_scene.h"
#include "game/world/snow_land.h"

namespace {

using namespace virla;

struct Spot {
    glm::vec3 at;
    float yaw_deg, distance;
    bool forest_edge = false;  // in front of the nearest spawner, looking outward
    bool lagoon = false;       // inside the birthday area in party mode
};

void BM_RegionFrame(benchmark::State& state, Spot spot) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string err;
    auto ctx = GlContext::create(1280, 720, false, "bench", &err);
    if (!ctx) {
        state.SkipWithError(("no GL context: " + err).c_str());
        return;
    }
    log::set_sink([](log::Level, const std::string&) {});
    const std::string home = (std::filesystem::temp_directory_path() / "virla_bench_region").string();
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    Resources::set_root(VIRLA_SOURCE_DIR);
    art::ArtRegistry::clear();
    art::install();
    DataRegistry registry;
    registry.load_all(std::string(VIRLA_SOURCE_DIR) + "/data");
    DataRegistry::instance = &registry;
    EventBus bus;
    EventBus::instance = &bus;
    {
        auto game = std::make_unique<GameState>(&registry, &bus);
        game->save_dir = home + "/saves";
        game->legacy_save_path = home + "/save.json";
        GameState::instance = game.get();
        game->start();
        game->character = game->make_character("Banco", "gatito");
        SceneTree tree;
        Region::add_interface = add_game_interface;
        auto* region = dynamic_cast<Region*>(tree.root()->add_child(RegionScene::build()));
        Player* player = region->player();
        auto* cam = dynamic_cast<GameCamera*>(region->find_child("GameCamera"));
        if (spot.forest_edge) {
            const RegionScene::SpawnRow* first = &RegionScene::spawns().front();
            for (const auto& r : RegionScene::spawns())
                if (glm::length(r.position) < glm::length(first->position)) first = &r;
            const glm::vec3 out = glm::normalize(first->position);
            spot.at = first->position - out * (first->radius + 2.0f);
            spot.yaw_deg = glm::degrees(std::atan2(-out.x, -out.z));
        }
        if (spot.lagoon) {
            // The night switch brings the party's director; entering builds the area.
            for (int i = 0; i < 5 && !BirthdayParty::instance; ++i) tree.frame(1.0 / 60.0);
            if (BirthdayParty* party = BirthdayParty::instance) {
                party->enter(true);
                // The party's animals, where its decorations do not bring them yet.
                if (Node3D* area = party->area(); area && !area->find_child("Animales", true))
                    area->add_child(BirthdayFauna::for_party(*party));
            } else {
                state.SkipWithError("no birthday party in the region");
            }
        }
        if (!spot.lagoon) player->teleport(spot.at);
        cam->yaw_deg = spot.yaw_deg;
        cam->distance = spot.distance;
        for (int i = 0; i < 150; ++i) tree.frame(1.0 / 60.0);
        cam->snap();
        tree.frame(1.0 / 60.0);
        Renderer renderer(std::make_unique<GlBackend>());
        renderer.set_window_size({1280, 720});
        for (int i = 0; i < 3; ++i) renderer.draw(tree.root(), cam, tree.time());
        glFinish();
        for (auto _ : state) {
            std::string e = renderer.draw(tree.root(), cam, tree.time());
            glFinish();
            if (!e.empty()) {
                state.SkipWithError(e.c_str());
                break;
            }
        }
        state.counters["draw_calls"] = renderer.stats().draw_calls;
        state.counters["shadow_draws"] = renderer.stats().shadow_draw_calls;
        state.counters["instances"] = renderer.stats().instances;
        state.counters["objects"] = renderer.stats().objects;
        state.counters["primitives"] = static_cast<double>(renderer.stats().primitives);
        state.counters["build_ms"] = renderer.stats().build_ms;
        state.counters["submit_ms"] = renderer.stats().submit_ms;
        region->free_now();
        tree.flush_deferred();
        GameState::instance = nullptr;
    }
    DataRegistry::instance = nullptr;
    EventBus::instance = nullptr;
    art::ArtRegistry::clear();
    log::set_sink(nullptr);
}

// The village from the south path zoomed out; the first clearing outside the palisade; the
// frost valley's camp.
BENCHMARK_CAPTURE(BM_RegionFrame, village, Spot{{0.0f, 0.0f, 10.0f}, 20.0f, 22.0f})
    ->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_RegionFrame, forest, Spot{{0.0f, 0.0f, 0.0f}, 0.0f, 16.0f, true})
    ->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_RegionFrame, valley, Spot{SnowLand::CENTER + glm::vec3(0.0f, 0.0f, 10.5f), 0.0f, 18.0f})
    ->Unit(benchmark::kMillisecond)->MinTime(2.0);
// The party lawn at the arrival, looking west over the lake with its islets, lighthouse,
// lanterns and animals.
BENCHMARK_CAPTURE(BM_RegionFrame, lagoon, Spot{{}, 90.0f, 22.0f, false, true})
    ->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
