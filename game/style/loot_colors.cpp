/*
 * Looks up loot colours by rarity, technique tree or jewel id, with a fixed fallback colour for
 * ids not in the tables, so callers get a usable colour without checking first.
 */
#include "game/style/loot_colors.h"

namespace virla {

// An array rather than a map because its order is shown; rarity searches its four entries one by
// one.
const std::array<std::pair<std::string_view, Color>, 4> LootColors::RARITY = {{
    {"common", {0.95f, 0.95f, 0.95f, 1.0f}},
    {"magic", {0.4f, 0.6f, 1.0f, 1.0f}},
    {"rare", {1.0f, 0.8f, 0.25f, 1.0f}},
    {"legendary", {1.0f, 0.42f, 0.04f, 1.0f}},
}};
// The transparent comparator lets find take a string_view without building a std::string for each
// lookup.
const std::map<std::string, Color, std::less<>> LootColors::TREE = {
    {"blade", {1.0f, 0.56f, 0.26f, 1.0f}},
    {"bow", {0.45f, 0.95f, 0.5f, 1.0f}},
    {"staff", {0.72f, 0.52f, 1.0f, 1.0f}},
    {"axe", {0.95f, 0.4f, 0.22f, 1.0f}}};
const std::map<std::string, Color, std::less<>> LootColors::JEWEL = {
    {"gem_alba", {1.0f, 0.74f, 0.5f, 1.0f}}, {"gem_ocaso", {0.74f, 0.4f, 1.0f, 1.0f}}};

Color LootColors::jewel(std::string_view item_id) {
    auto it = JEWEL.find(item_id);
    return it != JEWEL.end() ? it->second : Color(0.55f, 0.85f, 1.0f, 1.0f);
}

Color LootColors::rarity(std::string_view rarity) {
    for (const auto& [id, c] : RARITY)
        if (id == rarity) return c;
    return Color(1.0f);
}

Color LootColors::tree(std::string_view tree) {
    auto it = TREE.find(tree);
    return it != TREE.end() ? it->second : Color(1.0f);
}

}  // namespace virla
