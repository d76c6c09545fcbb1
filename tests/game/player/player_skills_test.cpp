/*
 * Casts test skills at motionless mobs and checks the damage, movement, mana and messages that
 * follow. A test builds a skill, places mobs relative to the player and starts it either with
 * cast(), which goes through use_skill() and its refusals, or straight with release(), as the
 * projectile tests do. Simulated time passes only in run() and run_until(), so checks around them
 * tell the start of a skill from its effect.
 */
#include "game/player/player_fixture.h"

#include <cmath>

#include "core/rules/formulas.h"
#include "game/player/player_projectile.h"

using namespace virla;
using virla::test::PlayerWorld;

namespace {

constexpr float DEG = 3.14159265f / 180.0f;

// The id comes from the type alone, and cooldowns are stored by id, so two skills of one type
// share a cooldown entry unless the test renames one. The name Prueba turns up in the messages
// checked below.
SkillDef make_skill(const std::string& type, const std::string& tree = "blade") {
    SkillDef s;
    s.id = "test_" + type;
    s.name = "Prueba";
    s.type = type;
    s.tree = tree;
    s.source = "master";
    s.skill_mult = 1.0;
    s.reach = 6.0;
    s.radius = 3.0;
    s.speed = 20.0;
    s.hit_delay = 0.0;
    return s;
}

class Skills : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        // The maximums are refreshed once the level is set, and mana is then filled from them.
        // Facing +Z makes the zero angle of ahead() the player's front.
        character().set_level(cfg(), 10);
        add_player();
        combat->refresh_max();
        combat->mp = combat->mp_max();
        face({0.0f, 0.0f, 1.0f});
    }
    // Angles run from world +Z toward +X, whatever way the player faces: ahead(2, 90) is 2 m along
    // +X. The position is read at each call, so a teleport moves the result.
    glm::vec3 ahead(float distance, float angle_deg = 0.0f) const {
        const float a = angle_deg * DEG;
        return player->global_position() + glm::vec3(std::sin(a), 0.0f, std::cos(a)) * distance;
    }
    // Damage of one hit with these rolls and multiplier on an unarmoured mob.
    int64_t expected(double mult) {
        // The rolls 0.5 and 0.9 have to match the pairs a test queues, or the totals differ.
        return std::max<int64_t>(1, Formulas::damage_taken(cfg(), character().roll_damage(cfg(), mult, 0.5, 0.9).dmg,
                                                          0.0, false));
    }
    std::vector<PlayerProjectile*> shots() const {
        std::vector<PlayerProjectile*> out;
        for (const auto& c : combat->fx->children())
            if (auto* p = dynamic_cast<PlayerProjectile*>(c.get()); p && p->active && p->flying()) out.push_back(p);
        return out;
    }
    void cast(const SkillDef& s) {
        // Waits up to 5 s for the previous action to finish, so casts in a row don't get in each
        // other's way. Time passes here, so exact values have to be read right after the cast.
        run_until([&] { return !player->model->is_in_action(); }, 5.0);
        combat->use_skill(&s);
    }
    int64_t lost(const Mob* m) const { return m->max_hp - m->hp; }
};

TEST_F(Skills, VolleySpreadsItsShotsEvenly) {
    struct Case {
        int64_t count;
        double spread;
        std::vector<float> angles;
    };
    // The spread is the whole fan from first to last shot: 30 degrees over 3 shots gives steps of
    // 30 / 2 = 15, over 2 shots just the two edges. A single shot has no step and goes straight
    // ahead.
    for (const Case& c : {Case{3, 30.0, {-15.0f, 0.0f, 15.0f}}, Case{2, 30.0, {-15.0f, 15.0f}}, Case{1, 30.0, {0.0f}}}) {
        SkillDef s = make_skill("projectile", "bow");
        s.count = c.count;
        s.spread = c.spread;
        combat->release(s, s);
        auto flying = shots();
        ASSERT_EQ(flying.size(), c.angles.size());
        std::vector<float> got;
        for (auto* p : flying) {
            const glm::vec3 v = p->velocity();
            got.push_back(std::atan2(v.x, v.z) / DEG);
        }
        std::sort(got.begin(), got.end());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(std::abs(got[i]), std::abs(c.angles[i]), 0.01f);
        for (auto* p : flying) EXPECT_EQ(p->kind(), PlayerProjectile::Kind::ARROW);
        run(1.5);
    }
}

