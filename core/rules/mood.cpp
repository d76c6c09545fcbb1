/*
 * Sorts a mob into afraid, wary or fight by comparing the level difference with a threshold from
 * which courage, allies and night are subtracted.
 */
#include "core/rules/mood.h"

#include <algorithm>

#include "core/defs/progression_config.h"

namespace virla {

double Mood::threshold_of(const ProgressionConfig& cfg, double courage, int64_t allies, bool night) {
    const int64_t pack = std::min(std::max<int64_t>(allies, 0), cfg.mood_pack_max);
    return static_cast<double>(cfg.mood_afraid_diff) - cfg.mood_per_courage * courage -
           cfg.mood_pack_bonus * static_cast<double>(pack) - (night ? cfg.mood_night_bonus : 0.0);
}

std::string Mood::mob_mood(const ProgressionConfig& cfg, int64_t level_diff, double courage, double hp_fraction,
                           double flee_fraction, int64_t allies, bool night) {
    const double threshold = threshold_of(cfg, courage, allies, night);
    const double diff = static_cast<double>(level_diff);
    // Wounds alone are enough for fear, whatever the levels. Both bounds are inclusive: threshold
    // -5 and band 3 make -5 afraid, -2 wary and -1 fight.
    if (diff <= threshold || hp_fraction <= flee_fraction) return AFRAID;
    if (diff <= threshold + cfg.mood_wary_band) return WARY;
    return FIGHT;
}

}  // namespace virla
