/*
 * Gives HUD labels one look chosen by font size, with larger standard sizes getting a higher z
 * index, and holds the colours of the difficulty bands.
 */
#include "game/style/hud_style.h"

#include "engine/ui/label.h"

namespace virla {

const std::map<std::string, Color> HudStyle::DIFFICULTY_COLORS = {
    {"trivial", Color(0.66f, 0.66f, 0.64f, 1.0f)},
    {"easy", Color(0.42f, 0.92f, 0.36f, 1.0f)},
    {"even", Color(1.0f, 0.87f, 0.3f, 1.0f)},
    {"hard", Color(1.0f, 0.56f, 0.2f, 1.0f)},
    {"deadly", Color(1.0f, 0.3f, 0.26f, 1.0f)},
};

int HudStyle::Z(int size) {
    // Matches exact sizes, not ranges: 13 falls to the default and gets 4, above BIG.
    switch (size) {
        case SMALL: return 1;
        case MEDIUM: return 2;
        case BIG: return 3;
        default: return 4;
    }
}

void HudStyle::text(Label& label, int size, Color color) {
    label.set_font_size(size);
    label.set_font_color(color);
    // Width 0 removes an outline the label may have had, leaving the shadow alone to set the text
    // off.
    label.set_outline(0, SHADOW);
    label.set_shadow(SHADOW, size >= MEDIUM ? glm::vec2(1.0f, 2.0f) : glm::vec2(1.0f, 1.0f), 0);
    label.set_mouse_filter(MouseFilter::IGNORE);
    label.set_z_index(Z(size));
}

}  // namespace virla
