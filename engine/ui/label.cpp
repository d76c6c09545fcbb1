/*
 * Breaks text into lines, then measures and paints them with the theme's font, size, colours and
 * constants. wrap_text does the splitting for both measuring and drawing, so the minimum size and
 * the painted text follow the same breaks. Changing the text, wrapping or clipping queues a
 * layout. With autowrap the minimum height comes from the width the label already has, so it is
 * only right once a layout has given it one.
 */
#include "engine/ui/label.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace virla {

// Returns at least one line: empty text gives one empty line, and "a\n" gives "a" and "". Spaces
// inside a line are kept, while the one at a word break is dropped.
std::vector<std::string> wrap_text(const Font& font, int size, const std::string& text, float width) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t nl = text.find('\n', start);
        std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (width <= 0.0f) {
            out.push_back(para);
        } else {
            std::string line;
            std::size_t i = 0;
            // Tells an empty first word from no word yet. For " a" the first word is empty, and
            // without this flag the leading space would be lost.
            bool any = false;
            while (i <= para.size()) {
                std::size_t sp = para.find(' ', i);
                std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
                std::string trial = line.empty() && !any ? word : line + " " + word;
                if (!any || font.text_width(trial, size) <= width) {
                    line = trial;
                    any = true;
                } else {
                    out.push_back(line);
                    line = word;
                }
                // A word wider than the line is cut between letters.
                while (font.text_width(line, size) > width && utf8_length(line) > 1) {
                    // keep counts down until the piece fits but stops at one letter, so each pass
                    // shortens the line and the loop ends even when a single letter is too wide.
                    // With letters 10 wide and a width of 25, "abcde" gives "ab", "cd" and a rest
                    // "e" that the next word may join.
                    std::size_t n = utf8_length(line), keep = n - 1;
                    while (keep > 1 && font.text_width(line.substr(0, utf8_offset(line, keep)), size) > width) --keep;
                    std::size_t cut = utf8_offset(line, keep);
                    out.push_back(line.substr(0, cut));
                    line = line.substr(cut);
                }
                if (sp == std::string::npos) break;
                i = sp + 1;
            }
            out.push_back(line);
        }
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return out;
}

Label::Label(std::string name, std::string text) : Control(std::move(name)), text_(std::move(text)) {
    set_mouse_filter(MouseFilter::IGNORE);
    set_size_flags_vertical(SIZE_SHRINK_CENTER);
}

void Label::set_text(std::string text) {
    // Setting the same text again, for example every frame, costs no layout.
    if (text == text_) return;
    text_ = std::move(text);
    queue_layout();
}

void Label::set_outline(int size, Color color) {
    add_theme_constant_override("outline_size", size);
    add_theme_color_override("font_outline_color", color);
}

void Label::set_shadow(Color color, glm::vec2 offset, int outline) {
    add_theme_color_override("font_shadow_color", color);
    // Theme constants are whole numbers, so the offset is cut toward zero: 1.8 becomes 1 and -0.5
    // becomes 0.
    add_theme_constant_override("shadow_offset_x", static_cast<int>(offset.x));
    add_theme_constant_override("shadow_offset_y", static_cast<int>(offset.y));
    add_theme_constant_override("shadow_outline_size", outline);
}

// Turning bold off also sets an override, with the regular face; it does not bring back the
// theme's own font.
void Label::set_bold(bool on) { add_theme_font_override("font", Fonts::get(on ? Fonts::BOLD : Fonts::REGULAR)); }

void Label::set_autowrap(bool on) {
    autowrap_ = on;
    queue_layout();
}

void Label::set_clip_text(bool on) {
    clip_ = on;
    queue_layout();
}

// The step from one baseline to the next, so it includes the spacing below the line.
float Label::line_height() const {
    FontPtr f = get_theme_font();
    return f->height(font_size()) + static_cast<float>(get_theme_constant("line_spacing"));
}

float Label::text_width() const {
    FontPtr f = get_theme_font();
    float w = 0.0f;
    for (const auto& l : wrap_text(*f, font_size(), text_, 0.0f)) w = std::max(w, f->text_width(l, font_size()));
    return std::ceil(w);
}

