// Start-up times of the whole program under the offscreen driver (llvmpipe without a
// display): from the start of the program to the first drawn frame of the menu (and to the
// first frame that draws its stage), and from the menu to the first drawn frame of the world.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/program.h"
#include "core/util/log.h"
#include "engine/io/files.h"
#include "game/services/game_state.h"
#include "game/services/lang.h"

namespace {

using namespace virla;
using Clock = std::chrono::steady_clock;

// A private data folder, so no real save or setting is touched.
void private_folders() {
    static const std::string dir = [] {
        auto d = std::filesystem::temp_directory_path() / "virla_bench_startup";
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        return d.string();
    }();
    ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    if (!Program::can_show_window()) ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    Resources::set_root(VIRLA_SOURCE_DIR);
    log::set_sink([](log::Level, const std::string&) {});
}

std::unique_ptr<Program> start_program(benchmark::State& state) {
    Program::Options o;
    o.hidden = true;
    o.vsync = false;
    std::string why;
    int code = 0;
    auto p = Program::start(o, &why, &code);
    if (!p) state.SkipWithError(why.c_str());
    return p;
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// `frames` 1: the first frame of the menu (overlay only, behind the fade); 3: the first
// frame that draws the campfire stage too.
void BM_StartToMenuFrame(benchmark::State& state) {
    private_folders();
    const int frames = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto p = start_program(state);
        if (!p) return;
        for (int i = 0; i < frames; ++i) p->step(1.0 / 60.0);
        state.SetIterationTime(seconds_since(t0));
        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToMenuFrame)->Arg(1)->Arg(3)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Menu to world: the menu's last step (the scene change) to the first drawn world frame.
void BM_MenuToWorldFrame(benchmark::State& state) {
    private_folders();
    for (auto _ : state) {
        state.PauseTiming();
        auto p = start_program(state);
        if (!p) return;
        GameState& gs = *p->game_state();
        if (Lang::instance) Lang::instance->chosen = true;
        if (!gs.create_in_slot(0, gs.make_character("Miso", "gatito"))) state.SkipWithError("no se pudo guardar");
        p->step(1.0 / 60.0);
        for (int i = 0; i < 5; ++i) p->step(1.0 / 60.0);
        gs.load_slot(0);
        gs.playing = true;
        state.ResumeTiming();
        const auto t0 = Clock::now();
        p->tree().change_scene(GameState::REGION);
        do p->step(1.0 / 60.0);
        while (p->tree().current_scene_path() != GameState::REGION);
        p->step(1.0 / 60.0);
        state.SetIterationTime(seconds_since(t0));
        state.PauseTiming();
        gs.playing = false;
        p.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MenuToWorldFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
