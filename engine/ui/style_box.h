#pragma once
// Style boxes: how a control's background is drawn. A flat box has a fill, rounded
// corners, a border with a width per side, a drop shadow and content margins; a
// texture box is a nine-patch of an image; an empty box draws nothing.
#include <array>
#include <memory>

#include "engine/render/texture.h"
#include "engine/ui/geometry.h"

namespace virla {

class Canvas;

class StyleBox {
public:
    enum class Kind { EMPTY, FLAT, TEXTURE };

    static std::shared_ptr<StyleBox> empty();
    static std::shared_ptr<StyleBox> flat(Color bg = Color(0.6f, 0.6f, 0.6f, 1.0f));
    // A nine-patch: the four margins (left, top, right, bottom) of `texture` keep their size,
    // the edges stretch along one axis and the centre along both.
    static std::shared_ptr<StyleBox> nine_patch(TexturePtr texture, float margin_left, float margin_top,
                                                float margin_right, float margin_bottom);
    std::shared_ptr<StyleBox> duplicate() const { return std::make_shared<StyleBox>(*this); }

    Kind kind = Kind::FLAT;

    // Flat boxes.
    Color bg_color{0.6f, 0.6f, 0.6f, 1.0f};
    bool draw_center = true;
    Color border_color{0.8f, 0.8f, 0.8f, 1.0f};
    std::array<float, 4> border_width{0, 0, 0, 0};   // by Side
    std::array<float, 4> corner_radius{0, 0, 0, 0};  // by Corner
    int corner_detail = 8;                           // segments per corner
    Color shadow_color{0.0f, 0.0f, 0.0f, 0.6f};
    float shadow_size = 0.0f;
    glm::vec2 shadow_offset{0.0f};
    bool anti_aliased = true;
    // Drawn beyond the control's rect (by Side); margins and hit area are unchanged.
    std::array<float, 4> expand_margin{0, 0, 0, 0};

    // Texture boxes.
    TexturePtr texture;
    Rect2 region;                                     // texels; empty means the whole image
    std::array<float, 4> texture_margin{0, 0, 0, 0};  // by Side, texels
    Color modulate{1.0f};

    // Space between the box's edge and the content, by Side; a negative value means the
    // default: the border width (flat) or the texture margin (nine-patch).
    std::array<float, 4> content_margin{-1, -1, -1, -1};

    void set_border_width_all(float w) { border_width = {w, w, w, w}; }
    void set_corner_radius_all(float r) { corner_radius = {r, r, r, r}; }
    void set_content_margin_all(float m) { content_margin = {m, m, m, m}; }
    void set_expand_margin_all(float m) { expand_margin = {m, m, m, m}; }

    float margin(Side side) const;
    // Left + right, top + bottom margins.
    glm::vec2 minimum_size() const;
    // The rect left for content inside `rect`.
    Rect2 content_rect(const Rect2& rect) const;

    void draw(Canvas& canvas, const Rect2& rect) const;
};

using StyleBoxPtr = std::shared_ptr<StyleBox>;

}  // namespace virla