std::vector<std::string> Label::lines() const {
    FontPtr f = get_theme_font();
    // Kept at 1 or more because wrap_text takes a width of 0 or less as no wrapping, which would
    // leave a label without a size unwrapped.
    return wrap_text(*f, font_size(), text_, autowrap_ ? std::max(size().x, 1.0f) : 0.0f);
}

glm::vec2 Label::get_minimum_size() const {
    FontPtr f = get_theme_font();
    int fs = font_size();
    // A label that has no width yet is measured unwrapped, one line per paragraph.
    std::vector<std::string> ls = autowrap_ && size().x > 0 ? lines() : wrap_text(*f, fs, text_, 0.0f);
    float w = 0.0f;
    if (!autowrap_ && !clip_)
        for (const auto& l : ls) w = std::max(w, f->text_width(l, fs));
    float lh = line_height();
    // The last line has no spacing below it: 3 lines of height 20 with a spacing of 4 need 3 * 24
    // - 4 = 68.
    float h = ls.empty() ? lh : lh * static_cast<float>(ls.size()) - static_cast<float>(get_theme_constant("line_spacing"));
    if (clip_) h = lh;
    // Room for the outline around the glyphs.
    float pad = std::ceil(static_cast<float>(get_theme_constant("outline_size")) * 0.5f);
    return glm::ceil(glm::vec2(w + 2.0f * pad, h));
}

void Label::draw(Canvas& canvas) {
    if (text_.empty()) return;
    FontPtr f = get_theme_font();
    const int fs = font_size();
    // Clipped text is not wrapped, even with autowrap on; only its first line is painted below.
    const std::vector<std::string> ls = clip_ ? wrap_text(*f, fs, text_, 0.0f) : lines();
    const float lh = line_height();
    const float ascent = f->ascent(fs);
    float total = lh * static_cast<float>(ls.size()) - static_cast<float>(get_theme_constant("line_spacing"));
    float y = 0.0f;
    // Rounded down to a whole pixel. The result is negative when the text is taller than the
    // label, which then overflows evenly at top and bottom.
    if (v_align_ == VAlign::CENTER) y = std::floor((size().y - total) * 0.5f);
    else if (v_align_ == VAlign::BOTTOM) y = size().y - total;

    const Color color = get_theme_color("font_color");
    const int outline = get_theme_constant("outline_size");
    const Color outline_color = get_theme_color("font_outline_color");
    Color shadow(0.0f);
    const bool shadow_set = find_theme_color("font_shadow_color", &shadow);
    const glm::vec2 shadow_off(static_cast<float>(get_theme_constant("shadow_offset_x")),
                               static_cast<float>(get_theme_constant("shadow_offset_y")));
    const int shadow_outline = get_theme_constant("shadow_outline_size");
    // A shadow with no offset and no outline would lie exactly under the text, so it is skipped.
    const bool has_shadow = shadow_set && shadow.a > 0.0f && (shadow_off != glm::vec2(0.0f) || shadow_outline > 0);
    float pad = std::ceil(static_cast<float>(outline) * 0.5f);
    if (clip_) canvas.push_clip(Rect2(glm::vec2(0.0f), size()));
    for (std::size_t i = 0; i < ls.size(); ++i) {
        const std::string& line = ls[i];
        // Leaves only the loop, so the clip pushed above is still popped.
        if (clip_ && i > 0) break;
        float w = f->text_width(line, fs);
        float x = pad;
        if (h_align_ == HAlign::CENTER) x = std::floor((size().x - w) * 0.5f);
        else if (h_align_ == HAlign::RIGHT) x = size().x - w - pad;
        glm::vec2 base(x, y + ascent + lh * static_cast<float>(i));
        // Painted back to front: shadow outline, shadow, text outline, text. Another order would
        // let the shadow or the outline cover the letters.
        if (has_shadow) {
            if (shadow_outline > 0) canvas.draw_string_outline(*f, base + shadow_off, line, fs, shadow_outline, shadow);
            canvas.draw_string(*f, base + shadow_off, line, fs, shadow);
        }
        if (outline > 0 && outline_color.a > 0.0f) canvas.draw_string_outline(*f, base, line, fs, outline, outline_color);
        canvas.draw_string(*f, base, line, fs, color);
    }
    if (clip_) canvas.pop_clip();
}

}  // namespace virla
