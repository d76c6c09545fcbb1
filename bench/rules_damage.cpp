// A million player hits: rolled damage with crits, then the target's armour.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/defs/progression_config.h"
#include "core/rules/formulas.h"

using namespace virla;

namespace {

constexpr int64_t kHits = 1'000'000;

// The values are set in code, so changes to the game's data files do not shift this measurement.
ProgressionConfig tuning() {
    ProgressionConfig c;
    c.stat_divisor = 50.0;
    c.tree_bonus_per_point = 0.02;
    c.crit_mult = 1.5;
    c.crit_base = 0.05;
    c.crit_per_agi = 0.005;
    c.crit_max = 0.5;
    c.armor_constant = 100.0;
    return c;
}

// Fixed rolls in [0, 1) so every run does the same work.
std::vector<double> rolls(size_t n) {
    std::vector<double> out(n);
    uint64_t s = 0x9e3779b97f4a7c15ull;
    for (auto& r : out) {
        // The unsigned state wraps at 64 bits. Its top 53 bits, as many as a double holds exactly,
        // are then scaled by 2^-53, which keeps the result below 1.
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        r = static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0);
    }
    return out;
}

void BM_MillionDamageRolls(benchmark::State& state) {
    const ProgressionConfig cfg = tuning();
    // Two rolls per hit, made before the timing starts: hit i reads entries 2 * i and 2 * i + 1.
    const std::vector<double> r = rolls(2 * kHits);
    for (auto _ : state) {
        int64_t total = 0;
        int64_t crits = 0;
        for (int64_t i = 0; i < kHits; ++i) {
            const auto hit = Formulas::player_damage(cfg, 8.0, 14.0, r[2 * i], 40, 1.2, 6, 30, r[2 * i + 1], 0.1);
            // Armour works on the rolled result, so each hit depends on the call before it.
            total += Formulas::damage_taken(cfg, hit.dmg, 35.0, false);
            crits += hit.crit ? 1 : 0;
        }
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(crits);
    }
    state.SetItemsProcessed(state.iterations() * kHits);
}
BENCHMARK(BM_MillionDamageRolls)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
