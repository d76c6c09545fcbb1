/*
 * Steps real game code frame by frame in a scene tree, without a clock or a window, and records
 * what happens for the tests to check. SetUp() points the services' global instances at members of
 * the fixture, and TearDown() clears them, so tests don't see each other's state. Mobs and foes
 * are added to the world node, which owns them; run() and run_until() then advance time. Results
 * are read from the nodes themselves, from the hits a Foe collects and from the captured log
 * lines.
 */
#pragma once
// A headless world for the mob tests: the shipped data, a bus, a played character,
// flat ground, a stand-in local player and fixed 60 Hz frames.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/util/log.h"
#include "engine/io/files.h"
#include "engine/physics/character_body.h"
#include "engine/physics/collision_object.h"
#include "engine/scene/scene_tree.h"
#include "game/mobs/boss_director.h"
#include "game/mobs/mob.h"
#include "game/mobs/mob_foe.h"
#include "game/mobs/mob_fx.h"
#include "game/mobs/mob_night.h"
#include "game/mobs/mob_spawner.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/world/birthday_party.h"
#include "game/world/goose_event.h"
#include "core/rules/mood.h"

namespace virla::test {

// Sets the resource root during static initialisation, before a test can load anything. Being
// inline, it is one variable however many test files include this header, so the call runs once.
inline const bool kMobRootSet = (Resources::set_root(VIRLA_SOURCE_DIR), true);

// Something a mob can hunt and hurt.
struct Foe : CharacterBody3D, MobFoe {
    explicit Foe(std::string name = "Player") : CharacterBody3D(std::move(name)) {
        set_collision_layer(2);
        set_collision_mask(1);
        // The capsule is 1.6 m tall and centred 0.8 m up, which puts the feet at the node's
        // origin.
        make_child<CollisionShape3D>("Shape", Shape3D::capsule(0.4f, 1.6f))->set_position(glm::vec3(0, 0.8f, 0));
    }
    bool can_take_damage() const override { return alive; }
    // Hits are only recorded. No health is lost and alive doesn't change, so a Foe survives any
    // number of them unless a test clears the flag.
    void take_damage(int64_t raw, Node* attacker) override { hits.emplace_back(raw, attacker); }
    std::string foe_state() const override { return state; }
    std::string account_id() const override { return account; }
    int64_t taken() const {
        int64_t n = 0;
        for (const auto& h : hits) n += h.first;
        return n;
    }
    // Raw amount and attacker, in order of arrival. The pointer doesn't keep the attacker alive,
    // so it must not be followed once that node is freed.
    std::vector<std::pair<int64_t, Node*>> hits;
    bool alive = true;
    std::string state = "idle";
    std::string account;
};

class MobWorld : public ::testing::Test {
protected:
    static constexpr double DT = 1.0 / 60.0;

    void SetUp() override {
        // Installed first so that loading is captured too. The lambda holds this, which is why
        // TearDown() must remove the sink before the fixture goes away.
        log::set_sink([this](log::Level level, const std::string& line) { lines.emplace_back(level, line); });
        ASSERT_TRUE(registry.load_all(std::string(VIRLA_SOURCE_DIR) + "/data"));
        DataRegistry::instance = &registry;
        // The world's events, registered as at start.
        GooseEvent::install();
        BirthdayParty::install();
        EventBus::instance = &bus;
        state = std::make_unique<GameState>(&registry, &bus);
        GameState::instance = state.get();
        state->character = state->make_character("Miso", "gatito");
        MobNight::active = false;
        MobNight::glow = 0.0f;
        world = tree.root()->make_child<Node3D>("World");
        auto* ground = world->make_child<StaticBody3D>("Ground");
        // The box is 1 m thick and centred at y = -0.5, so its top is at y = 0. It reaches 200 m
        // from the origin on x and z; place mobs within that.
        ground->make_child<CollisionShape3D>("Shape", Shape3D::box(glm::vec3(400.0f, 1.0f, 400.0f)))
            ->set_position(glm::vec3(0.0f, -0.5f, 0.0f));
        // Drops the lines logged by loading and setup, so count_lines() sees just those of the
        // test.
        lines.clear();
    }
    void TearDown() override {
        // The world goes while the services are still reachable, since nodes may use them as they
        // leave. Only then are the instances cleared and the state destroyed.
        world->free_now();
        tree.flush_deferred();
        GameState::instance = nullptr;
        state.reset();
        EventBus::instance = nullptr;
        DataRegistry::instance = nullptr;
        // These are class-wide values that a test may change; left set, they would carry night
        // into the next one.
        MobNight::active = false;
        MobNight::glow = 0.0f;
        log::set_sink(nullptr);
    }

    // The local player, placed at a point.
    Foe* add_player(const glm::vec3& at) {
        auto* p = world->make_child<Foe>("Player");
        p->add_to_group("player");
        p->set_position(at);
        return p;
    }
    Foe* add_remote(const glm::vec3& at, const std::string& account) {
        auto* p = world->make_child<Foe>("Remote");
        p->add_to_group("remote_players");
        p->account = account;
        p->set_position(at);
        return p;
    }
    // The result is dereferenced unchecked, so the id must exist in the shipped data.
    const MobDef& def(const std::string& id) { return *registry.mobs.get(id); }
    // A mob of a species, placed and in the world.
    Mob* add_mob(const std::string& id, int64_t level, const glm::vec3& at, Node3D* hunts = nullptr) {
        auto m = MobSpawner::create_mob(def(id), level);
        m->set_position(at);
        // The target is set before the mob enters the tree, so it is known from the first frame.
        if (hunts) m->target = hunts;
        return world->add_child(std::move(m));
    }
    void run(double seconds) {
        // Rounds to whole frames. 0.55 s is 33 frames, and without the 0.5 a tiny error in the
        // division could cut it to 32.
        int n = static_cast<int>(seconds / DT + 0.5);
        for (int i = 0; i < n; ++i) tree.frame(DT);
    }
    // Frames until `done` holds; the seconds it took (-1 past the limit).
    template <class F>
    double run_until(F done, double limit = 30.0) {
        double t = 0.0;
        // The condition is tested before each step, so 0 means it already held. It is evaluated
        // again after the loop and must therefore have no side effects.
        while (!done() && t < limit) {
            tree.frame(DT);
            t += DT;
        }
        return done() ? t : -1.0;
    }
    int count_lines(const std::string& part) const {
        int n = 0;
        // Counts matching lines, not occurrences: a line containing the text twice adds 1.
        for (const auto& l : lines) n += l.second.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    int64_t player_level() const { return state->character->level; }
    // The mob level that gives a mood with these numbers against the played character.
    int64_t level_for(const std::string& mood, double courage, double flee_hp = 0.0) const {
        // Takes the lowest level from 1 to 79 that fits. The rule gets the gap, not the level:
        // against a level 20 character the search runs from -19 to 59.
        for (int64_t lvl = 1; lvl < 80; ++lvl)
            if (Mood::mob_mood(*registry.progression, lvl - player_level(), courage, 1.0, flee_hp, 0, false) == mood)
                return lvl;
        return -1;
    }

    DataRegistry registry;
    EventBus bus;
    std::unique_ptr<GameState> state;
    // Declared after the registry, the bus and the state, so it is destroyed before them and nodes
    // still in it don't outlive what they use.
    SceneTree tree;
    Node3D* world = nullptr;
    std::vector<std::pair<log::Level, std::string>> lines;
};

}  // namespace virla::test
