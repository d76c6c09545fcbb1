#pragma once
// One owned item or stack: its definition plus rarity, count, forge level and
// rolled qualities. Its dictionary form (the item record) is how items are saved,
// traded and shared as drops.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/defs/dict_reader.h"
#include "core/util/json.h"
#include "core/util/ordered_map.h"

namespace virla {

struct ItemDef;
struct ProgressionConfig;

// The item definitions by id, as the data registry holds them.
using ItemDefs = OrderedMap<ItemDef>;

// One rolled quality: {"key": quality key, "value": number}.
struct QualityEntry {
    std::string key;
    double value = 0.0;
    friend bool operator==(const QualityEntry&, const QualityEntry&) = default;
};

class ItemInstance;
using ItemPtr = std::shared_ptr<ItemInstance>;

class ItemInstance {
public:
    std::shared_ptr<const ItemDef> def;  // shared, never changed by the instance
    std::string rarity = "common";
    int64_t count = 1;
    int64_t upgrade = 0;
    std::vector<QualityEntry> qualities;  // owned; copies take their own list

    ItemInstance() = default;
    explicit ItemInstance(std::shared_ptr<const ItemDef> def, std::string rarity = "common",
                          int64_t count = 1, int64_t upgrade = 0);
    // The same as a shared instance.
    static ItemPtr make(std::shared_ptr<const ItemDef> def, std::string rarity = "common",
                        int64_t count = 1, int64_t upgrade = 0);

    // The definition's id ("" without a definition).
    const std::string& id() const;
    // Same definition, rarity, upgrade and qualities; count = new_count when >= 0.
    ItemPtr copy(int64_t new_count = -1) const;
    // The definition's trait of that key plus every quality entry with that key.
    double quality(const std::string& key) const;
    // Same id, rarity and upgrade, and the definition stacks (stack_max above 1).
    bool can_stack_with(const ItemInstance* other) const;
    bool can_stack_with(const ItemPtr& other) const { return can_stack_with(other.get()); }
    // The level needed to use it: req_level raised by the forge level.
    int64_t req_level(const ProgressionConfig& cfg) const;
    // The name, or "%s +%d" when forged.
    std::string display_name() const;
    // The definition's value x rarity multiplier x forge multiplier (not rounded).
    double dmg_min(const ProgressionConfig& cfg) const;
    double dmg_max(const ProgressionConfig& cfg) const;
    double armor(const ProgressionConfig& cfg) const;

    // The item record: "id", "rarity", "count", then "upgrade" when above 0 and
    // "qualities" when any.
    Json to_dict() const;

    // Reads an item record of our own (a save) against the definitions; every problem is
    // appended to errors as "<context>: <message>" and the result is then nullptr.
    // max_upgrade >= 0 caps the forge level.
    static ItemPtr from_dict(const Json& data, const ItemDefs& items, ErrorList& errors,
                             const std::string& context, int64_t max_upgrade = -1);
    // The one reader of item records from other players (trade offers, shared drops,
    // hello characters): as from_dict, and the record must also be an item the game
    // could have made with this tuning: forge level at most its upgrade maximum,
    // qualities only from the pool of the item's slot, no more than its rarity rolls,
    // each key once, each value on the pool's step grid within what it rolls.
    static ItemPtr from_peer(const Json& data, const ItemDefs& items, ErrorList& errors,
                             const std::string& context, const ProgressionConfig& tuning,
                             int64_t max_upgrade = -1);

    // Save repair, before from_dict: false when the record's id is no longer in the
    // data (drop it); otherwise clamps in place a count above the definition's
    // stack_max and, with max_upgrade >= 0, an upgrade above it (the key is removed
    // when clamped to 0). Each change appends one note ("[save] ...") to `notes`;
    // nothing is logged here, the caller logs the notes as warnings. Records that
    // are not objects or lack a text "id" are left for from_dict to report.
    static bool repair(Json& data, const ItemDefs& items, const std::string& context, int64_t max_upgrade,
                       std::vector<std::string>& notes);

private:
    static ItemPtr read_(const Json& data, const ItemDefs& items, ErrorList& errors, const std::string& context,
                         int64_t max_upgrade, const ProgressionConfig* bounds);
};

}  // namespace virla
