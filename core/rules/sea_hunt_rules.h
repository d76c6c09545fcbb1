#pragma once
// The sea hunt's numbers: how many monsters are kept alive, which one comes next, what a
// kill is worth, who wins a round and the gold each player earns. Rolls come from the
// caller, so the same rolls give the same results.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace virla {

struct ProgressionConfig;

class SeaHuntRules {
public:
    using Scores = std::map<std::string, int64_t>;  // player id -> points

    // Monsters kept alive with `players` at the lake (0 or 1 players keep the base count).
    static int64_t alive_target(const ProgressionConfig& cfg, int64_t players);
    // The ordinary monster to spawn for a roll in [0, 1) (out-of-range rolls are clamped);
    // weights walked in id order, so the data file's order never matters. "" without weights.
    static std::string pick(const ProgressionConfig& cfg, double roll);
    // Points for killing that mob; 0 for a mob that is not a sea species.
    static int64_t points_for(const ProgressionConfig& cfg, const std::string& mob_id);
    // The best score above 0, ties to the smaller id; "" when nobody scored.
    static std::string winner(const Scores& scores);
    // Gold for one player's points (never negative), plus the prize for the winner; saturates.
    static int64_t gold(const ProgressionConfig& cfg, int64_t points, bool won);
    // Rows best first, equal points by id.
    static std::vector<std::pair<std::string, int64_t>> ranking(const Scores& scores);
};

}  // namespace virla
