#pragma once
// One loot table: what a kill may drop (gold, pool items at a rarity drawn by
// weight, and at most one technique, one jewel and one companion).
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/defs/dict_reader.h"

namespace virla {

// One entry of a drop list; the list order decides which entry drops.
struct LootDrop {
    std::string item;
    double chance = 0.0;
    friend bool operator==(const LootDrop&, const LootDrop&) = default;
};

struct LootTableDef {
    static constexpr std::array<std::string_view, 10> KEYS = {
        "id", "gold", "item_chance", "rarity_weights", "item_pool", "technique_drops",
        "jewel_drops", "item_rolls", "min_rarity", "companion_drops"};
    static constexpr std::array<std::string_view, 4> GOLD_KEYS = {"chance", "min", "max", "per_level"};
    // The drop lists, in reading order.
    static constexpr std::array<std::string_view, 3> DROP_LISTS = {
        "technique_drops", "jewel_drops", "companion_drops"};
    // The only rarity whose weight may be left out (it then weighs 0).
    static constexpr std::string_view OPTIONAL_RARITY = "legendary";

    std::string id;
    double gold_chance = 0.0;
    int64_t gold_min = 0;
    int64_t gold_max = 0;
    int64_t gold_per_level = 0;
    double item_chance = 0.0;
    std::map<std::string, double> rarity_weights;  // all four rarities once read
    std::vector<std::string> item_pool;
    std::vector<LootDrop> technique_drops;
    std::vector<LootDrop> jewel_drops;
    std::vector<LootDrop> companion_drops;
    int64_t item_rolls = 1;
    std::string min_rarity = "common";

    // Reads one table object; nullptr when it added any message.
    static std::shared_ptr<LootTableDef> from_dict(const Json& d, ErrorList& errors);
};

}  // namespace virla
