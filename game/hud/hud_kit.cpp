/*
 * Text and control building for the HUD widgets: placeholder filling, outlined labels and
 * full-size roots that ignore the mouse, and an opacity fade whose running tween the caller holds,
 * so that a new fade can replace it.
 */
#include "game/hud/hud_kit.h"

#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "game/ui/ui_theme.h"

namespace virla::hud {

// Values go in from left to right and aren't scanned again, so a percent sign inside a value stays
// as it is. Once the values run out, later placeholders are kept: "%d de %s" with only "3" gives
// "3 de %s".
std::string fill(const std::string& text, std::initializer_list<std::string> values) {
    std::string out;
    auto next = values.begin();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size()) {
            const char c = text[i + 1];
            if (c == '%') {
                out += '%';
                ++i;
                continue;
            }
            if ((c == 'd' || c == 's') && next != values.end()) {
                out += *next++;
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

Label* add_label(Node* parent, const std::string& name, int size, Color color) {
    auto* l = parent->make_child<Label>(name);
    l->set_font_size(size);
    l->set_font_color(color);
    l->set_outline(4, UiTheme::HUD_OUTLINE);
    l->set_mouse_filter(MouseFilter::IGNORE);
    return l;
}

void fade(Control* control, float to, double seconds, std::shared_ptr<Tween>& running) {
    if (!control) return;
    if (running) running->kill();
    control->show();
    running = control->create_tween();
    // The tween starts from the opacity of the moment, so a fade that replaces another goes on
    // without a jump.
    running->tween_float([control] { return control->opacity(); }, [control](float a) { control->set_opacity(a); },
                         to, seconds);
    if (to <= 0.0f) running->tween_callback([control] { control->hide(); });
}

Control* add_full(Node* parent, const std::string& name) {
    auto* c = parent->make_child<Control>(name);
    c->set_anchors_preset(LayoutPreset::FULL_RECT);
    c->set_mouse_filter(MouseFilter::IGNORE);
    return c;
}

}  // namespace virla::hud
