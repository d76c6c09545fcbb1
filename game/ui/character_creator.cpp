#include "game/ui/character_creator.h"

#include "engine/ui/button.h"
#include "game/ui/ui_theme.h"

namespace virla {

namespace {

StyleBoxPtr primary_box(Color fill) {
    auto b = StyleBox::flat(fill);
    b->border_color = UiTheme::WOOD_DARK;
    b->set_corner_radius_all(8.0f);
    b->set_border_width_all(2.0f);
    b->set_content_margin_all(8.0f);
    b->shadow_size = 3.0f;
    b->shadow_color = Color(0.0f, 0.0f, 0.0f, 0.25f);
    b->shadow_offset = glm::vec2(0.0f, 1.5f);
    return b;
}

}  // namespace

void CharacterCreator::primary(Button& button) {
    auto normal = primary_box(UiTheme::GOLD);
    auto hover = primary_box(UiTheme::lightened(UiTheme::GOLD, 0.25f));
    auto pressed = primary_box(UiTheme::darkened(UiTheme::GOLD, 0.12f));
    button.add_theme_stylebox_override("normal", normal);
    button.add_theme_stylebox_override("hover", hover);
    button.add_theme_stylebox_override("pressed", pressed);
    button.add_theme_stylebox_override("hover_pressed", pressed);
    button.add_theme_color_override("font_color", UiTheme::WOOD_DARK);
    button.add_theme_color_override("font_hover_color", UiTheme::WOOD_DARK);
    button.add_theme_color_override("font_pressed_color", UiTheme::WOOD_DARK);
    button.set_font_size(19);
}

}  // namespace virla
