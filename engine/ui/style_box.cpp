/*
 * Builds style boxes, reports the space they take from content, and paints them. Layout and
 * painting meet in the margins: content_rect and minimum_size both go through margin(), while draw
 * uses the border and expand sizes directly. A texture box is handed to the canvas whole; a flat
 * one is turned into outlines in pixels and painted as shadow, then fill and border.
 */
#include "engine/ui/style_box.h"

#include <cmath>

#include "engine/ui/canvas.h"

namespace virla {

std::shared_ptr<StyleBox> StyleBox::empty() {
    auto b = std::make_shared<StyleBox>();
    b->kind = Kind::EMPTY;
    return b;
}

std::shared_ptr<StyleBox> StyleBox::flat(Color bg) {
    auto b = std::make_shared<StyleBox>();
    b->kind = Kind::FLAT;
    b->bg_color = bg;
    return b;
}

std::shared_ptr<StyleBox> StyleBox::nine_patch(TexturePtr texture, float l, float t, float r, float b) {
    auto box = std::make_shared<StyleBox>();
    box->kind = Kind::TEXTURE;
    box->texture = std::move(texture);
    box->texture_margin = {l, t, r, b};
    return box;
}

// Zero is a real margin and only a negative one falls back. A flat box with border 3 gives 3 for
// -1, but 0 for 0. An explicit margin also works on an empty box.
float StyleBox::margin(Side side) const {
    if (content_margin[side] >= 0.0f) return content_margin[side];
    switch (kind) {
        case Kind::FLAT: return border_width[side];
        case Kind::TEXTURE: return texture_margin[side];
        default: return 0.0f;
    }
}

glm::vec2 StyleBox::minimum_size() const {
    return {margin(SIDE_LEFT) + margin(SIDE_RIGHT), margin(SIDE_TOP) + margin(SIDE_BOTTOM)};
}

// The size stops at zero: a 100 by 10 rect with margins of 12 leaves 76 by 0.
Rect2 StyleBox::content_rect(const Rect2& rect) const {
    Rect2 r(rect.position + glm::vec2(margin(SIDE_LEFT), margin(SIDE_TOP)), rect.size - minimum_size());
    r.size = glm::max(r.size, glm::vec2(0.0f));
    return r;
}

void StyleBox::draw(Canvas& canvas, const Rect2& in_rect) const {
    if (kind == Kind::EMPTY) return;
    Rect2 rect = in_rect.grown_sides(expand_margin[0], expand_margin[1], expand_margin[2], expand_margin[3]);
    if (kind == Kind::TEXTURE) {
        canvas.draw_nine_patch(texture, rect, region, texture_margin, draw_center, modulate);
        return;
    }
    if (rect.size.x <= 0.0f || rect.size.y <= 0.0f) return;
    // From here on everything is in pixels, so radii, borders and shadow are multiplied by the
    // scale to match the transformed rect.
    const Xform2& xf = canvas.transform();
    const float s = canvas.px_scale_();
    Rect2 r = xf.apply(rect);
    std::array<float, 4> rad{};
    std::array<int, 4> seg{};
    // Half the shorter side caps the radius so that corners can't overlap: 40 by 12 turns radius
    // 10 into 6.
    float maxr = 0.5f * std::min(r.size.x, r.size.y);
    for (int c = 0; c < 4; ++c) {
        rad[c] = std::min(corner_radius[c] * s, maxr);
        // About one segment per two pixels of radius, at least 2: radius 10 gives 5, and radius 30
        // stops at the default detail of 8. Half a pixel or less stays square.
        seg[c] = rad[c] > 0.5f ? std::clamp(static_cast<int>(std::ceil(rad[c] * 0.5f)), 2, std::max(corner_detail, 2)) : 0;
    }
    // Shadow: the box's shape fading out over `shadow_size` around it.
    if (shadow_size > 0.0f && shadow_color.a > 0.0f) {
        Color sc = canvas.mod_(shadow_color);
        float sz = shadow_size * s;
        Rect2 sr(r.position + shadow_offset * xf.scale, r.size);
        // The solid core is inset by half the shadow size, and the band fades from there to the
        // grown rect. Size 6 gives an inset of 3 and a fade 9 wide.
        float shrink = std::min(sz * 0.5f, 0.5f * std::min(sr.size.x, sr.size.y));
        Rect2 inner = sr.grown(-shrink);
        std::array<float, 4> rin{}, rout{};
        std::array<int, 4> sseg{};
        for (int c = 0; c < 4; ++c) {
            rin[c] = std::max(rad[c] - shrink, 0.0f);
            rout[c] = rad[c] + sz;
            sseg[c] = std::clamp(static_cast<int>(std::ceil(rout[c] * 0.4f)), 3, 12);
        }
        std::vector<glm::vec2> pin = rounded_rect_points(inner, rin, sseg);
        std::vector<glm::vec2> pout = rounded_rect_points(sr.grown(sz), rout, sseg);
        canvas.fill_convex_px_(pin, sc, false);
        canvas.band_px_(pin, pout, sc, Color(sc.r, sc.g, sc.b, 0.0f));
    }
    float bw[4];
    bool has_border = false;
    for (int i = 0; i < 4; ++i) {
        // Even sides are left and right, odd ones top and bottom. The cap lets opposite borders
        // meet but not cross: border 8 on width 10 becomes 5.
        bw[i] = std::min(border_width[i] * s, i % 2 == 0 ? r.size.x * 0.5f : r.size.y * 0.5f);
        if (bw[i] > 0.0f) has_border = true;
    }
    std::vector<glm::vec2> outer = rounded_rect_points(r, rad, seg);
    Color bg = canvas.mod_(bg_color);
    if (!has_border || border_color.a <= 0.0f) {
        if (draw_center) canvas.fill_convex_px_(outer, bg, anti_aliased);
        return;
    }
    Rect2 ir(r.position + glm::vec2(bw[SIDE_LEFT], bw[SIDE_TOP]),
             r.size - glm::vec2(bw[SIDE_LEFT] + bw[SIDE_RIGHT], bw[SIDE_TOP] + bw[SIDE_BOTTOM]));
    ir.size = glm::max(ir.size, glm::vec2(0.0f));
    // The thicker of the two adjoining borders is taken off each radius: 10 with border 3 leaves
    // 7, while 2 with border 3 leaves a square corner.
    std::array<float, 4> irad = {
        std::max(rad[CORNER_TOP_LEFT] - std::max(bw[SIDE_LEFT], bw[SIDE_TOP]), 0.0f),
        std::max(rad[CORNER_TOP_RIGHT] - std::max(bw[SIDE_RIGHT], bw[SIDE_TOP]), 0.0f),
        std::max(rad[CORNER_BOTTOM_RIGHT] - std::max(bw[SIDE_RIGHT], bw[SIDE_BOTTOM]), 0.0f),
        std::max(rad[CORNER_BOTTOM_LEFT] - std::max(bw[SIDE_LEFT], bw[SIDE_BOTTOM]), 0.0f),
    };
    std::vector<glm::vec2> inner = rounded_rect_points(ir, irad, seg);
    Color bc = canvas.mod_(border_color);
    // The fill needs no smoothing here because the border band starts at its edge; only the outer
    // outline gets a fringe.
    if (draw_center && ir.size.x > 0 && ir.size.y > 0) canvas.fill_convex_px_(inner, bg, false);
    canvas.band_px_(inner, outer, bc, bc);
    if (anti_aliased) canvas.fringe_px_(outer, bc);
}

}  // namespace virla
