/*
 * Drives the rules of a player character through one small object at a time and compares both the
 * returned value and the fields left behind. A test brings the character into a state, by calls
 * such as set_level, by the cfx helpers or by writing fields directly, then calls a rule. Many
 * rules answer with a string, where "" is success and anything else is the reason for refusal,
 * while others return the amount that really changed. Steps inside a test build on the state left
 * by earlier ones, so their order matters, but nothing carries over between tests.
 */
#include <gtest/gtest.h>

#include "character_fixtures.h"
#include "core/rules/character_state.h"
#include "core/util/format.h"

namespace virla {
namespace {

using cfx::LogCapture;

// GoogleTest builds a new fixture for each test, so a test may edit cfg or add items freely.
// Members initialise in declaration order, and cfg has to stay above c because create reads it.
class CharacterStateTest : public ::testing::Test {
protected:
    ProgressionConfig cfg = cfx::config();  // xp_next = 100 x level, max level 30
    ItemDefs items = cfx::items();
    SkillMap skills = cfx::skills();
    CharacterPtr c = CharacterState::create(cfg, "Mish");
    const TalentNodeDef* n(const std::string& id) { return cfx::node(cfg, id); }
};

TEST_F(CharacterStateTest, ExperienceAndLevels) {
    struct Case {
        int64_t level, xp, gain, levels, new_level, new_xp;
    };
    // First row traced: 90 + 250 = 340, level 1 takes 100, level 2 takes 200, and the 40 left is
    // under the 300 that level 3 asks. The last row shows that a negative gain is ignored instead
    // of taking experience away.
    const std::vector<Case> cases = {
        {1, 90, 250, 2, 3, 40},  // crosses two thresholds, keeps the rest
        {29, 0, 5000, 1, 30, 0},  // reaching the top leaves 0
        {30, 0, 100, 0, 30, 0},
        {2, 10, -50, 0, 2, 10},
    };
    for (const Case& k : cases) {
        c->level = k.level;
        c->xp = k.xp;
        EXPECT_EQ(c->add_xp(cfg, k.gain), k.levels) << k.level << "+" << k.gain;
        EXPECT_EQ(c->level, k.new_level);
        EXPECT_EQ(c->xp, k.new_xp);
    }
    c->level = 4;
    c->xp = 15;  // the loss is 10% of 400
    // The nominal loss is 40 but only 15 is held, so the result is what was really taken.
    // Experience stops at 0 and no level is lost.
    EXPECT_EQ(c->apply_death_penalty(cfg), 15);
    EXPECT_EQ(c->xp, 0);
    EXPECT_EQ(c->level, 4);
}

TEST_F(CharacterStateTest, SetLevelRefundsWhatTheLevelNoLongerGives) {
    // Each level after the first gives 5 attribute points, so level 10 gives 45, and talent points
    // equal the level.
    c->set_level(cfg, 10);
    c->spend_stat_points(cfg, "str", 30);
    c->learn_talent(cfg, n("blade_oath"));
    c->learn_talent(cfg, n("blade_might"));
    c->xp = 50;
    // The result is the signed change in levels, 6 - 10 = -4. The 30 spent attribute points exceed
    // the 25 now given, so all of them are refunded, not just the excess 5.
    EXPECT_EQ(c->set_level(cfg, 6), -4);  // 25 points, 6 talent points: only stats go
    EXPECT_TRUE(c->stats.empty());
    EXPECT_EQ(c->spent_talent_points(), 2);
    EXPECT_EQ(c->xp, 0);
    // Level 1 gives one talent point and two are spent, so the whole set of talents goes, and the
    // path with it.
    EXPECT_EQ(c->set_level(cfg, 1), -5);
    EXPECT_TRUE(c->talents.empty());
    EXPECT_EQ(c->path, "");
    // The target is clamped to 1..30 before the change is counted: 99 becomes 30 (30 - 1 = 29),
    // and -3 becomes 1 (1 - 30 = -29).
    EXPECT_EQ(c->set_level(cfg, 99), 29);
    EXPECT_EQ(c->set_level(cfg, -3), -29);
}

TEST_F(CharacterStateTest, BuyingAndSelling) {
    auto potion = items.get("potion");  // price 3, stacks of 10
    c->gold = 25;
    // Ten potions cost 30. Too little gold refuses the whole order instead of buying the 8 that 25
    // would pay for.
    EXPECT_EQ(c->buy(potion, 10), "not_enough_gold");
    EXPECT_EQ(c->inventory.count_of("potion"), 0);
    // Fills all 40 bag slots except 7, so the potion stack placed there is the only room left.
    for (int i = 0; i < 40; ++i) {
        if (i != 7) cfx::put(*c, items, i, "sword");
    }
    c->gold = 40;
    c->inventory.bag[7] = cfx::make(items, "potion", 6);
    // Lack of room, unlike lack of gold, gives a partial purchase that still counts as success.
    // Only the units stored are charged: 4 x 3 = 12, and 40 - 12 = 28.
    EXPECT_EQ(c->buy(potion, 10), "");  // room for 4
    EXPECT_EQ(c->inventory.bag[7]->count, 10);
    EXPECT_EQ(c->gold, 28);
    EXPECT_EQ(c->buy(potion, 1), "inventory_full");
    EXPECT_EQ(c->gold, 28);

    // A slot outside the bag and an empty slot both sell for 0, with no error code.
    EXPECT_EQ(c->sell(cfg, 41), 0);
    c->inventory.remove(0);
    EXPECT_EQ(c->sell(cfg, 0), 0);
    // 10 potions: unit price max(1, R(3 x 0.25)) = 1.
    EXPECT_EQ(c->sell(cfg, 7), 10);
    EXPECT_EQ(c->gold, 38);
    // The product is 12.5, so this case also pins the rounding: halves go up to 13, where rounding
    // to even would give 12.
    c->inventory.bag[5] = cfx::make(items, "sword", 1, "rare", 2);
    // R(10 x 0.25 x 4 x 1.25) = 13.
    EXPECT_EQ(c->sell(cfg, 5), 13);
}

TEST_F(CharacterStateTest, BuyingAndSellingAtTheEndsOfTheRange) {
    auto potion = items.get("potion");  // price 3
    // With the largest possible purse, only an overflow check can refuse the order. In wrapped
    // 64-bit arithmetic 3 x 2^62 becomes -2^62, a negative price that any purse could pay.
    c->gold = INT64_MAX;
    // 3 x (2^62) does not fit: refused instead of a wrapped price.
    EXPECT_EQ(c->buy(potion, int64_t{1} << 62), "not_enough_gold");
    // A count below 1 is refused before it can turn into a negative price that would add gold.
    EXPECT_EQ(c->buy(potion, -5), "empty");
    EXPECT_EQ(c->buy(potion, 0), "empty");
    EXPECT_EQ(c->gold, INT64_MAX);
    EXPECT_EQ(c->inventory.count_of("potion"), 0);
    // Selling onto a full purse holds at the top.
    c->gold = INT64_MAX - 3;
    c->inventory.bag[0] = cfx::make(items, "potion", 10);
    // The result is the full sale value of 10, even though the purse only has room for 3 more.
    EXPECT_EQ(c->sell(cfg, 0), 10);
    EXPECT_EQ(c->gold, INT64_MAX);
}

TEST_F(CharacterStateTest, AttributePoints) {
    EXPECT_EQ(c->spend_stat_points(cfg, "str", 3), 0);  // level 1 has none
    c->set_level(cfg, 3);
    EXPECT_EQ(c->free_stat_points(cfg), 10);
    EXPECT_EQ(c->spend_stat_points(cfg, "luck", 3), 0);
    EXPECT_EQ(c->spend_stat_points(cfg, "agi", 0), 0);
    EXPECT_EQ(c->spend_stat_points(cfg, "agi", 4), 4);
    // Asking for more than is free spends what is left: 10 - 4 = 6.
    EXPECT_EQ(c->spend_stat_points(cfg, "agi", 40), 6);
    EXPECT_EQ(c->stats["agi"], 10);
    EXPECT_EQ(c->free_stat_points(cfg), 0);
}

TEST_F(CharacterStateTest, TalentsAndTheVirla) {
    c->set_level(cfg, 10);
    EXPECT_EQ(c->learn_talent(cfg, n("bow_keen")), "root_first");
    EXPECT_EQ(c->learn_talent(cfg, n("bow_oath")), "");
    EXPECT_EQ(c->path, "bow");
    // A second root may be learned, but the path stays with the first one.
    EXPECT_EQ(c->learn_talent(cfg, n("blade_oath")), "");
    EXPECT_EQ(c->learn_talent(cfg, n("blade_might")), "");
    EXPECT_EQ(c->path, "bow");
    // blade has 2 ranks against 1 for bow, so the main path differs from the stored path.
    EXPECT_EQ(c->main_path(), "blade");  // more ranks
    EXPECT_EQ(c->learn_talent(cfg, n("bow_keen")), "");
    EXPECT_EQ(c->main_path(), "bow");  // a tie keeps the virla
    c->path = "";
    EXPECT_EQ(c->main_path(), "blade");  // then the earlier tree
    EXPECT_EQ(c->tree_points(), (Inventory::TreePoints{{"blade", 2}, {"bow", 2}, {"staff", 0}, {"axe", 0}}));
    // Two blade talents are learned but only blade_might counts here, since the root blade_oath
    // belongs to no path.
    EXPECT_EQ(c->points_in_path(cfg, "blade_guard"), 1);
    EXPECT_EQ(c->talent_rank(n("blade_might")), 1);
    c->reset_talents(&cfg);
    EXPECT_EQ(c->main_path(), "");
    // Writing level directly avoids the refunds of set_level. One talent point remains, and the
    // root uses it up.
    c->level = 1;
    EXPECT_EQ(c->learn_talent(cfg, n("blade_oath")), "");
    EXPECT_EQ(c->can_learn_talent(cfg, n("blade_might")), "no_points");
}

TEST_F(CharacterStateTest, RecommendedBuild) {
    c->set_level(cfg, 5);  // 20 attribute points, 5 talent points
    // These points and the bow root are spent first so that apply_build has something to refund.
    c->spend_stat_points(cfg, "agi", 5);
    c->learn_talent(cfg, n("bow_oath"));
    cfx::wear(*c, items, "offhand", "shield");
    // The 20 points are shared 2 to 1: 20 x 2 / 3 gives 13, 20 x 1 / 3 gives 6, and the 1 left
    // over goes to str.
    c->apply_build(cfg, "blade_guard");  // str 2, vit 1
    EXPECT_EQ(c->stats["str"], 14);  // 13 + the rest
    EXPECT_EQ(c->stats["vit"], 6);
    EXPECT_FALSE(c->stats.count("agi"));
    // Oath, then blade_might to 3, then blade_wall (depth 2 after 3 points).
    EXPECT_EQ(c->talents, (TalentRanks{{"blade", {{"blade_oath", 1}, {"blade_might", 3}, {"blade_wall", 1}}}}));
    EXPECT_EQ(c->path, "blade");
    EXPECT_EQ(c->inventory.find("shield"), 0);  // stowed by the refund before learning
}

TEST_F(CharacterStateTest, RespecTakesOffGearThatNoLongerFits) {
    c->set_level(cfg, 5);
    c->spend_stat_points(cfg, "str", 2);  // base 9 + 2 + 3 of the ring helm... below
    c->learn_talent(cfg, n("blade_oath"));
    c->learn_talent(cfg, n("blade_might"));  // +2 str
    cfx::wear(*c, items, "head", "helm");     // needs str 12: 9 + 2 + 2 = 13
    cfx::put(*c, items, 4, "respec", 2);
    EXPECT_EQ(c->use_respec(cfg, 5), "empty");
    cfx::put(*c, items, 6, "potion");
    EXPECT_EQ(c->use_respec(cfg, 6), "not_respec");
    // Without the refunded points str falls back to 9, below the 12 the helm asks, so the helm
    // moves to the bag.
    EXPECT_EQ(c->use_respec(cfg, 4), "");
    // One of the two was used, which also shows that the refused calls above consumed nothing.
    EXPECT_EQ(c->inventory.bag[4]->count, 1);
    EXPECT_TRUE(c->stats.empty());
    EXPECT_TRUE(c->talents.empty());
    EXPECT_EQ(c->path, "");
    EXPECT_FALSE(c->inventory.equipped_item("head"));
    EXPECT_GE(c->inventory.find("helm"), 0);
}

TEST_F(CharacterStateTest, RespecChecksEachSlotAgainstWhatIsStillWorn) {
    items.add("strong_boots", cfx::def({.id = "strong_boots", .slot = "feet", .values = {{"str", 4}},
                                        .req_stats = {{"str", 14}}}));
    items.add("crown", cfx::def({.id = "crown", .slot = "head", .values = {{"armor", 1}},
                                 .req_stats = {{"str", 12}}}));
    c->set_level(cfg, 5);                  // str 9
    c->spend_stat_points(cfg, "str", 3);   // 12, and 16 with the boots
    cfx::wear(*c, items, "feet", "strong_boots");
    cfx::wear(*c, items, "head", "crown");
    ASSERT_EQ(c->attribute(cfg, "str"), 16);
    cfx::put(*c, items, 0, "respec");
    EXPECT_EQ(c->use_respec(cfg, 0), "");
    // 9 + 4 = 13 is below the boots' 14; without them 9 is below the crown's 12.
    EXPECT_FALSE(c->inventory.equipped_item("feet"));
    // While the boots still count, 13 is enough for the crown. Checking both slots once against
    // the starting total would leave it on, so the total has to be taken again after a removal.
    EXPECT_FALSE(c->inventory.equipped_item("head"));
}

TEST_F(CharacterStateTest, RespecWithAFullBagLeavesGearWorn) {
    c->set_level(cfg, 5);
    c->spend_stat_points(cfg, "str", 5);
    cfx::wear(*c, items, "head", "helm");
    // Slot 0 holds two respec items, so using one does not free the slot and the helm has nowhere
    // to go. The respec still succeeds, and the helm stays worn instead of being lost.
    for (int i = 0; i < 40; ++i) cfx::put(*c, items, i, i == 0 ? "respec" : "sword", i == 0 ? 2 : 1);
    EXPECT_EQ(c->use_respec(cfg, 0), "");
    EXPECT_TRUE(c->inventory.equipped_item("head"));
}

TEST_F(CharacterStateTest, EquipCodesInOrder) {
    c->set_level(cfg, 5);
    cfx::put(*c, items, 0, "shield");
    cfx::put(*c, items, 1, "helm");
    cfx::put(*c, items, 2, "guard_sword");
    cfx::put(*c, items, 3, "hatchet");
    cfx::put(*c, items, 4, "sword");
    cfx::put(*c, items, 5, "potion");
    EXPECT_EQ(c->equip(cfg, 0), "path_locked");  // no point in blade_guard
    EXPECT_EQ(c->equip(cfg, 1), "stats_too_low");
    EXPECT_EQ(c->equip(cfg, 5), "not_equippable");
    EXPECT_EQ(c->equip(cfg, 40), "invalid_index");
    EXPECT_EQ(c->equip(cfg, 6), "empty");
    c->learn_talent(cfg, n("blade_oath"));
    c->learn_talent(cfg, n("blade_flurry"));
    EXPECT_EQ(c->equip(cfg, 2), "path_locked");  // the other path has the points
    EXPECT_EQ(c->equip(cfg, 4), "");
    EXPECT_EQ(c->equip_offhand(cfg, 3), "");  // no path opens "dual_axe": always open
    // The two talents learned so far give 2 points in the blade tree, short of the 5 asked here.
    c->inventory.bag[7] = ItemInstance::make(cfx::def({.id = "veteran", .slot = "weapon", .tree = "blade",
                                                        .values = {{"dmg_min", 1}, {"dmg_max", 2}},
                                                        .req_tree_points = 5}));
    EXPECT_EQ(c->equip(cfg, 7), "tree_points_too_low");
    cfg.tree_requirements_enabled = false;
    EXPECT_EQ(c->equip(cfg, 7), "");
    c->unequip("offhand");
    // The switch turned off above lifts the tree point requirement but not the path lock: there is
    // still no point in blade_guard.
    EXPECT_FALSE(c->can_equip(cfg, *items.get("shield")));
    EXPECT_TRUE(c->can_equip(cfg, *items.get("sword")));
    EXPECT_TRUE(c->can_equip(cfg, *items.get("sword"), 3));  // +3 asks level 1 + 4
    // Level 4 is one short of the 5 that +3 asks.
    c->level = 4;
    EXPECT_FALSE(c->can_equip(cfg, *items.get("sword"), 3));
    EXPECT_EQ(c->unequip("tails"), "invalid_slot");
    EXPECT_EQ(c->unequip("head"), "empty");
}

TEST_F(CharacterStateTest, SecondWeaponNeedsItsUnlock) {
    c->set_level(cfg, 5);
    c->learn_talent(cfg, n("blade_oath"));
    cfx::wear(*c, items, "weapon", "sword");
    cfx::put(*c, items, 0, "sword");
    EXPECT_EQ(c->equip_offhand(cfg, 0), "path_locked");
    c->learn_talent(cfg, n("blade_flurry"));
    EXPECT_EQ(c->equip_offhand(cfg, 0), "");
    // With a sword in the offhand the unlock is "dual", while the companion slot answers with its
    // own name even when empty.
    EXPECT_EQ(c->unlock_of("offhand"), "dual");
    EXPECT_EQ(c->unlock_of("companion"), "companion");
}

TEST_F(CharacterStateTest, LockedGearGoesToTheBag) {
    c->learn_talent(cfg, n("blade_oath"));
    // cfx::wear puts on gear that equip would refuse as "path_locked", which is the state
    // stow_locked_slots has to repair.
    cfx::wear(*c, items, "offhand", "shield");
    cfx::wear(*c, items, "companion", "pet");
    LogCapture logs;
    c->stow_locked_slots(cfg);
    EXPECT_TRUE(c->inventory.equipped.empty());
    EXPECT_EQ(logs.lines, (std::vector<std::string>{
                              "[save] Mish tenía algo en 'offhand' sin puntos en Guardia: vuelve a la bolsa",
                              "[save] Mish tenía algo en 'companion' sin puntos en Bestia: vuelve a la bolsa"}));
}

TEST_F(CharacterStateTest, Forging) {
    c->set_level(cfg, 3);
    // The returned pointer is the stack in the bag itself, so the changes to count below are
    // visible through it.
    ItemPtr jewel = cfx::put(*c, items, 0, "jewel", 2);
    ItemPtr sword = cfx::put(*c, items, 1, "sword");
    EXPECT_EQ(c->apply_jewel(cfg, 5, sword, 0.0), "empty");
    EXPECT_EQ(c->apply_jewel(cfg, 0, jewel, 0.0), "not_equippable");
    EXPECT_EQ(jewel->count, 2);
    // The last argument is the roll, and a low one succeeds. A failed try still uses up a jewel
    // but leaves the sword's level alone.
    EXPECT_EQ(c->apply_jewel(cfg, 0, sword, 0.95), "fail");
    EXPECT_EQ(jewel->count, 1);
    EXPECT_EQ(sword->upgrade, 0);
    EXPECT_EQ(c->apply_jewel(cfg, 0, sword, 0.0), "ok");
    EXPECT_EQ(sword->upgrade, 1);
    EXPECT_FALSE(c->inventory.bag[0]);
    // Worn, the forged level counts: +1 -> +2 asks level 1 + 2 = 3; +2 -> +3 asks 5.
    ItemPtr worn = cfx::wear(*c, items, "weapon", "sword");
    worn->upgrade = 2;
    cfx::put(*c, items, 0, "jewel", 3);
    // Even the best roll does not help at level 3, and a refusal, unlike a failed roll, costs no
    // jewel.
    EXPECT_EQ(c->apply_jewel(cfg, 0, worn, 0.0), "level_too_high");
    EXPECT_EQ(c->inventory.bag[0]->count, 3);
}

TEST_F(CharacterStateTest, Kills) {
    EXPECT_EQ(c->add_kill("wolf"), 1);
    EXPECT_EQ(c->add_kill("wolf"), 2);
    c->add_kill("ghost");
    c->bosses_summoned["ghost"] = 1;
    LogCapture logs;
    // The argument lists the mobs that still exist. Anything else is removed from both counters.
    c->drop_unknown_mobs({"wolf"});
    EXPECT_EQ(c->kills, (CharacterState::Counts{{"wolf", 2}}));
    EXPECT_TRUE(c->bosses_summoned.empty());
    EXPECT_EQ(logs.lines.size(), 2u);
    EXPECT_EQ(logs.lines[0], "[save] Mish: 'ghost' ya no está en mobs.json: se descartan sus muertes y jefes");
}

// ---- techniques and skill keys

TEST_F(CharacterStateTest, SkillKeysStoreCompactly) {
    c->learn_talent(cfg, n("blade_oath"));
    EXPECT_EQ(c->bar_of("blade", skills), (std::vector<std::string>{"blade_spin", "blade_lunge", "", "", ""}));
    // Without the skill map only the stored entries come back, where "" means the default for that
    // key.
    EXPECT_EQ(c->bar_of("blade"), (std::vector<std::string>{"", "", "", "", ""}));
    EXPECT_EQ(c->assign_skill(1, nullptr, "blade", skills), "");
    // "-" marks a key emptied on purpose. Storing "" instead would bring blade_spin back as the
    // default.
    EXPECT_EQ(c->skill_bar["blade"], (std::vector<std::string>{"-", "", "", "", ""}));
    EXPECT_EQ(c->bar_skill("blade", 1, skills), "");
    EXPECT_EQ(c->assign_skill(1, skills.get("blade_spin").get(), "blade", skills), "");
    // Back at the defaults there is nothing to store, so the whole entry goes. Use count here,
    // because operator[] would insert an empty bar.
    EXPECT_FALSE(c->skill_bar.count("blade"));
    // Keys run from 1 to 5, and a key outside that range reads as empty.
    EXPECT_EQ(c->bar_skill("blade", 0, skills), "");
    EXPECT_EQ(c->bar_skill("blade", 6, skills), "");
    EXPECT_EQ(c->assign_skill(0, skills.get("blade_spin").get(), "blade", skills), "key");
    EXPECT_EQ(c->assign_skill(3, skills.get("blade_basic").get(), "blade", skills), "unknown");
    EXPECT_EQ(c->assign_skill(3, skills.get("blade_whirl").get(), "blade", skills), "unknown");
}

TEST_F(CharacterStateTest, SkillBarsGoOnlyUnderTreeIdsSoTheSaveReadsBack) {
    auto song = cfx::skill("song", "", -1, "buff");  // a support skill of no tree
    skills.add(song->id, song);
    c->learned_skills = {"staff_mend", "song"};
    EXPECT_EQ(c->assign_skill(3, skills.get("staff_mend").get(), "forest", skills), "tree");
    EXPECT_EQ(c->assign_skill(3, nullptr, "forest", skills), "tree");
    // An empty tree name stands for the skill's own tree, and this skill has none.
    EXPECT_EQ(c->assign_skill(4, song.get(), "", skills), "tree");
    EXPECT_EQ(c->assign_skill(3, skills.get("staff_mend").get(), "bow", skills), "");
    EXPECT_EQ(c->assign_skill(4, song.get(), "blade", skills), "");
    // Refused calls must leave no entry behind under "forest" or "".
    EXPECT_EQ(c->skill_bar.size(), 2u);
    EXPECT_TRUE(c->skill_bar.count("bow") && c->skill_bar.count("blade"));
    ErrorList errors;
    EXPECT_TRUE(CharacterState::from_dict(c->to_dict(), cfg, items, errors)) << join(errors, "\n");
}

TEST_F(CharacterStateTest, LearningPlacesTechniquesOnFreeKeys) {
    c->learn_talent(cfg, n("blade_oath"));
    EXPECT_EQ(c->learn(cfg, items.get("tech_whirl")), "");
    EXPECT_EQ(c->learn(cfg, items.get("tech_whirl")), "known");
    EXPECT_EQ(c->learn(cfg, items.get("sword")), "not_technique");
    EXPECT_EQ(c->learn(cfg, items.get("tech_cleave")), "");
    EXPECT_EQ(c->learn(cfg, items.get("tech_rush")), "");
    EXPECT_EQ(c->bar_of("blade", skills),
              (std::vector<std::string>{"blade_spin", "blade_lunge", "blade_whirl", "blade_cleave", "blade_rush"}));
    EXPECT_EQ(c->learn(cfg, items.get("tech_roar")), "");  // learned, on no key
    // Whirl, cleave, rush and roar: the repeated and the refused calls added nothing.
    EXPECT_EQ(c->learned_skills.size(), 4u);
    EXPECT_EQ(c->bar_skill("blade", 5, skills), "blade_rush");
    // Swap: the skill on key 4 moves to key 3.
    EXPECT_EQ(c->assign_skill(3, skills.get("blade_cleave").get(), "blade", skills), "");
    EXPECT_EQ(c->bar_skill("blade", 3, skills), "blade_cleave");
    EXPECT_EQ(c->bar_skill("blade", 4, skills), "blade_whirl");
    // A key emptied with "-" is free for the next technique.
    c->assign_skill(1, nullptr, "blade", skills);
    c->assign_skill(4, nullptr, "blade", skills);
    // Key 1 needs "-" to hide its default, while key 4 has no default and goes back to "".
    EXPECT_EQ(c->skill_bar["blade"], (std::vector<std::string>{"-", "", "blade_cleave", "", "blade_rush"}));
    c->learned_skills.erase(c->learned_skills.begin() + 3);  // forget roar
    EXPECT_EQ(c->learn(cfg, items.get("tech_roar")), "");
    EXPECT_EQ(c->bar_skill("blade", 4, skills), "blade_roar");
}

TEST_F(CharacterStateTest, SupportSkillsGoOnAnyBar) {
    // Written straight into the list, with no staff talent: assign_skill does not ask for tree
    // points.
    c->learned_skills = {"staff_mend", "staff_bolt"};
    EXPECT_EQ(c->assign_skill(3, skills.get("staff_mend").get(), "blade", skills), "");
    EXPECT_EQ(c->assign_skill(4, skills.get("staff_bolt").get(), "blade", skills), "tree");
    EXPECT_EQ(c->assign_skill(4, skills.get("staff_bolt").get(), "", skills), "");
    EXPECT_EQ(c->bar_skill("staff", 4, skills), "staff_bolt");
    EXPECT_EQ(c->bar_skill("blade", 3, skills), "staff_mend");
    c->reset_techniques();
    EXPECT_TRUE(c->learned_skills.empty());
    EXPECT_TRUE(c->skill_bar.empty());
}

TEST_F(CharacterStateTest, KnowingFollowsTheTalentPoints) {
    c->set_level(cfg, 5);
    c->spend_stat_points(cfg, "str", 8);
    EXPECT_FALSE(c->knows_skill(cfg, "blade_spin"));
    c->learn_talent(cfg, n("blade_oath"));
    EXPECT_TRUE(c->knows_skill(cfg, "blade_spin"));
    EXPECT_EQ(c->can_learn(cfg, items.get("tech_wall")), "tree_points");  // 0 of 2 in blade_guard
    c->learn_talent(cfg, n("blade_might"));
    c->learn_talent(cfg, n("blade_might"));
    EXPECT_EQ(c->learn(cfg, items.get("tech_wall")), "");
    EXPECT_TRUE(c->knows_skill(cfg, "blade_bulwark"));
    c->reset_talents(&cfg);
    EXPECT_FALSE(c->knows_skill(cfg, "blade_bulwark"));
    c->learn_talent(cfg, n("blade_oath"));
    c->learn_talent(cfg, n("blade_might"));
    EXPECT_FALSE(c->knows_skill(cfg, "blade_bulwark"));
    c->learn_talent(cfg, n("blade_might"));
    // The technique was never learned again. A reset of talents keeps it in memory, and it works
    // only while blade_guard holds the 2 points it asks.
    EXPECT_TRUE(c->knows_skill(cfg, "blade_bulwark"));
}

TEST_F(CharacterStateTest, TrainersAndTechniqueItems) {
    c->learn_talent(cfg, n("blade_oath"));
    c->gold = 29;
    EXPECT_EQ(c->learn_from_master(cfg, items.get("tech_whirl")), "not_enough_gold");
    c->gold = 30;
    EXPECT_EQ(c->learn_from_master(cfg, items.get("tech_whirl")), "");
    EXPECT_EQ(c->gold, 0);
    // The purse is empty by now, so the check for a known technique has to come before the one for
    // gold.
    EXPECT_EQ(c->learn_from_master(cfg, items.get("tech_whirl")), "known");
    EXPECT_EQ(c->use_technique(cfg, 0), "empty");
    cfx::put(*c, items, 0, "tech_cleave", 1);
    EXPECT_EQ(c->use_technique(cfg, 0), "");
    EXPECT_FALSE(c->inventory.bag[0]);
    // This compares pointers, so the definition must be the one held in items and not an equal
    // copy.
    EXPECT_EQ(c->technique_item("blade_cleave"), items.get("tech_cleave"));
}

}  // namespace
}  // namespace virla
