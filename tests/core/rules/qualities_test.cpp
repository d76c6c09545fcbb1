/*
 * Checks the rolling of item qualities: how one roll becomes a value on a step grid, which pool a
 * slot draws from, and how a list of rolls becomes a set of distinct qualities. The first roll
 * sets how many are wanted, then each quality uses two more, one for the key and one for the
 * value. All chance comes in through the list, so the same rolls give the same qualities.
 */
#include "core/rules/qualities.h"

#include <gtest/gtest.h>

#include "core/defs/item_def.h"
#include "rules_fixtures.h"

namespace virla {
namespace {

TEST(QualitiesValue, StepGrid) {
    struct Case {
        double min, max, step, roll, want;
    };
    // Each step is equally likely: 0.02 to 0.10 has five values, and 0.5 x 5 = 2.5 picks the
    // third, 0.06. Rolls outside 0 to 1 are held to the ends, as -0.3 shows, and equal bounds
    // leave a single value.
    const Case cases[] = {
        {0.02, 0.10, 0.02, 0.99, 0.10}, {0.02, 0.10, 0.02, 0.0, 0.02}, {0.02, 0.10, 0.02, 0.5, 0.06},
        // 0.25 / 0.1 = 2.5 rounds up to 3 steps: the last value lies half a step past max
        {0.0, 0.25, 0.1, 0.0, 0.0}, {0.0, 0.25, 0.1, 0.3, 0.1}, {0.0, 0.25, 0.1, 0.6, 0.2},
        {0.0, 0.25, 0.1, 0.99, 0.3},
        // a min off the grid moves every value to the grid counted from zero
        {0.015, 0.035, 0.01, 0.0, 0.02}, {0.015, 0.035, 0.01, 0.5, 0.03}, {0.015, 0.035, 0.01, 0.9, 0.04},
        {1, 5, 1, 1.0, 5}, {1, 5, 1, -0.3, 1}, {3, 3, 0.5, 0.7, 3},
    };
    for (const auto& k : cases) {
        auto q = fx::quality("dmg", k.min, k.max, k.step);
        EXPECT_DOUBLE_EQ(Qualities::value(*q, k.roll), k.want) << k.min << ".." << k.max << " / " << k.step
                                                                << " roll " << k.roll;
    }
    auto q = fx::quality("crit", 0.015, 0.035, 0.01);
    // lowest and highest give what value can really return, not the raw bounds 0.015 and 0.035. A
    // range check against the raw bounds would refuse a properly rolled 0.04.
    EXPECT_DOUBLE_EQ(Qualities::lowest(*q), 0.02);
    EXPECT_DOUBLE_EQ(Qualities::highest(*q), 0.04);
}

class QualitiesRoll : public ::testing::Test {
protected:
    ProgressionConfig cfg = fx::config();
    std::shared_ptr<ItemDef> sword = fx::sword();
    std::shared_ptr<ItemDef> shield = fx::item(
        R"({"id": "shield", "slot": "offhand", "tree": "blade", "values": {"armor": 3, "block": 0.1}})");
    std::shared_ptr<ItemDef> cape = fx::item(R"({"id": "cape", "slot": "back", "values": {"armor": 1}})");
    std::shared_ptr<ItemDef> potion = fx::potion();

