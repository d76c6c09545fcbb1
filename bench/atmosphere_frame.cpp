// One frame of the world region at 1280x720 through the GL backend with the full atmosphere
// (rain and mist on, sky shader, pond, lights, insects, leaves) against the same frame with the
// atmosphere taken away (its objects hidden, the plain lake and the gradient sky back).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>

#include "bench/bench_support.h"
#include "art/art.h"
#include "art/art_registry.h"
#include "engine/io/files.h"
#include "engine/render/camera_math.h"
#include "engine/render/gl_backend.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "game/scenery/atmosphere.h"
#include "game/scenery/day_night.h"
#include "game/scenery/weather.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/world_clock.h"
#include "game/world/region_scene.h"

namespace {

using namespace virla;

// Both variants build the same region and run the same warm-up; the flag only decides whether the
// atmosphere is then taken away. Only drawing is timed, since the tree does not advance inside the
// measured loop.
void BM_AtmosphereFrame(benchmark::State& state, bool atmosphere) {
    auto ctx = bench::offscreen_context(state);
    if (!ctx) return;
    Resources::set_root(VIRLA_SOURCE_DIR);
    // The benchmark library may call this function several times while choosing an iteration
    // count, so art registration starts from empty each time.
    art::ArtRegistry::clear();
    art::install();
    DataRegistry registry;
    registry.load_all(std::string(VIRLA_SOURCE_DIR) + "/data");
    DataRegistry::instance = &registry;
    EventBus bus;
    EventBus::instance = &bus;
    WorldClock clock(registry.progression);
    clock.time_of_day = 0.45;
    WorldClock::instance = &clock;
    {
        // The inner scope destroys the renderer and then the tree while the GL context, clock, bus
        // and registry still exist.
        SceneTree tree;
        Node* region = tree.root()->add_child(RegionScene::build());
        const glm::vec3 target(0.0f, 0.0f, 6.0f);
        auto* player = region->make_child<Node3D>("Player");
        player->add_to_group("player");
        player->set_position(target);
        auto* cam = region->make_child<Camera3D>("Vista");
        // The camera stands 15 above and 20 behind the player, 25 units away.
        cam->set_transform(looking_at({0.0f, 15.0f, 26.0f}, target));
        cam->lens.fov_degrees = 50.0f;
        cam->current = true;
        auto* atmo = dynamic_cast<Node3D*>(region->find_child(Atmosphere::NODE_NAME));
        auto* weather = atmo ? dynamic_cast<Weather*>(atmo->find_child("Clima")) : nullptr;
        // Also covers a missing atmosphere node, so `atmo` is not null below.
        if (!weather) {
            state.SkipWithError("no atmosphere in the region");
            return;
        }
        weather->force(Weather::RAIN);
        weather->mist = 1.0f;  // rain and mist at once
        // Called last, once both the rain and the mist are set.
        weather->publish();
        // Advances the scene by 0.9 s before anything is hidden, so both variants share the same
        // history.
        for (int i = 0; i < 3; ++i) tree.frame(0.3);
        if (!atmosphere) {
            atmo->set_visible(false);
            if (auto* lake = dynamic_cast<Node3D*>(region->find_child("Lago", true))) lake->set_visible(true);
            if (auto* env = dynamic_cast<WorldEnvironment*>(region->find_child("Ambiente"))) env->environment->sky_material = nullptr;
        }
        Renderer renderer(std::make_unique<GlBackend>());
        renderer.set_window_size({1280, 720});
        double t = tree.time();
        // Untimed draws keep first-use work out of the measurement.
        for (int i = 0; i < 3; ++i) renderer.draw(tree.root(), cam, t);
        glFinish();
        bench::timed_frames(state, [&] {
            // Time moves by a fixed 1/60 s per frame, however long the frame really took.
            t += 1.0 / 60.0;
            std::string e = renderer.draw(tree.root(), cam, t);
            // Waits until the GPU is done; otherwise the timing could cover little more than
            // issuing the commands.
            glFinish();
            return e;
        });
        // Read once after the loop, not on each iteration.
        state.counters["draw_calls"] = renderer.stats().draw_calls;
        state.counters["instances"] = renderer.stats().instances;
    }
    // These pointers refer to locals of this function, so they are cleared before those go away.
    WorldClock::instance = nullptr;
    DataRegistry::instance = nullptr;
    EventBus::instance = nullptr;
    art::ArtRegistry::clear();
}

// The gap between the two results is the cost of the atmosphere; each is measured for at least 2
// s.
BENCHMARK_CAPTURE(BM_AtmosphereFrame, with_atmosphere, true)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_AtmosphereFrame, without_atmosphere, false)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
