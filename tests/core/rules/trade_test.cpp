/*
 * Checks the three calculations behind a trade between players: the bag one side would end up
 * with, the gold it would hold, and a key that identifies the terms. The bag and gold functions
 * try the trade out and report a refusal, as an empty result or -1. The key is computed from the
 * item records of both sides and both gold amounts, so it must match after the records have
 * travelled as JSON and differ when any term changes.
 */
#include "core/rules/trade.h"

#include <gtest/gtest.h>

#include "core/defs/item_def.h"
#include "rules_fixtures.h"

namespace virla {
namespace {

class TradeTest : public ::testing::Test {
protected:
    std::shared_ptr<ItemDef> sword = fx::sword();
    std::shared_ptr<ItemDef> potion = fx::potion();
    std::shared_ptr<ItemDef> helm = fx::item(R"({"id": "helm", "slot": "head", "values": {"armor": 2}})");
    // Has to stay below the three definitions, since members are initialized in the order they are
    // declared.
    ItemDefs items = fx::defs({sword, potion, helm});
    Inventory inv;

    // Fills only the empty cells, leaving stacks a test placed before. Helms stack to 1, so none
    // of them can take in an arriving item.
    void fill_bag() {
        for (auto& c : inv.bag) {
            if (!c) c = ItemInstance::make(helm);
        }
    }
};

TEST_F(TradeTest, AfterWorksOnACopy) {
    inv.bag[4] = ItemInstance::make(potion, "common", 5);
    inv.bag[9] = ItemInstance::make(sword, "rare");
    inv.equipped["head"] = ItemInstance::make(helm);
    // Outgoing cells are emptied before the new items go in: the 3 potions land in cell 1, the
    // next free one, and do not join the 5 that were in cell 4.
    auto got = Trade::after(inv, {4}, {ItemInstance::make(sword), ItemInstance::make(potion, "common", 3)}, items);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->get_item(0)->id(), "sword");
    EXPECT_EQ(got->get_item(1)->count, 3);
    EXPECT_FALSE(got->get_item(4));
    EXPECT_EQ(got->equipped_item("head")->id(), "helm");
    EXPECT_EQ(inv.get_item(4)->count, 5);  // the real bag is untouched
    EXPECT_FALSE(inv.get_item(0));
}

// A trade happens whole or not at all, and each impossible one gives an empty result.
TEST_F(TradeTest, AfterRefusesImpossibleTrades) {
    inv.bag[4] = ItemInstance::make(potion, "common", 5);
    EXPECT_FALSE(Trade::after(inv, {4, 4}, {}, items));  // the same cell twice
    EXPECT_FALSE(Trade::after(inv, {5}, {}, items));     // an empty cell
    EXPECT_FALSE(Trade::after(inv, {40}, {}, items));
    EXPECT_FALSE(Trade::after(inv, {}, {nullptr}, items));
    EXPECT_FALSE(Trade::after(inv, {}, {}, fx::defs({sword})));  // the copy cannot be read

    fill_bag();
    EXPECT_TRUE(Trade::after(inv, {0}, {ItemInstance::make(sword)}, items));  // one out, one in
    EXPECT_FALSE(Trade::after(inv, {}, {ItemInstance::make(sword)}, items));
    inv.get_item(4)->count = 8;  // room for 2
    // Two of the 3 potions would fit on the stack of 8, but a partial delivery is refused.
    EXPECT_FALSE(Trade::after(inv, {}, {ItemInstance::make(potion, "common", 3)}, items));
    EXPECT_TRUE(Trade::after(inv, {}, {ItemInstance::make(potion, "common", 2)}, items));
}

// The result is have - give + take, as in 5 - 0 + 50 = 55. Giving more than is held or passing a
// negative amount yields -1, which no real balance can be.
TEST(TradeGold, GoldAfter) {
    struct Case {
        int64_t have, give, take, want;
    };
    const Case cases[] = {{100, 100, 0, 0}, {100, 101, 0, -1}, {5, 0, 50, 55}, {5, -1, 0, -1}, {5, 0, -1, -1},
                         // a take that would pass the 64-bit top is refused, not wrapped
                         {INT64_MAX, 0, 1, -1}, {INT64_MAX - 5, 5, 5, INT64_MAX - 5}};
    for (const auto& k : cases) EXPECT_EQ(Trade::gold_after(k.have, k.give, k.take), k.want) << k.have;
}

TEST_F(TradeTest, KeyDependsOnlyOnValues) {
    ItemInstance s(sword, "rare", 1, 2);
    s.qualities = {{"dmg", 0.1}};
    const Json mine = Json::array({s.to_dict(), ItemInstance(potion, "common", 3).to_dict()});
    const Json theirs = Json::array({ItemInstance(helm).to_dict()});
    const int64_t k = Trade::key(mine, theirs, 10, 0);
    EXPECT_GE(k, 0);
    // The key fits in 32 bits, so it also passes exactly through a JSON reader that keeps numbers
    // as doubles.
    EXPECT_LT(k, int64_t{1} << 32);

    // read back from a message: counts as reals, keys in another order
    const Json wire = fx::json(R"([{"rarity": "rare", "id": "sword", "count": 1.0, "upgrade": 2.0,
                                    "qualities": [{"value": 0.1, "key": "dmg"}]},
                                   {"id": "potion", "rarity": "common", "count": 3.0}])");
    EXPECT_EQ(Trade::key(wire, theirs, 10, 0), k);
    EXPECT_EQ(Trade::key(mine, parse_json(theirs.dump()).value, 10, 0), k);

    EXPECT_NE(Trade::key(theirs, mine, 10, 0), k);                       // sides swapped
    EXPECT_NE(Trade::key(mine, theirs, 0, 10), k);                       // amounts swapped
    EXPECT_NE(Trade::key(mine, theirs, 11, 0), k);
    EXPECT_NE(Trade::key(Json::array({mine[1], mine[0]}), theirs, 10, 0), k);  // record order
    Json more = mine;
    more[1]["count"] = 4;
    EXPECT_NE(Trade::key(more, theirs, 10, 0), k);
    // The same single empty record sits on one side and then on the other, so the key must mark
    // where one side ends and the next begins.
    EXPECT_NE(Trade::key(Json::array(), Json::array({Json::array()}), 0, 0),
              Trade::key(Json::array({Json::array()}), Json::array(), 0, 0));
}

}  // namespace
}  // namespace virla
