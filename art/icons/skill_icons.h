#pragma once
// The icon atlas of the action slots: 8 × 8 cells of 64 pixels, one readable glyph
// per skill icon index, the two potions and the empty cell, painted in code.
#include <string>

#include "engine/render/texture.h"

namespace virla::art {

class SkillIcons {
public:
    static constexpr const char* PATH = "res://assets/game/ui/skill_icons.png";
    static constexpr int CELL = 64;
    static constexpr int GRID = 8;
    static constexpr int HP_POTION = 7;
    static constexpr int MP_POTION = 8;
    static constexpr int EMPTY = 15;
    // The highest index that has a glyph of its own; higher cells repeat the generic one.
    static constexpr int LAST = 32;

    // Registers the atlas path (once; later calls do nothing).
    static void install();
    // The atlas through the registry (a real file at PATH wins).
    static TexturePtr texture();
    // The atlas painted in code.
    static TexturePtr paint();
};

}  // namespace virla::art
