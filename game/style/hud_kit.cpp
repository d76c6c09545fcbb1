/*
 * Sets up labels, ribbons and screen-filling controls for the HUD, fades them, and keeps texts
 * that name keys up to date. The controls it makes or styles ignore the mouse, so they do not take
 * clicks meant for what lies beneath. A fade is held in a tween pointer that the caller keeps and
 * passes again, which lets a new fade replace the old one. Key hints are written once at the start
 * and again on each settings signal for "keys".
 */
#include "game/style/hud_kit.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/canvas.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "engine/ui/window.h"
#include "game/services/key_names.h"
#include "game/services/settings.h"
#include "game/style/ui_theme.h"

namespace virla::hud {

namespace {

// Splits the width into a fading quarter, a solid half and a fading quarter: 100 pixels become 25,
// 50 and 25.
void band(Canvas& canvas, const Rect2& r, const Color& c) {
    // Keeps the colour's own red, green and blue at alpha 0, so the ends fade without shifting
    // towards black.
    const Color clear(c.r, c.g, c.b, 0.0f);
    const float q = r.size.x * 0.25f;
    canvas.draw_rect_colors(Rect2(r.position, glm::vec2(q, r.size.y)), clear, c, c, clear);
    canvas.draw_rect(Rect2(r.position + glm::vec2(q, 0.0f), glm::vec2(r.size.x - 2.0f * q, r.size.y)), c);
    canvas.draw_rect_colors(Rect2(r.position + glm::vec2(r.size.x - q, 0.0f), glm::vec2(q, r.size.y)), c, clear, clear, c);
}

}  // namespace

std::unique_ptr<Control> ribbon(Color color, Color edge) {
    auto c = std::make_unique<Control>("Ribbon");
    c->set_anchors_preset(LayoutPreset::FULL_RECT);
    c->set_mouse_filter(MouseFilter::IGNORE);
    c->draw_callback = [color, edge](Control& self, Canvas& canvas) {
        const glm::vec2 s = self.size();
        // The edge lines take 3% of the height but at least one pixel: 100 gives 3, while 20 would
        // give 0.6 and is raised to 1.
        const float h = std::max(1.0f, s.y * 0.03f);
        band(canvas, Rect2(glm::vec2(0.0f), s), color);
        band(canvas, Rect2(glm::vec2(0.0f), glm::vec2(s.x, h)), edge);
        band(canvas, Rect2(glm::vec2(0.0f, s.y - h), glm::vec2(s.x, h)), edge);
    };
    return c;
}

void title(Label& label, int size, Color color, Color edge) {
    label.set_anchors_preset(LayoutPreset::FULL_RECT);
    label.set_font_size(size);
    label.set_font_color(color);
    // A sixth of the font size, but at least 5: size 48 gets 8, size 24 would get 4 and is raised
    // to 5.
    label.set_outline(std::max(5, static_cast<int>(std::lround(size / 6.0))), edge);
    label.set_horizontal_alignment(HAlign::CENTER);
    label.set_vertical_alignment(VAlign::CENTER);
    label.set_mouse_filter(MouseFilter::IGNORE);
    // Makes the label its parent's last child, after a ribbon added earlier. A label without a
    // parent skips this, so attach it first.
    if (Node* p = label.parent()) p->move_child(&label, p->child_count() - 1);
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
    // Stopped before the new tween starts, or both would write the opacity and the old one could
    // still hide the control at its end.
    if (running) running->kill();
    control->show();
    running = control->create_tween();
    // The start value is read from the control, so a fade that interrupts another goes on from the
    // opacity reached.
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

void on_keys_changed(Node* owner, std::function<void()> then) {
    Settings* settings = Settings::instance;
    if (!settings || !owner || !then) return;
    // The signal is connected with the owner, which ends the link when the owner goes; that is
    // what lets key_hint_follows capture a bare bar pointer.
    settings->changed.connect(owner, [then = std::move(then)](const std::string& key) {
        if (key == "keys") then();
    });
}

void key_hint_follows(TitleBar* bar, const std::string& action, const std::string& fallback) {
    if (!bar || !bar->hint_label()) return;
    auto name = [bar, action, fallback] { bar->hint_label()->set_text("[" + KeyNames::of(action, fallback) + "]"); };
    // The signal reports later changes alone, so the first text has to be set here.
    name();
    on_keys_changed(bar, name);
}

}  // namespace virla::hud
