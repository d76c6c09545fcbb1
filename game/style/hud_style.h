#pragma once
// The HUD's text sizes, their drop shadow and draw order, and the colours of the
// difficulty bands.
#include <map>
#include <string>

#include "engine/render/types.h"
#include "game/style/ui_theme.h"

namespace virla {

class Label;

class HudStyle {
public:
    HudStyle() = delete;

    static constexpr int SMALL = 12;
    static constexpr int MEDIUM = 15;
    static constexpr int BIG = 20;
    static inline const Color SHADOW{0.1f, 0.06f, 0.03f, 0.95f};
    // Band id (trivial, easy, even, hard, deadly) -> colour.
    static const std::map<std::string, Color> DIFFICULTY_COLORS;

    // Draw order of a HUD text by its size: 12 -> 1, 15 -> 2, 20 -> 3, others -> 4.
    static int Z(int size);
    // A HUD label: size and colour, a SHADOW drop shadow (1, 2) from MEDIUM up,
    // else (1, 1), no outline, ignoring the mouse, drawn in the order Z(size).
    static void text(Label& label, int size, Color color = UiTheme::HUD_TEXT);
};

}  // namespace virla
