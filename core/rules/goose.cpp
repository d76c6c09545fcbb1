/*
 * Answers questions about a daily boss event from the tuning record and the arguments alone,
 * keeping no state between calls. The caller holds the counters (wave, abilities used, calls made,
 * goslings alive, seconds elapsed) and passes them in.
 */
#include "core/rules/goose.h"

#include <algorithm>
#include <cmath>

#include "core/defs/progression_config.h"

namespace virla {

bool Goose::available(const std::string& last_day, const std::string& today) { return last_day != today; }

int64_t Goose::wave_size(const ProgressionConfig& cfg, int64_t wave) { return cfg.goose_first + cfg.goose_grow * wave; }

int64_t Goose::forest_count(const ProgressionConfig& cfg, int64_t wave) {
    if (wave < cfg.goose_forest_from) return 0;
    // std::round rounds halves away from zero.
    return static_cast<int64_t>(std::round(static_cast<double>(wave_size(cfg, wave)) * cfg.goose_forest_share));
}

// The second modulo keeps a negative count in range: 5 gives index 1, "charge", and -1 gives 3,
// "feathers".
std::string Goose::next_ability(int64_t used) {
    const int64_t n = static_cast<int64_t>(ABILITIES.size());
    return ABILITIES[static_cast<std::size_t>(((used % n) + n) % n)];
}

// The first test also shields the modulo from a zero divisor; used > 0 matters because 0 % n is 0.
bool Goose::tired_now(const ProgressionConfig& cfg, int64_t used) {
    return cfg.goose_tired_after > 0 && used > 0 && used % cfg.goose_tired_after == 0;
}

double Goose::ability_every(const ProgressionConfig& cfg, double hp_fraction) {
    if (hp_fraction <= cfg.goose_rage_hp) return cfg.goose_ability_every * cfg.goose_rage_every;
    return cfg.goose_ability_every;
}

int64_t Goose::fibonacci(int64_t n) {
    int64_t a = 0, b = 1;
    for (int64_t i = 0; i < n; ++i) {
        const int64_t next = a + b;
        a = b;
        b = next;
        if (a > (int64_t{1} << 60)) break;  // far beyond any cap; stops the overflow
    }
    return a;
}

// Calls 0 to 4 ask for 1, 1, 2, 3 and 5. With a maximum of 8 and 6 alive, call 4 gets 2.
int64_t Goose::assembly_size(const ProgressionConfig& cfg, int64_t call, int64_t alive) {
    const int64_t room = std::max<int64_t>(0, cfg.goose_assembly_max - alive);
    return std::clamp<int64_t>(fibonacci(call + 1), 0, room);
}

int64_t Goose::ability_damage(int64_t boss_damage, double mult) {
    return std::max<int64_t>(1, static_cast<int64_t>(std::round(static_cast<double>(boss_damage) * mult)));
}

double Goose::time_left(const ProgressionConfig& cfg, double elapsed) {
    return std::max(0.0, cfg.goose_time_limit - elapsed);
}

}  // namespace virla
