#pragma once
// The sample chest's tables and static rules: its categories and virla filter, the
// family words of the set list, the catalog order of items and sets, and the free
// copies it puts into a bag.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/rules/game_data.h"

namespace virla {

class Inventory;
struct ItemDef;
struct SetDef;
class TalentsDef;

class CatalogLists {
public:
    struct Tab {
        const char* label;  // marked
        const char* key;
    };
    struct PathFilter {
        const char* label;  // marked
        const char* value;
    };
    static const std::array<Tab, 13> TABS;
    static const std::array<PathFilter, 6> PATHS;
    // Weapon tree -> family word (marked).
    static const std::map<std::string, std::string> FAMILIES;
    static const char* const ANY_PATH;

    // A fresh copy (a full stack) of the definition into the bag; the units placed.
    // Equippable items take the rarity and upgrade, the rest are common at +0.
    static int64_t take_copy(Inventory& inventory, const std::shared_ptr<const ItemDef>& def, const std::string& rarity,
                             int64_t upgrade = 0);
    // Every piece of the set, or nothing when the bag has too few free cells.
    static bool take_set(Inventory& inventory, const SetDef& set, const ItemMap& items, const std::string& rarity,
                         int64_t upgrade = 0);
    // The item definitions of a category, by tier, required level, then name.
    static std::vector<std::shared_ptr<ItemDef>> items_in(const std::string& tab, const ItemMap& items);
    // Every set in catalog order: tree of the first piece, its path's place, its tier, then name.
    static std::vector<std::shared_ptr<SetDef>> sorted_sets(const SetMap& sets, const ItemMap& items,
                                                           const TalentsDef* talents = nullptr);
    // The place of the set's talent path in its tree, -1 when none.
    static int path_order(const SetDef& set, const TalentsDef* talents);
    // The weapon tree of the set's first piece ("" when there is no such piece).
    static std::string set_tree(const SetDef& set, const ItemMap& items);
    // The header of a family of items or sets (translated).
    static std::string family_title(const std::string& tree);
};

}  // namespace virla
