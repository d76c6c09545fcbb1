/*
 * Maps a range's value to a place on a track and back, draws the two widgets from theme items, and
 * turns mouse and key events into value changes. position_of and ratio_at are opposite mappings
 * built on the same radius_, which keeps the grabber under the pointer during a drag. Input
 * doesn't move the grabber directly: gui_input writes through set_ratio or set_value, and draw
 * works the place out again from ratio(). The progress bar shares the range but only displays it.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>


namespace virla {

Slider::Slider(std::string name, bool vertical) : Range(std::move(name)), vertical_(vertical) {
    set_focus_mode(FocusMode::ALL);
}

// An icon wins over the constant, and its longer side counts: 24 by 16 gives 12. A constant of
// zero or less falls back to 9.
float Slider::radius_() const {
    int r = get_theme_constant("grabber_radius");
    if (TexturePtr icon = get_theme_icon("grabber")) return static_cast<float>(std::max(icon->width(), icon->height())) * 0.5f;
    return static_cast<float>(r > 0 ? r : 9);
}

glm::vec2 Slider::get_minimum_size() const {
    float d = radius_() * 2.0f + 2.0f;
    return vertical_ ? glm::vec2(d, 64.0f) : glm::vec2(64.0f, d);
}

// The centre stays one radius inside both ends. With length 118 and radius 9 the travel is 100, so
// ratio 0.25 gives 34 horizontally and 84 vertically.
float Slider::position_of(double ratio) const {
    float r = radius_();
    float len = (vertical_ ? size().y : size().x) - 2.0f * r;
    float t = static_cast<float>(std::clamp(ratio, 0.0, 1.0));
    // Vertical sliders grow upward.
    return vertical_ ? r + (1.0f - t) * len : r + t * len;
}

// The travel is held to at least 1, so a control no longer than its grabber doesn't divide by
// zero. Points past the ends clamp to 0 or 1.
double Slider::ratio_at(glm::vec2 local) const {
    float r = radius_();
    float len = std::max((vertical_ ? size().y : size().x) - 2.0f * r, 1.0f);
    double t = ((vertical_ ? local.y : local.x) - r) / len;
    return std::clamp(vertical_ ? 1.0 - t : t, 0.0, 1.0);
}

void Slider::draw(Canvas& canvas) {
    const float r = radius_();
    const float thick = 8.0f;
    const glm::vec2 sz = size();
    // The track reaches half its thickness beyond the grabber's travel at both ends: length 118
    // and radius 9 give 5 to 113.
    Rect2 track = vertical_ ? Rect2(std::floor((sz.x - thick) * 0.5f), r - thick * 0.5f, thick, sz.y - 2 * r + thick)
                            : Rect2(r - thick * 0.5f, std::floor((sz.y - thick) * 0.5f), sz.x - 2 * r + thick, thick);
    if (StyleBoxPtr s = get_theme_stylebox("slider")) s->draw(canvas, track);
    float g = position_of(ratio());
    Rect2 filled = track;
    if (vertical_) {
        // Vertical fill runs from the grabber down to the track's end, so both position and size
        // change.
        filled.position.y = g;
        filled.size.y = track.end().y - g;
    } else {
        filled.size.x = g - track.position.x;
    }
    if (StyleBoxPtr a = get_theme_stylebox("grabber_area"); a && (vertical_ ? filled.size.y : filled.size.x) > 1.0f)
        a->draw(canvas, filled);
    // A single tick would divide by zero below. Five ticks sit at ratios 0, 0.25, 0.5, 0.75 and 1,
    // in line with the grabber's centre.
    if (ticks_ > 1) {
        Color tc = get_theme_color("grabber_rim");
        tc.a *= 0.6f;
        for (int i = 0; i < ticks_; ++i) {
            float p = position_of(static_cast<double>(i) / (ticks_ - 1));
            if (vertical_) canvas.draw_rect(Rect2(track.end().x + 2, p - 1, 5, 2), tc);
            else canvas.draw_rect(Rect2(p - 1, track.end().y + 2, 2, 5), tc);
        }
    }
    glm::vec2 c = vertical_ ? glm::vec2(sz.x * 0.5f, g) : glm::vec2(g, sz.y * 0.5f);
    bool hot = is_hovered() || dragging_ || has_focus();
    TexturePtr icon = get_theme_icon(hot ? "grabber_highlight" : "grabber");
    // Without a highlight icon the normal one is used; circles are drawn only when neither exists.
    if (!icon && hot) icon = get_theme_icon("grabber");
    if (icon) {
        glm::vec2 is(static_cast<float>(icon->width()), static_cast<float>(icon->height()));
        canvas.draw_texture(icon, glm::floor(c - is * 0.5f));
    } else {
        Color fill = get_theme_color("grabber_color");
        if (hot) fill = color_lightened(fill, 0.3f);
        canvas.draw_circle(c + glm::vec2(0, 1.0f), r, Color(0, 0, 0, 0.18f));
        canvas.draw_circle(c, r, get_theme_color("grabber_rim"));
        canvas.draw_circle(c, r - 2.0f, fill);
    }
}

void Slider::gui_input(InputEvent& ev) {
    if (!editable_) return;
    if (ev.is_mouse_button()) {
        if (ev.button == MouseButton::LEFT) {
            if (ev.pressed) {
                dragging_ = true;
                // Stored before set_ratio, so a plain click that moves the value also counts as a
                // change on release.
                drag_start_value_ = value();
                drag_started.emit();
                set_ratio(ratio_at(ev.position));
            } else if (dragging_) {
                // Cleared before the signal, so handlers already see is_dragging() as false.
                // Dragging away and back to the start value reports false.
                dragging_ = false;
                drag_ended.emit(value() != drag_start_value_);
            }
            accept_event();
        } else if (ev.pressed && (ev.button == MouseButton::WHEEL_UP || ev.button == MouseButton::WHEEL_DOWN)) {
            // Without a step, one notch is a twentieth of the range: 5 for 0 to 100.
            double st = step() > 0 ? step() : (max_value() - min_value()) / 20.0;
            set_value(value() + (ev.button == MouseButton::WHEEL_UP ? st : -st));
            accept_event();
        }
    } else if (ev.is_mouse_motion() && dragging_) {
        set_ratio(ratio_at(ev.position));
        accept_event();
    } else if (ev.is_key() && ev.pressed && has_focus()) {
        double st = step() > 0 ? step() : (max_value() - min_value()) / 20.0;
        // Only the arrows along the slider's own axis count; the other two are left unaccepted.
        bool dec = vertical_ ? ev.physical == key::DOWN : ev.physical == key::LEFT;
        bool inc = vertical_ ? ev.physical == key::UP : ev.physical == key::RIGHT;
        if (dec || inc) {
            set_value(value() + (inc ? st : -st));
            accept_event();
        } else if (ev.physical == key::HOME || ev.physical == key::END) {
            set_value(ev.physical == key::HOME ? min_value() : max_value());
            accept_event();
        }
    }
}

ProgressBar::ProgressBar(std::string name) : Range(std::move(name)) {
    set_step(0.0);
    set_mouse_filter(MouseFilter::PASS);
}

glm::vec2 ProgressBar::get_minimum_size() const {
    StyleBoxPtr b = get_theme_stylebox("background");
    FontPtr f = get_theme_font();
    float h = show_percentage_ ? f->height(get_theme_font_size()) : 8.0f;
    return glm::vec2(16.0f, h) + (b ? b->minimum_size() : glm::vec2(0.0f));
}

void ProgressBar::draw(Canvas& canvas) {
    Rect2 r(glm::vec2(0.0f), size());
    StyleBoxPtr bg = get_theme_stylebox("background");
    if (bg) bg->draw(canvas, r);
    Rect2 c = bg ? bg->content_rect(r) : r;
    // Rounded to whole units: width 150 at ratio 0.333 gives 50. A result of 0 skips the fill.
    float w = std::round(c.size.x * static_cast<float>(ratio()));
    if (w > 0.5f)
        if (StyleBoxPtr fill = get_theme_stylebox("fill")) fill->draw(canvas, Rect2(c.position, {w, c.size.y}));
    if (show_percentage_) {
        FontPtr f = get_theme_font();
        int fs = get_theme_font_size();
        std::string t = std::to_string(static_cast<int>(std::lround(ratio() * 100.0))) + " %";
        float tw = f->text_width(t, fs);
        // The text is placed by its baseline, hence the ascent added to the top of the centred
        // line. The outline goes first so that the glyphs cover its inner part.
        glm::vec2 at(std::floor((size().x - tw) * 0.5f), std::floor((size().y - f->height(fs)) * 0.5f) + f->ascent(fs));
        canvas.draw_string_outline(*f, at, t, fs, 3, Color(0.16f, 0.1f, 0.06f, 0.9f));
        canvas.draw_string(*f, at, t, fs, get_theme_color("font_color"));
    }
}

}  // namespace virla
