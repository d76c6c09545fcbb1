/*
 * Moves a fraction of a day forward with real time and works out sun height, daylight, night and
 * clock text from it. Each frame process calls advance, which steps time_of_day and then publishes
 * the overlay text. The developer key arrives in unhandled_input and changes the speed that the
 * next advance multiplies by. The static functions take the time as an argument and touch no
 * clock, so they also answer for times other than the current one.
 */
#include "game/services/world_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/defs/progression_config.h"
#include "core/util/format.h"
#include "core/util/numbers.h"
#include "core/util/log.h"
#include "engine/scene/scene_tree.h"
#include "game/services/i18n.h"
#include "game/services/debug_overlay.h"

namespace virla {

WorldClock* WorldClock::instance = nullptr;

namespace {

// These are sun heights, not hours. NIGHT_BELOW lies between the two edges, so at dusk night
// begins while day_amount_at still gives about 0.26.
constexpr double DAWN_EDGE = -0.2;
constexpr double DAY_EDGE = 0.25;
constexpr double NIGHT_BELOW = -0.05;

int64_t whole(double v) { return clamp_to_int64(v); }

}  // namespace

WorldClock::WorldClock(std::shared_ptr<const ProgressionConfig> progression)
    : Node("WorldClock"), progression_(std::move(progression)) {
    if (progression_) time_of_day = progression_->start_time;
}

double WorldClock::sun_height_at(double t) { return -std::cos(t * 2.0 * std::numbers::pi); }

double WorldClock::day_amount_at(double t) {
    // The clamp makes the result exactly 0 or 1 outside the edges, the values phase_name tests
    // for. At six the height is 0, so x = 0.2 / 0.45 = 0.44 and the result is about 0.42.
    const double x = std::clamp((sun_height_at(t) - DAWN_EDGE) / (DAY_EDGE - DAWN_EDGE), 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
}

bool WorldClock::is_night_at(double t) { return sun_height_at(t) < NIGHT_BELOW; }

std::string WorldClock::clock_text(double hour) {
    // Floor rounds down for negative hours too: -0.5 gives -30 minutes, which the next step lifts
    // to 1410, shown as 23:30.
    int64_t minutes = static_cast<int64_t>(std::floor(hour * 60.0)) % (24 * 60);
    if (minutes < 0) minutes += 24 * 60;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
    return buf;
}

std::string WorldClock::phase_name(double daylight, double t) {
    if (daylight <= 0.0) return I18n::mark("De noche");
    if (daylight >= 1.0) return I18n::mark("De día");
    return t < 0.5 ? I18n::mark("Amanecer") : I18n::mark("Atardecer");
}

void WorldClock::advance(double delta) {
    if (progression_ && progression_->day_cycle_seconds > 0.0) {
        // fmod keeps the sign of its input, so a negative speed can leave t below 0 and needs the
        // added day. Forwards, 0.9 + 0.2 wraps to 0.1.
        double t = std::fmod(time_of_day + delta * speed / progression_->day_cycle_seconds, 1.0);
        if (t < 0.0) t += 1.0;
        if (t >= 1.0) t = 0.0;  // a tiny negative sum wraps onto 1.0
        time_of_day = t;
    }
    DebugOverlay::set_value(OVERLAY_NAME, overlay_text());
}

std::string WorldClock::overlay_text() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%05.2f (×%lld)", hour(), static_cast<long long>(whole(speed)));
    return buf;
}

double WorldClock::cycle_debug_speed() {
    double next = DEBUG_SPEEDS[0];
    for (size_t i = 0; i < DEBUG_SPEEDS.size(); ++i)
        if (speed == DEBUG_SPEEDS[i]) {
            // Exact comparison works because the key sets speed from this same table. From 120,
            // index 2, (2 + 1) % 3 leads back to 1.
            next = DEBUG_SPEEDS[(i + 1) % DEBUG_SPEEDS.size()];
            break;
        }
    speed = next;
    log::info(strf("[world] el tiempo pasa ×%d", {whole(speed)}));
    return speed;
}

void WorldClock::unhandled_input(InputEvent& event) {
    if (!event.is_action_pressed(DEBUG_ACTION)) return;
    cycle_debug_speed();
    if (tree()) tree()->set_input_as_handled();
}

}  // namespace virla
