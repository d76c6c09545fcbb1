// Rules of the fight a player notices when they go wrong: the axe's felling blow, life
// steal, the heal on kill, the block arc's edge, the cap of an aid heal and cursor picking.
#include "game/player/player_fixture.h"

#include "core/rules/formulas.h"
#include "engine/ui/control.h"

using namespace virla;
using virla::test::PlayerWorld;

namespace {

constexpr float DEG = 3.14159265f / 180.0f;

class Rules : public PlayerWorld {
protected:
    void setup(const std::string& weapon = "sword") {
        character().set_level(cfg(), 20);
        add_player({60.0f, 0.0f, 0.0f}, weapon);
        combat->refresh_max();
        combat->hp = combat->hp_max();
        face({0.0f, 0.0f, 1.0f});
    }
    glm::vec3 at(float angle_deg, float distance) const {
        const float a = angle_deg * DEG;
        return player->global_position() + glm::vec3(std::sin(a), 0.0f, std::cos(a)) * distance;
    }
    // A worn piece of gear carrying one quality.
    void wear_quality(const std::string& key, double value) {
        auto item = ItemInstance::make(registry->items.get("helm_t0_leather"));
        item->qualities.push_back({key, value});
        character().inventory.equipped["head"] = item;
    }
};

// The last swing of an axe combo with the "fell" slot open hits harder and stuns the mob;
// the earlier swings do neither.
TEST_F(Rules, TheAxesLastSwingFellsAndStuns) {
    setup("axe");
    talent("axe", "axe_timber");  // a point in the felling path
    ASSERT_TRUE(character().slot_unlocked(cfg(), "fell"));
    character().inventory.equipped["weapon"] = ItemInstance::make(registry->items.get("axe_t0_hatchet"));
    Mob* m = still_mob(at(0.0f, 1.2f));
    struct Swing {
        int64_t damage;
        bool last;
        bool slowed;
    };
    std::vector<Swing> swings;
    bus.damage_dealt.connect(combat, [&](Node*, int64_t d, bool) {
        swings.push_back({d, player->model->last_in_combo(), m->is_slowed()});
    });
    player->set_target(m);
    ASSERT_GE(run_until([&] { return swings.size() >= 3; }, 10.0), 0.0);
    player->set_target(nullptr);
    const double fell = cfg().trait_fell_mult;
    ASSERT_GT(fell, 1.0);
    int felled = 0;
    for (size_t i = 0; i < swings.size(); ++i) {
        SCOPED_TRACE(i);
        if (!swings[i].last) {
            EXPECT_FALSE(swings[i].slowed);
            continue;
        }
        ++felled;
        // Same rolls every swing: the felling one is the plain one times the factor.
        const int64_t plain = swings[0].damage;
        EXPECT_NEAR(static_cast<double>(swings[i].damage), static_cast<double>(plain) * fell, plain * fell * 0.1 + 1.0);
    }
    ASSERT_GE(felled, 1);
    EXPECT_TRUE(m->is_slowed());
    EXPECT_GT(camera->shake_strength(), 0.0f);
}

TEST_F(Rules, LifeStealHealsByItsShareAndNeverPastTheTop) {
    setup();
    character().add_buff("test_steal", {{"life_steal", 0.5}}, 60.0);
    Mob* m = still_mob(at(0.0f, 1.2f));
    combat->hp = 10;
    int64_t dealt = 0;
    bus.damage_dealt.connect(combat, [&](Node*, int64_t d, bool) { dealt = d; });
    combat->hit_mob(m);
    ASSERT_GT(dealt, 1);
    EXPECT_EQ(combat->hp, 10 + character().life_steal_heal(cfg(), dealt));
    EXPECT_GT(combat->hp, 10);
    combat->hp = combat->hp_max() - 1;
    combat->hit_mob(m);
    EXPECT_EQ(combat->hp, combat->hp_max());
}

TEST_F(Rules, AKillHealsHitPointsAndManaByTheGearsShares) {
    setup();
    wear_quality("hp_on_kill", 0.1);
    character().inventory.equipped["head"]->qualities.push_back({"mp_on_kill", 0.2});
    combat->hp = 5;
    combat->mp = 0;
    Mob* m = still_mob(at(0.0f, 1.2f), 1);
    m->take_damage(1, player);
    ASSERT_TRUE(m->is_dead());
    auto [hp, mp] = character().kill_heal(cfg());
    ASSERT_GT(hp, 0);
    ASSERT_GT(mp, 0);
    EXPECT_EQ(combat->hp, std::min(combat->hp_max(), 5 + hp));
    EXPECT_EQ(combat->mp, std::min(combat->mp_max(), mp));
    // Full pools stay full.
    combat->hp = combat->hp_max();
    combat->mp = combat->mp_max();
    Mob* n = still_mob(at(0.0f, 1.2f), 1);
    n->take_damage(1, player);
    EXPECT_EQ(combat->hp, combat->hp_max());
    EXPECT_EQ(combat->mp, combat->mp_max());
}

// A raised guard blocks a blow from just inside half the block arc, not from just outside.
TEST_F(Rules, TheBlockArcEndsAtHalfItsAngle) {
    setup();
    talent("blade", "blade_firm");
    character().inventory.equipped["offhand"] = ItemInstance::make(registry->items.get("shield_t0_pine"));
    player->model->set_shield(true);
    const float half = static_cast<float>(cfg().block_arc_deg * 0.5);
    ASSERT_GT(half, 2.0f);
    int blocked = 0;
    bus.player_blocked.connect(combat, [&](int64_t) { ++blocked; });
    struct Case {
        float angle;
        bool block;
    };
    for (const Case& c : {Case{half - 1.5f, true}, Case{-(half - 1.5f), true}, Case{half + 1.5f, false},
                          Case{-(half + 1.5f), false}, Case{0.0f, true}}) {
        SCOPED_TRACE(c.angle);
        Mob* from = still_mob(at(c.angle, 2.0f));
        const int before = blocked;
        player->guarding = true;
        combat->hp = combat->hp_max();
        combat->take_damage(60, from, 0.99);
        EXPECT_EQ(blocked - before, c.block ? 1 : 0);
        from->free_now();
    }
    // Without the guard the character's block chance decides with the roll given: a roll
    // of 0 always blocks from the front, one of 0.99 does not.
    ASSERT_GT(character().block_chance(cfg()), 0.0);
    ASSERT_LT(character().block_chance(cfg()), 0.99);
    rolls.queue = {0.99, 0.99};
    for (const double roll : {0.0, 0.99}) {
        SCOPED_TRACE(roll);
        Mob* from = still_mob(at(0.0f, 2.0f));
        const int before = blocked;
        player->guarding = false;
        combat->hp = combat->hp_max();
        combat->take_damage(60, from, roll);
        EXPECT_EQ(blocked - before, roll < 0.5 ? 1 : 0);
        from->free_now();
    }
}

TEST_F(Rules, AnAidHealNeverGoesPastTheTop) {
    setup();
    SkillDef heal;
    heal.id = "test_heal";
    heal.name = "Prueba";
    heal.type = "heal";
    heal.tree = "staff";
    heal.heal_pct = 0.5;
    combat->hp = combat->hp_max() - 3;
    combat->receive_aid(&heal, 2.0);
    EXPECT_EQ(combat->hp, combat->hp_max());
    combat->hp = 1;
    combat->receive_aid(&heal, 1.0);
    EXPECT_EQ(combat->hp, 1 + Formulas::heal_amount(combat->hp_max(), 0.5, 1.0));
}

// The mob under the pointer: a small mob beside a boss under the cursor wins, and without a
// body under the pointer the nearest mob within the pick slack of the cursor point.
TEST_F(Rules, PickingPrefersTheSmallMobBesideABossAndTheNearestWithinTheSlack) {
    setup();
    run(0.3);
    auto screen = [&](const glm::vec3& p) { return camera->unproject_position(p, player->viewport); };
    // Nothing near the cursor point: nothing.
    Mob* lone = still_mob(at(90.0f, 6.0f));
    EXPECT_EQ(player->mob_under(screen(at(90.0f, 6.0f) + glm::vec3(0.0f, 0.0f, 2.0f))), nullptr);
    // Within the slack of the cursor point (no body under the pointer): that mob.
    EXPECT_EQ(player->mob_under(screen(lone->global_position() + glm::vec3(0.5f, 0.0f, 0.0f))), lone);
    EXPECT_EQ(player->mob_under(screen(lone->global_position() + glm::vec3(1.2f, 0.0f, 0.0f))), nullptr);
    // The nearer of two within the slack.
    Mob* near = still_mob(lone->global_position() + glm::vec3(0.0f, 0.0f, 1.4f));
    EXPECT_EQ(player->mob_under(screen(lone->global_position() + glm::vec3(0.0f, 0.0f, 0.9f))), near);
    // A boss under the pointer yields to a small mob within the slack of the cursor point.
    Mob* boss = still_mob(at(-90.0f, 6.0f));
    boss->boss_rank = "boss";
    Mob* small = still_mob(boss->global_position() + glm::vec3(0.0f, 0.0f, 0.6f));
    run(DT);
    EXPECT_EQ(player->mob_under(screen(boss->global_position() + glm::vec3(0.0f, 0.8f, 0.3f))), small);
    small->free_now();
    run(DT);
    EXPECT_EQ(player->mob_under(screen(boss->global_position() + glm::vec3(0.0f, 0.8f, 0.0f))), boss);
}

}  // namespace
