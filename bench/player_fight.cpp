// The player fighting among 200 mobs, headless: 60 s of game time at 60 Hz (the
// multiple of real time; the goal is at least 100), and one rendered frame of that
// fight at 1280x720 (milliseconds and draw calls).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include <epoxy/gl.h>

#include "../tests/game/player/fight_scene.h"
#include "engine/render/gl_backend.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "engine/anim/skeleton.h"
#include "engine/anim/skin.h"

namespace {

using namespace virla;

// Walks the subtree depth first and returns the number of skinned meshes. Bones are only added to
// *bones, so the caller has to zero it before the outermost call.
int skinned_meshes(Node* n, int* bones) {
    int c = dynamic_cast<SkinnedMesh3D*>(n) ? 1 : 0;
    if (auto* k = dynamic_cast<Skeleton3D*>(n)) *bones += k->bone_count();
    for (auto& ch : n->children()) c += skinned_meshes(ch.get(), bones);
    return c;
}

// Each pass builds a new fight, times its 3,600 frames with its own clocks, then counts what is
// left in the world. Damage, kills and times add up over passes, while mobs, meshes and bones hold
// the last pass.
void BM_PlayerFight60s(benchmark::State& st) {
    double game_seconds = 0.0, wall_seconds = 0.0, cpu_seconds = 0.0;
    int mobs = 0, meshes = 0, bones = 0;
    int64_t dealt = 0;
    int kills = 0;
    for (auto _ : st) {
        fight::FightWorld f(20);
        if (!f.ok) {
            st.SkipWithError("data");
            return;
        }
        f.sturdy = true;
        // The handlers write to dealt and kills by reference; both are declared outside the loop
        // and so outlive the fight that owns the bus.
        f.bus.damage_dealt.connect(f.world, [&](Node*, int64_t d, bool) { dealt += d; });
        f.bus.mob_killed.connect(f.world, [&](Node*) { ++kills; });
        auto t0 = std::chrono::steady_clock::now();
        const std::clock_t c0 = std::clock();
        for (int i = 0; i < 3600; ++i) f.frame(1.0 / 60.0);
        wall_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu_seconds += static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
        game_seconds += 60.0;
        // Counted after the clocks are read, so walking the tree costs nothing in the ratios, and
        // while the fight still exists.
        mobs = MobSpawner::alive_in_region(f.world);
        bones = 0;
        meshes = skinned_meshes(f.world, &bones);
    }
    st.counters["skinned_meshes"] = meshes;
    st.counters["bones"] = bones;
    st.counters["mobs"] = mobs;
    st.counters["kills"] = kills;
    st.counters["damage_dealt"] = static_cast<double>(dealt);
    st.counters["x_real_time"] = wall_seconds > 0.0 ? game_seconds / wall_seconds : 0.0;
    // The same against the process's own processor time: steadier on a busy machine.
    st.counters["x_cpu_time"] = cpu_seconds > 0.0 ? game_seconds / cpu_seconds : 0.0;
}
BENCHMARK(BM_PlayerFight60s)->Unit(benchmark::kMillisecond)->Iterations(1);

// The player alone for 60 s: what its own body, combat and camera cost.
void BM_PlayerAlone60s(benchmark::State& st) {
    double game_seconds = 0.0, wall_seconds = 0.0;
    int meshes = 0, bones = 0;
    for (auto _ : st) {
        fight::FightWorld f(0, {80.0f, 0.0f, 0.0f}, 14.0f, false);
        if (!f.ok) {
            st.SkipWithError("data");
            return;
        }
        bones = 0;
        // Counts the player's own subtree, where the fight bench counts the whole world.
        meshes = skinned_meshes(f.player, &bones);
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 3600; ++i) f.frame(1.0 / 60.0);
        wall_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        game_seconds += 60.0;
    }
    st.counters["skinned_meshes"] = meshes;
    st.counters["bones"] = bones;
    st.counters["x_real_time"] = wall_seconds > 0.0 ? game_seconds / wall_seconds : 0.0;
}
BENCHMARK(BM_PlayerAlone60s)->Unit(benchmark::kMillisecond)->Iterations(1);

// Runs the fight for a while, then stops it and draws the same moment again and again, so the
// iterations differ in timing and not in content.
void BM_PlayerFightFrame(benchmark::State& st) {
    // The last argument, 0, keeps a driver already set in the environment. It has to come before
    // the context is created.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string err;
    // Declared before the renderer, so it is destroyed after it and the GL backend still has its
    // context while it is torn down.
    auto ctx = GlContext::create(1280, 720, false, "bench", &err);
    if (!ctx) {
        st.SkipWithError(("no GL context: " + err).c_str());
        return;
    }
    fight::FightWorld f(20);
    if (!f.ok) {
        st.SkipWithError("data");
        return;
    }
    f.sturdy = true;
    // Five seconds of game time bring the fight under way before the picture is taken.
    for (int i = 0; i < 300; ++i) f.frame(1.0 / 60.0);
    Renderer renderer(std::make_unique<GlBackend>());
    renderer.set_window_size({1280, 720});
    // First draws carry one-time work such as compiling programs and filling buffers; the glFinish
    // after them keeps that work out of the first timed iteration.
    for (int i = 0; i < 3; ++i) renderer.draw(f.tree->root(), f.camera, f.tree->time());
    glFinish();
    for (auto _ : st) {
        std::string e = renderer.draw(f.tree->root(), f.camera, f.tree->time());
        // Waits until GL has carried out the frame, so the time covers the drawing as well as the
        // handing over of commands.
        glFinish();
        if (!e.empty()) {
            st.SkipWithError(e.c_str());
            break;
        }
    }
    st.counters["draw_calls"] = renderer.stats().draw_calls;
    st.counters["shadow_draws"] = renderer.stats().shadow_draw_calls;
    // Where the frame's time goes: building the draw lists, and handing them to GL.
    st.counters["build_ms"] = renderer.stats().build_ms;
    st.counters["submit_ms"] = renderer.stats().submit_ms;
    st.counters["mobs"] = MobSpawner::alive_in_region(f.world);
}
BENCHMARK(BM_PlayerFightFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
