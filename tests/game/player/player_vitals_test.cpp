/*
 * Drives the player's health, mana and barrier through hits, potions, blocking, death and
 * regeneration. Where the loss matters, raw_for() finds the raw damage that armour turns into it,
 * so the expected numbers don't depend on the armour formula. take_damage() and drink() act at
 * once, while regrowth and respawn need run() to pass time. Pools start full, and a test that
 * wants a gap sets it directly.
 */
#include "game/player/player_fixture.h"

#include "core/rules/formulas.h"

using namespace virla;
using virla::test::PlayerWorld;

namespace {

class Vitals : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        character().set_level(cfg(), 20);
        add_player();
        combat->refresh_max();
        combat->hp = combat->hp_max();
        combat->mp = combat->mp_max();
    }
    // The smallest raw hit whose damage after armour is `want` (-1 when none).
    int64_t raw_for(int64_t want) {
        // Climbs from 1, so the first match is the smallest. The answer holds for the level, gear
        // and buffs of the moment, so ask again after changing them.
        for (int64_t raw = 1; raw < 5000; ++raw)
            if (character().damage_taken(cfg(), raw, false) == want) return raw;
        return -1;
    }
};

TEST_F(Vitals, PoolsAreFullOnceReady) {
    EXPECT_EQ(combat->hp, combat->hp_max());
    EXPECT_EQ(combat->mp, combat->mp_max());
    EXPECT_GT(combat->hp_max(), 1);
}

TEST_F(Vitals, BarrierAbsorbsWholePointsFirst) {
    struct Case {
        int64_t damage;
        double barrier_after;
        int64_t hp_lost;
    };
    // A barrier of 12.7 counts as 12 and its fraction is lost: 30 damage takes those 12 and 18 hit
    // points, 5 damage leaves 12 - 5 = 7 and costs no health.
    for (const Case& c : {Case{30, 0.0, 18}, Case{5, 7.0, 0}}) {
        const int64_t raw = raw_for(c.damage);
        ASSERT_GT(raw, 0) << c.damage;
        combat->barrier = 12.7;
        combat->hp = combat->hp_max();
        combat->take_damage(raw, nullptr, 0.99);
        EXPECT_DOUBLE_EQ(combat->barrier, c.barrier_after) << c.damage;
        EXPECT_EQ(combat->hp_max() - combat->hp, c.hp_lost) << c.damage;
    }
}

TEST_F(Vitals, BarrierRegrowsOnlyAfterTheDelayWithoutHits) {
    character().add_buff("test_barrier", {{"barrier", 0.3}}, 1000.0);
    const auto most = static_cast<double>(character().barrier_max(cfg()));
    ASSERT_GT(most, 0.0);
    // With a delay of 1 s, the check at 0.5 s still finds nothing and the one at 1.5 s finds
    // growth.
    cfg().barrier_delay = 1.0;
    combat->barrier = 0.0;
    combat->take_damage(raw_for(3), nullptr, 0.99);
    run(0.5);
    EXPECT_DOUBLE_EQ(combat->barrier, 0.0);
    run(1.0);
    EXPECT_GT(combat->barrier, 0.0);
    // An invulnerable dodge keeps the delay running.
    combat->barrier = 0.0;
    player->invulnerable = true;
    combat->take_damage(raw_for(3), nullptr, 0.99);
    player->invulnerable = false;
    // Only 0.05 s pass, so growth here proves the dodged hit did not start the 1 s delay again.
    run(0.05);
    EXPECT_GT(combat->barrier, 0.0);
}

TEST_F(Vitals, PotionChoiceCoversTheMissingPoints) {
    const int64_t max = combat->hp_max();
    // The largest gap below is 300, and the player has to be alive after it.
    ASSERT_GT(max, 300);
    struct Case {
        std::vector<std::pair<std::string, int64_t>> potions;
        int64_t missing;
        std::string drunk;
    };
    const std::vector<std::pair<std::string, int64_t>> three = {
        {"potion_hp_sap", 1}, {"potion_hp_honey", 1}, {"potion_hp_nectar", 1}};
    // The larger potion comes first, so bag order can't be what picks the smaller one.
    const std::vector<std::pair<std::string, int64_t>> two = {{"potion_hp_nectar", 1}, {"potion_hp_sap", 1}};
    // The smallest that covers; none covers: the largest; a full pool: the smallest.
    for (const Case& c : {Case{three, 100, "potion_hp_honey"}, Case{three, 300, "potion_hp_nectar"},
                          Case{{{"potion_hp_sap", 1}, {"potion_hp_honey", 1}}, 300, "potion_hp_honey"},
                          Case{two, 0, "potion_hp_sap"}}) {
        bag(c.potions);
        combat->hp = max - c.missing;
        combat->potion_cooldown = 0.0;
        combat->drink("heal_hp");
        // One of each is carried, so a count of 0 names the potion drunk; the total below shows no
        // other went with it.
        EXPECT_EQ(character().inventory.count_of(c.drunk), 0) << c.missing;
        EXPECT_EQ(combat->potion_count("heal_hp"), static_cast<int64_t>(c.potions.size()) - 1) << c.missing;
        EXPECT_GT(combat->potion_cooldown, 0.0);
    }
}

