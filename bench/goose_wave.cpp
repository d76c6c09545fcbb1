// One frame of the goose corral under llvmpipe with its largest wave alive and the effects
// of the wave's arrival and a feather burst playing: the time of the frame (update and draw)
// and its draw calls (the goals are at most 33 ms and 300 draw calls).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include <epoxy/gl.h>

#include "../tests/game/player/fight_scene.h"
#include "core/rules/goose.h"
#include "engine/render/gl_backend.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "game/vfx/one_shot_fx.h"
#include "game/world/goose_corral.h"
#include "game/world/goose_event.h"

namespace {

using namespace virla;

void BM_GooseLargestWaveFrame(benchmark::State& st) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string err;
    auto ctx = GlContext::create(1280, 720, false, "bench", &err);
    if (!ctx) {
        st.SkipWithError(("no GL context: " + err).c_str());
        return;
    }
    fight::FightWorld f(0, GooseCorral::CENTER + glm::vec3(0.0f, 0.0f, 4.0f), 14.0f, false);
    if (!f.ok) {
        st.SkipWithError("data");
        return;
    }
    GooseEvent::today_source = [] { return std::string("2026-12-31"); };
    ProgressionConfig& c = *f.registry.progression;
    // The first wave as large as the last one.
    c.goose_first = Goose::wave_size(c, c.goose_waves - 1);
    c.goose_grow = 0;
    c.goose_forest_from = 0;
    BossDirector::ensure(f.world);
    GooseEvent* event = GooseEvent::ensure(f.world);
    f.frame(1.0 / 60.0);
    if (!event->start_now()) {
        st.SkipWithError("no start");
        return;
    }
    f.sturdy = true;
    for (int i = 0; i < 170; ++i) f.frame(1.0 / 60.0);
    const int wave = static_cast<int>(event->wave_mobs().size());
    f.camera->distance = 20.0f;
    Renderer renderer(std::make_unique<GlBackend>());
    renderer.set_window_size({1280, 720});
    for (int i = 0; i < 3; ++i) renderer.draw(f.tree->root(), f.camera, f.tree->time());
    glFinish();
    int n = 0;
    for (auto _ : st) {
        if (++n % 60 == 1 && event->arena())
            FeatherBurst::spawn(event->arena(), GooseCorral::CENTER + glm::vec3(0, 1.5f, 0), 30, 1.0f);
        f.frame(1.0 / 60.0);
        std::string e = renderer.draw(f.tree->root(), f.camera, f.tree->time());
        glFinish();
        if (!e.empty()) {
            st.SkipWithError(e.c_str());
            break;
        }
    }
    st.counters["draw_calls"] = renderer.stats().draw_calls;
    st.counters["shadow_draws"] = renderer.stats().shadow_draw_calls;
    st.counters["build_ms"] = renderer.stats().build_ms;
    st.counters["submit_ms"] = renderer.stats().submit_ms;
    st.counters["wave_mobs"] = wave;
    GooseEvent::today_source = nullptr;
}
BENCHMARK(BM_GooseLargestWaveFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
