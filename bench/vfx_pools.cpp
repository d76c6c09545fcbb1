// Frames of 200 pooled effects playing at once, and of 100 batched fires being built and drawn.
#include <benchmark/benchmark.h>

#include <glm/vec3.hpp>

#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "game/vfx/body_fx.h"
#include "game/vfx/fire_batch.h"
#include "game/vfx/point_fx.h"

namespace virla {
namespace {

// Keeps 200 effects of five kinds playing: each frame replays those that finished.
void BM_TwoHundredPooledEffects(benchmark::State& state) {
    // Measures a steady load: the first 200 effects start before timing, and the loop then covers
    // both the tree's frame and the restarts of effects that ended in it.
    SceneTree tree;
    auto* world = tree.root()->make_child<Node3D>("World");
    auto* pool = world->make_child<CombatFx>("Fx");
    auto* body = world->make_child<Node3D>("Body");
    std::vector<PooledFx*> playing;
    auto play = [&](int i) -> PooledFx* {
        // The index fixes both place and kind: i = 47 stands at x 7, z 2 and is a SpellZone, since
        // 47 % 5 is 2. Each kind gets 40 of the 200 slots.
        glm::vec3 at(static_cast<float>(i % 20), 0.0f, static_cast<float>(i / 20));
        switch (i % 5) {
            case 0: { auto* f = pool->take<ImpactBurst>(); f->play(at, FxKit::GOLD); return f; }
            case 1: { auto* f = pool->take<Shockwave>(); f->play(at, 2.0f, FxKit::ICE); return f; }
            case 2: { auto* f = pool->take<SpellZone>(); f->play(at, 1.5f, 0.8f, FxKit::ASTRAL); return f; }
            // The seal is played on the body node and does not use the grid position.
            case 3: { auto* f = pool->take<MagicSeal>(); f->play(body, FxKit::MINT, 0.6f); return f; }
            default: { auto* f = pool->take<GroundSlam>(); f->play(at, 1.5f); return f; }
        }
    };
    for (int i = 0; i < 200; ++i) playing.push_back(play(i));
    for (auto _ : state) {
        tree.frame(1.0 / 60.0);
        // A finished effect is replaced under the same index, so the mix of kinds stays the same
        // throughout the run. The pointer is stored again because take may hand out another
        // object.
        for (int i = 0; i < 200; ++i)
            if (!playing[i]->active) playing[i] = play(i);
    }
    auto [active, held] = pool->counts();
    state.counters["active"] = active;
    state.counters["held"] = held;
}
BENCHMARK(BM_TwoHundredPooledEffects)->Unit(benchmark::kMicrosecond);

// A frame of 100 campfire-preset fires in one batch: the tree update and building the draw list.
void BM_HundredBatchedFires(benchmark::State& state) {
    SceneTree tree;
    auto* world = tree.root()->make_child<Node3D>("World");
    std::vector<glm::vec3> bases;
    // A 10 by 10 grid with 3 units between fires: i = 37 lands at x 21, z 9, and the last one at
    // 27, 27.
    for (int i = 0; i < 100; ++i) bases.emplace_back(static_cast<float>(i % 10) * 3.0f, 0.0f, static_cast<float>(i / 10) * 3.0f);
    auto* batch = world->add_child(FireBatch::create("campfire", bases));
    auto* cam = world->make_child<Camera3D>();
    // Looks down from in front of the grid at a point near its middle.
    cam->set_transform(looking_at({15.0f, 25.0f, 45.0f}, {15.0f, 0.0f, 15.0f}));
    cam->current = true;
    Renderer renderer;
    for (auto _ : state) {
        tree.frame(1.0 / 60.0);
        // Comes after tree.frame so that the draw list is built from the state of this frame.
        renderer.build_frame(tree.root(), cam, {1280, 720}, tree.time(), nullptr, false);
        benchmark::DoNotOptimize(renderer.last_frame().instances.size());
    }
    state.counters["instances"] = batch->multimesh()->instance_count();
    // Describes the last frame built, so it is read after the loop.
    state.counters["draws"] = renderer.last_frame().draw_calls();
}
BENCHMARK(BM_HundredBatchedFires)->Unit(benchmark::kMicrosecond);

// Rebuilding the batch of 100 fires after its settings change.
void BM_BuildHundredFires(benchmark::State& state) {
    // Times build() alone, called again and again on one batch that is in no tree. The fires stand
    // in a single row, from x 0 to 99.
    std::vector<glm::vec3> bases;
    for (int i = 0; i < 100; ++i) bases.emplace_back(static_cast<float>(i), 0.0f, 0.0f);
    auto batch = FireBatch::create("campfire", bases);
    for (auto _ : state) {
        batch->build();
        benchmark::DoNotOptimize(batch->multimesh()->instance_count());
    }
}
BENCHMARK(BM_BuildHundredFires)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace virla

BENCHMARK_MAIN();
