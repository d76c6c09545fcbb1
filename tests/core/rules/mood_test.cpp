/*
 * Checks how a mob's mood follows from the level difference, its health, its allies and the night.
 * Courage, allies and night push the threshold further down, so the mob stands its ground against
 * a larger gap.
 */
#include "core/rules/mood.h"

#include <gtest/gtest.h>

#include "core/defs/progression_config.h"
#include "rules_fixtures.h"

namespace virla {
namespace {

TEST(MoodTest, ThresholdAndBands) {
    ProgressionConfig cfg = fx::config();  // afraid -5, per courage 2, pack 1 (max 3), night 1.5, wary 3
    // -5 - 2 x 1.0 = -7.
    EXPECT_DOUBLE_EQ(Mood::threshold_of(cfg, 1.0, 0, false), -7.0);
    EXPECT_DOUBLE_EQ(Mood::threshold_of(cfg, 1.0, 5, false), -10.0);  // 5 allies count 3
    EXPECT_DOUBLE_EQ(Mood::threshold_of(cfg, 1.0, -2, false), -7.0);  // a negative count counts 0
    EXPECT_DOUBLE_EQ(Mood::threshold_of(cfg, 1.0, 0, true), -8.5);
    struct Case {
        int64_t diff;
        double hp, flee;
        int64_t allies;
        bool night;
        const char* want;
    };
    // At -7 or below the mob is afraid, up to 3 above that it is wary, so -4 still counts, and
    // then it fights. Health equal to the flee share means afraid even at +5.
    const Case cases[] = {
        {-8, 1.0, 0.2, 0, false, "afraid"}, {-7, 1.0, 0.2, 0, false, "afraid"}, {-6, 1.0, 0.2, 0, false, "wary"},
        {-4, 1.0, 0.2, 0, false, "wary"},   {-3, 1.0, 0.2, 0, false, "fight"},  {5, 0.2, 0.2, 0, false, "afraid"},
        {-8, 1.0, 0.2, 3, false, "wary"},   {-8, 1.0, 0.2, 0, true, "wary"},    {-2, 1.0, 0.2, 0, true, "fight"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(Mood::mob_mood(cfg, k.diff, 1.0, k.hp, k.flee, k.allies, k.night), k.want)
            << k.diff << " allies " << k.allies << " night " << k.night;
}

}  // namespace
}  // namespace virla
