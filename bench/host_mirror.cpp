// The host's mob snapshots: building and writing one of 200 mobs, a guest taking one of 200
// mobs, and what a guest receives each second with 50 mobs awake near the players (snapshots
// 4 a second when they change, else 1, and the clock every 5 s).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/util/log.h"
#include "engine/io/files.h"
#include "engine/physics/character_body.h"
#include "engine/physics/collision_object.h"
#include "engine/scene/scene_tree.h"
#include "game/mobs/mob.h"
#include "game/mobs/mob_foe.h"
#include "game/mobs/mob_spawner.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/world/host_mirror.h"

namespace {

using namespace virla;

// What a session adds around every payload on the wire: the sender's id in the payload and
// the channel's broadcast frame around it (topic, event name, refs).
constexpr std::size_t FRAME_OVERHEAD = 120;

// A player for the mobs to fight: it can be hit, but the damage is dropped, so a long run never
// changes its state.
struct Body : CharacterBody3D, MobFoe {
    Body() : CharacterBody3D("Player") {}
    bool can_take_damage() const override { return true; }
    void take_damage(int64_t, Node*) override {}
};

// Sets up the global instances for one bench and takes them down again at its end, so only one
// Data may exist at a time. A failed load is only recorded in `ok`; the benches test it before
// they build a World.
struct Data {
    DataRegistry registry;
    EventBus bus;
    std::unique_ptr<GameState> gs;
    bool ok = false;
    Data() {
        Resources::set_root(VIRLA_SOURCE_DIR);
        log::set_sink([](log::Level, const std::string&) {});
        ok = registry.load_all(std::string(VIRLA_SOURCE_DIR) + "/data");
        DataRegistry::instance = &registry;
        EventBus::instance = &bus;
        gs = std::make_unique<GameState>(&registry, &bus);
        GameState::instance = gs.get();
        gs->character = gs->make_character("Banco", "gatito");
        // Set above the 200 mobs that the largest bench puts in a world.
        registry.progression->mobs_max_alive = 400;
    }
    // The instance pointer is cleared before the game state dies, so nothing can reach it through
    // the pointer during its destruction. The state goes before the registry and the bus, whose
    // addresses it was given.
    ~Data() {
        GameState::instance = nullptr;
        gs.reset();
        EventBus::instance = nullptr;
        DataRegistry::instance = nullptr;
        log::set_sink(nullptr);
    }
};

// A flat world with one player. The ground box is 1 high and centred at y = -0.5, so its top lies
// at y = 0, where the player and the mobs are placed.
struct World {
    SceneTree tree;
    Node3D* root = nullptr;
    Body* player = nullptr;
    World() {
        root = tree.root()->make_child<Node3D>("World");
        auto* ground = root->make_child<StaticBody3D>("Ground");
        ground->make_child<CollisionShape3D>("Shape", Shape3D::box(glm::vec3(400.0f, 1.0f, 400.0f)))
            ->set_position(glm::vec3(0.0f, -0.5f, 0.0f));
        player = root->make_child<Body>();
        player->add_to_group("player");
        player->set_position(glm::vec3(80, 0, 0));
    }
    // Spreads n mobs evenly on a circle of radius 25 around the player at x = 80, taking the seven
    // species in turn at the lowest level of their range. With n = 200, mob 50 is a quarter of the
    // way round, at x = 80, z = 25. The registry must be loaded, as each species is looked up and
    // dereferenced.
    void add_mobs(const DataRegistry& reg, int n, bool awake) {
        const char* species[] = {"rastrero", "zorro", "lanzador", "bruto", "alfa", "lobo_escarcha", "oso_hondo"};
        for (int i = 0; i < n; ++i) {
            auto d = reg.mobs.get(species[i % 7]);
            auto m = MobSpawner::create_mob(*d, d->level_range.first);
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
            m->set_position(glm::vec3(80.0f + 25.0f * std::cos(a), 0.0f, 25.0f * std::sin(a)));
            Mob* mob = root->add_child(std::move(m));
            // Without physics steps the mobs stay where they were put, which keeps the snapshots
            // alike from one iteration to the next.
            if (!awake) mob->set_physics_process(false);
        }
    }
};

// Stands in for a session: `host` decides which side the mirror plays, and exactly one of hosting
// and guest is true. The host's id is "host" on both sides, the same id the benches pass as the
// sender to on_mobs.
HostMirror::Link link(bool host, std::function<void(const std::string&, const Json&)> send) {
    HostMirror::Link l;
    l.hosting = [host] { return host; };
    l.guest = [host] { return !host; };
    l.send = std::move(send);
    l.host_id = [] { return std::string("host"); };
    l.own_id = [host] { return std::string(host ? "host" : "guest"); };
    return l;
}

// The tree runs one frame before the timing and none during it, so the loop measures just the
// list, the payload around it and its text.
void BM_EncodeSnapshot200(benchmark::State& st) {
    Data data;
    if (!data.ok) return st.SkipWithError("data");
    World w;
    w.add_mobs(data.registry, 200, false);
    auto* mirror = w.root->make_child<HostMirror>(link(true, [](const std::string&, const Json&) {}));
    w.tree.frame(1.0 / 60.0);
    std::size_t bytes = 0;
    for (auto _ : st) {
        Json payload = Json::object();
        payload["list"] = mirror->snapshot_list();
        std::string text = payload.dump();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    // The size of the last payload's text alone, without FRAME_OVERHEAD.
    st.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeSnapshot200)->Unit(benchmark::kMicrosecond);

// Two separate worlds: the mobs are added to the host's only, so what the guest shows must come
// from the snapshots.
void BM_ApplySnapshot200(benchmark::State& st) {
    Data data;
    if (!data.ok) return st.SkipWithError("data");
    World host, guest;
    host.add_mobs(data.registry, 200, false);
    auto* source = host.root->make_child<HostMirror>(link(true, [](const std::string&, const Json&) {}));
    auto* sink = guest.root->make_child<HostMirror>(link(false, [](const std::string&, const Json&) {}));
    // Two snapshots a step apart, as the arriving text, taken in turn.
    std::vector<std::string> texts;
    for (int k = 0; k < 2; ++k) {
        // Every mob moves 0.1 along x before each text is written, so the two texts hold different
        // positions and a guest taking them in turn has changes to apply.
        for (Node* n : host.tree.group_members("mobs"))
            if (auto* m = dynamic_cast<Mob*>(n)) m->set_position(m->position() + glm::vec3(0.1f, 0, 0));
        texts.push_back(Json{{"list", source->snapshot_list()}}.dump());
    }
    // The first snapshot is taken untimed, which keeps the guest's first meeting with these mobs
    // out of the result. The first timed one is the same text again; after that they alternate.
    sink->on_mobs(Json::parse(texts[0]), "host");
    std::size_t i = 0;
    for (auto _ : st) {
        // Parsing is timed as well, since a snapshot reaches a guest as text.
        Json payload = Json::parse(texts[i++ % 2]);
        sink->on_mobs(payload, "host");
    }
    st.counters["copies"] = static_cast<double>(sink->puppet_count());
}
BENCHMARK(BM_ApplySnapshot200)->Unit(benchmark::kMicrosecond);

// The counters are the result here; the measured time is only how long the simulation took. The
// totals are declared outside the loop because the send callback adds to them by reference from a
// world that is rebuilt in each iteration.
void BM_GuestBytesPerSecond50(benchmark::State& st) {
    Data data;
    if (!data.ok) return st.SkipWithError("data");
    double bytes = 0.0, messages = 0.0, seconds = 0.0;
    for (auto _ : st) {
        World w;
        w.add_mobs(data.registry, 50, true);
        w.root->make_child<HostMirror>(link(true, [&](const std::string&, const Json& payload) {
            // Each message is charged its text plus the fixed overhead: 1000 bytes of payload
            // count as 1120.
            bytes += static_cast<double>(payload.dump().size() + FRAME_OVERHEAD);
            messages += 1.0;
        }));
        // 3600 steps of 1/60 s make one simulated minute, the 60 seconds added below.
        for (int f = 0; f < 60 * 60; ++f) w.tree.frame(1.0 / 60.0);
        seconds += 60.0;
    }
    st.counters["bytes_per_second"] = bytes / seconds;
    st.counters["messages_per_second"] = messages / seconds;
}
// A single pass is enough, as the rates are averages over the simulated minute and not over the
// time measured.
BENCHMARK(BM_GuestBytesPerSecond50)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
