// The mob's states and moods, stepped at 60 Hz.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/render/nodes.h"
#include "game/mobs/nameplate.h"
#include "mob_fixture.h"

namespace virla::test {
namespace {

using S = Mob::State;

// Adds an effects hub to the base world, so that alerts raised by mood changes have somewhere to
// show, and a way to get a mob of a chosen mood.
class MobBehaviour : public MobWorld {
protected:
    void SetUp() override {
        MobWorld::SetUp();
        hub = world->make_child<MobFx>();
    }
    // A zorro with the given mood toward the player, at a level that gives it.
    Mob* zorro_with(const std::string& mood, const glm::vec3& at, Node3D* hunts) {
        // Mood depends on the level gap. A character at level 20 leaves room for mobs both weaker
        // and stronger than it.
        state->character->level = 20;
        int64_t lvl = level_for(mood, def("zorro").courage, def("zorro").flee_hp);
        // level_for() gives -1 when no level fits. A fatal assertion can't be used in a function
        // that returns a value, so a failure here is recorded and the test goes on.
        EXPECT_GT(lvl, 0) << mood;
        return add_mob("zorro", lvl, at, hunts);
    }
    // Owned by the world, which frees it in TearDown().
    MobFx* hub = nullptr;
};

TEST_F(MobBehaviour, NoticesChasesAndStrikes) {
    Foe* p = add_player({60, 0, 0});
    Mob* m = add_mob("zorro", 3, {70, 0, 0}, p);
    // One frame is enough: at 10 m the player is noticed, and the alert shows in the same step.
    tree.frame(DT);
    EXPECT_EQ(m->state, S::CHASE);
    EXPECT_TRUE(hub->layer(MobFx::ALERTS)->visible());
    double t = run_until([&] { return !p->hits.empty(); }, 10.0);
    ASSERT_GT(t, 0.0);
    EXPECT_EQ(p->hits.front().first, m->damage);
    EXPECT_EQ(p->hits.front().second, m);
    // The extra 0.4 m is the slack that a melee blow allows beyond attack_range.
    EXPECT_LE(Mob::ground_distance(m->global_position(), p->global_position()), m->attack_range + 0.4f);
}

TEST_F(MobBehaviour, NothingHappensOutOfSight) {
    Foe* p = add_player({60, 0, 0});
    Mob* m = add_mob("zorro", 3, {60 + def("zorro").detection_radius + 2.0f, 0, 0}, p);
    run(1.0);
    EXPECT_TRUE(m->state == S::IDLE || m->state == S::WANDER);
    EXPECT_TRUE(p->hits.empty());
}

// The same mob ignores a player at x = 30 but chases one at x = 45, although both are well within
// the distance at which it notices targets. The village, not the distance, decides.
TEST_F(MobBehaviour, TheVillageIsNeverEngaged) {
    Foe* p = add_player({30, 0, 0});
    Mob* m = add_mob("zorro", 3, {38, 0, 0}, p);
    for (int i = 0; i < 180; ++i) {
        tree.frame(DT);
        ASSERT_TRUE(m->state == S::IDLE || m->state == S::WANDER) << static_cast<int>(m->state);
    }
    // A chase ends when the target walks into the village.
    p->set_position({45, 0, 0});
    run(0.1);
    EXPECT_EQ(m->state, S::CHASE);
    p->set_position({20, 0, 0});
    run(0.05);
    EXPECT_EQ(m->state, S::RETURN);
}

TEST_F(MobBehaviour, LeashAndReturn) {
    Foe* p = add_player({100, 0, 0});
    Mob* m = add_mob("zorro", 3, {104, 0, 0}, p);
    run(0.1);
    ASSERT_EQ(m->state, S::CHASE);
    // Led past its leash, it turns home, ignoring the target it passes.
    m->set_position(m->home + glm::vec3(m->leash_distance + 1.0f, 0, 0));
    p->set_position(m->global_position() + glm::vec3(3, 0, 0));
    run(0.05);
    EXPECT_EQ(m->state, S::RETURN);
    // Lowered so that the full health checked at the end must come from the return itself.
    m->hp = 1;
    run(1.0);
    EXPECT_EQ(m->state, S::RETURN);
    // Back home (or after 10 s at the latest) at full health.
    m->move_speed = 0.01f;
    double t = run_until([&] { return m->state != S::RETURN; }, 12.0);
    // The limit is 10 s and about 1.05 s of it has already been spent in RETURN, which leaves
    // roughly 9.
    EXPECT_NEAR(t, 9.0, 0.1);
    EXPECT_EQ(m->state, S::IDLE);
    EXPECT_EQ(m->hp, m->max_hp);
    EXPECT_FLOAT_EQ(m->nameplate->health, 1.0f);
}

TEST_F(MobBehaviour, ReturningMobComesHome) {
    Foe* p = add_player({100, 0, 0});
    Mob* m = add_mob("zorro", 3, {110, 0, 0}, p);
    run(0.5);
    ASSERT_EQ(m->state, S::CHASE);
    p->set_position({10, 0, 0});
    run(0.05);
    ASSERT_EQ(m->state, S::RETURN);
    double t = run_until([&] { return m->state == S::IDLE; }, 11.0);
    EXPECT_GT(t, 0.0);
    // The distance shows that the mob really arrived: on a timeout it would be IDLE too, but could
    // be far from home.
    EXPECT_LT(Mob::ground_distance(m->global_position(), m->home), 0.7f);
}

// One point of damage leaves it above its flee share, so the hit turns a wary mob to attack at
// once, without waiting for a frame.
TEST_F(MobBehaviour, WaryMobCounterAttacksWhenHitAboveItsFleeShare) {
    Foe* p = add_player({100, 0, 0});
    Mob* m = zorro_with("wary", {106, 0, 0}, p);
    tree.frame(DT);
    ASSERT_EQ(m->state, S::WARY);
    m->take_damage(1, p);
    EXPECT_EQ(m->state, S::CHASE);
    EXPECT_DOUBLE_EQ(m->counter_left(), Mob::COUNTER_TIME);
    // For 4.8 s (288 frames) the counter-attack must hold, with no slip back to WARY in between.
    for (int i = 0; i < 4.8 / DT; ++i) {
        tree.frame(DT);
        ASSERT_TRUE(m->state == S::CHASE || m->state == S::ATTACK) << i;
    }
    // The line is logged once, when the counter-attack starts, not on each frame it lasts.
    EXPECT_EQ(count_lines("contraataca"), 1);
}

TEST_F(MobBehaviour, WaryMobFleesWhenHitAtItsFleeShare) {
    Foe* p = add_player({100, 0, 0});
    Mob* m = zorro_with("wary", {106, 0, 0}, p);
    tree.frame(DT);
    ASSERT_EQ(m->state, S::WARY);
    // Brings health to the share rounded down, and being exactly there counts as low. With 50
    // health and a share of 0.25, the floor of 12.5 is 12, so the damage is 38; rounding up to 13
    // would leave the mob above its share.
    int64_t to_share = m->hp - static_cast<int64_t>(std::floor(m->max_hp * m->flee_hp));
    m->take_damage(to_share, p);
    EXPECT_EQ(m->state, S::FLEE);
}

TEST_F(MobBehaviour, FleeingTurnsToCoweringAndStaysCowering) {
    Foe* p = add_player({100, 0, 0});
    Mob* m = zorro_with("afraid", {104, 0, 0}, p);
    tree.frame(DT);
    ASSERT_EQ(m->state, S::FLEE);
    glm::vec3 start = m->global_position();
    double t = run_until([&] { return m->state == S::COWER; }, 3.0);
    EXPECT_GT(t, 0.0);
    // The 0.05 s allows for the frames around the change of state.
    EXPECT_LE(t, Mob::FLEE_LIMIT + 0.05);
    EXPECT_TRUE(m->fled());
    // The player is at x = 100 and the mob started at 104, so fleeing means a growing x.
    EXPECT_GT(m->global_position().x, start.x);
    // Afraid again before calming down: it cowers rather than flee.
    run(1.0);
    EXPECT_EQ(m->state, S::COWER);
}

TEST_F(MobBehaviour, NoFleeingIntoTheVillage) {
    Foe* p = add_player({46, 0, 0});
    // The player stands on the outer side, so running away would lead straight into the village.
    // The mob cowers where it is instead of taking another way.
    Mob* m = zorro_with("afraid", {35.5f, 0, 0}, p);
    glm::vec3 start = m->global_position();
    run(0.1);
    EXPECT_EQ(m->state, S::COWER);
    EXPECT_LT(glm::length(m->global_position() - start), 0.05f);
}

TEST_F(MobBehaviour, FarTargetCalmsAWaryMob) {
    Foe* p = add_player({100, 0, 0});
    Mob* m = zorro_with("wary", {106, 0, 0}, p);
    tree.frame(DT);
    ASSERT_EQ(m->state, S::WARY);
    // Calming needs more distance than noticing: the target has to be beyond 1.3 times the
    // detection radius, not merely outside it.
    p->set_position(m->global_position() + glm::vec3(m->detection_radius * 1.3f + 0.5f, 0, 0));
    run(0.55);
    EXPECT_EQ(m->state, S::IDLE);
}

TEST_F(MobBehaviour, WandersInsideTheSquareAroundHome) {
    Mob* m = add_mob("zorro", 3, {100, 0, 100});
    float max_x = 0.0f, max_z = 0.0f;
    bool moved = false;
    // Ninety seconds leave time for several walks. There is no target, so nothing interrupts them.
    for (int i = 0; i < 90 / DT; ++i) {
        tree.frame(DT);
        glm::vec3 d = m->global_position() - m->home;
        max_x = std::max(max_x, std::abs(d.x));
        max_z = std::max(max_z, std::abs(d.z));
        moved = moved || m->state == S::WANDER;
    }
    EXPECT_TRUE(moved);
    EXPECT_GT(max_x + max_z, 1.0f);
    // Each axis is checked alone because the area is a square: in a corner the mob may be further
    // from home than WANDER_RADIUS.
    EXPECT_LE(max_x, Mob::WANDER_RADIUS + 0.1f);
    EXPECT_LE(max_z, Mob::WANDER_RADIUS + 0.1f);
}

// The stagger is timed in the mob's slowed time, so 0.3 s becomes 0.6 s at half speed.
TEST_F(MobBehaviour, SlowStretchesTheStagger) {
    Foe* p = add_player({100, 0, 0});
    struct Row {
        double slow;
        double stagger;
    };
    for (const Row& r : {Row{1.0, 0.3}, Row{0.5, 0.6}}) {
        Mob* m = add_mob("zorro", 3, {100, 0, 20}, p);
        if (r.slow < 1.0) m->apply_slow(r.slow, 10.0);
        m->take_damage(1, p);
        // The hit changes the state inside take_damage(), so no frame is needed before this check.
        ASSERT_EQ(m->state, S::HIT);
        double t = run_until([&] { return m->state != S::HIT; }, 3.0);
        EXPECT_NEAR(t, r.stagger, 1.5 * DT) << r.slow;
        m->free_now();
    }
}

TEST_F(MobBehaviour, RangedMobBacksAwayWhileCoolingDown) {
    Foe* p = add_player({100, 0, 0});
    Mob* m = add_mob("lanzador", 6, {102, 0, 0}, p);
    m->spell_name.clear();
    // Back in CHASE with a cooldown running means that the first shot is over, which is when a
    // ranged mob makes room.
    double t = run_until([&] { return m->state == S::CHASE && m->attack_cooldown_left() > 0.0; }, 5.0);
    ASSERT_GT(t, 0.0);
    float d0 = Mob::ground_distance(m->global_position(), p->global_position());
    run(0.5);
    float d1 = Mob::ground_distance(m->global_position(), p->global_position());
    // It has to gain more than half a metre in half a second, so it is walking away and not just
    // drifting.
    EXPECT_GT(d1, d0 + 0.5f);
}

TEST_F(MobBehaviour, FreedTargetSendsTheMobHome) {
    Foe* p = add_player({100, 0, 0});
    Mob* m = add_mob("zorro", 3, {110, 0, 0}, p);
    run(0.5);
    ASSERT_EQ(m->state, S::CHASE);
    p->free_now();
    run(0.05);
    EXPECT_EQ(m->state, S::RETURN);
    // The mob doesn't own its target, and the handle reports that it is gone, so the mob can give
    // up instead of following a dead pointer.
    EXPECT_FALSE(m->target.valid());
}

}  // namespace
}  // namespace virla::test
