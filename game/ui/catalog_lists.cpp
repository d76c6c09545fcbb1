/*
 * Holds the sample chest's tables and the rules that go with them: which definitions belong to a
 * category, in what order they are listed, and how free copies reach a bag. The listing functions
 * read the maps they are given and return shared pointers to the same definitions, not copies.
 * take_set() goes through take_copy() for its pieces, so both ways of taking make items alike. The
 * functions keep no state between calls.
 */
#include "game/ui/catalog_lists.h"

#include <algorithm>
#include <tuple>

#include "core/defs/item_def.h"
#include "core/defs/set_def.h"
#include "core/defs/talents_def.h"
#include "core/rules/formulas.h"
#include "core/rules/inventory.h"
#include "core/rules/item_instance.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "game/style/game_names.h"

namespace virla {

const std::array<CatalogLists::Tab, 13> CatalogLists::TABS = {{
    {I18n::mark("Armas"), "weapon"},
    {I18n::mark("Escudos"), "offhand"},
    {I18n::mark("Cabeza"), "head"},
    {I18n::mark("Torso"), "chest"},
    {I18n::mark("Piernas"), "legs"},
    {I18n::mark("Manos"), "hands"},
    {I18n::mark("Pies"), "feet"},
    {I18n::mark("Consumibles"), "consumable"},
    {I18n::mark("Técnicas"), "technique"},
    {I18n::mark("Joyas"), "jewel"},
    {I18n::mark("Compañeros"), "companion"},
    {I18n::mark("Capas"), "back"},
    {I18n::mark("Sets"), "sets"},
}};

const std::array<CatalogLists::PathFilter, 6> CatalogLists::PATHS = {{
    {I18n::mark("Todas las virlas"), "all"},
    {I18n::mark("Espada"), "blade"},
    {I18n::mark("Arco"), "bow"},
    {I18n::mark("Báculo"), "staff"},
    {I18n::mark("Hacha"), "axe"},
    {I18n::mark("Para todas"), ""},
}};

const std::map<std::string, std::string> CatalogLists::FAMILIES = {
    {"blade", I18n::mark("placas")},
    {"bow", I18n::mark("cuero")},
    {"staff", I18n::mark("túnicas")},
    {"axe", I18n::mark("placas")},
};

const char* const CatalogLists::ANY_PATH = I18n::mark("Para todas las virlas");

int64_t CatalogLists::take_copy(Inventory& inventory, const std::shared_ptr<const ItemDef>& def,
                                const std::string& rarity, int64_t upgrade) {
    if (!def) return 0;
    const bool gear = def->is_equippable();
    // What is not gear is forced to common and +0, whatever was chosen. The max keeps the count at
    // 1 or more if a definition has a stack_max of 0.
    auto item = ItemInstance::make(def, gear ? rarity : "common", std::max<int64_t>(def->stack_max, 1),
                                   gear ? upgrade : 0);
    // Rolled after make() because it reads the rarity the item ended up with.
    item->qualities = GameState::roll_qualities(*def, item->rarity);
    // What add() returns is taken as the units that found no room: a stack of 20 with 5 returned
    // counts as 15 placed.
    return item->count - inventory.add(item);
}

bool CatalogLists::take_set(Inventory& inventory, const SetDef& set, const ItemMap& items, const std::string& rarity,
                            int64_t upgrade) {
    // Checked before the first piece goes in, so a bag with 4 free cells refuses a set of 5 pieces
    // and stays as it was.
    if (inventory.free_slots() < static_cast<int64_t>(set.pieces.size())) return false;
    for (const auto& id : set.pieces) take_copy(inventory, items.get(id), rarity, upgrade);
    return true;
}

std::vector<std::shared_ptr<ItemDef>> CatalogLists::items_in(const std::string& tab, const ItemMap& items) {
    std::vector<std::shared_ptr<ItemDef>> out;
    // Ammunition has no tab of its own and is listed with the consumables.
    for (const auto& [id, def] : items)
        if (def->slot == tab || (tab == "consumable" && def->slot == "ammo")) out.push_back(def);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return std::tie(a->tier, a->req_level, a->name) < std::tie(b->tier, b->req_level, b->name);
    });
    return out;
}

int CatalogLists::path_order(const SetDef& set, const TalentsDef* talents) {
    if (set.path.empty() || !talents) return -1;
    auto path = talents->path(set.path);
    return path ? path->index : -1;
}

std::string CatalogLists::set_tree(const SetDef& set, const ItemMap& items) {
    if (set.pieces.empty()) return "";
    auto first = items.get(set.pieces.front());
    return first ? first->tree : "";
}

std::vector<std::shared_ptr<SetDef>> CatalogLists::sorted_sets(const SetMap& sets, const ItemMap& items,
                                                              const TalentsDef* talents) {
    struct Keyed {
        std::tuple<int, int, int64_t> key;
        std::shared_ptr<SetDef> set;
    };
    std::vector<Keyed> keyed;
    for (const auto& [id, set] : sets) {
        // Sets whose first piece is missing keep tree -1 and sort to the front; a tree not found
        // in Formulas::TREES gets -1 too. Tuples compare left to right, so {0, 1, 3} comes before
        // {1, 0, 1}, and the name settles equal keys.
        std::tuple<int, int, int64_t> key{-1, -1, 0};
        if (auto first = set->pieces.empty() ? nullptr : items.get(set->pieces.front())) {
            int tree = -1;
            for (std::size_t i = 0; i < Formulas::TREES.size(); ++i)
                if (Formulas::TREES[i] == first->tree) tree = static_cast<int>(i);
            key = {tree, path_order(*set, talents), first->tier};
        }
        keyed.push_back({key, set});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.key != b.key) return a.key < b.key;
        return a.set->name < b.set->name;
    });
    std::vector<std::shared_ptr<SetDef>> out;
    for (auto& k : keyed) out.push_back(k.set);
    return out;
}

std::string CatalogLists::family_title(const std::string& tree) {
    // No tree gives the title for everyone, a tree without a family word gives the one for other
    // sets, and the rest join the tree's name with its family word.
    if (tree.empty()) return I18n::t(ANY_PATH);
    auto family = FAMILIES.find(tree);
    if (family == FAMILIES.end()) return I18n::t("Otros sets");
    auto name = GameNames::TREES.find(tree);
    return (name != GameNames::TREES.end() ? I18n::t(name->second) : I18n::t("Otros")) + " · " +
           I18n::t(family->second);
}

}  // namespace virla