TEST_F(Skills, PiercingArrowFallsOffPerMob) {
    SkillDef s = make_skill("projectile", "bow");
    s.pierce = 2;
    s.falloff = 0.5;
    s.radius = 0.2;
    std::vector<Mob*> line;
    for (float d : {3.0f, 5.0f, 7.0f}) line.push_back(still_mob(ahead(d)));
    combat->release(s, s);
    rolls.queue.clear();
    // Six equal pairs cover the three hits with some to spare. They are queued after release(), so
    // draws made there can't shift them.
    for (int i = 0; i < 6; ++i) rolls.queue.insert(rolls.queue.end(), {0.5, 0.9});
    run(1.0);
    // Two pierces mean three mobs hit, each at half the multiplier before it: 1.0, 0.5, 0.25.
    EXPECT_EQ(lost(line[0]), expected(1.0));
    EXPECT_EQ(lost(line[1]), expected(0.5));
    EXPECT_EQ(lost(line[2]), expected(0.25));
}

TEST_F(Skills, BurstHitsEveryoneAroundTheFirstMob) {
    SkillDef s = make_skill("projectile", "staff");
    s.burst = 2.0;
    s.radius = 0.3;
    Mob* first = still_mob(ahead(4.0f));
    Mob* beside = still_mob(ahead(4.0f) + glm::vec3(1.5f, 0.0f, 0.0f));
    Mob* far = still_mob(ahead(4.0f) + glm::vec3(6.0f, 0.0f, 0.0f));
    combat->release(s, s);
    run(1.0);
    EXPECT_GT(lost(first), 0);
    EXPECT_GT(lost(beside), 0);
    EXPECT_EQ(lost(far), 0);
}

TEST_F(Skills, LeapLandsShortOfTheFocusNeverFartherThanItsReach) {
    struct Case {
        float distance;
        float landing;
    };
    SkillDef s = make_skill("leap", "axe");
    s.reach = 6.0;
    s.leap_gap = 1.0;
    s.radius = 0.1;
    // The landing is the distance less the gap of 1.0 and the 0.5 by which the hit radius exceeds
    // the base, held between 0 and the reach: 10 - 1.5 = 8.5 becomes 6, 4 - 1.5 = 2.5, and 1 - 1.5
    // becomes 0.
    for (const Case& c : {Case{10.0f, 6.0f}, Case{4.0f, 2.5f}, Case{1.0f, 0.0f}}) {
        player->teleport(glm::vec3(60.0f, 0.0f, 0.0f));
        run(DT);
        face({0.0f, 0.0f, 1.0f});
        Mob* m = still_mob(ahead(c.distance));
        m->hit_radius = Mob::BASE_HIT_RADIUS + 0.5f;
        player->set_target(m);
        const glm::vec3 start = player->global_position();
        combat->cooldowns.clear();
        cast(s);
        ASSERT_TRUE(player->is_leaping() || c.landing == 0.0f) << c.distance;
        run_until([&] { return !player->is_leaping(); }, 3.0);
        run(DT);
        const glm::vec3 off = player->global_position() - start;
        EXPECT_NEAR(glm::length(glm::vec2(off.x, off.z)), c.landing, 0.08f) << c.distance;
        // The player lets go of the mob before it is freed, and the flush completes deferred work
        // before the next round places another.
        player->set_target(nullptr);
        m->free_now();
        tree.flush_deferred();
    }
}

TEST_F(Skills, LeapSlamsOnLanding) {
    SkillDef s = make_skill("leap", "axe");
    s.radius = 2.0;
    Mob* m = still_mob(ahead(4.0f));
    player->set_target(m);
    cast(s);
    EXPECT_EQ(lost(m), 0);
    run_until([&] { return !player->is_leaping(); }, 3.0);
    run(DT);
    EXPECT_GT(lost(m), 0);
}

