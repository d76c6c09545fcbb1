/*
 * Runs the weather as a small state machine whose results ease toward a target instead of jumping.
 * Each frame `step` either follows the host's values or advances the schedule (`next_state_`),
 * then the fog (`step_mist_`), then moves overcast and rain, and ends in `publish`. Fog is not
 * part of the normal cycle: it has its own timers and lies over whichever state is current. A
 * forced state stops both sets of timers without clearing them, so the schedule resumes where it
 * stood.
 */
#include "game/scenery/weather.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/defs/progression_config.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/input/input_event.h"
#include "engine/input/input_map.h"
#include "engine/input/keys.h"
#include "game/services/online.h"
#include "engine/platform/launch_args.h"
#include "engine/render/material.h"
#include "engine/scene/scene_tree.h"
#include "game/scenery/day_night.h"
#include "game/scenery/weather_matter.h"
#include "game/services/data_registry.h"
#include "game/services/world_clock.h"
#include "game/services/debug_overlay.h"

namespace virla {

// Set on each entry into the tree. The exit and the destructor clear it only if it still points to
// the same object, so an old instance cannot wipe out a newer one.
Weather* Weather::instance = nullptr;

namespace {

// Moves by at most `step` and never overshoots: from 0.2 toward 1 with step 0.3 gives 0.5, from
// 0.9 it gives exactly 1. A negative step counts as zero.
float toward(float value, float target, double step) {
    const float s = static_cast<float>(std::max(step, 0.0));
    return value < target ? std::min(target, value + s) : std::max(target, value - s);
}

}  // namespace

Weather::Weather(std::string name) : Node3D(std::move(name)) {}

Weather::~Weather() {
    if (instance == this) instance = nullptr;
}

// Windows include their start but not their end, so 0.18 already weighs 1.8 rather than 1.3, and
// 0.5 lies in no window.
double Weather::fog_hour_weight(double t) {
    for (const FogHour& w : FOG_HOURS)
        if (t >= w.from && t < w.to) return w.weight;
    return FOG_DAY_WEIGHT;
}

int Weather::forced_from_word(const std::string& word) {
    if (word == "clear") return CLEAR;
    if (word == "cloudy") return CLOUDY;
    if (word == "rain") return RAIN;
    if (word == "fog") return FOG;
    return -1;
}

// May return null. `step` checks this before calling `next_state_` and `step_mist_`, which use the
// result unchecked.
const ProgressionConfig* Weather::config_() const {
    if (progression) return progression.get();
    return DataRegistry::instance ? DataRegistry::instance->progression.get() : nullptr;
}

double Weather::roll_() {
    // An injected roll is held just below 1, so a `roll < chance` test with chance 1 always passes
    // and one with chance 0 never does.
    if (roll) return std::clamp(roll(), 0.0, std::nextafter(1.0, 0.0));
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
}

double Weather::uniform_(std::pair<float, float> range) { return range.first + (range.second - range.first) * roll_(); }

double Weather::now_() const {
    if (time_of_day) return time_of_day();
    return WorldClock::instance ? WorldClock::instance->time_of_day : 0.5;
}

void Weather::enter_tree() {
    instance = this;
    if (started_) return;
    started_ = true;
    rng_.seed(std::random_device{}());
    banks_ = make_child<FogBanks>("FogBanks");
    // A session that ends (left, lost, the host gone) leaves the weather to its own schedule.
    Online::get().session_ended.connect(this, [this] { follow.reset(); });
    if (!InputMap::instance().has_action(ACTION)) {
        InputMap::instance().add_action(ACTION);
        InputMap::instance().action_add_event(ACTION, InputBinding::key(key::F5));
    }
    if (const ProgressionConfig* c = config_()) {
        left_ = uniform_(c->weather_clear_seconds);
        fog_check_ = c->weather_fog_check_seconds;
    }
    // Applied after the timers are filled, so lifting the forced state later finds a schedule
    // already under way.
    const int forced = forced_from_word(LaunchArgs::value(ARGUMENT));
    if (forced >= 0) force(forced);
    publish();
}

void Weather::exit_tree() {
    if (instance == this) instance = nullptr;
}

void Weather::force(int forced_state) {
    // Any number outside the states lifts the override; the current values stay and drift back to
    // the schedule.
    forced_ = forced_state >= CLEAR && forced_state <= FOG ? forced_state : -1;
    if (forced_ < 0) return;
    overcast = TARGETS[forced_].overcast;
    rain = TARGETS[forced_].rain;
    mist = forced_ == FOG ? 1.0f : 0.0f;
}

void Weather::debug_step() {
    // none -> CLEAR -> CLOUDY -> RAIN -> FOG -> none; the values then move there on their own.
    forced_ = forced_ >= FOG ? -1 : forced_ + 1;
    log::info(strf("[world] clima: %s", {forced_ >= 0 ? NAMES[forced_] : "automático"}));
}

void Weather::unhandled_input(InputEvent& event) {
    if (!event.is_action_pressed(ACTION)) return;
    debug_step();
    if (tree()) tree()->set_input_as_handled();
}

// The usual round is clear, cloudy, perhaps rain, cloudy, clear. `after_rain_` marks the second
// cloudy spell and skips its rain roll, so rain cannot follow rain directly. The new duration
// replaces `left_`, so time overrun in the last frame is dropped.
void Weather::next_state_() {
    const ProgressionConfig& c = *config_();
    if (state == CLEAR) {
        state = CLOUDY;
        left_ = uniform_(c.weather_cloudy_seconds);
    } else if (state == CLOUDY) {
        if (!after_rain_ && roll_() < c.weather_rain_chance) {
            state = RAIN;
            left_ = uniform_(c.weather_rain_seconds);
        } else {
            state = CLEAR;
            after_rain_ = false;
            left_ = uniform_(c.weather_clear_seconds);
        }
    } else {
        // Rain (or a fog state sent by a host) turns cloudy, and that spell ends clear.
        state = CLOUDY;
        after_rain_ = true;
        left_ = uniform_(c.weather_cloudy_seconds);
    }
    log::info(strf("[world] clima: %s por %d s", {NAMES[state], static_cast<long long>(left_)}));
}

void Weather::step_mist_(double dt) {
    const ProgressionConfig& c = *config_();
    float target = 0.0f;
    if (forced_ >= 0) {
        target = forced_ == FOG ? 1.0f : 0.0f;
    } else {
        // Three phases: a spell runs down, else the wait for the next check runs down, else a
        // check is made. The wait is refilled when a check is made and stands still during a
        // spell, so a full wait follows each one.
        if (fog_left_ > 0.0) {
            fog_left_ -= dt;
            if (fog_left_ <= 0.0) {
                fog_left_ = 0.0;
                log::info("[world] la neblina se va");
            }
        } else if (fog_check_ > 0.0) {
            fog_check_ -= dt;
        } else {
            fog_check_ = c.weather_fog_check_seconds;
            // Fog cannot begin until the last rain has faded, even if the state has moved on. With
            // a base chance of 0.2, a check at time 0.2 succeeds with 0.2 * 1.8 = 0.36.
            if (state != RAIN && rain < 0.01f && roll_() < c.weather_fog_chance * fog_hour_weight(now_())) {
                fog_left_ = uniform_(c.weather_fog_seconds);
                log::info(strf("[world] clima: neblina por %d s", {static_cast<long long>(fog_left_)}));
            }
        }
        // Rain suppresses the mist, but the spell's time goes on running out beneath it.
        target = fog_left_ > 0.0 && state != RAIN ? 1.0f : 0.0f;
    }
    // The full way from 0 to 1 takes the transition time; the lower limit of 0.1 avoids a division
    // by zero.
    mist = toward(mist, target, dt / std::max(c.weather_fog_transition_seconds, 0.1));
}

void Weather::step(double real_delta) {
    const ProgressionConfig* c = config_();
    if (!c) return;
    if (follow) {
        // Uses real seconds, so a fast or stopped world clock does not affect a guest. The guest's
        // own timers stand still meanwhile.
        const double s = FOLLOW_RATE * real_delta;
        overcast = toward(overcast, follow->x, s);
        rain = toward(rain, follow->y, s);
        mist = toward(mist, follow->z, s);
        publish();
        return;
    }
    const double dt = real_delta * (clock_speed ? clock_speed() : WorldClock::instance ? WorldClock::instance->speed : 1.0);
    if (forced_ < 0) {
        left_ -= dt;
        if (left_ <= 0.0) next_state_();
    }
    // Must come before the overcast line, which uses the new mist.
    step_mist_(dt);
    // `state` is public and may be set from outside, so it is clamped before it indexes the
    // tables.
    const int shown = forced_ >= 0 ? forced_ : std::clamp(state, static_cast<int>(CLEAR), static_cast<int>(FOG));
    const Target t = TARGETS[shown];
    const double step = dt / std::max(c->weather_transition_seconds, 0.1);
    // Mist can only raise the cloud target: at mist 0.5 a clear sky aims for 0.15, while a cloudy
    // one stays at 0.75.
    overcast = toward(overcast, std::max(t.overcast, FOG_OVERCAST * mist), step);
    // Rain starts only under a sky more than 80 % overcast; it may stop at any time.
    if (overcast > 0.8f || t.rain < rain) rain = toward(rain, t.rain, step);
    publish();
}

std::string Weather::overlay_text() const {
    const int s = forced_ >= 0 ? forced_ : std::clamp(state, static_cast<int>(CLEAR), static_cast<int>(FOG));
    const std::string name = std::string(NAMES[s]) + (forced_ >= 0 ? " (F5)" : "");
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s · nubes %d%% · lluvia %d%% · neblina %d%%", name.c_str(),
                  static_cast<int>(overcast * 100.0f), static_cast<int>(rain * 100.0f), static_cast<int>(mist * 100.0f));
    return buf;
}

void Weather::publish() {
    ShaderGlobals::set("rain", rain);
    ShaderGlobals::set("mist", mist);
    if (banks_) banks_->set_visible(mist > 0.01f);
    // In snowy surroundings the rain effect is hidden, though the shaders still receive the rain
    // value.
    if (Node3D* r = rain_node.get()) r->set_visible(rain > 0.01f && DayNight::snowy < 0.5f);
    DebugOverlay::set_value(OVERLAY_NAME, overlay_text());
}

}  // namespace virla
