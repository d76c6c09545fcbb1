// One frame of the whole world region at 1280x720 through the GL backend, from the village
// plaza and from the forest edge: milliseconds, draw calls and instances.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>

#include "art/art.h"
#include "art/art_registry.h"
#include "engine/io/files.h"
#include "engine/render/camera_math.h"
#include "engine/render/gl_backend.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/world/region_scene.h"

namespace {

using namespace virla;

struct Spot {
    glm::vec3 eye, target;
};

void BM_RegionFrame(benchmark::State& state, Spot spot) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string err;
    auto ctx = GlContext::create(1280, 720, false, "bench", &err);
    if (!ctx) {
        state.SkipWithError(("no GL context: " + err).c_str());
        return;
    }
    Resources::set_root(VIRLA_SOURCE_DIR);
    art::ArtRegistry::clear();
    art::install();
    DataRegistry registry;
    registry.load_all(std::string(VIRLA_SOURCE_DIR) + "/data");
    DataRegistry::instance = &registry;
    EventBus bus;
    EventBus::instance = &bus;
    {
        SceneTree tree;
        Node* region = tree.root()->add_child(RegionScene::build());
        // Someone at the spot keeps the nearby spawners awake, as the player would.
        auto* player = region->make_child<Node3D>("Player");
        player->add_to_group("player");
        player->set_position(spot.target);
        auto* cam = region->make_child<Camera3D>("Vista");
        cam->set_transform(looking_at(spot.eye, spot.target));
        cam->lens.fov_degrees = 50.0f;
        cam->current = true;
        for (int i = 0; i < 3; ++i) tree.frame(0.3);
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
    }
    DataRegistry::instance = nullptr;
    EventBus::instance = nullptr;
    art::ArtRegistry::clear();
}

// The game camera's angle over the plaza, and over the first clearing outside the palisade.
BENCHMARK_CAPTURE(BM_RegionFrame, village, Spot{{0.0f, 24.0f, 38.0f}, {0.0f, 0.0f, 4.0f}})
    ->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_RegionFrame, forest, Spot{{-50.0f, 14.0f, 58.0f}, {-62.0f, 0.0f, 76.0f}})
    ->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
