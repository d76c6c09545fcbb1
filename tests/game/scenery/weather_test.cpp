// The weather machine with injected rolls, time of day and clock speed: spell lengths, the
// rain's 80 % overcast gate, fog spells weighted by hour, forced states, the "weather="
// argument and a guest following the host's values at its own rate.
#include <gtest/gtest.h>

#include <deque>

#include "core/defs/progression_config.h"
#include "engine/platform/launch_args.h"
#include "engine/render/material.h"
#include "engine/scene/scene_tree.h"
#include "game/scenery/day_night.h"
#include "game/scenery/weather.h"
#include "game/scenery/weather_matter.h"
#include "game/services/debug_overlay.h"
#include "game/services/online.h"

namespace virla {
namespace {

std::shared_ptr<ProgressionConfig> tuning() {
    auto c = std::make_shared<ProgressionConfig>();
    c->weather_clear_seconds = {100.0f, 200.0f};
    c->weather_cloudy_seconds = {50.0f, 150.0f};
    c->weather_rain_seconds = {60.0f, 160.0f};
    c->weather_rain_chance = 0.45;
    c->weather_transition_seconds = 20.0;
    c->weather_fog_chance = 0.25;
    c->weather_fog_check_seconds = 60.0;
    c->weather_fog_seconds = {90.0f, 190.0f};
    c->weather_fog_transition_seconds = 10.0;
    return c;
}

// A weather object in a tree with scripted rolls (0.5 once the script runs out), a settable
// time of day and clock speed.
struct Rig {
    SceneTree tree;
    std::deque<double> rolls;
    double time = 0.5;
    double speed = 1.0;
    Weather* w = nullptr;
    Node3D* rain = nullptr;
    explicit Rig(std::deque<double> script = {}, const std::vector<std::string>& args = {}) : rolls(std::move(script)) {
        LaunchArgs::set(args);
        rain = tree.root()->make_child<Node3D>("Rain");
        auto weather = std::make_unique<Weather>();
        weather->progression = tuning();
        weather->roll = [this] {
            if (rolls.empty()) return 0.5;
            const double r = rolls.front();
            rolls.pop_front();
            return r;
        };
        weather->time_of_day = [this] { return time; };
        weather->clock_speed = [this] { return speed; };
        weather->rain_node = rain;
        w = tree.root()->add_child(std::move(weather));
    }
    ~Rig() { LaunchArgs::set(std::vector<std::string>{}); }
    // Runs whole seconds of world time in steps of `dt` real seconds.
    void run(double seconds, double dt = 0.5) {
        for (double t = 0; t < seconds - 1e-9; t += dt) w->step(dt);
    }
};

TEST(Weather, StartsClearForADrawnLengthThenTurnsCloudy) {
    Rig r({0.25});  // the clear length: 100 + 0.25 x 100
    EXPECT_EQ(r.w->state, Weather::CLEAR);
    EXPECT_DOUBLE_EQ(r.w->left(), 125.0);
    EXPECT_DOUBLE_EQ(r.w->fog_check(), 60.0);
    EXPECT_EQ(Weather::instance, r.w);
    ASSERT_NE(r.w->banks(), nullptr);
    EXPECT_EQ(r.w->banks()->name(), "FogBanks");
    r.rolls = {0.99, 0.99, 0.0};  // two fog rolls that fail, the cloudy length 50
    r.run(125.0);
    EXPECT_EQ(r.w->state, Weather::CLOUDY);
    EXPECT_DOUBLE_EQ(r.w->left(), 50.0);
    r.run(20.0);
    EXPECT_NEAR(r.w->overcast, 0.75f, 1e-5f);
    EXPECT_FLOAT_EQ(r.w->rain, 0.0f);
}

TEST(Weather, RainBeginsOnlyAboveEightyPercentOvercast) {
    Rig r({0.0});
    r.w->state = Weather::RAIN;
    r.rolls = {0.99, 0.99, 0.99};
    bool rained_early = false;
    for (int i = 0; i < 60; ++i) {
        r.w->step(0.5);
        if (r.w->rain > 0.0f && r.w->overcast <= 0.8f) rained_early = true;
    }
    EXPECT_FALSE(rained_early);
    EXPECT_NEAR(r.w->overcast, 1.0f, 1e-5f);
    EXPECT_GT(r.w->rain, 0.0f);
    // Overcast passed 0.8 after 16 s; rain climbs from there at the same pace.
    EXPECT_NEAR(r.w->rain, (30.0f - 16.0f) / 20.0f, 0.03f);
    EXPECT_TRUE(r.rain->visible());
    EXPECT_EQ(std::get<float>(*ShaderGlobals::get("rain")), r.w->rain);
}

TEST(Weather, CloudySpellsTurnToRainByTheRollAndAfterRainAlwaysClear) {
    struct Case {
        double roll;
        int next;
    } cases[] = {{0.44, Weather::RAIN}, {0.45, Weather::CLEAR}, {0.9, Weather::CLEAR}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roll);
        Rig r({0.0});
        r.w->state = Weather::CLOUDY;
        r.rolls = {0.99, c.roll, 0.5};
        r.run(100.0);  // past the clear length of 100 set at start
        EXPECT_EQ(r.w->state, c.next);
    }
    // RAIN -> CLOUDY (marked) -> CLEAR, with no rain roll on the way.
    Rig r({0.0});
    r.w->state = Weather::RAIN;
    r.rolls = {0.0};  // no fog roll while it rains; the cloudy length 50
    r.run(100.0);
    EXPECT_EQ(r.w->state, Weather::CLOUDY);
    EXPECT_TRUE(r.w->after_rain());
    r.rolls = {0.99, 0.0};  // a fog roll that fails; a rain roll would turn it to rain
    r.run(50.0);
    EXPECT_EQ(r.w->state, Weather::CLEAR);
    EXPECT_FALSE(r.w->after_rain());
    EXPECT_DOUBLE_EQ(r.w->left(), 100.0);
}

TEST(Weather, FogChanceIsWeightedByTheHour) {
    struct Case {
        double t, weight;
    } cases[] = {{0.25, 1.8}, {0.18, 1.8}, {2.0 / 24, 1.3}, {21.0 / 24, 1.3}, {0.5, 0.5}, {0.34, 0.5}, {0.8, 1.3}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Weather::fog_hour_weight(c.t), c.weight) << c.t;
    // At 06:00 a roll below 0.25 x 1.8 = 0.45 starts a spell; at noon only below 0.125.
    for (auto [time, roll, fog] : {std::tuple{0.25, 0.44, true}, std::tuple{0.5, 0.44, false}, std::tuple{0.5, 0.12, true}}) {
        SCOPED_TRACE(time);
        Rig r({0.99});
        r.time = time;
        r.rolls = {roll, 0.0};
        r.run(60.5);
        EXPECT_EQ(r.w->fog_left() > 0.0, fog);
    }
}

TEST(Weather, AFogSpellRaisesMistHoldsOvercastAndNeverStartsInRain) {
    Rig r({0.99});
    r.w->state = Weather::CLOUDY;
    r.rolls = {0.0, 0.0};  // the fog roll passes; its length 90
    r.run(60.5);
    EXPECT_DOUBLE_EQ(r.w->fog_left(), 90.0);
    EXPECT_NEAR(r.w->fog_check(), 60.0, 1e-9);
    r.speed = 1.0;
    r.run(11.0);
    EXPECT_NEAR(r.w->mist, 1.0f, 1e-5f);
    EXPECT_GE(r.w->overcast, 0.3f * r.w->mist - 1e-5f);
    EXPECT_TRUE(r.w->banks()->visible());
    // The state turning to rain during the spell clears the mist.
    r.w->state = Weather::RAIN;
    r.run(10.5);
    EXPECT_FLOAT_EQ(r.w->mist, 0.0f);
    EXPECT_FALSE(r.w->banks()->visible());
    // No spell starts while it rains.
    Rig wet({0.99});
    wet.w->state = Weather::RAIN;
    wet.rolls = {0.0, 0.0};
    wet.run(60.5);
    EXPECT_DOUBLE_EQ(wet.w->fog_left(), 0.0);
}

TEST(Weather, TheLaunchArgumentForcesAStateFromTheFirstFrame) {
    struct Case {
        std::vector<std::string> args;
        int forced;
        float overcast, rain, mist;
    } cases[] = {
        {{"weather=rain"}, Weather::RAIN, 1.0f, 1.0f, 0.0f},
        {{"weather=fog"}, Weather::FOG, 0.3f, 0.0f, 1.0f},
        {{"weather=cloudy"}, Weather::CLOUDY, 0.75f, 0.0f, 0.0f},
        {{"weather=snow"}, -1, 0.0f, 0.0f, 0.0f},
        {{"weather=rain", "weather=clear"}, Weather::CLEAR, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        Rig r({0.5}, c.args);
        EXPECT_EQ(r.w->forced(), c.forced);
        EXPECT_FLOAT_EQ(r.w->overcast, c.overcast);
        EXPECT_FLOAT_EQ(r.w->rain, c.rain);
        EXPECT_FLOAT_EQ(r.w->mist, c.mist);
        EXPECT_EQ(r.w->state, Weather::CLEAR);  // forcing leaves the schedule's state
    }
    Rig r({0.5}, {"weather=rain"});
    EXPECT_EQ(DebugOverlay::value("Clima"), "lluvia (F5) · nubes 100% · lluvia 100% · neblina 0%");
    r.run(500.0);  // frozen schedule
    EXPECT_EQ(r.w->state, Weather::CLEAR);
    EXPECT_FLOAT_EQ(r.w->rain, 1.0f);
}

TEST(Weather, TheDeveloperActionStepsToFogAndBackToTheSchedule) {
    Rig r({0.5});
    for (int expected : {Weather::CLEAR, Weather::CLOUDY, Weather::RAIN, Weather::FOG}) {
        r.w->debug_step();
        EXPECT_EQ(r.w->forced(), expected);
    }
    r.run(30.0);
    EXPECT_NEAR(r.w->mist, 1.0f, 1e-5f);
    EXPECT_GE(r.w->overcast, 0.3f - 1e-5f);
    r.w->debug_step();
    EXPECT_EQ(r.w->forced(), -1);
    const double left = r.w->left();
    r.run(1.0);
    EXPECT_DOUBLE_EQ(r.w->left(), left - 1.0);  // the schedule runs again from where it stood
}

TEST(Weather, AGuestFollowsTheHostAtHalfAPerRealSecond) {
    Rig r({0.5});
    r.speed = 20.0;  // world time races; following does not
    r.w->state = Weather::RAIN;
    r.w->follow = glm::vec3(1.0f, 1.0f, 0.0f);
    r.w->step(1.0);
    EXPECT_NEAR(r.w->overcast, 0.5f, 1e-6f);
    EXPECT_NEAR(r.w->rain, 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(r.w->mist, 0.0f);
    const double left = r.w->left();
    r.w->step(1.0);
    EXPECT_FLOAT_EQ(r.w->overcast, 1.0f);
    EXPECT_FLOAT_EQ(r.w->rain, 1.0f);
    EXPECT_DOUBLE_EQ(r.w->left(), left);  // no schedule while following
    EXPECT_EQ(r.w->state, Weather::RAIN);
}

// When the session ends the host's values are no longer followed: the own schedule resumes.
TEST(Weather, TheEndOfTheSessionStopsFollowingTheHost) {
    Online online;
    Online* before = Online::instance;
    Online::instance = &online;
    {
        Rig r({0.5});
        r.w->follow = glm::vec3(1.0f, 1.0f, 0.0f);
        online.receive_frame(R"({"event":"presence_state","payload":{"host-1":{"metas":[{"name":"H","host":true}]}}})");
        online.leave();
        EXPECT_FALSE(r.w->follow.has_value());
    }
    Online::instance = before;
}

TEST(Weather, RainStaysHiddenInTheSnowValleyYetIsPublished) {
    Rig r({0.5}, {"weather=rain"});
    DayNight::snowy = 1.0f;
    r.w->step(0.1);
    EXPECT_FALSE(r.rain->visible());
    EXPECT_FLOAT_EQ(std::get<float>(*ShaderGlobals::get("rain")), 1.0f);
    DayNight::snowy = 0.0f;
    r.w->step(0.1);
    EXPECT_TRUE(r.rain->visible());
}

TEST(Weather, WithoutTuningNothingMoves) {
    SceneTree tree;
    auto* w = tree.root()->make_child<Weather>();
    w->state = Weather::RAIN;
    for (int i = 0; i < 100; ++i) w->step(1.0);
    EXPECT_FLOAT_EQ(w->overcast, 0.0f);
    EXPECT_FLOAT_EQ(w->rain, 0.0f);
}

}  // namespace
}  // namespace virla
