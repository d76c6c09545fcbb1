#pragma once
// Labels: plain text with alignment, word wrap, an outline and a drop shadow.
#include <string>
#include <vector>

#include "engine/ui/control.h"

namespace virla {

enum class HAlign { LEFT, CENTER, RIGHT };
enum class VAlign { TOP, CENTER, BOTTOM };

// Breaks text into lines no wider than `width` at word boundaries (a word longer than
// the width is cut between letters); "\n" always breaks. width <= 0: only at "\n".
std::vector<std::string> wrap_text(const Font& font, int size, const std::string& text, float width);

class Label : public Control {
public:
    explicit Label(std::string name = "Label", std::string text = "");
    std::string theme_type() const override { return "Label"; }

    const std::string& text() const { return text_; }
    void set_text(std::string text);

    // Shortcuts for the theme overrides "font_size", "font_color", the outline and the shadow.
    void set_font_size(int size) { add_theme_font_size_override("font_size", size); }
    int font_size() const { return get_theme_font_size("font_size"); }
    void set_font_color(Color c) { add_theme_color_override("font_color", c); }
    void set_outline(int size, Color color);
    // A copy of the text behind it, moved by `offset`, optionally with its own outline.
    void set_shadow(Color color, glm::vec2 offset, int outline = 0);
    void set_bold(bool on);

    void set_horizontal_alignment(HAlign a) { h_align_ = a; }
    void set_vertical_alignment(VAlign a) { v_align_ = a; }
    HAlign horizontal_alignment() const { return h_align_; }
    // Wraps at word boundaries to the label's width; the minimum width is then 0 (or the custom one).
    void set_autowrap(bool on);
    bool autowrap() const { return autowrap_; }
    // Cuts the text at the label's width instead of growing the minimum size.
    void set_clip_text(bool on);

    // Width of the widest line, unwrapped, at the current font size.
    float text_width() const;
    float line_height() const;
    // The lines as drawn at the current width.
    std::vector<std::string> lines() const;

    glm::vec2 get_minimum_size() const override;
    void draw(Canvas& canvas) override;

private:
    std::string text_;
    HAlign h_align_ = HAlign::LEFT;
    VAlign v_align_ = VAlign::TOP;
    bool autowrap_ = false;
    bool clip_ = false;
};

}  // namespace virla
