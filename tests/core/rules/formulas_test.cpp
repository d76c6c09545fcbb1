/*
 * Pins the arithmetic of Formulas with hand-computed results, most of them on or next to a
 * boundary. The functions take a ProgressionConfig plus plain values, and the tests neutralise or
 * change single config fields to isolate one term. Such edits last until the test reloads
 * fx::config(), so the order of statements within a test matters. Recurring themes are halves that
 * round away from zero, minimums of 1, caps, and what is returned for missing rows, empty lists
 * and out-of-range indexes.
 */
#include "core/rules/formulas.h"

#include <gtest/gtest.h>

#include "core/defs/progression_config.h"
#include "rules_fixtures.h"

namespace virla {
namespace {

TEST(FormulasXp, AddXpLevelsUpAndStopsAtMax) {
    ProgressionConfig c = fx::config();
    c.max_level = 5;
    struct Case {
        int64_t level, xp, gain, want_level, want_xp;
    };
    // With this config, passing a level costs 100 x level. In the first row 90 + 250 = 340, less
    // 100 for level 1 and 200 for level 2, leaves 40 at level 3. The last row needs a guarded
    // addition, because the plain sum would overflow int64_t.
    const Case cases[] = {
        {1, 90, 250, 3, 40},    // 100 to pass 1, 200 to pass 2
        {1, 0, -50, 1, 0},      // a negative gain adds nothing
        {5, 10, 1000, 5, 0},    // at the top every gain is ignored
        {4, 0, 400, 5, 0},      // landing exactly on the top leaves 0
        {4, 0, 10000, 5, 0},    // overshooting the top leaves 0
        {2, 199, 0, 2, 199},
        {2, 199, 1, 3, 0},
        {1, INT64_MAX, INT64_MAX, 5, 0},  // held at the top of the range, not wrapped
    };
    for (const auto& k : cases) {
        auto r = Formulas::add_xp(c, k.level, k.xp, k.gain);
        EXPECT_EQ(r.level, k.want_level) << k.level << " " << k.xp << " +" << k.gain;
        EXPECT_EQ(r.xp, k.want_xp) << k.level << " " << k.xp << " +" << k.gain;
    }
}

TEST(FormulasXp, CurvesShareAndDeath) {
    ProgressionConfig c = fx::config();
    c.xp_next_exponent = 1.5;
    EXPECT_EQ(Formulas::xp_next(c, 1), 100);
    EXPECT_EQ(Formulas::xp_next(c, 3), 520);  // 100 x 5.196
    // Back to a linear curve, so the quest shares below are simple: a quarter of the 400 for level
    // 4 is 100.
    c.xp_next_exponent = 1.0;
    EXPECT_EQ(Formulas::quest_xp(c, 0.25, 4), 100);
    EXPECT_EQ(Formulas::quest_xp(c, 0.125, 1), 13);  // 12.5 rounds away from zero
    EXPECT_EQ(Formulas::party_xp(c, 100, 1), 100);
    // A party of 0 is treated as a single player, which avoids dividing by zero.
    EXPECT_EQ(Formulas::party_xp(c, 100, 0), 100);
    // The party total grows by half for each extra member and is then shared: 150 / 2 = 75, 200 /
    // 3 = 66.7 -> 67.
    EXPECT_EQ(Formulas::party_xp(c, 100, 2), 75);
    EXPECT_EQ(Formulas::party_xp(c, 100, 3), 67);  // 200 / 3
    EXPECT_EQ(Formulas::death_xp_loss(c, 5), 50);
    // Death at level 5 costs a tenth of the 500 needed for the next level. The loss stops at 0, as
    // 20 - 50 shows.
    EXPECT_EQ(Formulas::xp_after_death(c, 5, 80), 30);
    EXPECT_EQ(Formulas::xp_after_death(c, 5, 20), 0);
}

TEST(FormulasPoints, AttributesAndTalentPoints) {
    ProgressionConfig c = fx::config();
    EXPECT_EQ(Formulas::base_attr(c, 1), 5);
    EXPECT_EQ(Formulas::base_attr(c, 4), 8);
    EXPECT_EQ(Formulas::stat_points(c, 1), 0);
    // Stat points start with the second level, 5 for each, while talent points already include one
    // for level 1.
    EXPECT_EQ(Formulas::stat_points(c, 3), 10);
    EXPECT_EQ(Formulas::talent_points(c, 1), 1);
    EXPECT_EQ(Formulas::talent_points(c, 3), 3);
}

TEST(FormulasPoints, MeetsStatsComparesWholeNumbers) {
    const std::map<std::string, int64_t> need{{"str", 10}, {"agi", 3}};
    EXPECT_TRUE(Formulas::meets_stats(std::map<std::string, double>{}, std::map<std::string, int64_t>{}));
    EXPECT_TRUE(Formulas::meets_stats(std::map<std::string, double>{{"str", 10.0}, {"agi", 3.0}}, need));
    EXPECT_FALSE(Formulas::meets_stats(std::map<std::string, double>{{"str", 9.0}, {"agi", 30.0}}, need));
    // A value of 9.99 must not be rounded up to satisfy 10.
    EXPECT_FALSE(Formulas::meets_stats(std::map<std::string, double>{{"str", 9.99}, {"agi", 3.0}}, need));
    EXPECT_FALSE(Formulas::meets_stats(std::map<std::string, double>{{"str", 10.0}}, need));  // agi absent: 0
    // The arguments form two pairs of have and need, and both must hold; equality is enough.
    EXPECT_TRUE(Formulas::can_equip(5, 5, 2, 2));
    EXPECT_FALSE(Formulas::can_equip(4, 5, 2, 2));
    EXPECT_FALSE(Formulas::can_equip(5, 5, 1, 2));
}

TEST(FormulasPools, PathRowsAndFallbacks) {
    ProgressionConfig c = fx::config();
    EXPECT_DOUBLE_EQ(Formulas::path_attr(c, "blade", "vit"), 1.2);
    EXPECT_DOUBLE_EQ(Formulas::path_attr(c, "", "vit"), 1.0);
    EXPECT_DOUBLE_EQ(Formulas::path_attr(c, "axe", "agi_armor"), 0.0);  // no axe row: the none row
    // Replaces the none row with one that holds only vit, so other keys fall through to built-in
    // defaults: 1.0 for ene, which multiplies, and 0.0 for the agi keys, which add.
    c.path_attributes["none"] = {{"vit", 0.5}};
    EXPECT_DOUBLE_EQ(Formulas::path_attr(c, "axe", "vit"), 0.5);
    EXPECT_DOUBLE_EQ(Formulas::path_attr(c, "axe", "ene"), 1.0);        // key missing from the row
    EXPECT_DOUBLE_EQ(Formulas::path_attr(c, "axe", "agi_speed"), 0.0);
    // With no rows left, even a known tree gets the same defaults.
    c.path_attributes.clear();
    EXPECT_DOUBLE_EQ(Formulas::path_attr(c, "bow", "ene"), 1.0);
    EXPECT_DOUBLE_EQ(Formulas::path_attr(c, "bow", "agi_armor"), 0.0);
}

TEST(FormulasPools, HitPointsManaBarrierAndRegen) {
    ProgressionConfig c = fx::config();
    // (50 + 10 x 10 x 1.2 + 3 x 5) x 1.1 = 203.5 -> 204
    EXPECT_EQ(Formulas::hp_max(c, 3, 10, 0.1, "blade"), 204);
    // With vit 0 only the base and the level part remain: 50 + 1 x 5.
    EXPECT_EQ(Formulas::hp_max(c, 1, 0), 55);
    // (20 + 8 x 5 x 1.5 + 2 x 2) = 84
    EXPECT_EQ(Formulas::mp_max(c, 2, 8, 0.0, "staff"), 84);
    EXPECT_DOUBLE_EQ(Formulas::hybrid_regen(c, 14, "staff"), 2.0);
    EXPECT_DOUBLE_EQ(Formulas::hybrid_regen(c, 4, "staff"), 0.0);
    // The path decides whether there is any regeneration at all; a high attribute cannot make up
    // for it.
    EXPECT_DOUBLE_EQ(Formulas::hybrid_regen(c, 100, "blade"), 0.0);
    EXPECT_DOUBLE_EQ(Formulas::hybrid_regen(c, 100, ""), 0.0);
    EXPECT_EQ(Formulas::barrier_max(205, 0.1), 21);  // 20.5
    // The pair holds the barrier that is left and the damage that gets through. A hit of 50 on 30
    // empties the barrier and passes 20 on.
    EXPECT_EQ(Formulas::absorb(30, 20), (std::pair<int64_t, int64_t>{10, 0}));
    EXPECT_EQ(Formulas::absorb(30, 50), (std::pair<int64_t, int64_t>{0, 20}));
    EXPECT_EQ(Formulas::absorb(0, 7), (std::pair<int64_t, int64_t>{0, 7}));
}

TEST(FormulasArmor, ArmourAndSpeed) {
    ProgressionConfig c = fx::config();
    // (10 + 4 x 0.5 + 2 x 1 + 6 x 0.5) x 1.5 = 25.5, not rounded
    EXPECT_DOUBLE_EQ(Formulas::armor(c, 10.0, 4, 0.5, 6, "blade", 2), 25.5);
    EXPECT_DOUBLE_EQ(Formulas::attack_speed(c, 3, "bow"), 1.0);    // below the base attribute
    // Speed counts only points above the base attribute of 5: 10 x 0.02 = 0.2 on top of 1.0.
    EXPECT_DOUBLE_EQ(Formulas::attack_speed(c, 15, "bow"), 1.2);
    EXPECT_DOUBLE_EQ(Formulas::attack_speed(c, 500, "bow"), 2.0);  // the cap
    // A cap below 1.0 does not slow the character; the result stays at the normal speed.
    c.attack_speed_max = 0.0;
    EXPECT_DOUBLE_EQ(Formulas::attack_speed(c, 500, "bow"), 1.0);
    EXPECT_DOUBLE_EQ(Formulas::move_speed(4.0, 0.25), 5.0);
}

TEST(FormulasDamage, PlayerDamageRoundsAndCrits) {
    ProgressionConfig c = fx::config();
    // Together with a zero tree bonus this leaves the weapon range, multiplier and crit as the
    // only influences on the table.
    c.stat_divisor = 1e9;  // stat factor 1
    c.tree_bonus_per_point = 0.0;
    struct Case {
        double low, high, roll, mult, crit_roll;
        int64_t want;
        bool crit;
    };
    // The roll picks a point between low and high before the multiplier: halfway in 10..20 is 15,
    // x 2 = 30. The last row pins the strict comparison, since its chance is exactly 0.1.
    const Case cases[] = {
        {12.5, 12.5, 0.0, 1.0, 0.99, 13, false},  // 12.5 -> 13
        {0.1, 0.2, 0.5, 1.0, 0.99, 1, false},     // below 0.5 still 1
        {10.0, 20.0, 0.5, 2.0, 0.99, 30, false},
        {10.0, 10.0, 0.0, 1.0, 0.0, 15, true},    // crit x 1.5
        {10.0, 10.0, 0.0, 1.0, 0.1, 10, false},   // roll == chance (0.05 + 5 x 0.01) is no crit
    };
    for (const auto& k : cases) {
        auto h = Formulas::player_damage(c, k.low, k.high, k.roll, 0, k.mult, 0, 5, k.crit_roll);
        EXPECT_EQ(h.dmg, k.want) << k.low << ".." << k.high;
        EXPECT_EQ(h.crit, k.crit) << k.low << ".." << k.high;
    }
    // Every factor: 10 x (1 + 25/50) x 1.2 x (1 + 5 x 0.02 + 0.1) x 1.5 = 32.4
    c = fx::config();
    auto h = Formulas::player_damage(c, 10.0, 10.0, 0.3, 25, 1.2, 5, 0, 0.0, 0.1, 0.0);
    EXPECT_EQ(h.dmg, 32);
    EXPECT_TRUE(h.crit);
    EXPECT_DOUBLE_EQ(Formulas::crit_chance(c, 100, 0.2), 0.5);    // capped
    EXPECT_DOUBLE_EQ(Formulas::crit_chance(c, 0, -0.2), -0.15);   // no lower bound
}

TEST(FormulasDamage, SupportHelpers) {
    ProgressionConfig c = fx::config();
    EXPECT_DOUBLE_EQ(Formulas::dual_damage(10.0, 6.0, 0.5), 13.0);
    EXPECT_DOUBLE_EQ(Formulas::skill_power(c, 25), 1.5);
    EXPECT_EQ(Formulas::heal_amount(200, 0.1, 1.5), 30);
    // Healing is at least 1, as 0.01 would otherwise round to nothing. Life steal has no such
    // minimum, but it cannot go negative.
    EXPECT_EQ(Formulas::heal_amount(1, 0.01, 1.0), 1);
    EXPECT_EQ(Formulas::life_steal(25, 0.1), 3);  // 2.5
    EXPECT_EQ(Formulas::life_steal(25, -0.1), 0);
}

TEST(FormulasDefence, DamageTakenAndBlocks) {
    ProgressionConfig c = fx::config();
    EXPECT_EQ(Formulas::damage_taken(c, 100, 100.0, false), 50);
    // The last argument is the share let through, not the share removed: 50 x 0.4 = 20, where a
    // 40% reduction would give 30.
    EXPECT_EQ(Formulas::damage_taken(c, 100, 100.0, false, 0.4), 20);
    EXPECT_EQ(Formulas::damage_taken(c, 0, 0.0, false), 1);
    EXPECT_EQ(Formulas::damage_taken(c, 500, 0.0, true), 0);
    // Armour of -150 makes the divisor 100 - 150 negative, so the formula would return negative
    // damage; the hit is then taken unreduced.
    EXPECT_EQ(Formulas::damage_taken(c, 100, -150.0, false), 100);  // undefined mitigation: whole hit
    // A base chance of 0 means no blocking, whatever the attributes are.
    EXPECT_DOUBLE_EQ(Formulas::block_chance(c, 0.0, 50), 0.0);
    EXPECT_DOUBLE_EQ(Formulas::block_chance(c, 0.2, 10, 0.05, 5), 0.35);
    EXPECT_DOUBLE_EQ(Formulas::block_chance(c, 0.5, 100, 0.0, 0), 0.6);
    EXPECT_TRUE(Formulas::blocks(0.3, 0.29));
    EXPECT_FALSE(Formulas::blocks(0.3, 0.3));
    EXPECT_DOUBLE_EQ(Formulas::block_pass(c, 0.1), 0.3);
    // The bonus is subtracted from 0.4, and the result is held at 0.1 so that a block does not
    // cancel the whole hit.
    EXPECT_DOUBLE_EQ(Formulas::block_pass(c, 0.9), 0.1);
    // 0.4 x 0.5 / (1 + 50 / 50) = 0.1; more defence never goes below the minimum
    EXPECT_DOUBLE_EQ(Formulas::guard_pass(c, 0.4, 50), 0.1);
    EXPECT_DOUBLE_EQ(Formulas::guard_pass(c, 0.4, 0), 0.2);
    EXPECT_DOUBLE_EQ(Formulas::guard_pass(c, 0.4, 500), 0.1);
}

TEST(FormulasMobs, GrowthNightAndExperience) {
    ProgressionConfig c = fx::config();
    EXPECT_EQ(Formulas::mob_hp(c, 40, 1), 40);
    EXPECT_EQ(Formulas::mob_hp(c, 40, 1, true), 60);
    EXPECT_EQ(Formulas::mob_hp(c, 40, 6), 80);
    EXPECT_EQ(Formulas::mob_dmg(c, 10, 6, true), 19);  // 10 x 1.5 x 1.25 = 18.75
    EXPECT_EQ(Formulas::mob_armor(c, 10, 11), 15);
    // Growth of 0 takes the mob level out of the calculation, leaving base, spell multiplier and
    // night.
    c.mob_dmg_growth = 0.0;
    EXPECT_EQ(Formulas::mob_spell_dmg(c, 7, 3, 1.5), 11);  // rounded once: 10.5 -> 11
    c.night_dmg = 1.5;
    // Rounding before the night factor would give 11 x 1.5 = 16.5 -> 17, so the single rounding at
    // the end matters.
    EXPECT_EQ(Formulas::mob_spell_dmg(c, 7, 1, 1.5, true), 16);  // 15.75, not R(10.5) x 1.5
    EXPECT_DOUBLE_EQ(Formulas::mob_speed(c, 3.0, true), 3.3);
    EXPECT_DOUBLE_EQ(Formulas::mob_speed(c, 3.0, false), 3.0);
    c = fx::config();
    // Base 10 times mob level 5, with a factor of 1 at equal levels. The factor then moves with
    // the level gap inside 0.5 to 1.5: 10 x 30 x 1.5 = 450 for a much stronger mob.
    EXPECT_EQ(Formulas::xp_mob(c, 10, 5, 5), 50);
    EXPECT_EQ(Formulas::xp_mob(c, 10, 5, 30), 25);   // factor floor 0.5
    EXPECT_EQ(Formulas::xp_mob(c, 10, 30, 1), 450);  // factor cap 1.5
    EXPECT_EQ(Formulas::xp_mob(c, 10, 5, 5, true), 100);
    EXPECT_DOUBLE_EQ(Formulas::night_mult(1.7, true), 1.7);
    EXPECT_DOUBLE_EQ(Formulas::night_mult(1.7, false), 1.0);
}

TEST(FormulasMobs, RescaleHp) {
    struct Case {
        int64_t hp, old_max, new_max, want;
    };
    // The share of health is kept: 80 of 100 becomes 120 of 150, and 1 of 100 still leaves 1 of
    // 50, so a living mob stays alive. With an old maximum of 0 there is no share to keep, and hp
    // is only limited to the new maximum.
    const Case cases[] = {
        {0, 100, 150, 0}, {1, 100, 50, 1}, {80, 100, 150, 120}, {100, 100, 50, 50},
        {-5, 100, 150, 0}, {30, 0, 20, 20}, {10, 0, 20, 10},
    };
    for (const auto& k : cases)
        EXPECT_EQ(Formulas::rescale_hp(k.hp, k.old_max, k.new_max), k.want) << k.hp << "/" << k.old_max;
}

TEST(FormulasMobs, DifficultyBandsIncludeTheirThreshold) {
    ProgressionConfig c = fx::config();  // easy -5, even -2, hard 3, deadly 6
    struct Case {
        int64_t mob, player;
        const char* want;
    };
    // The deciding value is mob level minus player level. 6 is deadly while 5 is hard, and -2 is
    // still even while -3 is easy; below -5 the mob is trivial.
    const Case cases[] = {
        {10, 4, "deadly"}, {10, 5, "hard"}, {10, 7, "hard"}, {10, 8, "even"},
        {10, 12, "even"}, {10, 13, "easy"}, {10, 15, "easy"}, {10, 16, "trivial"},
    };
    for (const auto& k : cases) EXPECT_EQ(Formulas::difficulty(c, k.mob, k.player), k.want) << k.mob - k.player;
}

TEST(FormulasItems, RarityUpgradeAndPrices) {
    ProgressionConfig c = fx::config();
    EXPECT_DOUBLE_EQ(Formulas::rarity_mult(c, "rare"), 1.5);
    EXPECT_DOUBLE_EQ(Formulas::rarity_mult(c, "mythic"), 1.0);
    EXPECT_DOUBLE_EQ(Formulas::upgrade_mult(c, 2), 1.25);
    // An upgrade beyond the list uses its last entry, while a negative one or an empty list counts
    // as 1.0.
    EXPECT_DOUBLE_EQ(Formulas::upgrade_mult(c, 9), 1.5);
    EXPECT_DOUBLE_EQ(Formulas::upgrade_mult(c, -1), 1.0);
    EXPECT_EQ(Formulas::sell_price(c, 40, "magic", 2), 25);  // 40 x 0.25 x 2 x 1.25
    // Even an item worth 0 sells for 1.
    EXPECT_EQ(Formulas::sell_price(c, 0, "common"), 1);
    EXPECT_EQ(Formulas::sell_price(c, 10, "mythic"), 3);      // unknown rarity counts 1.0: 2.5 -> 3
    c.upgrade_mult.clear();
    EXPECT_DOUBLE_EQ(Formulas::upgrade_mult(c, 3), 1.0);
}

TEST(FormulasForge, RequiredLevelAndSuccess) {
    ProgressionConfig c = fx::config();  // req_level_add 0, 1, 2, 4; max level 30
    EXPECT_EQ(Formulas::upgrade_req_level(c, 10, 0), 10);
    EXPECT_EQ(Formulas::upgrade_req_level(c, 10, 2), 12);
    EXPECT_EQ(Formulas::upgrade_req_level(c, 10, 7), 14);  // beyond the list: the last entry
    EXPECT_EQ(Formulas::upgrade_req_level(c, 28, 3), 30);  // never above max_level
    EXPECT_EQ(Formulas::upgrade_req_level(c, 35, 3), 35);  // unless the item already asks more
    c.upgrade_req_level_add.clear();
    EXPECT_EQ(Formulas::upgrade_req_level(c, 10, 3), 10);
    c = fx::config();
    EXPECT_DOUBLE_EQ(Formulas::upgrade_success(c, 0), 0.9);
    EXPECT_DOUBLE_EQ(Formulas::upgrade_success(c, 2), 0.5);
    EXPECT_DOUBLE_EQ(Formulas::upgrade_success(c, 3), 0.0);  // at upgrade_max
    EXPECT_DOUBLE_EQ(Formulas::upgrade_success(c, -1), 0.0);
    // The list still has 0.5 at this index, but an item already at the maximum has no chance.
    c.upgrade_max = 2;
    EXPECT_DOUBLE_EQ(Formulas::upgrade_success(c, 2), 0.0);
}

TEST(FormulasForge, DropUpgradeFollowsTheWeights) {
    ProgressionConfig c = fx::config();  // weights 6, 3, 1
    struct Case {
        double roll;
        int64_t want;
    };
    // The weights add up to 10, giving limits at 0.6 and 0.9, and a roll exactly on a limit
    // belongs to the next upgrade. Rolls outside 0..1 fall to the nearest end.
    const Case cases[] = {{0.0, 1}, {0.59, 1}, {0.6, 2}, {0.89, 2}, {0.9, 3}, {0.9999, 3}, {1.0, 3}, {-0.5, 1}};
    for (const auto& k : cases) EXPECT_EQ(Formulas::drop_upgrade(c, k.roll), k.want) << k.roll;
    c.upgrade_drop_weights.clear();
    EXPECT_EQ(Formulas::drop_upgrade(c, 0.5), 0);
}

TEST(FormulasEffects, SlowsBurnsAndSkills) {
    auto s = Formulas::combine_slow(0.5, 0.0, 0.9, 2.0);  // expired: the new one whole, even weaker
    EXPECT_DOUBLE_EQ(s.mult, 0.9);
    EXPECT_DOUBLE_EQ(s.seconds, 2.0);
    s = Formulas::combine_slow(0.5, 1.0, 0.9, 2.0);
    EXPECT_DOUBLE_EQ(s.mult, 0.5);
    EXPECT_DOUBLE_EQ(s.seconds, 2.0);
    // While the old slow is running, strength and duration are chosen separately, so the result
    // may mix both: 0.4 from the new one and 3 seconds from the old.
    s = Formulas::combine_slow(0.7, 3.0, 0.4, 1.0);
    EXPECT_DOUBLE_EQ(s.mult, 0.4);
    EXPECT_DOUBLE_EQ(s.seconds, 3.0);
    EXPECT_EQ(Formulas::burn_tick(7, 0.5), 4);
    EXPECT_EQ(Formulas::burn_tick(1, 0.1), 1);
    auto b = Formulas::combine_burn(5, -1.0, 2, 3.0);
    EXPECT_EQ(b.tick, 2);
    EXPECT_DOUBLE_EQ(b.seconds, 3.0);
    // Burns follow the same pattern, except that the higher tick is the stronger one.
    b = Formulas::combine_burn(5, 1.0, 2, 3.0);
    EXPECT_EQ(b.tick, 5);
    EXPECT_DOUBLE_EQ(b.seconds, 3.0);
    EXPECT_DOUBLE_EQ(Formulas::pierce_mult(2.0, 0.5, 0), 2.0);
    // Each target already pierced halves the multiplier: 2.0 x 0.5 x 0.5.
    EXPECT_DOUBLE_EQ(Formulas::pierce_mult(2.0, 0.5, 2), 0.5);
    EXPECT_DOUBLE_EQ(Formulas::leap_distance(1.0, 8.0, 1.5), 0.0);
    // The leap stops 1.5 short of the target and is held between 0 and 8: 5 - 1.5 = 3.5, while 20
    // - 1.5 = 18.5 becomes 8.
    EXPECT_DOUBLE_EQ(Formulas::leap_distance(5.0, 8.0, 1.5), 3.5);
    EXPECT_DOUBLE_EQ(Formulas::leap_distance(20.0, 8.0, 1.5), 8.0);
    const Formulas::Slow none;
    EXPECT_DOUBLE_EQ(none.mult, 1.0);
    const Formulas::Hit hit;
    EXPECT_EQ(hit.dmg, 1);
}

TEST(FormulasCompanions, DamageAndCooldown) {
    // Halfway between 2 and 6 is 4, and the 0.25 bonus makes it 5.
    EXPECT_EQ(Formulas::companion_damage(2.0, 6.0, 0.5, 0.25), 5);
    EXPECT_EQ(Formulas::companion_damage(0.0, 0.2, 1.0), 1);
    EXPECT_DOUBLE_EQ(Formulas::companion_cooldown(10.0, 0.2), 8.0);
    EXPECT_DOUBLE_EQ(Formulas::companion_cooldown(10.0, 0.8), 5.0);  // half, not a fifth
}

TEST(FormulasTraits, FarShotAndFury) {
    ProgressionConfig c = fx::config();
    EXPECT_DOUBLE_EQ(Formulas::fury_speed(c, 4), 0.0);  // no traits section
    c.trait_far_shot_max = 0.5;
    c.trait_fury_stacks = 3;
    c.trait_fury_speed = 0.05;
    c.trait_fury_steal = 0.02;
    EXPECT_DOUBLE_EQ(Formulas::far_shot_mult(c, 5.0, 10.0), 1.25);
    EXPECT_DOUBLE_EQ(Formulas::far_shot_mult(c, 50.0, 10.0), 1.5);
    // The bonus grows with distance divided by reach and is full from 1 on. The floor keeps a
    // reach of 0 from dividing by zero.
    EXPECT_DOUBLE_EQ(Formulas::far_shot_mult(c, 1.0, 0.0), 1.5);  // reach floored at 0.01
    EXPECT_DOUBLE_EQ(Formulas::fury_speed(c, 2), 0.1);
    // Stacks are held between 0 and 3, so 9 counts as 3 and -2 as none.
    EXPECT_DOUBLE_EQ(Formulas::fury_speed(c, 9), 0.15000000000000002);
    EXPECT_DOUBLE_EQ(Formulas::fury_steal(c, -2), 0.0);
}

TEST(FormulasConstants, TreesAndAttributes) {
    EXPECT_EQ(Formulas::TREES[0], "blade");
    EXPECT_EQ(Formulas::TREES[3], "axe");
    EXPECT_EQ(Formulas::primary_attribute("bow"), "agi");
    EXPECT_EQ(Formulas::primary_attribute("axe"), "str");
    EXPECT_EQ(Formulas::primary_attribute("none"), "");
    EXPECT_EQ(Formulas::DIFFICULTIES.front(), "trivial");
}

}  // namespace
}  // namespace virla
