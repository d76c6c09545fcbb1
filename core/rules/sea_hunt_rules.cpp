/*
 * Holds the arithmetic of the sea hunt as functions without state: the number of monsters for a
 * player count, a weighted draw of the next one, and the points, winner, ranking and gold that
 * follow from kills. Gold and monster counts stop at the int64 maximum instead of wrapping.
 */
#include "core/rules/sea_hunt_rules.h"

#include <algorithm>
#include <limits>

#include "core/defs/progression_config.h"

namespace virla {

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

int64_t add_saturated(int64_t a, int64_t b) {
    // Compares against the room left, because computing the sum first would already overflow.
    if (b > 0 && a > kMax - b) return kMax;
    return a + b;
}

int64_t mul_saturated(int64_t a, int64_t b) {
    // This also keeps the division below from meeting a zero.
    if (a <= 0 || b <= 0) return 0;
    if (a > kMax / b) return kMax;
    return a * b;
}

}  // namespace

int64_t SeaHuntRules::alive_target(const ProgressionConfig& cfg, int64_t players) {
    // The base covers the first player: base 6 and 2 per player give 6 + 2 x 3 = 12 for four.
    return add_saturated(cfg.sea_alive, mul_saturated(cfg.sea_alive_per_player, std::max<int64_t>(0, players - 1)));
}

std::string SeaHuntRules::pick(const ProgressionConfig& cfg, double roll) {
    // A std::map walks its ids in ascending text order already.
    if (cfg.sea_weights.empty()) return "";
    double total = 0.0;
    for (const auto& [id, weight] : cfg.sea_weights) total += static_cast<double>(weight);
    if (!(roll >= 0.0)) roll = 0.0;  // also NaN
    roll = std::min(roll, 0.999999);
    // Weights 3 and 1 with a roll of 0.8 start at 3.2; the first leaves 0.2, the second goes below
    // 0 and is picked.
    double left = roll * total;
    for (const auto& [id, weight] : cfg.sea_weights) {
        left -= static_cast<double>(weight);
        if (left < 0.0) return id;
    }
    // Reached when no weight brings the remainder below 0, as when all are 0.
    return cfg.sea_weights.rbegin()->first;
}

int64_t SeaHuntRules::points_for(const ProgressionConfig& cfg, const std::string& mob_id) {
    const auto it = cfg.sea_points.find(mob_id);
    return it == cfg.sea_points.end() ? 0 : it->second;
}

std::string SeaHuntRules::winner(const Scores& scores) {
    std::string best;
    // Starting from 0 keeps a score of 0 or less from winning.
    int64_t best_points = 0;
    for (const auto& [id, points] : scores) {
        if (points > best_points || (points == best_points && points > 0 && id < best)) {
            best = id;
            best_points = points;
        }
    }
    return best;
}

int64_t SeaHuntRules::gold(const ProgressionConfig& cfg, int64_t points, bool won) {
    const int64_t earned = mul_saturated(std::max<int64_t>(0, points), cfg.sea_gold_per_point);
    return won ? add_saturated(earned, std::max<int64_t>(0, cfg.sea_prize_gold)) : earned;
}

std::vector<std::pair<std::string, int64_t>> SeaHuntRules::ranking(const Scores& scores) {
    std::vector<std::pair<std::string, int64_t>> rows(scores.begin(), scores.end());
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        return a.first < b.first;
    });
    return rows;
}

}  // namespace virla