TEST_F(Skills, AreaConeOnlyHitsInFront) {
    SkillDef s = make_skill("area");
    // The full width of the cone, so 45 degrees either side of the facing.
    s.angle = 90.0;
    s.radius = 3.0;
    Mob* front = still_mob(ahead(2.0f, 30.0f));
    Mob* side = still_mob(ahead(2.0f, 90.0f));
    Mob* near = still_mob(ahead(0.3f, 180.0f));
    player->set_target(front);  // the cast turns toward it
    cast(s);
    run(0.1);
    EXPECT_GT(lost(front), 0);
    EXPECT_EQ(lost(side), 0);  // 60 degrees off the new facing
    EXPECT_GT(lost(near), 0);  // closer than 0.5 m counts as in front
}

TEST_F(Skills, FullCircleAreaHitsAllAroundAfterItsDelay) {
    SkillDef s = make_skill("area");
    s.hit_delay = 0.3;
    Mob* behind = still_mob(ahead(2.0f, 180.0f));
    Mob* out = still_mob(ahead(4.0f, 180.0f));
    cast(s);
    // The two checks fall at 0.2 s and 0.4 s, either side of the 0.3 s delay.
    run(0.2);
    EXPECT_EQ(lost(behind), 0);
    run(0.2);
    EXPECT_GT(lost(behind), 0);
    EXPECT_EQ(lost(out), 0);
}

TEST_F(Skills, DashThroughHitsEachMobOnceAndAPlainDashStopsAtTheFirst) {
    SkillDef through = make_skill("dash");
    through.dash_through = true;
    through.reach = 8.0;
    through.dash_seconds = 0.3;
    Mob* a = still_mob(ahead(2.0f));
    Mob* b = still_mob(ahead(5.0f));
    int hits = 0;
    // Counting signals shows a second hit on the same mob, which lost hit points alone would not.
    bus.damage_dealt.connect(combat, [&](Node*, int64_t, bool) { ++hits; });
    player->set_target(a);  // aims along the line
    cast(through);
    run(0.6);
    EXPECT_EQ(hits, 2);
    EXPECT_GT(lost(a), 0);
    EXPECT_GT(lost(b), 0);

    player->teleport(glm::vec3(60.0f, 0.0f, 0.0f));
    run(DT);
    face({0.0f, 0.0f, 1.0f});
    a->hp = a->max_hp;
    b->hp = b->max_hp;
    hits = 0;
    SkillDef plain = through;
    plain.id = "test_plain_dash";
    plain.dash_through = false;
    player->set_target(a);
    cast(plain);
    run(0.6);
    EXPECT_EQ(hits, 1);
    EXPECT_GT(lost(a), 0);
    EXPECT_EQ(lost(b), 0);
    EXPECT_LT(player->global_position().z, 3.5f);
}

TEST_F(Skills, BackDashGustSlowsWithoutDamage) {
    SkillDef s = make_skill("dash", "bow");
    s.dash_back = true;
    s.slow_mult = 0.5;
    s.slow_seconds = 2.0;
    s.radius = 4.0;
    s.reach = 3.0;
    Mob* front = still_mob(ahead(2.0f, 20.0f));
    Mob* behind = still_mob(ahead(2.0f, 180.0f));
    const glm::vec3 start = player->global_position();
    player->set_target(front);
    cast(s);
    run(0.5);
    EXPECT_TRUE(front->is_slowed());
    EXPECT_FALSE(behind->is_slowed());
    EXPECT_EQ(lost(front), 0);
    // Aiming 20 degrees to the side, a full 3 m dash backward covers 3 * cos 20 = 2.8 m along Z,
    // which leaves room over the 2 m asked for.
    EXPECT_LT(player->global_position().z, start.z - 2.0f);  // away from the aim
}

