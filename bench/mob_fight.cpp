// 200 mobs around one target for 60 s of game time at 60 Hz, headless: the
// multiple of real time the mob side runs at (the goal is at least 100).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>

#include "core/util/log.h"
#include "engine/io/files.h"
#include "engine/physics/character_body.h"
#include "engine/physics/collision_object.h"
#include "engine/scene/scene_tree.h"
#include "game/mobs/mob.h"
#include "game/mobs/mob_foe.h"
#include "game/mobs/mob_fx.h"
#include "game/mobs/mob_night.h"
#include "game/mobs/mob_spawner.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"

namespace {

using namespace virla;

// A target that takes every blow and never falls.
struct Dummy : CharacterBody3D, MobFoe {
    // The capsule is raised by 0.8, half of its 1.6 height, because the body's origin stands at
    // ground level.
    Dummy() : CharacterBody3D("Player") {
        make_child<CollisionShape3D>("Shape", Shape3D::capsule(0.4f, 1.6f))->set_position(glm::vec3(0, 0.8f, 0));
    }
    bool can_take_damage() const override { return true; }
    // The blow is only added up. There is no health to run out, so the mobs have a target for the
    // whole minute, and the sum is what the bench reads at the end.
    void take_damage(int64_t raw, Node*) override { taken += raw; }
    int64_t taken = 0;
};

void BM_MobFight(benchmark::State& st) {
    Resources::set_root(VIRLA_SOURCE_DIR);
    log::set_sink([](log::Level, const std::string&) {});
    DataRegistry registry;
    if (!registry.load_all(std::string(VIRLA_SOURCE_DIR) + "/data")) {
        st.SkipWithError("data");
        return;
    }
    // The instance pointers refer to locals of this function, so they are set before the scene is
    // built and cleared again before the function returns.
    DataRegistry::instance = &registry;
    EventBus bus;
    EventBus::instance = &bus;
    GameState gs(&registry, &bus);
    GameState::instance = &gs;
    gs.character = gs.make_character("Banco", "gatito");
    // Twenty spawners ask for 10 mobs each, 200 in all, so limits of 400 leave room for the full
    // crowd to be alive and awake at once.
    registry.progression->mobs_max_alive = 400;
    registry.progression->mobs_max_awake = 400;
    const char* species[] = {"rastrero", "zorro", "lanzador", "bruto", "alfa", "lobo_escarcha", "oso_hondo", "raiz_antigua"};
    double game_seconds = 0.0, wall_seconds = 0.0, cpu_seconds = 0.0;
    for (auto _ : st) {
        // The scene is built inside the benchmark loop but before t0, so the millisecond column
        // includes the building while the x_ counters cover the frames alone.
        SceneTree tree;
        Node3D* world = tree.root()->make_child<Node3D>("World");
        auto* ground = world->make_child<StaticBody3D>("Ground");
        ground->make_child<CollisionShape3D>("Shape", Shape3D::box(glm::vec3(400.0f, 1.0f, 400.0f)))
            ->set_position(glm::vec3(0.0f, -0.5f, 0.0f));
        world->make_child<MobFx>();
        auto* dummy = world->make_child<Dummy>();
        dummy->add_to_group("player");
        dummy->set_position({80, 0, 0});
        for (int i = 0; i < 20; ++i) {
            auto s = std::make_unique<MobSpawner>("Spawner");
            // Twenty spawners over eight species: the first four species get three spawners (30
            // mobs), the other four get two (20 mobs).
            s->mob_id = species[i % 8];
            s->count = 10;
            s->level_min = 1;
            s->level_max = 30;
            s->radius = 8.0f;
            // Spawners stand 18 degrees apart on a circle of 14 around the dummy; i = 5 gives a
            // quarter turn and the position (80, 0, 14).
            float a = 6.2831853f * static_cast<float>(i) / 20.0f;
            s->set_position(glm::vec3(80.0f + 14.0f * std::cos(a), 0.0f, 14.0f * std::sin(a)));
            world->add_child(std::move(s));
        }
        auto t0 = std::chrono::steady_clock::now();
        const std::clock_t c0 = std::clock();
        for (int f = 0; f < 3600; ++f) tree.frame(1.0 / 60.0);
        wall_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu_seconds += static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
        game_seconds += 60.0;
        benchmark::DoNotOptimize(dummy->taken);
        st.counters["mobs"] = MobSpawner::alive_in_region(world);
    }
    // Game time over measured time: 60 game seconds simulated in half a second give 120.
    st.counters["x_real_time"] = wall_seconds > 0.0 ? game_seconds / wall_seconds : 0.0;
    // The same against the process's own processor time: steadier on a busy machine.
    st.counters["x_cpu_time"] = cpu_seconds > 0.0 ? game_seconds / cpu_seconds : 0.0;
    GameState::instance = nullptr;
    EventBus::instance = nullptr;
    DataRegistry::instance = nullptr;
    log::set_sink(nullptr);
}
BENCHMARK(BM_MobFight)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
