#pragma once
// A mob's attitude towards the player from the level difference, its courage,
// its wounds, its pack and the night.
#include <cstdint>
#include <string>

namespace virla {

struct ProgressionConfig;

class Mood {
public:
    static constexpr const char* FIGHT = "fight";
    static constexpr const char* WARY = "wary";
    static constexpr const char* AFRAID = "afraid";

    // level_diff = mob level - player level; hp_fraction = current / maximum hit points.
    static std::string mob_mood(const ProgressionConfig& cfg, int64_t level_diff, double courage, double hp_fraction,
                                double flee_fraction, int64_t allies, bool night);
    // The level difference at or below which the mob is afraid.
    static double threshold_of(const ProgressionConfig& cfg, double courage, int64_t allies, bool night);
};

}  // namespace virla
