#pragma once
// Forging: raises an item's forge level by one with a jewel, decided by a roll in
// [0, 1) from the caller.
#include <cstdint>
#include <string>

namespace virla {

class ItemInstance;
struct ItemDef;
struct ProgressionConfig;

class Forge {
public:
    static constexpr const char* OK = "ok";                          // up one level; jewel used
    static constexpr const char* FAIL = "fail";                      // roll failed; jewel used
    static constexpr const char* MAX = "max";                        // already at upgrade_max
    static constexpr const char* WRONG_JEWEL = "wrong_jewel";        // no jewel, or not for this level
    static constexpr const char* NOT_EQUIPPABLE = "not_equippable";  // no item, or not wearable
    static constexpr const char* LEVEL_TOO_HIGH = "level_too_high";  // the forged item would ask too much

    // "" when the forge may be tried, else a code. level >= 0 (worn items) also
    // tests the level the forged item would ask.
    static std::string check(const ItemInstance* item, const ItemDef* jewel, const ProgressionConfig& cfg,
                             int64_t level = -1);
    // Runs the check, then succeeds when the roll is below the success chance of
    // the item's current level; only "ok" changes the item.
    static std::string apply(ItemInstance* item, const ItemDef* jewel, const ProgressionConfig& cfg, double roll,
                             int64_t level = -1);
    // Whether the code used up the jewel ("ok" and "fail").
    static bool consumes(const std::string& code);
};

}  // namespace virla
