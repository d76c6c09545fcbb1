#pragma once
// When a species' boss is due, its rank, and its level, pools, damage, size and
// looks from the tuning's boss ranks.
#include <cstdint>
#include <optional>
#include <string>

#include "core/defs/vocab.h"

namespace virla {

struct ProgressionConfig;

class Bosses {
public:
    // The computed values of one boss.
    struct Stats {
        std::string rank;  // "boss" or "super"
        int64_t level = 0;
        int64_t hp = 0;
        int64_t dmg = 0;
        int64_t armor = 0;
        double xp_mult = 0.0;
        double gold_mult = 0.0;
        double scale = 0.0;
        double speed = 0.0;
        double sight = 0.0;
        int64_t spell_dmg = 0;  // 0 when the species casts no spell
        double spell_radius = 1.0;
        double glow = 1.0;
        double sheen = 0.0;
        double beam = 0.0;
    };

    // every > 0 and floor(kills / every) > summoned.
    static bool due(int64_t kills, int64_t summoned, int64_t every);
    // "super" when super_every > 0, n > 0 and n a multiple of super_every; else "boss".
    static std::string rank(int64_t n, int64_t super_every);
    // The boss built at level_max + the rank's level bonus; nullopt for a rank the tuning lacks.
    static std::optional<Stats> stats(const ProgressionConfig& cfg, const std::string& rank, int64_t base_hp,
                                      int64_t base_dmg, int64_t base_armor, int64_t level_max, bool night = false,
                                      double spell_factor = 0.0);
    // The mob experience times the rank's factor (1 for an unknown rank), rounded.
    static int64_t xp(const ProgressionConfig& cfg, const std::string& rank, int64_t base_xp, int64_t mob_level,
                      int64_t player_level, bool night = false);
    // The rank's aura colour when the tuning gives one, else the species colour.
    static DataColor aura_color(const ProgressionConfig& cfg, const std::string& rank, const DataColor& species);
};

}  // namespace virla
