/*
 * Ties a text editor to the number held by Range and draws two arrow boxes beside it. The editor's
 * text is a draft until apply_text parses it, passes it to set_value and writes the stored number
 * back. Enter, loss of focus, the wheel and the arrows go through apply_text, so a half-typed
 * number is committed before a step is added. Changes made elsewhere reach the editor through
 * value_changed.
 */
#include "engine/ui/number_field.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/ui/line_edit.h"
#include "engine/ui/style_box.h"

namespace virla {

NumberField::NumberField(std::string name) : Range(std::move(name)) {
    auto edit = std::make_unique<LineEdit>("Edit");
    edit->set_focus_mode(FocusMode::CLICK);
    edit_ = add_child(std::move(edit));
    edit_->set_internal(true);
    edit_->text_submitted.connect(this, [this](const std::string&) {
        submitted.emit(apply_text());
    });
    edit_->focus_exited.connect(this, [this] { apply_text(); });
    // show_value_ reads edit_, so the editor has to be in place before this connection can fire.
    value_changed.connect(this, [this](double) { show_value_(); });
    mouse_exited.connect(this, [this] { hover_ = 0; });
    set_step(1.0);
    show_value_();
}

std::string NumberField::value_text() const {
    const double s = step();
    // With no step, or a whole one such as 5, the value is written as a rounded integer.
    if (s <= 0.0 || std::floor(s) == s) return std::to_string(static_cast<long long>(std::llround(value())));
    // As many decimals as the step has, up to four.
    int decimals = 1;
    // Step 0.25: k is 2.5, not whole, so decimals becomes 2; then k is 25 and the loop ends. The
    // tolerance absorbs binary rounding error.
    for (double k = s * 10.0; decimals < 4 && std::fabs(k - std::round(k)) > 1e-9; k *= 10.0) ++decimals;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value());
    return buf;
}

void NumberField::show_value_() {
    // set_text sends the caret to the end, so text that already matches is left alone.
    if (edit_->text() != value_text()) edit_->set_text(value_text());
}

double NumberField::apply_text() {
    std::string text = edit_->text();
    for (char& c : text)
        if (c == ',') c = '.';
    char* end = nullptr;
    const double typed = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it can't use: "12 px" gives 12, while "abc" leaves end
    // at the start. isfinite refuses "inf" and "nan".
    const bool number = end && end != text.c_str() && std::isfinite(typed);
    if (number) set_value(typed);
    // set_value emits nothing when the snapped number equals the held one, so leftover text has to
    // be replaced here.
    show_value_();
    return value();
}

bool NumberField::is_editing() const { return edit_->has_focus(); }

void NumberField::step_by(int steps) {
    // The draft counts first: with 5 held, 20 typed and a step of 1, one step up aims at 21.
    apply_text();
    set_value(value() + steps * (step() > 0.0 ? step() : 1.0));
}

Rect2 NumberField::arrow_rect(bool up) const {
    const float h = size().y * 0.5f;
    return Rect2(glm::vec2(size().x - ARROW_WIDTH, up ? 0.0f : h), glm::vec2(ARROW_WIDTH, h));
}

glm::vec2 NumberField::get_minimum_size() const {
    const glm::vec2 e = edit_->combined_minimum_size();
    return {e.x + ARROW_WIDTH + 2.0f, std::max(e.y, 20.0f)};
}

void NumberField::layout_children_() {
    edit_->place_(Rect2(glm::vec2(0.0f), glm::vec2(std::max(size().x - ARROW_WIDTH - 2.0f, 0.0f), size().y)));
}

void NumberField::draw(Canvas& canvas) {
    Color ink;
    if (!find_theme_color("arrow_color", &ink)) ink = get_theme_color("font_color", "Button");
    for (bool up : {true, false}) {
        const int dir = up ? 1 : -1;
        const char* state = held_ == dir ? "arrow_pressed" : hover_ == dir ? "arrow_hover" : "arrow";
        StyleBoxPtr box = get_theme_stylebox(state);
        if (!box) box = get_theme_stylebox("arrow");
        if (!box) box = get_theme_stylebox(held_ == dir ? "pressed" : hover_ == dir ? "hover" : "normal", "Button");
        const Rect2 r = arrow_rect(up);
        const Rect2 inner(r.position + glm::vec2(1.0f), r.size - glm::vec2(2.0f));
        if (box) box->draw(canvas, inner);
        const glm::vec2 c = inner.position + inner.size * 0.5f;
        const float w = std::min(inner.size.x, inner.size.y) * 0.28f;
        if (up)
            canvas.draw_polygon({c + glm::vec2(-w, w * 0.6f), c + glm::vec2(w, w * 0.6f), c + glm::vec2(0.0f, -w * 0.6f)}, ink);
        else
            canvas.draw_polygon({c + glm::vec2(-w, -w * 0.6f), c + glm::vec2(0.0f, w * 0.6f), c + glm::vec2(w, -w * 0.6f)}, ink);
    }
}

void NumberField::gui_input(InputEvent& event) {
    auto arrow_at = [this](glm::vec2 p) {
        if (arrow_rect(true).has_point(p)) return 1;
        if (arrow_rect(false).has_point(p)) return -1;
        return 0;
    };
    if (event.is_mouse_motion()) {
        hover_ = arrow_at(event.position);
        return;
    }
    if (!event.is_mouse_button()) return;
    if (event.button == MouseButton::WHEEL_UP || event.button == MouseButton::WHEEL_DOWN) {
        if (event.pressed) step_by(event.button == MouseButton::WHEEL_UP ? 1 : -1);
        accept_event();
        return;
    }
    if (event.button != MouseButton::LEFT) return;
    if (event.pressed) {
        held_ = arrow_at(event.position);
        if (held_ != 0) accept_event();
    } else {
        // The step happens on release, and only over the arrow that took the press; sliding off it
        // cancels.
        if (held_ != 0 && arrow_at(event.position) == held_) step_by(held_);
        if (held_ != 0) accept_event();
        held_ = 0;
    }
}

}  // namespace virla
