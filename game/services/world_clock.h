#pragma once
// The time of day of the world: a fraction of a day that runs with real time at
// a speed, and what follows from it (sun height, daylight, night, the clock).
#include <array>
#include <memory>
#include <string>

#include "engine/scene/node.h"

namespace virla {

struct ProgressionConfig;

class WorldClock : public Node {
public:
    // The one clock of the run (set by the start-up).
    static WorldClock* instance;

    static constexpr std::array<double, 3> DEBUG_SPEEDS = {1.0, 20.0, 120.0};
    static constexpr const char* DEBUG_ACTION = "debug_time_skip";
    static constexpr const char* OVERLAY_NAME = "Hora";

    // Fraction of a day in [0, 1): 0 midnight, 0.25 six in the morning, 0.5 noon.
    double time_of_day = 0.0;
    // World seconds per real second, relative to the normal pace; 0 stops the clock.
    double speed = 1.0;

    // The tuning gives the start time and the length of a day; without it the
    // clock stands at midnight.
    explicit WorldClock(std::shared_ptr<const ProgressionConfig> progression = nullptr);

    double hour() const { return time_of_day * 24.0; }
    // -cos(2 pi t): -1 at midnight, 0 at six, 1 at noon.
    double sun_height() const { return sun_height_at(time_of_day); }
    // Smoothstep of the sun height from -0.2 to 0.25.
    double day_amount() const { return day_amount_at(time_of_day); }
    // Sun height below -0.05.
    bool is_night() const { return is_night_at(time_of_day); }

    static double sun_height_at(double time_of_day);
    static double day_amount_at(double time_of_day);
    static bool is_night_at(double time_of_day);
    // "HH:MM" of the whole minutes of an hour value, wrapped at 24 hours.
    static std::string clock_text(double hour);
    // "De noche", "De día", "Amanecer" or "Atardecer" (marked, not translated).
    static std::string phase_name(double daylight, double time_of_day);

    // One frame of `delta` real seconds: advances the time and publishes "Hora".
    void advance(double delta);
    // The developer key: the next of DEBUG_SPEEDS (1 for any other speed); returns it.
    double cycle_debug_speed();
    // The overlay text of the clock, "07.50 (×1)".
    std::string overlay_text() const;

protected:
    void process(double delta) override { advance(delta); }
    void unhandled_input(InputEvent& event) override;

private:
    std::shared_ptr<const ProgressionConfig> progression_;
};

}  // namespace virla
