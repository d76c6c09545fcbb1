/*
 * Pins the boss rules in Goose by calling its static functions with known inputs and comparing
 * exact results. Tests that depend on tuning start from their own copy of the values in tuning()
 * and then override single fields, so one change explains each new result. Nothing is shared
 * between tests, and they can run in any order.
 */
#include "core/rules/goose.h"

#include <gtest/gtest.h>

#include "core/defs/progression_config.h"

namespace virla {
namespace {

ProgressionConfig tuning() {
    ProgressionConfig c;
    c.goose_waves = 3;
    c.goose_first = 4;
    c.goose_grow = 2;
    c.goose_forest_from = 1;
    c.goose_forest_share = 0.5;
    c.goose_time_limit = 120.0;
    c.goose_assembly_max = 6;
    c.goose_ability_every = 8.0;
    c.goose_rage_hp = 0.35;
    c.goose_rage_every = 0.5;
    c.goose_tired_after = 3;
    return c;
}

TEST(GooseRules, DailyAvailability) {
    EXPECT_TRUE(Goose::available("", "2026-12-31"));
    EXPECT_FALSE(Goose::available("2026-12-31", "2026-12-31"));
    // Only equal dates block the goose. The two strings are not ordered, which is why the later
    // date below passes as well.
    EXPECT_TRUE(Goose::available("2026-12-30", "2026-12-31"));
    EXPECT_TRUE(Goose::available("2027-01-01", "2026-12-31"));  // a clock set back counts too
}

TEST(GooseRules, WavesGrowAndTheForestSendsItsShare) {
    ProgressionConfig c = tuning();
    EXPECT_EQ(Goose::wave_size(c, 0), 4);
    EXPECT_EQ(Goose::wave_size(c, 1), 6);
    // Waves count from zero: 4 + 2 x 2 = 8.
    EXPECT_EQ(Goose::wave_size(c, 2), 8);
    EXPECT_EQ(Goose::forest_count(c, 0), 0);  // below "forest_from", whatever the share
    // Wave 1 has 6 members and the share is 0.5, so 3 come from the forest.
    EXPECT_EQ(Goose::forest_count(c, 1), 3);
    c.goose_first = 5;
    c.goose_grow = 0;
    EXPECT_EQ(Goose::forest_count(c, 1), 3);  // 2.5 rounds up
    c.goose_forest_share = 1.0;
    EXPECT_EQ(Goose::forest_count(c, 4), 5);
    c.goose_forest_share = 0.3;
    EXPECT_EQ(Goose::forest_count(c, 1), 2);  // 1.5 rounds up
    c.goose_forest_from = 7;
    c.goose_forest_share = 1.0;
    EXPECT_EQ(Goose::forest_count(c, 6), 0);
}

TEST(GooseRules, AbilitiesRotateAndTheBossTires) {
    const char* want[] = {"honk", "charge", "eggs", "feathers", "honk", "charge", "eggs", "feathers"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Goose::next_ability(i), want[i]) << i;
    ProgressionConfig c = tuning();
    // Tired on each positive multiple of 3. Index 0 is a multiple too but must stay false, or the
    // boss would start tired.
    const bool tired3[] = {false, false, false, true, false, false, true};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Goose::tired_now(c, i), tired3[i]) << i;
    // Zero switches tiredness off, so it must not reach a modulo as the divisor.
    c.goose_tired_after = 0;
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(Goose::tired_now(c, i)) << i;
    c.goose_tired_after = 4;
    EXPECT_TRUE(Goose::tired_now(c, 4));
    EXPECT_TRUE(Goose::tired_now(c, 8));
    EXPECT_FALSE(Goose::tired_now(c, 6));
}

TEST(GooseRules, RageShortensTheIntervalFromItsFractionOn) {
    ProgressionConfig c = tuning();
    EXPECT_DOUBLE_EQ(Goose::ability_every(c, 1.0), 8.0);
    EXPECT_DOUBLE_EQ(Goose::ability_every(c, 0.36), 8.0);
    // 8.0 x 0.5 = 4.0; the comparison with the health fraction is inclusive.
    EXPECT_DOUBLE_EQ(Goose::ability_every(c, 0.35), 4.0);  // exactly at the fraction already rages
    EXPECT_DOUBLE_EQ(Goose::ability_every(c, 0.0), 4.0);
}

TEST(GooseRules, AssembliesFollowFibonacciUnderTheCap) {
    EXPECT_EQ(Goose::fibonacci(-3), 0);
    EXPECT_EQ(Goose::fibonacci(0), 0);
    EXPECT_EQ(Goose::fibonacci(1), 1);
    EXPECT_EQ(Goose::fibonacci(2), 1);
    EXPECT_EQ(Goose::fibonacci(10), 55);
    // The true value passes the 64-bit range from the 93rd number on, so a plain sum would
    // overflow here.
    EXPECT_GT(Goose::fibonacci(200), 0);  // huge counts stay positive
    ProgressionConfig c = tuning();
    c.goose_assembly_max = 100;
    const int64_t sizes[] = {1, 1, 2, 3, 5, 8};
    for (int call = 0; call < 6; ++call) EXPECT_EQ(Goose::assembly_size(c, call, 0), sizes[call]) << call;
    c.goose_assembly_max = 6;
    // Call 5 asks for 8, but with 4 already present the cap of 6 leaves room for 2. Past the cap,
    // as with 9 present, the answer is 0 and not -3.
    EXPECT_EQ(Goose::assembly_size(c, 5, 4), 2);
    EXPECT_EQ(Goose::assembly_size(c, 5, 6), 0);
    EXPECT_EQ(Goose::assembly_size(c, 5, 9), 0);
    EXPECT_EQ(Goose::assembly_size(c, 2, 5), 1);
    c.goose_assembly_max = 0;
    EXPECT_EQ(Goose::assembly_size(c, 3, 0), 0);
}

TEST(GooseRules, DamageIsAtLeastOneAndTimeNeverNegative) {
    // 3.5 rounds up to 4. The floor of one applies even when the factor or the base is zero.
    EXPECT_EQ(Goose::ability_damage(7, 0.5), 4);
    EXPECT_EQ(Goose::ability_damage(10, 0.0), 1);
    EXPECT_EQ(Goose::ability_damage(10, 1.8), 18);
    EXPECT_EQ(Goose::ability_damage(5, 1.3), 7);  // 6.5 rounds up
    EXPECT_EQ(Goose::ability_damage(0, 2.0), 1);
    ProgressionConfig c = tuning();
    EXPECT_DOUBLE_EQ(Goose::time_left(c, 0.0), 120.0);
    EXPECT_DOUBLE_EQ(Goose::time_left(c, 100.5), 19.5);
    EXPECT_DOUBLE_EQ(Goose::time_left(c, 120.0), 0.0);
    EXPECT_DOUBLE_EQ(Goose::time_left(c, 500.0), 0.0);
}

}  // namespace
}  // namespace virla
