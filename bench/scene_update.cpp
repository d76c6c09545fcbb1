// CPU time of one scene-tree frame (input pass, one fixed physics step, the
// per-frame update, timers and tweens, deferred work) over 5,000 nodes, and the
// heap allocations made per frame (the goal is none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "engine/scene/node3d.h"
#include "engine/scene/scene_tree.h"

namespace {

std::atomic<long> g_allocs{0};

}  // namespace

// Counting replacements of the global allocator (GCC sees malloc/free behind
// new/delete and warns; that pairing is what is meant here).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace virla;

// A moving thing: turns a little every frame and advances in the fixed step.
class Spinner : public Node3D {
public:
    using Node3D::Node3D;
    float speed = 1.0f;

protected:
    void process(double delta) override { rotate_y(speed * static_cast<float>(delta)); }
    void physics_process(double delta) override {
        glm::vec3 p = position();
        p.x += speed * static_cast<float>(delta);
        if (p.x > 50.0f) p.x = -50.0f;
        set_position(p);
    }
};

// Plain bookkeeping nodes that only count.
class Counter : public Node {
public:
    using Node::Node;
    double total = 0.0;

protected:
    void process(double delta) override { total += delta; }
};

std::string name(const char* stem, int i) {
    std::string out(stem);
    out += std::to_string(i);
    return out;
}

void BM_SceneFrame5000(benchmark::State& state) {
    SceneTree tree;
    // 50 groups, each a 3D parent with 59 moving children and 40 counters: 5,000 nodes.
    int made = 0;
    for (int g = 0; g < 50; ++g) {
        auto* group = tree.root()->make_child<Spinner>(name("group", g));
        group->speed = 0.1f;
        ++made;
        for (int i = 0; i < 59; ++i) {
            auto* s = group->make_child<Spinner>(name("s", i));
            s->speed = 0.5f + 0.01f * static_cast<float>(i);
            s->add_to_group("mobs");
            ++made;
        }
        for (int i = 0; i < 40; ++i) {
            group->make_child<Counter>(name("c", i));
            ++made;
        }
    }
    const double dt = 1.0 / 60.0;
    tree.frame(dt);  // settle the processing order
    long frames = 0;
    const long before = g_allocs.load();
    for (auto _ : state) {
        tree.frame(dt);
        ++frames;
    }
    state.counters["nodes"] = static_cast<double>(made);
    state.counters["allocs_per_frame"] =
        frames ? static_cast<double>(g_allocs.load() - before) / static_cast<double>(frames) : 0.0;
    state.counters["physics_steps"] = static_cast<double>(tree.last_physics_steps());
}
BENCHMARK(BM_SceneFrame5000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