TEST_F(Skills, RefusalsSayWhy) {
    SkillDef area = make_skill("area");
    area.cooldown = 5.0;
    area.mana_cost = 1;
    messages();
    cast(area);
    EXPECT_TRUE(said.empty());
    EXPECT_DOUBLE_EQ(combat->cooldowns[area.id], 5.0);
    cast(area);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said.back(), "La técnica Prueba todavía no está lista");
    SkillDef costly = make_skill("area");
    costly.id = "test_costly";
    costly.mana_cost = combat->mp + 1;
    cast(costly);
    EXPECT_EQ(said.back(), "No alcanza el maná");
    // The village allows only support skills.
    player->teleport(glm::vec3(0.0f, 0.0f, 5.0f));
    run(DT);
    SkillDef other = make_skill("area");
    other.id = "test_other";
    other.mana_cost = 5;
    const int64_t mp = combat->mp;
    cast(other);
    EXPECT_EQ(said.back(), "En la aldea no se pelea");
    // Not less than before: a refused skill must not take its 5 mana, while a rise during the wait
    // is allowed.
    EXPECT_GE(combat->mp, mp);
    SkillDef heal = make_skill("heal", "staff");
    heal.heal_pct = 0.5;
    combat->hp = 1;
    cast(heal);
    run(0.1);
    EXPECT_GT(combat->hp, 1);
}

TEST_F(Skills, FreeSkillsCastWheneverTheModelIsFree) {
    SkillDef s = make_skill("area");
    int used = 0;
    bus.skill_used.connect(combat, [&](const std::string&) { ++used; });
    for (int i = 0; i < 3; ++i) cast(s);
    EXPECT_EQ(used, 3);
}

TEST_F(Skills, HealWithNobodyUnderTheCursorHealsTheCaster) {
    SkillDef s = make_skill("heal", "staff");
    s.heal_pct = 0.1;
    combat->hp = 1;
    cast(s);
    run(DT);
    const double power = Formulas::skill_power(cfg(), character().attribute(cfg(), s.scales));
    EXPECT_EQ(combat->hp, 1 + Formulas::heal_amount(combat->hp_max(), 0.1, power));
    EXPECT_EQ(Online::get().sent_count(), 0);
    EXPECT_EQ(count_lines("a vos"), 1);
}

TEST_F(Skills, BarrierBlessingFillsTheBarrierAndNeverLowersIt) {
    SkillDef s = make_skill("buff", "staff");
    s.buff_stats = {{"barrier", 0.2}};
    s.buff_seconds = 30.0;
    combat->barrier = 0.0;
    combat->receive_aid(&s, 1.0);
    // Read after the first blessing, since the buff counts toward the maximum.
    const double full = static_cast<double>(character().barrier_max(cfg()));
    ASSERT_GT(full, 0.0);
    EXPECT_DOUBLE_EQ(combat->barrier, full);
    combat->barrier = full + 50.0;
    combat->receive_aid(&s, 1.0);
    EXPECT_DOUBLE_EQ(combat->barrier, full + 50.0);
    messages();
    combat->receive_aid(&s, 1.0, "Nube");
    EXPECT_EQ(said.back(), "Nube te dio Prueba");
}

TEST_F(Skills, SkillKeysTellWhatIsMissing) {
    messages();
    // Key 5 of a fresh character holds nothing.
    InputEvent press = InputEvent::action_event("skill_5", true);
    tree.dispatch_input(press);
    ASSERT_FALSE(said.empty());
    // Searching backward from position 0 can only match at the start, so this tests the prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(said.back().rfind("Tecla 5 libre", 0), 0u) << said.back();
}

TEST_F(Skills, LastHarpoonSaysSoAndThenTheSeaMonsterIsChased) {
    if (cfg().sea_points.empty() || cfg().sea_harpoon_item.empty()) GTEST_SKIP() << "no sea hunt in the data";
    const std::string sea = cfg().sea_points.begin()->first;
    if (!registry->mobs.get(sea)) GTEST_SKIP();
    bag({{cfg().sea_harpoon_item, 1}});
    Mob* m = add_mob(sea, 1, ahead(std::min(8.0f, static_cast<float>(cfg().sea_harpoon_range) * 0.8f)));
    m->set_physics_process(false);
    messages();
    EXPECT_TRUE(combat->can_harpoon(m, 3.0f));
    combat->throw_harpoon();
    EXPECT_EQ(said.back(), "Te quedaste sin arponcitos: los vende Marea, en el muelle");
    EXPECT_FALSE(combat->can_harpoon(m, 3.0f));
    // No time has run since the throw, so the harpoon is still in the air.
    EXPECT_EQ(shots().size(), 1u);
}

}  // namespace
