#pragma once
// The vocabulary of item qualities and the rolling of random qualities for a new
// piece of gear from rolls given by the caller.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/defs/progression_config.h"
#include "core/rules/item_instance.h"

namespace virla {

class Qualities {
public:
    // Most qualities one item may carry.
    static constexpr int MAX = 5;
    // Rolls one call of `roll` may consume (1 + 2 x MAX).
    static constexpr int ROLLS = 1 + 2 * MAX;
    // The 20 quality keys, in order.
    static constexpr std::array<std::string_view, 20> EFFECTS = {
        "dmg", "crit", "attack_speed", "life_steal", "str", "agi", "ene", "vit",
        "def", "hp_pct", "mp_pct", "armor_pct", "dmg_reduction", "hp_regen",
        "mp_regen", "move_speed", "block", "gold_find", "hp_on_kill", "mp_on_kill"};
    // The keys whose values are fractions, shown as percentages.
    static constexpr std::array<std::string_view, 13> PERCENT = {
        "dmg", "crit", "attack_speed", "life_steal", "hp_pct", "mp_pct", "armor_pct",
        "dmg_reduction", "move_speed", "block", "gold_find", "hp_on_kill", "mp_on_kill"};

    static bool is_effect(std::string_view key);
    static bool is_percent(std::string_view key);

    using Pool = std::vector<std::shared_ptr<ProgressionConfig::Quality>>;

    // The entries a definition may roll: the weapon pool for a weapon, the armour
    // pool for armour, shields and capes, limited to entries for its slot.
    static Pool pool_for(const ProgressionConfig& cfg, const ItemDef& def);
    // The qualities of a new item of that definition and rarity; uses up to ROLLS rolls.
    static std::vector<QualityEntry> roll(const ProgressionConfig& cfg, const ItemDef& def,
                                          const std::string& rarity, const std::vector<double>& rolls);
    // One value from one roll: a step of the entry's grid.
    static double value(const ProgressionConfig::Quality& entry, double roll);
    // The lowest and highest value `value` can give for the entry.
    static double lowest(const ProgressionConfig::Quality& entry);
    static double highest(const ProgressionConfig::Quality& entry);
};

}  // namespace virla
