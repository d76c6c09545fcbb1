#pragma once
// Item icons painted in code: one small picture per kind of item (weapon of each
// tree, armour piece, shield, cape, companion, potion, technique book, jewel,
// ammunition), coloured by the item's grade and tint, readable at 44 px.
#include <string>

#include "engine/render/texture.h"

namespace virla::art {

struct ItemIconLook {
    std::string family;   // "sword", "bow", "staff", "axe", "shield", "head", "chest", "legs", "hands",
                          // "feet", "cape", "companion", "potion_hp", "potion_mp", "respec", "book",
                          // "jewel", "arrow", "coin", "heart"
    int tier = 0;         // 0 leather/wood .. 3 diamond
    Color tint{1.0f};     // the item's own colour
    Color accent{1.0f};   // technique tree or jewel colour
    bool large = false;   // two-handed weapons
    std::string tree;     // weapon tree, drawn as the emblem of technique books
};

class ItemIconArt {
public:
    static constexpr int SIZE = 64;
    static TexturePtr paint(const ItemIconLook& look);
    // The grade colour of a tier.
    static Color tier_color(int tier);
};

}  // namespace virla::art
