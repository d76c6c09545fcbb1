/*
 * Turns rolls handed in by the caller into gold, items, techniques, jewels and companions. No
 * random numbers are drawn here, so the same rolls and tables give the same drops. resolve settles
 * one drop with at most one pool item; resolve_rolls calls it with the item part switched off and
 * then adds one drop per winning item attempt. Both share the pick helpers, which expect rolls
 * from 0 up to 1.
 */
#include "core/rules/loot.h"

#include <algorithm>
#include <cmath>

#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/vocab.h"
#include "core/rules/formulas.h"
#include "core/util/format.h"

namespace virla {

// Splits the roll into count equal parts: 0.5 of 4 gives index 2. An empty range also returns 0,
// so callers must rule out an empty pool before indexing with the result.
int64_t Loot::pick_index(double roll, int64_t count) {
    if (count <= 1) return 0;
    const double v = std::floor(roll * static_cast<double>(count));
    if (!(v >= 0.0)) return 0;  // negative or NaN
    // The clamp is done on the double, before the cast, because converting a value too large for
    // int64_t is undefined. A roll of exactly 1.0 lands on the last index.
    if (v >= static_cast<double>(count - 1)) return count - 1;
    return static_cast<int64_t>(v);
}

// Weights need not add up to 1. With 60, 30 and 10, a roll of 0.65 gives a target of 65; the
// running sum passes it at 90, so the second rarity wins. Walking RARITIES instead of the map
// keeps the order fixed.
std::string Loot::pick_rarity(const Weights& weights, double roll) {
    double total = 0.0;
    for (std::string_view r : RARITIES) {
        auto it = weights.find(std::string(r));
        if (it != weights.end() && it->second > 0.0) total += it->second;
    }
    const double target = roll * total;
    double sum = 0.0;
    std::string last;
    for (std::string_view r : RARITIES) {
        auto it = weights.find(std::string(r));
        if (it == weights.end() || it->second <= 0.0) continue;
        sum += it->second;
        last = std::string(r);
        if (sum > target) return last;
    }
    // Reached when the roll is 1.0 or more, which takes the last rarity with a positive weight, or
    // when no weight is positive.
    return last.empty() ? std::string("common") : last;
}

Loot::Weights Loot::rarity_weights_from(const Weights& weights, const std::string& min_rarity) {
    Weights out = weights;
    const int floor_index = vocab_index(RARITIES, min_rarity);
    // A minimum that is not in the vocabulary sets no floor.
    if (floor_index < 0) return out;
    for (int i = 0; i < floor_index; ++i) {
        auto it = out.find(std::string(RARITIES[static_cast<size_t>(i)]));
        if (it != out.end()) it->second = 0.0;
    }
    return out;
}

// One roll runs along the summed chances, so at most one entry drops. Chances 0.02 and 0.05 with
// mult 2 cover 0 to 0.04 and 0.04 to 0.14; a roll of 0.1 takes the second. Once the sum reaches 1,
// later entries are out of reach.
std::string Loot::pick_technique(const std::vector<LootDrop>& drops, double roll, double mult) {
    double sum = 0.0;
    for (const auto& d : drops) {
        sum += d.chance * mult;
        if (sum > roll) return d.item;
    }
    return "";
}

// Both ends of the gold range can come up, hence the + 1. For 5 to 10 gold, 2 per level, level 3
// and a roll of 0.5, it is 5 + 3 + 4 = 12.
int64_t Loot::gold_amount(const LootTableDef& table, int64_t mob_level, double roll) {
    return table.gold_min + pick_index(roll, table.gold_max - table.gold_min + 1) +
           table.gold_per_level * (mob_level - 1);
}

int64_t Loot::item_upgrade(const ProgressionConfig* cfg, const ItemDef* def, double roll) {
    // A negative roll is the signal for "no upgrade roll" and leaves the item at +0.
    if (!cfg || !def || roll < 0.0 || !def->is_gear()) return 0;
    return Formulas::drop_upgrade(*cfg, roll);
}

namespace {

const ItemDef* find_def(const ItemDefs* items, const std::string& id) {
    if (!items) return nullptr;
    // The raw pointer owns nothing, so it is good only while the map keeps the definition.
    return items->get(id).get();
}

}  // namespace

Loot::Drop Loot::resolve(const LootTableDef& table, int64_t mob_level, double gold_roll, double gold_amount_roll,
                         double item_roll, double rarity_roll, double pick_roll, double gold_factor,
                         double item_factor, double technique_roll, double jewel_roll, double upgrade_roll,
                         const ProgressionConfig* cfg, const ItemDefs* items) {
    Drop drop;
    if (gold_roll < table.gold_chance) {
        drop.gold = round_to_int(static_cast<double>(gold_amount(table, mob_level, gold_amount_roll)) * gold_factor);
    }
    // Capping the chance at 1 means an item_roll of 1.0 can never win, which resolve_rolls relies
    // on.
    if (item_roll < std::min(1.0, table.item_chance * item_factor) && !table.item_pool.empty()) {
        drop.rarity = pick_rarity(table.rarity_weights, rarity_roll);
        drop.item_id =
            table.item_pool[static_cast<size_t>(pick_index(pick_roll, static_cast<int64_t>(table.item_pool.size())))];
        drop.upgrade = item_upgrade(cfg, find_def(items, drop.item_id), upgrade_roll);
    }
    drop.technique_id = pick_technique(table.technique_drops, technique_roll, item_factor);
    drop.jewel_id = pick_technique(table.jewel_drops, jewel_roll, item_factor);
    return drop;
}

std::vector<Loot::Drop> Loot::resolve_rolls(const LootTableDef& table, int64_t mob_level, double gold_roll,
                                            double gold_amount_roll, const std::vector<double>& item_rolls,
                                            double gold_factor, double item_factor, double technique_roll,
                                            double jewel_roll, const std::vector<double>& upgrade_rolls,
                                            const ProgressionConfig* cfg, const ItemDefs* items) {
    std::vector<Drop> out;
    // The first entry is always present, even when empty, and carries the gold, technique and
    // jewel, so those are rolled once however many item attempts follow. The 1.0 shuts off the
    // item part.
    out.push_back(resolve(table, mob_level, gold_roll, gold_amount_roll, 1.0, 0.0, 0.0, gold_factor, item_factor,
                          technique_roll, jewel_roll, -1.0, cfg, items));
    const Weights weights = rarity_weights_from(table.rarity_weights, table.min_rarity);
    const double chance = std::min(1.0, table.item_chance * item_factor);
    // Each attempt uses three rolls: chance, rarity, pick. Leftovers are ignored, so 7 rolls make
    // 2 attempts.
    const int64_t triples = static_cast<int64_t>(item_rolls.size() / 3);
    for (int64_t i = 0; i < table.item_rolls && i < triples; ++i) {
        const size_t at = static_cast<size_t>(i) * 3;
        if (!(item_rolls[at] < chance) || table.item_pool.empty()) continue;
        Drop d;
        d.rarity = pick_rarity(weights, item_rolls[at + 1]);
        d.item_id = table.item_pool[static_cast<size_t>(
            pick_index(item_rolls[at + 2], static_cast<int64_t>(table.item_pool.size())))];
        // Upgrade rolls are matched by attempt number, not by how many items have dropped. An
        // attempt without one gets -1, meaning no upgrade.
        const double up_roll = static_cast<size_t>(i) < upgrade_rolls.size() ? upgrade_rolls[static_cast<size_t>(i)] : -1.0;
        d.upgrade = item_upgrade(cfg, find_def(items, d.item_id), up_roll);
        out.push_back(std::move(d));
    }
    return out;
}

std::string Loot::pick_companion(const LootTableDef& table, double roll, double item_mult) {
    return pick_technique(table.companion_drops, roll, item_mult);
}

}  // namespace virla
