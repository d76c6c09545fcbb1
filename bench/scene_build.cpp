// Building big scenes: adding 10,000 children of the same name under one parent
// (each gets a numbered name of its own), outside and inside a tree.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"

namespace {

using namespace virla;

void BM_AddSameNamedChildren(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto parent = std::make_unique<Node>("Mobs");
        for (int i = 0; i < count; ++i) parent->make_child<Node>("Mob");
        benchmark::DoNotOptimize(parent->child(count - 1));
        state.PauseTiming();
        parent.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AddSameNamedChildren)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same under a tree's root: each child enters the tree as it is added.
void BM_AddSameNamedChildrenInTree(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        SceneTree tree;
        Node* parent = tree.root()->make_child<Node>("Mobs");
        for (int i = 0; i < count; ++i) parent->make_child<Node>("Mob");
        tree.frame(1.0 / 60.0);
        benchmark::DoNotOptimize(tree.node_count());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AddSameNamedChildrenInTree)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