TEST_F(Vitals, NoPotionSaysSo) {
    bag({});
    messages();
    combat->drink("heal_mp");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "No te quedan pociones");
}

TEST_F(Vitals, PotionCooldownBlocksTheNextDrink) {
    bag({{"potion_hp_sap", 2}});
    combat->hp = 10;
    combat->drink("heal_hp");
    combat->drink("heal_hp");
    EXPECT_EQ(combat->potion_count("heal_hp"), 1);
}

TEST_F(Vitals, RaisedGuardBlocksFromTheFrontNotFromBehind) {
    talent("blade", "blade_firm");
    character().inventory.equipped["offhand"] = ItemInstance::make(registry->items.get("shield_t0_pine"));
    ASSERT_GT(character().block_chance(cfg()), 0.0);
    player->model->set_shield(true);
    face({0.0f, 0.0f, 1.0f});
    Mob* front = still_mob(player->global_position() + glm::vec3(0, 0, 2));
    Mob* behind = still_mob(player->global_position() + glm::vec3(0, 0, -2));
    int blocked = 0;
    bus.player_blocked.connect(combat, [&](int64_t) { ++blocked; });
    const int64_t raw = raw_for(20);
    player->guarding = true;
    combat->take_damage(raw, front, 0.99);
    EXPECT_EQ(blocked, 1);
    // Raised again, so the second hit meets a guard whatever the first did to it.
    player->guarding = true;
    combat->take_damage(raw, behind, 0.0);
    EXPECT_EQ(blocked, 1);
}

TEST_F(Vitals, DeathCostsExperienceAndRespawnsAtTheVillageAfterTheDelay) {
    // Half a level's worth gives death something to take while the level stays at 20.
    const int64_t xp = Formulas::xp_next(cfg(), character().level) / 2;
    character().xp = xp;
    int died = 0, back = 0;
    bus.player_died.connect(combat, [&] { ++died; });
    bus.player_respawned.connect(combat, [&] { ++back; });
    combat->take_damage(raw_for(5) * 1000, nullptr, 0.99);
    EXPECT_EQ(combat->hp, 0);
    EXPECT_TRUE(combat->respawning());
    EXPECT_EQ(died, 1);
    EXPECT_EQ(combat->death_xp_lost, xp - character().xp);
    EXPECT_GT(combat->death_xp_lost, 0);
    EXPECT_EQ(character().level, 20);
    // Dead: no more damage, no regeneration.
    combat->take_damage(100, nullptr, 0.99);
    run(cfg().respawn_delay * 0.5);
    EXPECT_EQ(combat->hp, 0);
    EXPECT_EQ(player->state, "dead");
    // Together the two waits pass the respawn delay by 0.1 s.
    run(cfg().respawn_delay * 0.5 + 0.1);
    EXPECT_EQ(back, 1);
    EXPECT_FALSE(combat->respawning());
    EXPECT_EQ(combat->hp, combat->hp_max());
    const glm::vec3 at = player->global_position();
    EXPECT_NEAR(at.x, PlayerCombat::RESPAWN_POINT.x, 0.2f);
    EXPECT_NEAR(at.z, PlayerCombat::RESPAWN_POINT.z, 0.2f);
}

TEST_F(Vitals, RegenerationAddsWholePointsAsFractionsAccumulate) {
    const double rate = character().hp_regen(cfg());
    ASSERT_GT(rate, 0.0);
    combat->hp = 10;
    // Time for 3 points: at 0.5 a second that is 6 s. From 10 the result is about 13, with one
    // point either way for fractions and tick length.
    const double seconds = 3.0 / rate;
    run(seconds + 0.05);
    EXPECT_GE(combat->hp, 12);
    EXPECT_LE(combat->hp, 14);
}

}  // namespace
