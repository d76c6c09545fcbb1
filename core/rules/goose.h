#pragma once
// The rules of the daily goose event: whether a character may play it today, the size
// of each wave and its forest share, the goose boss's ability rotation, its tiredness,
// how often it acts, how many goslings answer its call, how much an ability hurts and
// how much time is left. Pure functions over the "goose" tuning.
#include <array>
#include <cstdint>
#include <string>

namespace virla {

struct ProgressionConfig;

class Goose {
public:
    static constexpr std::array<const char*, 4> ABILITIES = {"honk", "charge", "eggs", "feathers"};

    // Any difference between the last day played and today makes the event available.
    static bool available(const std::string& last_day, const std::string& today);
    static int64_t wave_size(const ProgressionConfig& cfg, int64_t wave);
    static int64_t forest_count(const ProgressionConfig& cfg, int64_t wave);
    static std::string next_ability(int64_t used);
    static bool tired_now(const ProgressionConfig& cfg, int64_t used);
    static double ability_every(const ProgressionConfig& cfg, double hp_fraction);
    static int64_t assembly_size(const ProgressionConfig& cfg, int64_t call, int64_t alive);
    static int64_t fibonacci(int64_t n);
    static int64_t ability_damage(int64_t boss_damage, double mult);
    static double time_left(const ProgressionConfig& cfg, double elapsed);
};

}  // namespace virla
