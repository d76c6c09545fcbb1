/*
 * Builds a small character step by step and checks the numbers CharacterState derives from it.
 * Level, spent points, talent ranks, worn items and timed buffs go in; attributes, damage, armour,
 * block, pools, regeneration and companion values come out. Steps inside a test run on the same
 * character, so later expectations include whatever was worn, learned or buffed earlier. Several
 * tests assign level, path, talents or item qualities directly, which means the getters have to
 * answer from the current fields and not from values saved by the normal setters.
 */
#include <gtest/gtest.h>

#include "character_fixtures.h"
#include "core/rules/character_state.h"

namespace virla {
namespace {

// GoogleTest constructs this fixture anew for each test, so changes to cfg or c do not leak
// between tests. Members initialise in declaration order, and cfg has to stay above c because
// create reads it. The helper n looks nodes up in this cfg only.
class CharacterStatsTest : public ::testing::Test {
protected:
    ProgressionConfig cfg = cfx::config();
    ItemDefs items = cfx::items();
    CharacterPtr c = CharacterState::create(cfg, "Mish");
    const TalentNodeDef* n(const std::string& id) { return cfx::node(cfg, id); }
};

TEST_F(CharacterStatsTest, AttributeTotalsCountEverySource) {
    c->set_level(cfg, 5);  // base 5 + 4
    c->spend_stat_points(cfg, "str", 3);
    c->learn_talent(cfg, n("blade_oath"));
    c->learn_talent(cfg, n("blade_might"));  // +2 str
    ItemPtr helm = cfx::wear(*c, items, "head", "ring_helm");  // +3 str
    // Replaces the rolled qualities with fractions to expose the rounding: 0.4 on top of the
    // helm's own 3 is lost, while 0.6 agi from gear becomes a full point.
    helm->qualities = {{"str", 0.4}, {"agi", 0.6}};
    EXPECT_EQ(c->attribute(cfg, "str"), 9 + 3 + 3 + 2);  // 3.4 of gear rounds to 3
    EXPECT_EQ(c->attribute(cfg, "agi"), 9 + 1);
    EXPECT_EQ(c->attributes(cfg).size(), 5u);
    // The helm needs str 12: met by the total, not by the spent points alone.
    EXPECT_TRUE(c->can_equip(cfg, *items.get("helm")));
}

TEST_F(CharacterStatsTest, WeaponDamageRange) {
    EXPECT_DOUBLE_EQ(c->weapon_dmg_min(cfg), 1.0);  // unarmed
    EXPECT_DOUBLE_EQ(c->weapon_dmg_max(cfg), 2.0);
    // With empty hands the character still scales with str, so the range below is 1 x 1.1 = 1.1 ->
    // 1 and 2 x 1.1 = 2.2 -> 2.
    EXPECT_EQ(c->primary_attribute(), "str");
    // Unarmed 1..2, str 5: x1.1.
    EXPECT_EQ(c->damage_range(cfg), (std::pair<int64_t, int64_t>{1, 2}));

    cfx::wear(*c, items, "weapon", "sword");  // 4..6
    cfx::wear(*c, items, "offhand", "sword");
    EXPECT_DOUBLE_EQ(c->weapon_dmg_min(cfg), 4.0);  // "dual" locked: nothing added
    EXPECT_FALSE(c->offhand_weapon(cfg));
    c->learn_talent(cfg, n("blade_oath"));
    c->level = 2;
    c->learn_talent(cfg, n("blade_flurry"));
    // Once blade_flurry is learned the second sword adds half of its own range, turning 4..6 into
    // 6..9.
    EXPECT_DOUBLE_EQ(c->weapon_dmg_min(cfg), 4.0 + 4.0 * 0.5);
    EXPECT_DOUBLE_EQ(c->weapon_dmg_max(cfg), 6.0 + 6.0 * 0.5);
    EXPECT_EQ(c->weapon_tree(), "blade");
}

TEST_F(CharacterStatsTest, TwoHandedFlagGainsItsTalent) {
    c->level = 3;
    c->learn_talent(cfg, n("blade_oath"));
    c->learn_talent(cfg, n("blade_flurry"));  // dmg_2h 0.1
    c->learn_talent(cfg, n("blade_flurry"));
    EXPECT_DOUBLE_EQ(c->talent_bonus(cfg, "dmg_2h"), 0.2);
    // Base 10, str 7 (x1.14), 3 tree points (x(1.06 + bonus)), no crit.
    cfx::wear(*c, items, "weapon", "greatsword");
    // The product is 14.364, so 14. Without the 0.2 for two-handed weapons it would be 12.08 and
    // round to 12, so the result shows that the talent was counted.
    int64_t flagged = c->roll_damage(cfg, 1.0, 0.0, 1.0).dmg;
    EXPECT_EQ(flagged, round_to_int(10.0 * 1.14 * (1.0 + 0.06 + 0.2)));
    cfx::wear(*c, items, "weapon", "hatchet");  // an axe two-handed only by the rule
    // Blade points and the blade talent do not carry over to the axe: 2.28 gives 2, whereas
    // applying the 0.2 bonus would give 2.736 and round to 3.
    EXPECT_EQ(c->roll_damage(cfg, 1.0, 0.0, 1.0).dmg, round_to_int(2.0 * 1.14 * 1.0));
    EXPECT_FALSE(c->roll_damage(cfg, 1.0, 0.0, 1.0).crit);
    // The last argument is the crit roll, where low values crit: 0.0 does and 1.0 does not.
    EXPECT_TRUE(c->roll_damage(cfg, 1.0, 0.0, 0.0).crit);
}

TEST_F(CharacterStatsTest, BuffsMergeAndRunOut) {
    c->add_buff("war_cry", {{"dmg", 0.2}, {"crit", 0.1}}, 10.0);
    // Adding a buff under an existing name merges into it: the weaker dmg leaves 0.2 in place,
    // crit survives although the second call omits it, and armor_pct joins. The time left becomes
    // the new 4.0 even though 10.0 was longer.
    c->add_buff("war_cry", {{"dmg", 0.1}, {"armor_pct", 0.3}}, 4.0);
    const auto& b = c->buffs.at("war_cry");
    EXPECT_EQ(b.stats, (CharacterState::BuffStats{{"dmg", 0.2}, {"crit", 0.1}, {"armor_pct", 0.3}}));
    EXPECT_DOUBLE_EQ(b.left, 4.0);
    c->add_buff("haste", {{"dmg", 0.05}}, 1.0);
    // Buffs with different names add up: 0.2 from war_cry and 0.05 from haste.
    EXPECT_DOUBLE_EQ(c->buff_bonus("dmg"), 0.25);
    EXPECT_FALSE(c->tick_buffs(0.5));
    // tick_buffs reports whether something ran out. Haste goes from 1.0 to 0.5 and then to exactly
    // 0, which already counts as expired; war_cry still has 3.0 left.
    EXPECT_TRUE(c->tick_buffs(0.5));
    EXPECT_FALSE(c->buffs.count("haste"));
    EXPECT_DOUBLE_EQ(c->buff_bonus("move_speed"), 0.0);
}

TEST_F(CharacterStatsTest, TalentCacheFollowsTheRanks) {
    c->level = 5;
    c->learn_talent(cfg, n("blade_oath"));
    EXPECT_DOUBLE_EQ(c->talent_bonus(cfg, "str"), 0.0);
    c->learn_talent(cfg, n("blade_might"));
    EXPECT_DOUBLE_EQ(c->talent_bonus(cfg, "str"), 2.0);
    // Skips learn_talent, so a cache refreshed only by that method would still answer 2.0 here
    // instead of 3 ranks x 2 = 6.
    c->talents["blade"]["blade_might"] = 3;  // written directly
    EXPECT_DOUBLE_EQ(c->talent_bonus(cfg, "str"), 6.0);
    EXPECT_DOUBLE_EQ(c->talent_bonus(cfg, "dmg", "blade"), 0.15);
    EXPECT_DOUBLE_EQ(c->talent_bonus(cfg, "dmg", "bow"), 0.0);
    ProgressionConfig other = cfg;
    // The new record is put in place before its node is edited, which keeps the change away from
    // the definitions cfg uses. The ranks stay at 3, so the answer must follow the definitions
    // passed in: 3 x 1.0.
    other.talents = cfx::talents();  // another definitions record
    other.talents->node("blade_might")->effects = {{"str", 1.0}};
    EXPECT_DOUBLE_EQ(c->talent_bonus(other, "str"), 3.0);
    ProgressionConfig bare = cfg;
    bare.talents = nullptr;
    // Without talent definitions the ranks are worth nothing, even though they are still stored on
    // the character.
    EXPECT_DOUBLE_EQ(c->talent_bonus(bare, "str"), 0.0);
}

TEST_F(CharacterStatsTest, IncomingDamageAndBlocks) {
    // Level 1, no gear: armour 5 x 0.5 (str) + 5 x 1.0 (def) = 7.5, mitigation 100 / 107.5.
    EXPECT_DOUBLE_EQ(c->armor(cfg), 7.5);
    EXPECT_EQ(c->damage_taken(cfg, 50, true), 0);
    // A hit that is not cancelled outright costs at least 1, even when the incoming damage is 0.
    EXPECT_EQ(c->damage_taken(cfg, 0, false), 1);
    EXPECT_EQ(c->damage_taken(cfg, 50, false), 47);  // 46.51
    EXPECT_DOUBLE_EQ(c->block_pass(cfg), 0.4);
    // Guard: max(0.1, 0.4 x 0.5 / (1 + 5 / 50)) = 0.1818.
    EXPECT_NEAR(c->guard_pass(cfg), 0.2 / 1.1, 1e-12);
    EXPECT_EQ(c->damage_taken(cfg, 50, false, true), 19);       // 18.60
    // Guarding uses guard_pass in place of block_pass, not on top of it: 46.51 x 0.1818 = 8.46.
    EXPECT_EQ(c->damage_taken(cfg, 50, false, true, true), 8);  // 8.46

    cfx::wear(*c, items, "offhand", "shield");
    EXPECT_DOUBLE_EQ(c->block_chance(cfg), 0.0);  // "offhand" locked
    c->level = 2;
    c->learn_talent(cfg, n("blade_oath"));
    c->learn_talent(cfg, n("blade_might"));
    // Level 2 gives every attribute 6 and blade_might adds 2 str, so the chance is 0.2 + 8 x 0.005
    // + 6 x 0.01 = 0.30. Rolling against the returned value avoids depending on its last binary
    // digit.
    double chance = c->block_chance(cfg);
    EXPECT_GT(chance, 0.2);
    // A roll equal to the chance does not block; it has to be lower.
    EXPECT_FALSE(c->roll_block(cfg, chance));
    EXPECT_TRUE(c->roll_block(cfg, chance - 0.001));
}

TEST_F(CharacterStatsTest, EachTermOfTheDerivedStats) {
    // Pools follow the chosen virla, not the weapon's tree: level 3, vit 7.
    c->set_level(cfg, 3);
    c->path = "staff";
    cfx::wear(*c, items, "weapon", "bow");
    EXPECT_EQ(c->hp_max(cfg), 121);  // 50 + 7 x 10 x 0.8 + 3 x 5
    c->path = "";

    // Attack speed: the weapon's quality and a buff multiply the base 1.
    c->inventory.equipped_item("weapon")->qualities = {{"attack_speed", 0.1}};
    EXPECT_NEAR(c->attack_speed(cfg), 1.1, 1e-12);
    c->add_buff("haste", {{"attack_speed", 0.2}}, 5.0);
    // Quality and buff are summed before they multiply the base: 1 + 0.1 + 0.2 = 1.3, where
    // multiplying them in turn would give 1.32.
    EXPECT_NEAR(c->attack_speed(cfg), 1.3, 1e-12);

    // Life steal from a buff alone: 10% of 100.
    EXPECT_EQ(c->life_steal_heal(cfg, 100), 0);
    // Life steal has no minimum of 1, so the heal above stays 0 until this buff supplies a share.
    c->add_buff("bite", {{"life_steal", 0.1}}, 5.0);
    EXPECT_EQ(c->life_steal_heal(cfg, 100), 10);
}

TEST_F(CharacterStatsTest, ArmourAndBlockCountTalentsAndDefence) {
    c->set_level(cfg, 3);                 // every attribute 7, 10 points to spend
    c->spend_stat_points(cfg, "def", 3);  // def 10
    // These are ASSERT checks because the sums below take 7 and 10 as given; if either differs,
    // the later failures would only mislead.
    ASSERT_EQ(c->attribute(cfg, "str"), 7);
    ASSERT_EQ(c->attribute(cfg, "def"), 10);
    cfx::wear(*c, items, "chest", "chest_t3_falcon");  // armour 8
    // (8 + 7 x 0.5 + 10 x 1.0) = 21.5 without a virla.
    EXPECT_NEAR(c->armor(cfg), 21.5, 1e-9);
    // Assigning the whole map replaces every rank and needs no talent points.
    c->talents = {{"blade", {{"blade_oath", 1}, {"blade_wall", 1}}}};
    // blade_wall: +10% armour, +0.05 block.
    EXPECT_NEAR(c->armor(cfg), 21.5 * 1.1, 1e-9);

    // Drops blade_wall again, so its 0.05 block must not show up in the chance below.
    c->talents = {{"blade", {{"blade_oath", 1}, {"blade_might", 1}}}};  // opens the shield, +2 str
    cfx::wear(*c, items, "offhand", "shield");
    // 0.2 + 9 x 0.005 + 10 x 0.01
    EXPECT_NEAR(c->block_chance(cfg), 0.345, 1e-12);
}

TEST_F(CharacterStatsTest, CompanionNeedsItsUnlock) {
    cfx::wear(*c, items, "companion", "pet");  // 10..20
    EXPECT_FALSE(c->companion(cfg));
    // A locked companion deals 0, not the minimum of 1 that other hits have.
    EXPECT_EQ(c->companion_hit(cfg, 0.5), 0);
    c->level = 2;
    c->learn_talent(cfg, n("bow_oath"));
    c->learn_talent(cfg, n("bow_pet"));  // companion_dmg 0.5, cd 0.8
    ASSERT_TRUE(c->companion(cfg));
    EXPECT_EQ(c->companion_hit(cfg, 0.5), 23);  // 15 x 1.5 = 22.5
    // A reduction of 0.8 would leave 2 seconds, but the cut stops at half of the 10.
    EXPECT_DOUBLE_EQ(c->companion_cooldown(cfg, 10.0), 5.0);  // never below half
}

TEST_F(CharacterStatsTest, PoolsRegenAndGearQualities) {
    c->set_level(cfg, 3);
    ItemPtr cape = cfx::wear(*c, items, "back", "cape_t0_traveler");
    cape->qualities = {{"hp_pct", 0.1},      {"hp_on_kill", 0.05}, {"mp_on_kill", 0.1}, {"gold_find", 0.25},
                       {"dmg_reduction", 2.0}, {"hp_regen", 0.5},  {"move_speed", 0.1}};
    // vit 7 x 10 + 50 + 15 = 135, +10%.
    EXPECT_EQ(c->hp_max(cfg), 149);  // 148.5 rounds away from zero
    // hp 149 x 0.05 = 7.45; mp 20 + 7 x 5 + 3 x 2 = 61, x 0.1 = 6.1.
    EXPECT_EQ(c->mp_max(cfg), 61);
    EXPECT_EQ(c->kill_heal(cfg), (std::pair<int64_t, int64_t>{7, 6}));
    EXPECT_DOUBLE_EQ(c->gold_find_mult(), 1.25);
    EXPECT_DOUBLE_EQ(c->hp_regen(cfg), 1.0 + 0.5);
    EXPECT_DOUBLE_EQ(c->mp_regen(cfg), 2.0);
    EXPECT_DOUBLE_EQ(c->move_speed(cfg, 4.0), 4.4);
    // A reduction of 2.0 would turn the factor negative; the floor of 1 keeps the hit from
    // healing.
    EXPECT_EQ(c->damage_taken(cfg, 100, false), 1);  // reduction above 1 lets the minimum through
    EXPECT_EQ(c->life_steal_heal(cfg, 100), 0);
    c->add_buff("barrier", {{"barrier", 0.2}}, 5.0);
    EXPECT_EQ(c->barrier_max(cfg), 30);  // 149 x 0.2 = 29.8
}

}  // namespace
}  // namespace virla