    // Runs before each test, so a test that replaces a pool does not affect the next one.
    void SetUp() override {
        cfg.quality_counts = {{"common", {0, 0}}, {"magic", {1, 1}}, {"rare", {1, 3}}, {"legendary", {5, 5}}};
        cfg.quality_weapon = {fx::quality("dmg", 0.02, 0.10, 0.02), fx::quality("crit", 0.01, 0.05, 0.01),
                              fx::quality("str", 1, 5, 1)};
        // The list at the end limits a quality to those slots, and without it any item that uses
        // this pool can get the quality.
        cfg.quality_armor = {fx::quality("vit", 1, 5, 1), fx::quality("block", 0.01, 0.03, 0.01, {"offhand"}),
                             fx::quality("def", 1, 3, 1, {"head", "back"})};
    }
};

TEST_F(QualitiesRoll, PoolsBySlot) {
    auto keys = [](const Qualities::Pool& p) {
        std::vector<std::string> out;
        for (const auto& q : p) out.push_back(q->key);
        return out;
    };
    EXPECT_EQ(keys(Qualities::pool_for(cfg, *sword)), (std::vector<std::string>{"dmg", "crit", "str"}));
    // The shield has a weapon tree but draws from the armor pool. It gets 'block' through its
    // offhand slot and misses 'def', just as the cape does the reverse.
    EXPECT_EQ(keys(Qualities::pool_for(cfg, *shield)), (std::vector<std::string>{"vit", "block"}));
    EXPECT_EQ(keys(Qualities::pool_for(cfg, *cape)), (std::vector<std::string>{"vit", "def"}));
    EXPECT_TRUE(Qualities::pool_for(cfg, *potion).empty());
}

TEST_F(QualitiesRoll, CountsKeysAndValues) {
    // rare [1, 3]: 0.5 picks 2; pick 0.9 of 3 -> str, then 0.0 of (dmg, crit) -> dmg
    auto got = Qualities::roll(cfg, *sword, "rare", {0.5, 0.9, 0.99, 0.0, 0.0});
    // 0.5 over the three counts 1, 2, 3 picks 2. The roll 0.99 then gives str its top value, 5. A
    // drawn key leaves the pool, so the second pick is made among two.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (QualityEntry{"str", 5.0}));
    EXPECT_EQ(got[1].key, "dmg");
    EXPECT_DOUBLE_EQ(got[1].value, 0.02);

    // legendary asks 5 but the pool holds 3: every key once
    std::vector<double> rolls(Qualities::ROLLS, 0.0);
    got = Qualities::roll(cfg, *sword, "legendary", rolls);
    // Rolls of 0.0 take the first key still in the pool each time, so the result follows the
    // pool's order.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].key, "dmg");
    EXPECT_EQ(got[1].key, "crit");
    EXPECT_EQ(got[2].key, "str");

    EXPECT_TRUE(Qualities::roll(cfg, *sword, "common", rolls).empty());
    EXPECT_TRUE(Qualities::roll(cfg, *sword, "mythic", rolls).empty());   // no span: [0, 0]
    EXPECT_TRUE(Qualities::roll(cfg, *sword, "rare", {0.99}).empty());    // one roll draws nothing
    // 0.99 asks for 3 qualities, but after the count only one full pair is left, and the spare
    // roll draws nothing.
    EXPECT_EQ(Qualities::roll(cfg, *sword, "rare", {0.99, 0.0, 0.0, 0.0}).size(), 1u);  // stops when rolls run out
    EXPECT_TRUE(Qualities::roll(cfg, *potion, "legendary", rolls).empty());
    EXPECT_TRUE(Qualities::roll(cfg, *sword, "legendary", {}).empty());

    // one entry in the pool caps any span at 1
    cfg.quality_weapon = {fx::quality("dmg", 0.02, 0.10, 0.02)};
    EXPECT_EQ(Qualities::roll(cfg, *sword, "rare", {0.99, 0.5, 0.5, 0.5, 0.5}).size(), 1u);
}

TEST_F(QualitiesRoll, SameRollsSameQualities) {
    const std::vector<double> rolls = {0.7, 0.3, 0.8, 0.6, 0.1, 0.2, 0.9, 0.4, 0.5, 0.0, 0.95};
    EXPECT_EQ(Qualities::roll(cfg, *shield, "rare", rolls), Qualities::roll(cfg, *shield, "rare", rolls));
}

TEST(QualitiesVocabulary, EffectsAndPercent) {
    EXPECT_EQ(Qualities::EFFECTS.size(), 20u);
    EXPECT_TRUE(Qualities::is_effect("mp_on_kill"));
    EXPECT_FALSE(Qualities::is_effect("luck"));
    EXPECT_TRUE(Qualities::is_percent("gold_find"));
    EXPECT_FALSE(Qualities::is_percent("hp_regen"));
    EXPECT_FALSE(Qualities::is_percent("str"));
    // Each percent key also has to be a known effect, or it would mark something that can't be
    // rolled or read.
    for (auto k : Qualities::PERCENT) EXPECT_TRUE(Qualities::is_effect(k)) << k;
}

}  // namespace
}  // namespace virla
