#pragma once
// Rich text: a small markup laid out with word wrap.
//   [b]bold[/b] [i]italic[/i] [color=#rrggbb]colour[/color] [bgcolor=#rrggbb]background[/bgcolor]
//   [font_size=18]size[/font_size] [ul]one item per line[/ul]
//   [table=2][cell]left[/cell][cell]right[/cell][/table]   [lb] and [rb] write [ and ].
// Colours are #rgb, #rrggbb or #rrggbbaa; an unknown tag stays as text.
#include <string>
#include <vector>

#include "engine/ui/control.h"

namespace virla {

struct RichStyle {
    bool bold = false;
    bool italic = false;
    Color color{1.0f};
    bool has_bg = false;
    Color bg{0.0f};
    int size = 15;
};

// One laid-out piece of text in one style on one line.
struct RichRun {
    std::string text;
    glm::vec2 position{0.0f};  // left end of the baseline
    float width = 0.0f;
    float line_top = 0.0f;
    float line_height = 0.0f;
    RichStyle style;
};

// A filled rect behind text (backgrounds) or a list bullet.
struct RichMark {
    Rect2 rect;
    Color color;
    bool bullet = false;
};

struct RichLayout {
    std::vector<RichRun> runs;
    std::vector<RichMark> marks;
    glm::vec2 size{0.0f};  // used width and height
};

// Parses and lays out markup at a width (<= 0: no wrapping). `base` gives the default style.
RichLayout layout_rich_text(const std::string& markup, const RichStyle& base, float width, float line_separation = 2.0f,
                            float table_separation = 10.0f);
// Parses (and lays out) `bbcode` into one line of plain text without tags.
std::string strip_rich_tags(const std::string& markup);
// "#rgb", "#rrggbb", "#rrggbbaa" or a few names ("white", "black"...); false when not a colour.
bool parse_color(const std::string& text, Color* out);
// "#rrggbb" of a colour (each component × 255, rounded).
std::string color_hex(const Color& c);

class RichTextLabel : public Control {
public:
    explicit RichTextLabel(std::string name = "RichTextLabel", std::string markup = "");
    std::string theme_type() const override { return "RichTextLabel"; }

    const std::string& text() const { return text_; }
    void set_text(std::string markup);
    void append_text(const std::string& markup) { set_text(text_ + markup); }
    void set_font_size(int size) { add_theme_font_size_override("font_size", size); }
    // The minimum height is the text's height at the current width.
    void set_fit_content(bool on) {
        fit_content_ = on;
        queue_layout();
    }
    // Off: lines break only at "\n" and the minimum width is the widest line.
    void set_autowrap(bool on) {
        autowrap_ = on;
        queue_layout();
    }

    // The layout at the current width.
    const RichLayout& layout() const;
    // The natural (unwrapped) width of the text.
    float content_width() const;

    glm::vec2 get_minimum_size() const override;
    void draw(Canvas& canvas) override;

private:
    RichStyle base_style_() const;
    std::string text_;
    bool fit_content_ = true;
    bool autowrap_ = true;
    mutable RichLayout cache_;
    mutable std::string cache_key_;
};

}  // namespace virla
