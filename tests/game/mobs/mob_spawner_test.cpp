// Spawners: filling, levels, caps, sleep, respawn and seasons.
#include <algorithm>
#include <set>

#include <glm/geometric.hpp>

#include "mob_fixture.h"

namespace virla::test {
namespace {

// Checks how a spawner keeps its group: it fills on entering the world, replaces the dead after a
// delay, and holds back under the caps on living and awake mobs. It sleeps when no player is near,
// and some species are present only by night or only by day. Most tests add a spawner, read its
// members straight away, then change the clock, a cap or a player's place and step the world.
// Attempts still waiting are counted apart from members, so a test can tell a delayed spawn from
// one that was never scheduled.
class Spawners : public MobWorld {
protected:
    // Everything is set before add_child because the spawner fills itself on entering; a field
    // changed afterwards would miss the first group.
    MobSpawner* add_spawner(const std::string& id, const glm::vec3& at, int count = 3, int lmin = 1, int lmax = 4) {
        auto s = std::make_unique<MobSpawner>("Spawner");
        s->mob_id = id;
        s->count = count;
        s->level_min = lmin;
        s->level_max = lmax;
        s->set_position(at);
        return world->add_child(std::move(s));
    }
    // A species like the zorro with its own level range.
    void add_species(const std::string& id, int lo, int hi) {
        // Works on a copy, so the registered zorro keeps its own range.
        auto d = std::make_shared<MobDef>(def("zorro"));
        d->id = id;
        d->level_range = {lo, hi};
        registry.mobs.add(id, d);
    }
};

TEST_F(Spawners, FillsItsGroupAroundItself) {
    Foe* p = add_player({100, 0, 0});
    MobSpawner* s = add_spawner("zorro", {100, 0, 10}, 3, 2, 5);
    auto members = s->members();
    ASSERT_EQ(members.size(), 3u);
    for (Mob* m : members) {
        EXPECT_LE(Mob::ground_distance(m->global_position(), s->global_position()), s->radius + 1e-4f);
        EXPECT_EQ(m->target.get(), p);
        // The first group is simply there; mist is for those that come later, such as respawns and
        // seasonal arrivals.
        EXPECT_FALSE(m->appear_in_mist);
        EXPECT_EQ(m->home, m->global_position());
        EXPECT_EQ(m->parent(), s);
    }
    EXPECT_TRUE(s->is_in_group(MobSpawner::GROUP));
    EXPECT_EQ(MobSpawner::alive_in_region(s), 3);
}

TEST_F(Spawners, LevelsAreNarrowedByTheSpeciesRange) {
    add_species("prueba", 3, 9);
    // The overlap of 2 to 4 with the species' 3 to 9 is 3 to 4. Thirty members are enough for both
    // levels to turn up.
    MobSpawner* s = add_spawner("prueba", {100, 0, 0}, 30, 2, 4);
    std::set<int64_t> levels;
    for (Mob* m : s->members()) levels.insert(m->level);
    EXPECT_EQ(levels, (std::set<int64_t>{3, 4}));
    EXPECT_EQ(s->level_bounds(), (std::pair<int, int>{3, 4}));
}

TEST_F(Spawners, DisjointLevelsUseTheSpeciesRangeWithOneWarning) {
    add_species("prueba", 3, 5);
    // 20 to 25 shares nothing with 3 to 5, so the spawner's own limits are dropped altogether.
    MobSpawner* s = add_spawner("prueba", {100, 0, 0}, 12, 20, 25);
    EXPECT_EQ(s->level_bounds(), (std::pair<int, int>{3, 5}));
    for (Mob* m : s->members()) {
        EXPECT_GE(m->level, 3);
        EXPECT_LE(m->level, 5);
    }
    EXPECT_EQ(count_lines("uso el de la especie"), 1);
    // The damage exceeds any hp here. The long run leaves room for a respawn, which must not
    // repeat the warning.
    s->members().front()->take_damage(1 << 20, nullptr);
    run(40.0);
    EXPECT_EQ(count_lines("uso el de la especie"), 1);
}

TEST_F(Spawners, UnknownSpeciesMakesNothing) {
    MobSpawner* s = add_spawner("nadie", {100, 0, 0});
    run(10.0);
    EXPECT_TRUE(s->members().empty());
    EXPECT_EQ(count_lines("no existe el enemigo 'nadie'"), 1);
}

TEST_F(Spawners, TheDeadComeBackWithinTheRespawnTime) {
    add_player({100, 0, 0});
    MobSpawner* s = add_spawner("zorro", {100, 0, 0});
    Mob* dead = s->members().front();
    dead->take_damage(dead->hp, nullptr);
    EXPECT_EQ(s->members().size(), 2u);
    // The replacement is scheduled by the death itself, before any step.
    EXPECT_EQ(s->pending_attempts(), 1);
    auto [lo, hi] = def("zorro").respawn_seconds;
    run(lo - 0.5);
    EXPECT_EQ(s->members().size(), 2u);
    // Half a second short of the minimum nobody was back; this brings the total to hi + 0.5, past
    // the longest possible wait.
    run(hi - lo + 1.0);
    ASSERT_EQ(s->members().size(), 3u);
    EXPECT_TRUE(s->members().back()->appear_in_mist);
}

TEST_F(Spawners, AliveCapDelaysAttemptsAndRetries) {
    add_player({100, 0, 0});
    registry.progression->mobs_max_alive = 2;
    MobSpawner* s = add_spawner("zorro", {100, 0, 0}, 4);
    EXPECT_EQ(s->members().size(), 2u);
    EXPECT_EQ(s->pending_attempts(), 2);
    // Attempts refused by the cap are kept and tried again: both still wait after 5.05 s, and both
    // succeed within 5 s of the cap rising.
    run(5.05);
    EXPECT_EQ(s->members().size(), 2u);
    EXPECT_EQ(s->pending_attempts(), 2);
    registry.progression->mobs_max_alive = 60;
    run(5.0);
    EXPECT_EQ(s->members().size(), 4u);
    EXPECT_EQ(s->pending_attempts(), 0);
    // A full spawner schedules nothing.
    s->spawn_attempt();
    EXPECT_EQ(s->pending_attempts(), 0);
}

TEST_F(Spawners, SleepsWhileNobodyIsNear) {
    Foe* p = add_player({100, 0, 0});
    // 100 away from the player, too far to be awake; moving the player to within 10 wakes it
    // below.
    MobSpawner* s = add_spawner("zorro", {200, 0, 0});
    tree.frame(DT);
    EXPECT_FALSE(s->awake());
    for (Mob* m : s->members()) {
        EXPECT_FALSE(m->is_physics_processing());
        EXPECT_FALSE(m->visible());
    }
    EXPECT_EQ(MobSpawner::awake_in_region(s), 0);
    // The awake cap does not hold a sleeping spawner back; its new mobs sleep.
    registry.progression->mobs_max_awake = 0;
    Mob* first = s->members().front();
    first->take_damage(first->hp, nullptr);
    s->spawn_attempt();
    ASSERT_EQ(s->members().size(), 3u);
    EXPECT_FALSE(s->members().back()->is_physics_processing());
    // A player walking near wakes it.
    registry.progression->mobs_max_awake = 24;
    p->set_position({190, 0, 0});
    // Waking is not tied to the very next frame, so the spawner gets a little over half a second
    // to notice.
    run(0.55);
    EXPECT_TRUE(s->awake());
    for (Mob* m : s->members()) EXPECT_TRUE(m->is_physics_processing() && m->visible());
}

TEST_F(Spawners, NightOnlySpawnerFollowsTheNight) {
    add_player({100, 0, 0});
    bool night = false;
    auto* switcher = world->make_child<MobNight>();
    switcher->clock_night = [&] { return night; };
    MobSpawner* s = add_spawner("sombra", {100, 0, 0}, 3, 3, 7);
    run(0.5);
    EXPECT_TRUE(s->members().empty());
    night = true;
    run(0.3);
    ASSERT_EQ(s->members().size(), 3u);
    int died = 0;
    for (Mob* m : s->members()) {
        EXPECT_TRUE(m->appear_in_mist);
        EXPECT_TRUE(m->night);
        // Deaths are counted on each mob and on the bus, since leaving at dawn must signal
        // neither.
        m->died.connect([&](Mob*) { ++died; });
    }
    int killed = 0;
    bus.mob_killed.connect([&](Node*) { ++killed; });
    night = false;
    run(0.3);
    EXPECT_TRUE(s->members().empty());
    run(2.0);
    EXPECT_EQ(MobSpawner::alive_in_region(s), 0);
    EXPECT_EQ(died + killed, 0);
    // Leaving schedules no replacement, so nobody comes back during the day.
    EXPECT_EQ(s->pending_attempts(), 0);
}

// A day-only species entered at night has nobody until dawn; nightfall takes them away
// without deaths or respawns, and the next dawn brings them back.
TEST_F(Spawners, DayOnlySpawnerFollowsTheDay) {
    add_player({100, 0, 0});
    bool night = true;
    auto* switcher = world->make_child<MobNight>();
    switcher->clock_night = [&] { return night; };
    run(0.3);
    // Night must already be active when the spawner enters, or it would fill at once.
    ASSERT_TRUE(MobNight::active);
    MobSpawner* s = add_spawner("ciervo", {100, 0, 0}, 2, 6, 10);
    run(0.5);
    EXPECT_TRUE(s->members().empty());
    // Nothing is waiting on a timer, so it is daybreak itself that fills the group.
    EXPECT_EQ(s->pending_attempts(), 0);
    night = false;
    run(0.3);
    ASSERT_EQ(s->members().size(), 2u);
    for (Mob* m : s->members()) {
        EXPECT_TRUE(m->appear_in_mist);
        EXPECT_FALSE(m->night);
    }
    int died = 0;
    bus.mob_killed.connect([&](Node*) { ++died; });
    night = true;
    run(0.3);
    EXPECT_TRUE(s->members().empty());
    run(2.0);
    EXPECT_EQ(MobSpawner::alive_in_region(s), 0);
    EXPECT_EQ(died, 0);
    EXPECT_EQ(s->pending_attempts(), 0);
    // A second dawn shows that the cycle repeats and the group returns at its full size.
    night = false;
    run(0.3);
    EXPECT_EQ(s->members().size(), 2u);
}

}  // namespace
}  // namespace virla::test
