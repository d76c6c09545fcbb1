#pragma once
// The item icon stand-ins: one painted picture for every item of the data under
// "assets/game/icons/<item id>.png", and the fallback pictures of the inventory,
// registered with the art registry so a real file at the same path wins.
#include <string>

namespace virla {

struct ItemDef;

class ItemIcons {
public:
    ItemIcons() = delete;
    // Where an item's own picture lives, and the folder of the bought icon set.
    static constexpr const char* ICON_PATH = "assets/game/icons/%s.png";
    static constexpr const char* ICON_DIR = "assets/third_party/murvelotan_rpg_items/icons/";
    // Registers the pictures once per loaded data (safe to call every time).
    static void install();
    // The painted family of an item ("sword", "head", "potion_hp" ...).
    static std::string family(const ItemDef& def);
};

}  // namespace virla
