/*
 * Rolls random qualities for a piece of gear. pool_for narrows the configured entries to those the
 * item can carry, roll draws a count and then different entries from that pool, and value turns
 * one roll into a number on the entry's grid. The first roll of the list sets the count; after it
 * each quality takes two, one for the entry and one for its value.
 */
#include "core/rules/qualities.h"

#include <algorithm>
#include <cmath>

#include "core/defs/item_def.h"
#include "core/rules/loot.h"
#include "core/util/numbers.h"

namespace virla {

namespace {

// Whole-number rounding of a non-negative ratio, halves upward, with room for the
// noise of decimal steps (0.015 / 0.01 is a hair below 1.5 in binary).
double round_ratio(double x) { return std::floor(x + 0.5 + 1e-9); }

}  // namespace

bool Qualities::is_effect(std::string_view key) { return in_vocab(EFFECTS, key); }

bool Qualities::is_percent(std::string_view key) { return in_vocab(PERCENT, key); }

Qualities::Pool Qualities::pool_for(const ProgressionConfig& cfg, const ItemDef& def) {
    const std::vector<std::shared_ptr<ProgressionConfig::Quality>>* source = nullptr;
    if (def.is_weapon()) {
        source = &cfg.quality_weapon;
    } else if (def.is_armor() || def.is_shield() || def.is_cape()) {
        source = &cfg.quality_armor;
    }
    Pool out;
    if (!source) return out;
    for (const auto& q : *source) {
        if (!q) continue;
        // An entry that lists no slots fits every slot of its group.
        if (q->slots.empty() || std::find(q->slots.begin(), q->slots.end(), def.slot) != q->slots.end())
            out.push_back(q);
    }
    return out;
}

double Qualities::value(const ProgressionConfig::Quality& entry, double roll) {
    // The negated test also catches a NaN step, so the divisions below never see it or a zero.
    if (!(entry.step > 0.0)) return entry.min;
    const double span = std::max(0.0, entry.max - entry.min);
    // Both ends of the range count, hence the extra 1: 0.01 to 0.05 in steps of 0.01 gives 4 + 1 =
    // 5 values.
    const int64_t steps = sat_add(clamp_to_int64(round_ratio(span / entry.step)), 1);
    const double raw = entry.min + static_cast<double>(Loot::pick_index(roll, steps)) * entry.step;
    const double snapped = round_ratio(raw / entry.step) * entry.step;
    // Keep the decimal the step grid means (3 x 0.01 reads back as 0.03).
    return std::round(snapped * 1e9) / 1e9;
}

double Qualities::lowest(const ProgressionConfig::Quality& entry) { return value(entry, 0.0); }

double Qualities::highest(const ProgressionConfig::Quality& entry) { return value(entry, 1.0); }

std::vector<QualityEntry> Qualities::roll(const ProgressionConfig& cfg, const ItemDef& def,
                                          const std::string& rarity, const std::vector<double>& rolls) {
    std::vector<QualityEntry> out;
    Pool pool = pool_for(cfg, def);
    if (pool.empty() || rolls.empty()) return out;
    int64_t least = 0, most = 0;
    auto span = cfg.quality_counts.find(rarity);
    if (span != cfg.quality_counts.end()) {
        least = span->second.first;
        most = span->second.second;
    }
    // A span of 1 to 3 and a roll of 0.5 give 1 + floor(0.5 x 3) = 2; a rarity without a span
    // gives 0.
    int64_t n = least + Loot::pick_index(rolls[0], std::max<int64_t>(1, most - least + 1));
    n = std::clamp<int64_t>(n, 0, std::min<int64_t>(static_cast<int64_t>(pool.size()), MAX));
    for (int64_t i = 0; i < n; ++i) {
        const size_t need = static_cast<size_t>(3 + 2 * i);
        // Quality i reads rolls 1 + 2i and 2 + 2i; a short list ends with fewer qualities instead
        // of a read past its end.
        if (rolls.size() < need) break;
        const int64_t at = Loot::pick_index(rolls[static_cast<size_t>(1 + 2 * i)], static_cast<int64_t>(pool.size()));
        const auto entry = pool[static_cast<size_t>(at)];
        // Removing the drawn entry prevents duplicates. The local shared pointer keeps it usable
        // below.
        pool.erase(pool.begin() + at);
        out.push_back({entry->key, value(*entry, rolls[static_cast<size_t>(2 + 2 * i)])});
    }
    return out;
}

}  // namespace virla
