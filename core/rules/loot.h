#pragma once
// What a kill drops, decided from a loot table by rolls in [0, 1) given by the
// caller: gold, at most one item with rarity and forge level, a technique, a
// jewel and, separately, a companion. Also the index and rarity pickers that
// other rules reuse.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/defs/loot_table_def.h"
#include "core/rules/item_instance.h"

namespace virla {

struct ProgressionConfig;

class Loot {
public:
    // One kill's result.
    struct Drop {
        int64_t gold = 0;
        std::string item_id;
        std::string rarity;
        std::string technique_id;
        std::string jewel_id;
        int64_t upgrade = 0;

        bool has_item() const { return !item_id.empty(); }
        bool has_technique() const { return !technique_id.empty(); }
        bool has_jewel() const { return !jewel_id.empty(); }
    };

    using Weights = std::map<std::string, double>;

    // An ordinary mob's drop. An upgrade roll below 0, or no tuning or definitions,
    // gives no forge level.
    static Drop resolve(const LootTableDef& table, int64_t mob_level, double gold_roll, double gold_amount_roll,
                        double item_roll, double rarity_roll, double pick_roll, double gold_factor = 1.0,
                        double item_factor = 1.0, double technique_roll = 1.0, double jewel_roll = 1.0,
                        double upgrade_roll = -1.0, const ProgressionConfig* cfg = nullptr,
                        const ItemDefs* items = nullptr);
    // A boss's drops: the first carries gold, technique and jewel; then one drop per
    // successful (chance, rarity, pick) triple of item_rolls, at most the table's item_rolls.
    static std::vector<Drop> resolve_rolls(const LootTableDef& table, int64_t mob_level, double gold_roll,
                                           double gold_amount_roll, const std::vector<double>& item_rolls,
                                           double gold_factor = 1.0, double item_factor = 1.0,
                                           double technique_roll = 1.0, double jewel_roll = 1.0,
                                           const std::vector<double>& upgrade_rolls = {},
                                           const ProgressionConfig* cfg = nullptr, const ItemDefs* items = nullptr);
    // The companion item id for that roll, or "".
    static std::string pick_companion(const LootTableDef& table, double roll, double item_mult = 1.0);

    // floor(roll x count) clamped to 0 ... count - 1 (0 for a count below 1).
    static int64_t pick_index(double roll, int64_t count);
    // A weighted pick among common, magic, rare, legendary; "common" without weights.
    static std::string pick_rarity(const Weights& weights, double roll);
    // The weights with every rarity below min_rarity set to 0 (all kept for an unknown one).
    static Weights rarity_weights_from(const Weights& weights, const std::string& min_rarity);
    // The first entry whose running sum of chance x mult is above the roll, or "".
    static std::string pick_technique(const std::vector<LootDrop>& drops, double roll, double mult = 1.0);
    static int64_t gold_amount(const LootTableDef& table, int64_t mob_level, double roll);
    // The forge level of a dropped item: 0 without tuning or definition, for a roll
    // below 0 or for an item that is not gear; else a level from the drop weights.
    static int64_t item_upgrade(const ProgressionConfig* cfg, const ItemDef* def, double roll);
};

}  // namespace virla
