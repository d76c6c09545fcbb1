/*
 * Checks loot with the random numbers passed in as arguments, which makes each result exact and
 * repeatable. Small pickers turn a roll into an index, a rarity, a technique or a companion;
 * resolve puts such steps together for one kill, and resolve_rolls does so for a boss from a list
 * of rolls. A chance is met only by a roll below it, so a roll equal to the chance gives nothing.
 * Forge levels need the config, and without it a drop stays at 0.
 */
#include "core/rules/loot.h"

#include <gtest/gtest.h>

#include "core/defs/item_def.h"
#include "rules_fixtures.h"

namespace virla {
namespace {

// The roll is scaled by the count, cut to a whole number and held within 0 and count - 1: 0.34 x 3
// = 1.02 gives 1, and 7.0 gives the last index. A count of 0 also yields 0, which is no valid
// index, so callers have to rule out an empty list first.
TEST(LootPickers, PickIndex) {
    struct Case {
        double roll;
        int64_t count, want;
    };
    const Case cases[] = {{0.999, 3, 2}, {1.0, 3, 2}, {-0.2, 3, 0}, {0.0, 3, 0}, {0.34, 3, 1},
                          {0.5, 1, 0},   {0.5, 0, 0}, {7.0, 4, 3}};
    for (const auto& k : cases) EXPECT_EQ(Loot::pick_index(k.roll, k.count), k.want) << k.roll << " of " << k.count;
}

TEST(LootPickers, PickRarity) {
    const Loot::Weights w{{"common", 60}, {"magic", 30}, {"rare", 10}, {"legendary", 0}};
    struct Case {
        double roll;
        const char* want;
    };
    // The weights add up to 100, so common ends at 0.6 and magic at 0.9. A roll of 1.0 gives
    // "rare", the last rarity with a weight, and not "legendary" with its 0.
    const Case cases[] = {{0.0, "common"}, {0.59, "common"}, {0.6, "magic"}, {0.95, "rare"}, {1.0, "rare"}};
    for (const auto& k : cases) EXPECT_EQ(Loot::pick_rarity(w, k.roll), k.want) << k.roll;
    // With no weight to share out, the answer falls back to "common".
    EXPECT_EQ(Loot::pick_rarity({{"common", 0}, {"magic", 0}}, 0.5), "common");
    EXPECT_EQ(Loot::pick_rarity({}, 0.5), "common");
    EXPECT_EQ(Loot::pick_rarity({{"legendary", 1}}, 0.0), "legendary");

    // Rarities below the given one drop to 0 while the others keep their weights. An unknown
    // rarity changes nothing, and neither does the lowest one.
    auto from_rare = Loot::rarity_weights_from(w, "rare");
    EXPECT_DOUBLE_EQ(from_rare["common"], 0.0);
    EXPECT_DOUBLE_EQ(from_rare["magic"], 0.0);
    EXPECT_DOUBLE_EQ(from_rare["rare"], 10.0);
    EXPECT_EQ(Loot::rarity_weights_from(w, "mythic"), w);
    EXPECT_EQ(Loot::rarity_weights_from(w, "common"), w);
}

TEST(LootPickers, PickTechnique) {
    const std::vector<LootDrop> drops{{"a", 0.1}, {"b", 0.2}};
    struct Case {
        double roll, mult;
        const char* want;
    };
    // The chances lie end to end: a covers 0 to 0.1 and b 0.1 to 0.3. The multiplier widens both,
    // so at 2 b covers 0.2 to 0.6 and takes the roll 0.5.
    const Case cases[] = {{0.05, 1, "a"}, {0.1, 1, "b"}, {0.5, 1, ""}, {0.5, 2, "b"}, {0.31, 1, ""}, {1.0, 4, "b"}};
    for (const auto& k : cases) EXPECT_EQ(Loot::pick_technique(drops, k.roll, k.mult), k.want) << k.roll;
    EXPECT_EQ(Loot::pick_technique({}, 0.0), "");
}

class LootResolve : public ::testing::Test {
protected:
    ProgressionConfig cfg = fx::config();  // upgrade max 3, drop weights 6, 3, 1
    std::shared_ptr<ItemDef> sword = fx::sword();
    std::shared_ptr<ItemDef> potion = fx::potion();
    ItemDefs items = fx::defs({sword, potion});
    // item_rolls and min_rarity show their effect in BossDrops. A single kill ignores the minimum
    // rarity.
    std::shared_ptr<LootTableDef> table = fx::loot_table(R"({"id": "wolf",
        "gold": {"chance": 0.5, "min": 2, "max": 4, "per_level": 1}, "item_chance": 0.6,
        "rarity_weights": {"common": 60, "magic": 30, "rare": 10},
        "item_pool": ["sword", "potion"],
        "technique_drops": [{"item": "tome_a", "chance": 0.1}, {"item": "tome_b", "chance": 0.2}],
        "jewel_drops": [{"item": "jewel", "chance": 0.3}],
        "companion_drops": [{"item": "fox", "chance": 0.05}],
        "item_rolls": 3, "min_rarity": "rare"})");
};

TEST_F(LootResolve, GoldAmount) {
    EXPECT_EQ(Loot::gold_amount(*table, 5, 0.5), 7);  // 2 + 1 + 1 x 4
    EXPECT_EQ(Loot::gold_amount(*table, 1, 0.0), 2);
    EXPECT_EQ(Loot::gold_amount(*table, 1, 1.0), 4);
    auto d = Loot::resolve(*table, 5, 0.1, 0.5, 1.0, 0, 0, 1.5);
    // The half is rounded up. An item roll of 1.0 keeps the item out of this case.
    EXPECT_EQ(d.gold, 11);  // 7 x 1.5 = 10.5
    d = Loot::resolve(*table, 5, 0.5, 0.5, 1.0, 0, 0);  // a roll equal to the chance gives nothing
    EXPECT_EQ(d.gold, 0);
}

TEST_F(LootResolve, OneKill) {
    // item roll below 0.6: rarity by the table's own weights (min_rarity not applied), pick 0.9 -> potion
    auto d = Loot::resolve(*table, 1, 1.0, 0, 0.59, 0.0, 0.9);
    EXPECT_TRUE(d.has_item());
    EXPECT_EQ(d.item_id, "potion");
    EXPECT_EQ(d.rarity, "common");
    EXPECT_EQ(d.upgrade, 0);
    EXPECT_FALSE(d.has_technique());
    EXPECT_FALSE(d.has_jewel());
    EXPECT_EQ(d.gold, 0);
    EXPECT_FALSE(Loot::resolve(*table, 1, 1.0, 0, 0.6, 0, 0).has_item());
    // an item factor of 2 lifts 0.6 to 1: any roll below 1 drops
    EXPECT_TRUE(Loot::resolve(*table, 1, 1.0, 0, 0.999, 0, 0, 1.0, 2.0).has_item());

    // everything at once
    d = Loot::resolve(*table, 3, 0.0, 0.0, 0.0, 0.99, 0.0, 1.0, 1.0, 0.15, 0.2, 0.7, &cfg, &items);
    // 2 + 1 x 2 = 4 gold at level 3. Rarity roll 0.99 lands in rare, forge roll 0.7 in the +2
    // band, 0.15 is past tome_a but below 0.3, and 0.2 is below the jewel's 0.3.
    EXPECT_EQ(d.gold, 4);
    EXPECT_EQ(d.item_id, "sword");
    EXPECT_EQ(d.rarity, "rare");
    EXPECT_EQ(d.upgrade, 2);
    EXPECT_EQ(d.technique_id, "tome_b");
    EXPECT_EQ(d.jewel_id, "jewel");
    // default technique and jewel rolls pick nothing
    d = Loot::resolve(*table, 3, 0.0, 0.0, 0.0, 0.99, 0.0);
    EXPECT_FALSE(d.has_technique());
    EXPECT_FALSE(d.has_jewel());
}

TEST_F(LootResolve, ForgeLevelOfDrops) {
    struct Case {
        double pick, up_roll;
        int64_t want;
    };
    // Drop weights 6, 3 and 1 put the borders at 0.6 and 0.9, so a sword gets at least +1 from any
    // roll of 0 or more. A negative roll means no forge level.
    const Case cases[] = {{0.0, 0.0, 1}, {0.0, 0.59, 1}, {0.0, 0.6, 2}, {0.0, 0.9, 3},
                          {0.0, -1.0, 0}, {0.9, 0.95, 0}};  // a potion is never forged
    for (const auto& k : cases) {
        auto d = Loot::resolve(*table, 1, 1, 0, 0.0, 0, k.pick, 1, 1, 1, 1, k.up_roll, &cfg, &items);
        EXPECT_EQ(d.upgrade, k.want) << k.pick << " " << k.up_roll;
    }
    EXPECT_EQ(Loot::resolve(*table, 1, 1, 0, 0.0, 0, 0.0, 1, 1, 1, 1, 0.5).upgrade, 0);  // no tuning
    cfg.upgrade_max = 0;
    cfg.upgrade_drop_weights.clear();
    EXPECT_EQ(Loot::item_upgrade(&cfg, sword.get(), 0.5), 0);
    EXPECT_EQ(Loot::item_upgrade(nullptr, sword.get(), 0.5), 0);
}

TEST_F(LootResolve, BossDrops) {
    // 7 rolls: two whole triples; the third triple is cut
    const std::vector<double> rolls = {0.1, 0.0, 0.0, 0.9, 0.0, 0.0, 0.1};
    auto drops = Loot::resolve_rolls(*table, 5, 0.0, 0.5, rolls, 2.0, 1.0, 0.05, 1.0, {0.0, 0.0}, &cfg, &items);
    ASSERT_EQ(drops.size(), 2u);  // the first, and one triple passed (0.9 is above 0.6)
    // 7 gold x 2. The gold and the technique of the kill go into the first drop, and each item
    // that passes gets a drop of its own after it.
    EXPECT_EQ(drops[0].gold, 14);
    EXPECT_EQ(drops[0].technique_id, "tome_a");
    EXPECT_FALSE(drops[0].has_item());
    EXPECT_EQ(drops[1].item_id, "sword");
    EXPECT_EQ(drops[1].rarity, "rare");  // common and magic weigh 0 from "rare" on
    EXPECT_EQ(drops[1].upgrade, 1);

    // never more than item_rolls triples; missing upgrade rolls mean no forge level
    const std::vector<double> many(30, 0.0);
    drops = Loot::resolve_rolls(*table, 1, 1.0, 0.0, many, 1, 1, 1, 1, {}, &cfg, &items);
    // 30 rolls would make ten triples, but item_rolls stops at 3. With the first drop that makes
    // 4.
    ASSERT_EQ(drops.size(), 4u);
    for (size_t i = 1; i < drops.size(); ++i) {
        EXPECT_EQ(drops[i].rarity, "rare");
        EXPECT_EQ(drops[i].upgrade, 0);
    }
}

TEST_F(LootResolve, Companion) {
    EXPECT_EQ(Loot::pick_companion(*table, 0.04), "fox");
    EXPECT_EQ(Loot::pick_companion(*table, 0.05), "");
    // The factor doubles the chance to 0.1, which lets 0.09 through.
    EXPECT_EQ(Loot::pick_companion(*table, 0.09, 2.0), "fox");
}

}  // namespace
}  // namespace virla
