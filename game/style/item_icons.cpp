/*
 * Registers a painted picture for the fallback files and for every item of the data whose path the
 * art registry does not have yet. For each item, look_for turns the definition into a look, with
 * family choosing the shape, and the registry receives a function that paints that look. install
 * remembers the data it last served, so repeated calls end early while nothing has changed.
 */
#include "game/style/item_icons.h"

#include <map>

#include "art/art_registry.h"
#include "art/icons/item_icons.h"
#include "core/defs/item_def.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "game/services/data_registry.h"
#include "game/style/loot_colors.h"

namespace virla {

namespace {

// Fallback pictures by file name under the icon folder.
const std::map<std::string, art::ItemIconLook> FALLBACKS = {
    {"Sword.png", {"sword", 1}},       {"Armor_Leather.png", {"chest", 0}}, {"Glove.png", {"hands", 0}},
    {"Potion2_Filled.png", {"potion_hp", 0}}, {"Heart.png", {"heart", 0}},  {"Arrow_Golden.png", {"arrow", 2}},
    {"Dagger.png", {"book", 0, Color(1.0f), Color(0.78f, 0.3f, 0.25f, 1.0f), false, "blade"}},
    {"Dart.png", {"book", 0, Color(1.0f), Color(0.3f, 0.6f, 0.3f, 1.0f), false, "bow"}},
    {"Book3_Closed.png", {"book", 0, Color(1.0f), Color(0.35f, 0.45f, 0.85f, 1.0f), false, "staff"}},
    {"Axe_Small.png", {"book", 0, Color(1.0f), Color(0.75f, 0.45f, 0.2f, 1.0f), false, "axe"}},
    {"Coin.png", {"coin", 2}},
};

// Each word is sought anywhere in the item id. The loop in look_for does not stop at a match and
// the map runs in alphabetical order, so an id with both "boar" and "owl" gets the owl's fur.
const std::map<std::string, Color> COMPANION_FUR = {
    {"chick", Color(0.98f, 0.85f, 0.35f, 1.0f)}, {"ferret", Color(0.8f, 0.62f, 0.4f, 1.0f)},
    {"boar", Color(0.5f, 0.35f, 0.25f, 1.0f)},   {"owl", Color(0.62f, 0.5f, 0.38f, 1.0f)},
    {"phoenix", Color(0.95f, 0.42f, 0.18f, 1.0f)},
};

// Later steps override earlier ones: a jewel's accent replaces the one from its tree, and a
// companion's fur replaces the model tint.
art::ItemIconLook look_for(const ItemDef& def) {
    art::ItemIconLook s;
    s.family = ItemIcons::family(def);
    s.tier = static_cast<int>(def.tier);
    s.tint = Color(def.model_tint.r, def.model_tint.g, def.model_tint.b, 1.0f);
    s.large = def.is_two_handed();
    s.tree = def.tree;
    s.accent = def.tree.empty() ? Color(0.85f, 0.3f, 0.3f, 1.0f) : LootColors::tree(def.tree);
    if (def.is_jewel()) s.accent = LootColors::jewel(def.id);
    if (def.is_companion()) {
        s.tint = Color(0.7f, 0.55f, 0.4f, 1.0f);
        for (const auto& [word, fur] : COMPANION_FUR)
            if (def.id.find(word) != std::string::npos) s.tint = fur;
    }
    // A sum above 2.9 means a nearly white tint, which gloves swap for a reddish brown. (1, 1, 1)
    // adds up to 3 and is replaced; (0.95, 0.95, 0.95) adds up to 2.85 and stays.
    if (def.is_gloves() && s.tint.r + s.tint.g + s.tint.b > 2.9f) s.tint = Color(0.7f, 0.25f, 0.15f, 1.0f);
    return s;
}

}  // namespace

// The first match wins, so order matters: gloves are tested before the weapon trees, and shields
// and capes before armour, which would otherwise return their slot.
std::string ItemIcons::family(const ItemDef& def) {
    if (def.is_weapon()) {
        if (def.is_gloves()) return "hands";
        if (def.tree == "bow") return "bow";
        if (def.tree == "staff") return "staff";
        if (def.tree == "axe") return "axe";
        return "sword";
    }
    if (def.is_shield()) return "shield";
    if (def.is_cape()) return "cape";
    // The slot name serves directly as the family, so a new armour slot also needs a picture under
    // that name.
    if (def.is_armor()) return def.slot;
    if (def.is_companion()) return "companion";
    if (def.is_respec()) return "respec";
    // The mana bottle needs heal_mp above 0 and no heal_hp; an item that restores both, or
    // neither, gets the health bottle.
    if (def.is_consumable()) return def.value("heal_mp") > 0.0 && def.value("heal_hp") <= 0.0 ? "potion_mp" : "potion_hp";
    if (def.is_technique()) return "book";
    if (def.is_jewel()) return "jewel";
    if (def.is_ammo()) return "arrow";
    return "sword";
}

void ItemIcons::install() {
    static const void* installed_for = nullptr;
    static std::size_t installed_count = 0;
    const DataRegistry* data = DataRegistry::instance;
    // Checked against the registry each time: a cleared registry gets its pictures again.
    for (const auto& [file, look] : FALLBACKS) {
        const std::string path = std::string(ICON_DIR) + file;
        // A path already registered is left alone, so this loop can run on every call, and it also
        // runs when no item data is loaded.
        if (!art::ArtRegistry::has(path))
            art::ArtRegistry::add_texture(path, [look = look] { return art::ItemIconArt::paint(look); });
    }
    if (!data || data->items.empty()) return;
    // Returns early if registry, item count and the first item's picture all match. The last test
    // notices an art registry that was emptied while the data stayed the same.
    if (installed_for == data && installed_count == data->items.size() &&
        art::ArtRegistry::has(strf(ICON_PATH, {data->items.begin()->first})))
        return;
    installed_for = data;
    installed_count = data->items.size();
    int added = 0;
    for (const auto& [id, def] : data->items) {
        const std::string path = strf(ICON_PATH, {id});
        if (art::ArtRegistry::has(path)) continue;
        // The look is worked out now and stored by value, so the painter keeps no reference to the
        // item definition.
        art::ArtRegistry::add_texture(path, [look = look_for(*def)] { return art::ItemIconArt::paint(look); });
        ++added;
    }
    // Silent when nothing was added, so repeated calls do not fill the log.
    if (added > 0) log::info(strf("[ui] íconos de ítems: %d hechos en código", {added}));
}

}  // namespace virla
