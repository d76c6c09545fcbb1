#pragma once
// The colours loot speaks in: by rarity, by technique tree and by jewel. The drops on
// the ground, the tooltips, the icons and the HUD's announcements all draw with these.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "engine/render/types.h"

namespace virla {

class LootColors {
public:
    LootColors() = delete;
    // Rarity colours in the order the warm-up shows them.
    static const std::array<std::pair<std::string_view, Color>, 4> RARITY;
    static const std::map<std::string, Color, std::less<>> TREE;
    static const std::map<std::string, Color, std::less<>> JEWEL;

    // White for an unknown rarity or tree; a pale blue for an unknown jewel.
    static Color rarity(std::string_view rarity);
    static Color tree(std::string_view tree);
    static Color jewel(std::string_view item_id);
};

}  // namespace virla
