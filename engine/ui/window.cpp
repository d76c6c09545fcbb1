/*
 * Opens and closes a window by showing and hiding its root control, and moves it by its title bar.
 * A cancel press can arrive in two input passes; cancel_pass names the one that may call close(),
 * which then marks the event consumed. A drag runs from TitleBar::gui_input through window(),
 * which climbs to the outermost control below the window root, to drag_window, which clamps the
 * new place. The close button only emits close_requested, so a listener has to do the closing.
 */
#include "engine/ui/window.h"

#include <algorithm>

#include "engine/input/input_map.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"

namespace virla {

void drag_window(Control& window, glm::vec2 motion, glm::vec2 screen, float keep_sides, float keep_bottom) {
    glm::vec2 p = window.global_position() + motion;
    glm::vec2 size = window.size();
    // With a window 300 wide, a screen 1280 wide and keep_sides 80, x stays between -220 and 1200.
    p.x = std::clamp(p.x, keep_sides - size.x, screen.x - keep_sides);
    // The max keeps the upper bound from falling below 0 on a screen shorter than keep_bottom;
    // std::clamp needs ordered bounds.
    p.y = std::clamp(p.y, 0.0f, std::max(screen.y - keep_bottom, 0.0f));
    window.set_global_position(p);
}

// ---------------------------------------------------------------- window layer

WindowLayer::WindowLayer(std::string name, int layer) : CanvasLayer(std::move(name), layer) {
    root_ = make_child<Control>("Root");
    root_->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    root_->set_mouse_filter(MouseFilter::IGNORE);
    // TitleBar::window() stops below this flag; without it a drag would move the full-screen root.
    root_->window_root = true;
    root_->hide();
}

void WindowLayer::open() {
    // Opening twice emits nothing the second time; listeners of opened run with the root already
    // shown.
    if (is_open()) return;
    root_->show();
    opened.emit();
}

void WindowLayer::close() {
    if (!is_open()) return;
    root_->hide();
    closed.emit();
}

bool WindowLayer::is_cancel(const InputEvent& ev) const {
    if (!cancel_action.empty() && InputMap::instance().has_action(cancel_action))
        return ev.is_action_pressed(cancel_action);
    return ev.is_key_pressed(key::ESCAPE);
}

void WindowLayer::input(InputEvent& ev) {
    // A closed window leaves the event unconsumed for others.
    if (cancel_pass == CancelPass::RAW && is_open() && is_cancel(ev)) {
        close();
        ev.consumed = true;
    }
}

void WindowLayer::unhandled_input(InputEvent& ev) {
    if (cancel_pass == CancelPass::UNHANDLED && is_open() && is_cancel(ev)) {
        close();
        ev.consumed = true;
    }
}

// ---------------------------------------------------------------- title bar

TitleBar::TitleBar(std::string title, std::string key_hint, bool closable) : PanelContainer("TitleBar") {
    set_theme_type_variation("TitleBar");
    set_cursor_shape(CursorShape::MOVE);
    auto* row = make_child<HBoxContainer>("Row");
    row->set_mouse_filter(MouseFilter::PASS);
    title_ = row->make_child<Label>("Title", std::move(title));
    title_->set_theme_type_variation("TitleLabel");
    title_->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    if (!key_hint.empty()) {
        hint_ = row->make_child<Label>("KeyHint", std::move(key_hint));
        hint_->set_theme_type_variation("TitleHint");
    }
    if (closable) {
        close_ = row->make_child<Button>("Close", "\u00d7");
        close_->set_theme_type_variation("TitleClose");
        close_->set_flat(true);
        close_->set_focus_mode(FocusMode::NONE);
        close_->set_size_flags_vertical(SIZE_SHRINK_CENTER);
        close_->pressed.connect(this, [this] { close_requested.emit(); });
    }
}

Control* TitleBar::window() const {
    Control* w = const_cast<TitleBar*>(this);
    while (Control* p = w->parent_control()) {
        if (w->is_top_level() || p->window_root) break;
        w = p;
    }
    return w;
}

void TitleBar::gui_input(InputEvent& ev) {
    if (ev.is_mouse_button() && ev.button == MouseButton::LEFT) {
        accept_event();
        return;
    }
    if (ev.is_mouse_motion() && (ev.button_mask & mouse_mask(MouseButton::LEFT))) {
        Gui* g = gui();
        // With no Gui, the huge size puts the right and bottom limits far out of reach.
        glm::vec2 screen = g ? g->viewport_size() : glm::vec2(1e6f);
        drag_window(*window(), ev.relative, screen, keep_sides, keep_bottom);
        accept_event();
    }
}

}  // namespace virla
