#pragma once
// The weather machine: moves overcast, rain and mist between 0 and 1 along a timed schedule of
// clear, cloudy and rainy spells, with separate fog spells that favour the night and the early
// morning, a developer override, and on a guest the host's values. Publishes "rain" and "mist"
// to every shader, shows the rain effect and its fog banks.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include <glm/glm.hpp>

#include "engine/scene/node3d.h"
#include "engine/scene/weak_ref.h"

namespace virla {

struct ProgressionConfig;
class FogBanks;

class Weather : public Node3D {
public:
    enum State { CLEAR = 0, CLOUDY = 1, RAIN = 2, FOG = 3 };
    static constexpr std::array<const char*, 4> NAMES = {"despejado", "nublado", "lluvia", "neblina"};
    struct Target {
        float overcast, rain;
    };
    static constexpr float FOG_OVERCAST = 0.3f;
    static constexpr std::array<Target, 4> TARGETS = {{{0.0f, 0.0f}, {0.75f, 0.0f}, {1.0f, 1.0f}, {FOG_OVERCAST, 0.0f}}};
    struct FogHour {
        double from, to, weight;
    };
    static constexpr std::array<FogHour, 3> FOG_HOURS = {{{0.18, 0.34, 1.8}, {0.0, 0.18, 1.3}, {0.8, 1.0, 1.3}}};
    static constexpr double FOG_DAY_WEIGHT = 0.5;
    // Guests move toward the host's values by at most this much per real second.
    static constexpr float FOLLOW_RATE = 0.5f;
    static constexpr const char* ACTION = "debug_weather";
    static constexpr const char* ARGUMENT = "weather";
    static constexpr const char* OVERLAY_NAME = "Clima";

    static Weather* instance;

    explicit Weather(std::string name = "Weather");
    ~Weather() override;

    float overcast = 0.0f;
    float rain = 0.0f;
    float mist = 0.0f;
    int state = CLEAR;
    // (overcast, rain, mist) to follow instead of the schedule; empty: the own schedule.
    std::optional<glm::vec3> follow;
    // The rain effect, shown only while it rains.
    WeakRef<Node3D> rain_node;

    // Tuning; unset: the data registry's progression. Without it the weather stays as it is.
    std::shared_ptr<const ProgressionConfig> progression;
    // Rolls in [0, 1); unset: a generator seeded at random at start.
    std::function<double()> roll;
    // The time of day and the clock speed; unset: the world clock (noon and 1 without one).
    std::function<double()> time_of_day;
    std::function<double()> clock_speed;

    // The weight of the first fog window holding the time, else FOG_DAY_WEIGHT.
    static double fog_hour_weight(double t);
    // The state a "weather=" word forces, -1 for any other word.
    static int forced_from_word(const std::string& word);

    // One frame of `real_delta` seconds.
    void step(double real_delta);
    // The developer action: the forced state steps through none, clear, cloudy, rain, fog.
    void debug_step();
    // Sets the forced state (-1 for none) and jumps to its values.
    void force(int forced_state);
    int forced() const { return forced_; }
    double left() const { return left_; }
    double fog_left() const { return fog_left_; }
    double fog_check() const { return fog_check_; }
    bool after_rain() const { return after_rain_; }
    FogBanks* banks() const { return banks_; }
    // The overlay line "Clima".
    std::string overlay_text() const;
    void publish();

protected:
    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override { step(delta); }
    void unhandled_input(InputEvent& event) override;

private:
    double roll_();
    double uniform_(std::pair<float, float> range);
    double now_() const;
    void next_state_();
    void step_mist_(double dt);
    const ProgressionConfig* config_() const;

    double left_ = 0.0;
    double fog_check_ = 0.0;
    double fog_left_ = 0.0;
    int forced_ = -1;
    bool after_rain_ = false;
    bool started_ = false;
    FogBanks* banks_ = nullptr;
    std::mt19937_64 rng_;
};

}  // namespace virla
