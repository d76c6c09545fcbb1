// The sea hunt's numbers: the alive target, the weighted pick, points, the winner, gold
// and the ranking, checked against the round's own examples.
#include <gtest/gtest.h>

#include <limits>

#include "core/defs/progression_config.h"
#include "core/rules/sea_hunt_rules.h"

using namespace virla;

namespace {

ProgressionConfig hunt() {
    // The counts, weights and gold figures are small enough to work out by hand, and "b" is listed
    // before "a" so that a pick in listed order would give different answers from one in id order.
    ProgressionConfig c;
    c.sea_alive = 4;
    c.sea_alive_per_player = 2;
    c.sea_weights = {{"b", 3}, {"a", 1}};
    c.sea_points = {{"shark", 5}, {"eel", 0}};
    c.sea_gold_per_point = 10;
    c.sea_prize_gold = 250;
    return c;
}

}  // namespace

// The first player is covered by the base of 4 and each one after adds 2, so three players give 4
// + 2 * 2 = 8. Zero players still give 4 and not 2.
TEST(SeaHuntRules, AliveTargetGrowsWithEachFurtherPlayer) {
    const ProgressionConfig c = hunt();
    EXPECT_EQ(SeaHuntRules::alive_target(c, 0), 4);
    EXPECT_EQ(SeaHuntRules::alive_target(c, 1), 4);
    EXPECT_EQ(SeaHuntRules::alive_target(c, 2), 6);
    EXPECT_EQ(SeaHuntRules::alive_target(c, 3), 8);
}

TEST(SeaHuntRules, PickWalksTheWeightsInIdOrder) {
    const ProgressionConfig c = hunt();
    struct Case {
        double roll;
        const char* id;
    };
    // "a" (weight 1) takes [0, 0.25); exactly 0.25 goes to "b"; rolls outside [0, 1) clamp.
    for (const Case k : {Case{0.0, "a"}, Case{0.2499, "a"}, Case{0.25, "b"}, Case{0.9, "b"}, Case{1.0, "b"},
                         Case{7.0, "b"}, Case{-3.0, "a"}, Case{std::numeric_limits<double>::quiet_NaN(), "a"}})
        EXPECT_EQ(SeaHuntRules::pick(c, k.roll), k.id) << k.roll;
    // With no weights there is nothing to choose, and the answer is an empty id.
    EXPECT_EQ(SeaHuntRules::pick(ProgressionConfig{}, 0.5), "");
}

// A species listed at zero and one that is not listed give the same 0, so the result alone cannot
// tell them apart.
TEST(SeaHuntRules, OnlySeaSpeciesScore) {
    const ProgressionConfig c = hunt();
    EXPECT_EQ(SeaHuntRules::points_for(c, "shark"), 5);
    EXPECT_EQ(SeaHuntRules::points_for(c, "eel"), 0);
    EXPECT_EQ(SeaHuntRules::points_for(c, "wolf"), 0);
}

TEST(SeaHuntRules, TheWinnerScoredAboveZeroAndTiesGoToTheSmallerId) {
    using S = SeaHuntRules::Scores;
    EXPECT_EQ(SeaHuntRules::winner(S{}), "");
    EXPECT_EQ(SeaHuntRules::winner(S{{"a", 0}, {"b", -2}}), "");
    EXPECT_EQ(SeaHuntRules::winner(S{{"b", 4}, {"a", 4}}), "a");
    EXPECT_EQ(SeaHuntRules::winner(S{{"b", 5}, {"a", 4}}), "b");
    EXPECT_EQ(SeaHuntRules::winner(S{{"zz", 1}}), "zz");
}

// Negative points count as zero before the prize is added: -5 points with the prize pay 250, not
// -50 + 250 = 200.
TEST(SeaHuntRules, GoldPaysPointsAndThePrizeNeverBelowZero) {
    const ProgressionConfig c = hunt();
    EXPECT_EQ(SeaHuntRules::gold(c, 3, false), 30);
    EXPECT_EQ(SeaHuntRules::gold(c, 3, true), 280);
    EXPECT_EQ(SeaHuntRules::gold(c, -5, false), 0);
    EXPECT_EQ(SeaHuntRules::gold(c, -5, true), 250);
    EXPECT_EQ(SeaHuntRules::gold(c, 1, false), 10);
    ProgressionConfig no_prize = c;
    no_prize.sea_prize_gold = 0;
    EXPECT_EQ(SeaHuntRules::gold(no_prize, 0, true), 0);
    // Half the 64-bit top times 10 would overflow, so the payment stops at the top, prize
    // included.
    const int64_t huge = std::numeric_limits<int64_t>::max() / 2;
    EXPECT_EQ(SeaHuntRules::gold(c, huge, true), std::numeric_limits<int64_t>::max());
}

// "c" leads with 7; "a" and "b" tie at 4 and the smaller id goes first, the same tie rule as the
// winner's.
TEST(SeaHuntRules, RankingIsBestFirstThenById) {
    const auto rows = SeaHuntRules::ranking({{"b", 4}, {"a", 4}, {"c", 7}});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::pair<std::string, int64_t>{"c", 7}));
    EXPECT_EQ(rows[1], (std::pair<std::string, int64_t>{"a", 4}));
    EXPECT_EQ(rows[2], (std::pair<std::string, int64_t>{"b", 4}));
}
