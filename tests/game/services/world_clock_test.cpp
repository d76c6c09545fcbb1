/*
 * Checks how a clock moves its time of day, a fraction of one day, and what it derives from it:
 * sun, daylight, night, phase names and text. Tests build a clock from a tuning that sets a day
 * length and a start time, write its fields directly, advance it and read the results back. The
 * fixture collects log lines for the speed messages. The overlay's name-to-text store is static
 * and so outlives a single test, which is why the last test filters by its own prefix.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/defs/progression_config.h"
#include "core/util/log.h"
#include "game/services/world_clock.h"
#include "game/services/debug_overlay.h"

using namespace virla;

namespace {

std::shared_ptr<ProgressionConfig> tuning(double day_seconds, double start) {
    auto cfg = std::make_shared<ProgressionConfig>();
    cfg->day_cycle_seconds = day_seconds;
    cfg->start_time = start;
    return cfg;
}

class WorldClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        log::set_sink([this](log::Level, const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override { log::set_sink(nullptr); }
    std::vector<std::string> lines;
};

}  // namespace

TEST_F(WorldClockTest, StartsAtTheTuningsStartTimeAndRunsAtItsPace) {
    WorldClock clock(tuning(1200.0, 0.35));
    EXPECT_DOUBLE_EQ(clock.time_of_day, 0.35);
    EXPECT_DOUBLE_EQ(clock.speed, 1.0);
    clock.advance(1.0);
    EXPECT_NEAR(clock.time_of_day, 0.35 + 1.0 / 1200.0, 1e-12);

    // At speed 120 a whole day passes in 10 real seconds.
    clock.time_of_day = 0.25;
    clock.speed = 120.0;
    // 100 steps of 0.1 s at speed 120 add up to 1200 s, one full day, so the time returns to 0.25.
    // The tolerance absorbs the rounding of a hundred additions.
    for (int i = 0; i < 100; ++i) clock.advance(0.1);
    EXPECT_NEAR(clock.time_of_day, 0.25, 1e-9);
}

TEST_F(WorldClockTest, TimeWrapsIntoOneDay) {
    WorldClock clock(tuning(100.0, 0.0));
    clock.time_of_day = 0.95;
    clock.advance(10.0);  // +0.1
    EXPECT_NEAR(clock.time_of_day, 0.05, 1e-9);
    clock.time_of_day = 0.02;
    // 0.02 - 0.05 gives -0.03, which std::fmod alone would leave negative; the clock has to add a
    // day to reach 0.97.
    clock.speed = -1.0;
    clock.advance(5.0);  // -0.05 wraps upward
    EXPECT_NEAR(clock.time_of_day, 0.97, 1e-9);
    EXPECT_GE(clock.time_of_day, 0.0);
    EXPECT_LT(clock.time_of_day, 1.0);
}

TEST_F(WorldClockTest, StandsStillWithoutTuningOrAtSpeedZero) {
    WorldClock none;
    EXPECT_DOUBLE_EQ(none.time_of_day, 0.0);
    none.advance(50.0);
    EXPECT_DOUBLE_EQ(none.time_of_day, 0.0);

    // A day length of zero must not be used as a divisor; the clock keeps its start time instead.
    WorldClock flat(tuning(0.0, 0.4));
    flat.advance(50.0);
    EXPECT_DOUBLE_EQ(flat.time_of_day, 0.4);

    WorldClock paused(tuning(1200.0, 0.6));
    paused.speed = 0.0;
    const double light = paused.day_amount();
    paused.advance(300.0);
    EXPECT_DOUBLE_EQ(paused.time_of_day, 0.6);
    EXPECT_DOUBLE_EQ(paused.day_amount(), light);
}

TEST_F(WorldClockTest, SunDaylightAndNightFollowTheTimeOfDay) {
    struct Case {
        double hour;
        double sun;
        double daylight;
        bool night;
    };
    // The sun's height is -cos of the day's angle: -1 at midnight, 0 at six, 1 at noon. Daylight
    // eases from 0 to 1 while that height climbs from -0.2 to 0.25. At 18.5 h the sun is at about
    // -0.131, x is about 0.154 and daylight about 0.064.
    const double dusk_sun = -std::cos(18.5 / 24.0 * 2.0 * M_PI);  // between the edges
    const double x = (dusk_sun + 0.2) / 0.45;
    const std::vector<Case> cases = {
        {0.0, -1.0, 0.0, true},
        {6.0, 0.0, (0.2 / 0.45) * (0.2 / 0.45) * (3 - 2 * 0.2 / 0.45), false},
        {12.0, 1.0, 1.0, false},
        {18.5, dusk_sun, x * x * (3 - 2 * x), true},
        {5.0, -std::cos(5.0 / 24.0 * 2.0 * M_PI), 0.0, true},  // still fully dark
        {7.0, -std::cos(7.0 / 24.0 * 2.0 * M_PI), 1.0, false}, // already fully lit
    };
    for (const Case& c : cases) {
        // No tuning is needed here, since these values depend on the time of day alone.
        WorldClock clock;
        clock.time_of_day = c.hour / 24.0;
        SCOPED_TRACE(c.hour);
        EXPECT_NEAR(clock.hour(), c.hour, 1e-9);
        EXPECT_NEAR(clock.sun_height(), c.sun, 1e-9);
        EXPECT_NEAR(clock.day_amount(), c.daylight, 1e-9);
        EXPECT_EQ(clock.is_night(), c.night);
    }
    // Night begins about 18:11 and ends about 05:49.
    EXPECT_FALSE(WorldClock::is_night_at(18.1 / 24.0));
    // The sun is at about -0.026 at 18.1 h and -0.065 at 18.25 h, so night begins while a trace of
    // daylight is left.
    EXPECT_TRUE(WorldClock::is_night_at(18.25 / 24.0));
    EXPECT_TRUE(WorldClock::is_night_at(5.75 / 24.0));
    EXPECT_FALSE(WorldClock::is_night_at(5.9 / 24.0));
}

TEST_F(WorldClockTest, ClockTextShowsWholeMinutesWrappedAtADay) {
    // Minutes are cut off, not rounded: 23.999 h is 23:59.94 and stays 23:59 instead of jumping to
    // midnight. Negative hours count back from midnight.
    const std::vector<std::pair<double, std::string>> cases = {
        {7.5, "07:30"}, {23.999, "23:59"}, {0.0, "00:00"}, {24.0, "00:00"},
        {25.25, "01:15"}, {12.0 + 59.9 / 60.0, "12:59"}, {-0.5, "23:30"},
    };
    for (const auto& [hour, text] : cases) EXPECT_EQ(WorldClock::clock_text(hour), text) << hour;
}

// The first argument picks night at 0 or below and day at 1; between them the second one decides,
// and exactly 0.5 already counts as the evening half.
TEST_F(WorldClockTest, PhaseNameByDaylightAndHalfOfTheDay) {
    EXPECT_EQ(WorldClock::phase_name(0.0, 0.3), "De noche");
    EXPECT_EQ(WorldClock::phase_name(-0.1, 0.7), "De noche");
    EXPECT_EQ(WorldClock::phase_name(1.0, 0.3), "De día");
    EXPECT_EQ(WorldClock::phase_name(0.5, 0.3), "Amanecer");
    EXPECT_EQ(WorldClock::phase_name(0.5, 0.7), "Atardecer");
    EXPECT_EQ(WorldClock::phase_name(0.5, 0.5), "Atardecer");
}

TEST_F(WorldClockTest, DeveloperKeyCyclesTheSpeeds) {
    WorldClock clock(tuning(1200.0, 0.0));
    clock.speed = 20.0;
    EXPECT_DOUBLE_EQ(clock.cycle_debug_speed(), 120.0);
    EXPECT_DOUBLE_EQ(clock.cycle_debug_speed(), 1.0);
    EXPECT_DOUBLE_EQ(clock.cycle_debug_speed(), 20.0);
    EXPECT_EQ(lines.back(), "[world] el tiempo pasa ×20");
    // A speed outside the 1, 20, 120 cycle has no successor, so the next step falls back to 1.
    clock.speed = 0.0;  // the test panel's pause
    EXPECT_DOUBLE_EQ(clock.cycle_debug_speed(), 1.0);
    clock.speed = 7.0;  // a speed from the host
    EXPECT_DOUBLE_EQ(clock.cycle_debug_speed(), 1.0);
    EXPECT_EQ(lines.back(), "[world] el tiempo pasa ×1");
}

TEST_F(WorldClockTest, PublishesTheHourToTheOverlayEveryFrame) {
    WorldClock clock(tuning(1200.0, 7.5 / 24.0));
    // A step of zero moves no time but still publishes, with the hour as a decimal: 7.5, not
    // 07:30.
    clock.advance(0.0);
    EXPECT_EQ(DebugOverlay::value("Hora"), "07.50 (×1)");
    clock.speed = 120.0;
    clock.time_of_day = 23.25 / 24.0;
    clock.advance(0.0);
    EXPECT_EQ(DebugOverlay::value("Hora"), "23.25 (×120)");
}

TEST(DebugOverlayTest, KeepsOneTextPerNameInFirstOrder) {
    DebugOverlay::set_value("Prueba A", 3);
    DebugOverlay::set_value("Prueba B", "x");
    // Setting a name again replaces its text but keeps its place, so A stays ahead of B.
    DebugOverlay::set_value("Prueba A", 0.5);
    DebugOverlay::set_value("Prueba C", true);
    EXPECT_EQ(DebugOverlay::value("Prueba A"), "0.5");
    EXPECT_EQ(DebugOverlay::value("Prueba B"), "x");
    EXPECT_EQ(DebugOverlay::value("Prueba C"), "true");
    EXPECT_EQ(DebugOverlay::value("nada"), "");
    std::vector<std::string> names;
    // Other tests may have left entries such as the hour in the store, so only this test's names
    // are compared.
    for (const auto& [name, text] : DebugOverlay::values())
        if (name.rfind("Prueba", 0) == 0) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Prueba A", "Prueba B", "Prueba C"}));
}
