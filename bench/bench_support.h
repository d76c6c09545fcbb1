#pragma once
// Shared set-up of the GL benches: an offscreen context and the timed frame loop.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/render/gl_context.h"

namespace virla::bench {

inline constexpr int WIDTH = 1280, HEIGHT = 720;

// An offscreen GL context of WIDTH x HEIGHT; null, with the bench skipped, when there is none.
inline std::unique_ptr<GlContext> offscreen_context(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string err;
    auto ctx = GlContext::create(WIDTH, HEIGHT, false, "bench", &err);
    if (!ctx) state.SkipWithError(("no GL context: " + err).c_str());
    return ctx;
}

// Runs `frame` (which returns an error, empty when none) once per iteration; the first
// error skips the bench and ends the loop.
template <typename Frame>
void timed_frames(benchmark::State& state, Frame&& frame) {
    for (auto _ : state) {
        if (std::string e = frame(); !e.empty()) {
            state.SkipWithError(e.c_str());
            break;
        }
    }
}

}  // namespace virla::bench
