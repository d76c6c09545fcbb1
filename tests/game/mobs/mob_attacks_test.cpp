// Mob blows, bolts and spells; slows, burns, stuns and pushes.
#include <glm/geometric.hpp>

#include "engine/anim/clip_player.h"
#include "game/mobs/projectile.h"
#include "mob_fixture.h"

namespace virla::test {
namespace {

using S = Mob::State;

// Gives the combat tests a mob with a known attack clip and a wait for its first swing. The mobs
// come from the shipped data, so each test overrides on the instance just the values it depends
// on.
class MobAttacks : public MobWorld {
protected:
    // A mob with a clip player whose attack clip lasts `attack_len` seconds.
    Mob* clip_mob(double attack_len, const glm::vec3& at, Node3D* hunts) {
        auto model = std::make_unique<Node3D>("Scene");
        auto* cp = model->make_child<ClipPlayer>("ClipPlayer");
        // The three clips have fixed lengths, so timings worked out from the attack clip don't
        // depend on any art asset.
        auto lib = std::make_shared<ClipLibrary>();
        lib->add("Idle", std::make_shared<Clip>("Idle", 1.0f));
        lib->add("Run", std::make_shared<Clip>("Run", 0.6f));
        lib->add("Attack", std::make_shared<Clip>("Attack", static_cast<float>(attack_len)));
        cp->add_library("", lib);
        auto m = MobSpawner::create_mob(def("zorro"), 3);
        m->remove_child(m->model()).reset();
        m->setup(std::move(model), 1.0f);
        // Maps the mob's own action keys to clip names in the library. The names must match those
        // added above, capitals included.
        m->anims = {{"idle", "Idle"}, {"run", "Run"}, {"attack", "Attack"}};
        m->set_position(at);
        m->target = hunts;
        return world->add_child(std::move(m));
    }
    // Runs until the mob enters ATTACK; false past the limit.
    bool until_attack(Mob* m, double limit = 5.0) {
        // run_until() gives -1 on a timeout and 0 when the condition already holds, so comparing
        // with >= 0 also accepts a mob that is attacking before the first frame.
        return run_until([&] { return m->state == S::ATTACK; }, limit) >= 0.0;
    }
};

TEST_F(MobAttacks, MeleeBlowReachesAttackRangePlusSlack) {
    struct Row {
        float distance;
        bool hit;
    };
    for (const Row& r : {Row{1.95f, true}, Row{2.05f, false}}) {
        Foe* p = add_player({100, 0, 0});
        Mob* m = add_mob("zorro", 3, {101.5f, 0, 0}, p);
        m->attack_range = 1.6f;
        ASSERT_TRUE(until_attack(m));
        // The player is moved after the swing has begun and before it lands, so what counts is the
        // distance at the moment of the blow, not at its start.
        p->set_position(m->global_position() + glm::vec3(-r.distance, 0, 0));
        // Half a second covers the blow, which lands 0.45 s into an unslowed attack.
        run(0.5);
        EXPECT_EQ(!p->hits.empty(), r.hit) << r.distance;
        m->free_now();
        p->free_now();
    }
}

// A slow stretches the whole attack by its inverse: at 0.5 the blow moves from 0.45 s to 0.9 s and
// the return to CHASE from 1.0 s to 2.0 s.
TEST_F(MobAttacks, BlowTimingFollowsTheClipAndTheSlow) {
    struct Row {
        double slow;
        double blow;
        double chase;
    };
    for (const Row& r : {Row{1.0, 0.45, 1.0}, Row{0.5, 0.9, 2.0}}) {
        Foe* p = add_player({100, 0, 0});
        Mob* m = add_mob("zorro", 3, {101.2f, 0, 0}, p);
        // Thirty seconds outlasts the approach and the attack, so the slow can't run out halfway
        // through a measurement.
        if (r.slow < 1.0) m->apply_slow(r.slow, 30.0);
        ASSERT_TRUE(until_attack(m));
        double blow = run_until([&] { return !p->hits.empty(); }, 3.0);
        // This count starts again at the blow, so the time for the whole attack is blow + chase.
        // The sum may be off by a frame more than a single wait, hence the wider tolerance below.
        double chase = run_until([&] { return m->state == S::CHASE; }, 3.0);
        EXPECT_NEAR(blow, r.blow, 1.5 * DT) << r.slow;
        EXPECT_NEAR(blow + chase, r.chase, 2.5 * DT) << r.slow;
        // The cooldown starts when the attack ends, not at the blow: it is still full, to within a
        // frame, as the chase resumes.
        EXPECT_NEAR(m->attack_cooldown_left(), m->attack_cooldown, DT);
        m->free_now();
        p->free_now();
    }
}

TEST_F(MobAttacks, CastTimeSlowsTheClipUntilTheRelease) {
    Foe* p = add_player({100, 0, 0});
    Mob* m = clip_mob(1.0, {101.2f, 0, 0}, p);
    m->cast_time = 1.2;
    ASSERT_TRUE(until_attack(m));
    // The release sits 0.45 s into the 1 s clip. To reach it after a cast of 1.2 s the clip plays
    // at 0.45 / 1.2 = 0.375.
    EXPECT_NEAR(m->anim_speed(), 0.375, 1e-9);
    EXPECT_NEAR(m->clip_player()->speed_scale, 0.375, 1e-9);
    double blow = run_until([&] { return !p->hits.empty(); }, 3.0);
    EXPECT_NEAR(blow, 1.2, 1.5 * DT);
    // Just the part before the release is stretched; from the blow on, the clip runs at normal
    // speed again.
    EXPECT_DOUBLE_EQ(m->anim_speed(), 1.0);
    EXPECT_DOUBLE_EQ(m->clip_player()->speed_scale, 1.0);
}

// The spell is aimed at a spot, not at the player: a target that stays is hurt, one that steps out
// of the radius during the delay is not.
TEST_F(MobAttacks, SpellErruptsWhereTheTargetStood) {
    for (bool stays : {true, false}) {
        Foe* p = add_player({100, 0, 0});
        Mob* m = add_mob("lanzador", 6, {108, 0, 0}, p);
        // Without this, the cast line logged in the first round would satisfy the wait below at
        // once, with a time of 0, and fail the second round.
        lines.clear();
        ASSERT_GT(run_until([&] { return count_lines(" lanza ") > 0; }, 5.0), 0.0);
        ASSERT_TRUE(p->hits.empty());
        // One metre beyond the radius, moved sideways to the line between the mob and its target.
        if (!stays) p->set_position(p->global_position() + glm::vec3(0, 0, m->spell_radius + 1.0f));
        run(m->spell_delay + 0.05);
        bool spelled = false;
        // Spell hits are told apart by their amount, because other hits on the player may be in
        // the same list.
        for (const auto& h : p->hits) spelled = spelled || h.first == m->spell_damage;
        EXPECT_EQ(spelled, stays);
        m->free_now();
        p->free_now();
    }
}

TEST_F(MobAttacks, SpellOfAFreedCasterErruptsNothing) {
    Foe* p = add_player({100, 0, 0});
    Mob* m = add_mob("lanzador", 6, {108, 0, 0}, p);
    ASSERT_GT(run_until([&] { return count_lines(" lanza ") > 0; }, 5.0), 0.0);
    // Both values are copied before the mob is freed, since m can't be read afterwards.
    int64_t spell = m->spell_damage;
    double delay = m->spell_delay;
    m->free_now();
    run(delay + 0.1);
    // Other hits are tolerated; what must not arrive is the spell's amount.
    for (const auto& h : p->hits) EXPECT_NE(h.first, spell);
}

TEST_F(MobAttacks, RangedMobFiresABoltThatHitsItsTarget) {
    Foe* p = add_player({100, 0, 0});
    Mob* m = add_mob("lanzador", 6, {106, 0, 0}, p);
    // With no spell name the mob falls back on its ordinary bolt, so the first hit recorded can't
    // be a spell.
    m->spell_name.clear();
    ASSERT_TRUE(until_attack(m));
    double t = run_until([&] { return !p->hits.empty(); }, 3.0);
    ASSERT_GT(t, 0.0);
    EXPECT_EQ(p->hits.front().first, m->damage);
    // The bolt reports the mob that fired it as the attacker, not itself.
    EXPECT_EQ(p->hits.front().second, m);
}

// The stronger slow (lower multiplier) and the longer time are kept independently, and the tint
// follows the stronger one. So 0.7 for 3 s, then 0.5 for 1 s, gives 0.5 for 3 s in the second
// tint.
TEST_F(MobAttacks, SlowsCombine) {
    struct Row {
        double m1, s1, m2, s2;
        double mult, left;
        bool second_tint;
    };
    const Color tint1(0.1f, 0.2f, 0.3f, 1.0f), tint2(0.9f, 0.2f, 0.1f, 1.0f);
    for (const Row& r : {Row{0.5, 3, 0.7, 5, 0.5, 5, false}, Row{0.7, 3, 0.5, 1, 0.5, 3, true}}) {
        Mob* m = add_mob("zorro", 3, {100, 0, 0});
        m->apply_slow(r.m1, r.s1, tint1);
        m->apply_slow(r.m2, r.s2, tint2);
        EXPECT_DOUBLE_EQ(m->slow().mult, r.mult);
        // No frame has run since the slows were applied, so the time left can be compared exactly.
        EXPECT_DOUBLE_EQ(m->slow().seconds, r.left);
        auto* overlay = dynamic_cast<ShaderMaterial*>(m->overlay().get());
        ASSERT_NE(overlay, nullptr);
        const auto* c = overlay->param("color");
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(std::get<glm::vec4>(*c), r.second_tint ? tint2 : tint1);
        m->free_now();
    }
}

// The slow's own timer isn't slowed: at half speed, one second still ends after one second, not
// two. The overlay goes with it.
TEST_F(MobAttacks, SlowEndsInRealTime) {
    Mob* m = add_mob("zorro", 3, {100, 0, 0});
    m->apply_slow(0.5, 1.0);
    EXPECT_TRUE(m->is_slowed());
    run(1.05);
    EXPECT_FALSE(m->is_slowed());
    EXPECT_EQ(m->overlay(), nullptr);
}

TEST_F(MobAttacks, StunFreezesButHitsStillLand) {
    Foe* p = add_player({100, 0, 0});
    Mob* m = add_mob("zorro", 3, {106, 0, 0}, p);
    run(0.1);
    // A multiplier of 0 is a stun: the mob stands still, but its timer keeps running.
    m->apply_slow(0.0, 1.0);
    glm::vec3 at = m->global_position();
    run(0.5);
    EXPECT_LT(glm::length(m->global_position() - at), 1e-3f);
    int64_t hp = m->hp;
    m->take_damage(3, p);
    EXPECT_EQ(m->hp, hp - 3);
    // The stun has about half a second left here, so the mob is free to move for roughly the
    // second half of this wait.
    run(1.0);
    EXPECT_GT(glm::length(m->global_position() - at), 0.1f);
}

// The first tick comes a full second after lighting, not at once. A burn of 2.5 s ticks three
// times, so 4 a tick takes 12 in all.
TEST_F(MobAttacks, BurnTicksOncePerSecond) {
    Mob* m = add_mob("zorro", 3, {100, 0, 0});
    int64_t hp = m->hp;
    m->apply_burn(4, 2.5);
    EXPECT_TRUE(m->is_burning());
    run(0.95);
    EXPECT_EQ(m->hp, hp);
    run(0.1);
    EXPECT_EQ(m->hp, hp - 4);
    run(3.0);
    EXPECT_EQ(m->hp, hp - 12);
    EXPECT_FALSE(m->is_burning());
    EXPECT_EQ(count_lines("se quema: 4"), 3);

    // A stronger burn raises the tick and keeps the longer time.
    Mob* n = add_mob("zorro", 3, {104, 0, 0});
    n->apply_burn(4, 2.5);
    run(0.5);
    n->apply_burn(6, 1.0);
    // The calls merge field by field: the higher tick (6) and the longer time (2.5) win, though
    // they come from different burns.
    EXPECT_EQ(n->burn().tick, 6);
    // Half a second has passed, yet the full 2.5 is expected: the time left doesn't shrink frame
    // by frame before the first tick.
    EXPECT_NEAR(n->burn().seconds, 2.5, 1e-6);
    // Nothing for an empty burn or a dead mob.
    Mob* o = add_mob("zorro", 3, {108, 0, 0});
    // Either a zero amount or a zero duration is enough for the burn to be refused.
    o->apply_burn(0, 3.0);
    o->apply_burn(3, 0.0);
    EXPECT_FALSE(o->is_burning());
    o->take_damage(o->hp, nullptr);
    o->apply_burn(3, 3.0);
    EXPECT_FALSE(o->is_burning());
}

// The kill goes to whoever lit the burn, even if someone else hit the mob last. A burn without a
// lighter falls back on the last hitter, and with neither the killer is an empty string.
TEST_F(MobAttacks, BurnKillBelongsToWhoeverLitIt) {
    Foe* ana = add_remote({100, 0, 0}, "ana");
    Foe* bob = add_remote({100, 0, 4}, "bob");
    struct Row {
        Foe* hitter;
        Foe* lighter;
        std::string killer;
    };
    for (const Row& r : {Row{bob, ana, "ana"}, Row{ana, nullptr, "ana"}, Row{nullptr, nullptr, ""}}) {
        Mob* m = add_mob("zorro", 3, {110, 0, 0});
        if (r.hitter) m->take_damage(1, r.hitter);
        // With 3 health and 5 a tick the first tick kills, so 1.05 s is enough.
        m->hp = 3;
        m->apply_burn(5, 3.0, r.lighter);
        run(1.05);
        EXPECT_TRUE(m->is_dead());
        EXPECT_EQ(m->killer_id, r.killer);
    }
}

TEST_F(MobAttacks, BurnWakesAnIdleMobWithATarget) {
    Foe* p = add_player({100, 0, 0});
    // The mob has a target but stands 5 m outside its detection radius, so sight can't start the
    // chase; the burn's tick must.
    Mob* m = add_mob("zorro", 3, {100 + def("zorro").detection_radius + 5.0f, 0, 0}, p);
    run(0.1);
    ASSERT_TRUE(m->state == S::IDLE || m->state == S::WANDER);
    m->apply_burn(1, 2.0);
    run(1.05);
    EXPECT_EQ(m->state, S::CHASE);
}

TEST_F(MobAttacks, PushMovesOrdinaryMobsOnly) {
    Mob* m = add_mob("zorro", 3, {100, 0, 0});
    run(0.05);
    glm::vec3 at = m->global_position();
    // The direction has length 2 and the distance is 2, yet the mob moves 2 m and not 4: the
    // vector's length has no effect.
    m->push(glm::vec3(0, 0, 2), 2.0f);
    // Ten frames are a sixth of a second; the whole push has to be over by then.
    for (int i = 0; i < 10; ++i) tree.frame(DT);
    EXPECT_NEAR(m->global_position().z - at.z, 2.0f, 0.05f);

    Mob* boss = add_mob("zorro", 3, {110, 0, 0});
    // The rank alone makes it immune; in everything else it is the same zorro as the one pushed
    // above.
    boss->boss_rank = "boss";
    run(0.05);
    at = boss->global_position();
    boss->push(glm::vec3(1, 0, 0), 2.0f);
    run(0.2);
    EXPECT_LT(glm::length(boss->global_position() - at), 0.05f);

    Mob* dead = add_mob("zorro", 3, {120, 0, 0});
    run(0.05);
    dead->take_damage(dead->hp, nullptr);
    at = dead->global_position();
    // The body is still in the world after death, so the call is valid; it just has no effect.
    dead->push(glm::vec3(1, 0, 0), 2.0f);
    run(0.2);
    EXPECT_LT(glm::length(dead->global_position() - at), 0.05f);
}

TEST_F(MobAttacks, CastPointWithoutTheBoneIsAboveTheMob) {
    auto mob = MobSpawner::create_mob(def("zorro"), 3);
    mob->cast_bone = "Staff";
    mob->set_position({100, 0, 0});
    Mob* m = world->add_child(std::move(mob));
    // The missing bone is reported once, as the mob enters the tree and before cast_point() is
    // asked for.
    EXPECT_EQ(count_lines("no encuentro el hueso 'Staff'"), 1);
    // The fallback is a fixed 1.2 m above the mob's origin.
    EXPECT_NEAR(glm::length(m->cast_point() - (m->global_position() + glm::vec3(0, 1.2f, 0))), 0.0f, 1e-5f);
}

}  // namespace
}  // namespace virla::test
