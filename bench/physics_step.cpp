// One physics step of 300 capsules sliding among 2,000 static shapes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "engine/physics/character_body.h"
#include "engine/physics/collision_object.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_tree.h"

namespace {

using namespace virla;

// A linear congruential generator whose 32-bit state wraps on overflow. The low 8 bits are dropped
// and the remaining 24 are divided by 2^24, which a float holds exactly, so next() lies in [0, 1).
struct Lcg {
    std::uint32_t s;
    float next() {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / 16777216.0f;
    }
    float range(float a, float b) { return a + (b - a) * next(); }
};

struct World {
    SceneTree tree;
    std::vector<CharacterBody3D*> walkers;

    World() {
        // The fixed seed repeats the layout from run to run. Each draw moves the sequence on, so
        // adding or removing one shifts everything placed after it.
        Lcg rng{12345};
        auto* ground = tree.root()->make_child<StaticBody3D>("Ground");
        ground->set_position({0, -0.5f, 0});
        ground->make_child<CollisionShape3D>("Shape", Shape3D::box({400, 1, 400}));
        // Counting starts at 1 because the ground is the first of the 2,000 static shapes.
        for (int i = 1; i < 2000; ++i) {
            auto* body = tree.root()->make_child<StaticBody3D>();
            body->set_position({rng.range(-100, 100), 0, rng.range(-100, 100)});
            body->set_rotation({0, rng.range(0, 6.28f), 0});
            Shape3D shape;
            switch (i % 4) {
                case 0: shape = Shape3D::box({rng.range(0.5f, 3), rng.range(0.2f, 3), rng.range(0.5f, 3)}); break;
                case 1: shape = Shape3D::cylinder(rng.range(0.2f, 0.8f), rng.range(1, 5)); break;
                case 2: shape = Shape3D::sphere(rng.range(0.3f, 1.5f)); break;
                default: shape = Shape3D::box({rng.range(0.5f, 2), rng.range(0.1f, 0.35f), rng.range(0.5f, 2)}); break;
            }
            body->make_child<CollisionShape3D>("Shape", shape);
        }
        for (int i = 0; i < 300; ++i) {
            auto* w = tree.root()->make_child<CharacterBody3D>();
            w->set_position({rng.range(-90, 90), 0.5f, rng.range(-90, 90)});
            w->make_child<CollisionShape3D>("Shape", Shape3D::capsule(0.45f, 1.4f))->set_position({0, 0.7f, 0});
            const float a = rng.range(0, 6.28f);
            // Sine and cosine of one angle give a horizontal speed of 4 in any direction.
            w->velocity = {std::sin(a) * 4.0f, 0, std::cos(a) * 4.0f};
            walkers.push_back(w);
        }
        // Runs once all bodies and shapes are in place, and before the first step moves anything.
        PhysicsWorld::of(&tree)->sync();
        // Walkers start 0.5 above the ground; at this gravity the fall takes about 19 steps, so 30
        // are enough on open ground.
        for (int i = 0; i < 30; ++i) step();  // settle on the ground
    }

    void step() {
        for (auto* w : walkers) {
            // The floor test reads the outcome of the walker's previous move, so gravity must be
            // applied before the next one. A falling walker gains about 0.163 per step.
            if (!w->is_on_floor()) w->velocity.y -= 9.8f / 60.0f;
            w->move_and_slide();
        }
    }
};

void BM_PhysicsStep300Capsules(benchmark::State& state) {
    // Built once, outside the timing. The walkers carry on from one iteration to the next and are
    // not put back.
    World world;
    for (auto _ : state) world.step();
    int on_floor = 0;
    for (auto* w : world.walkers) on_floor += w->is_on_floor() ? 1 : 0;
    state.counters["on_floor"] = on_floor;
}
BENCHMARK(BM_PhysicsStep300Capsules)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
