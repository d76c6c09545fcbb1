/*
 * Draws a texture inside a control by choosing a source and a target rect for the stretch mode,
 * and reports the size the texture needs unless expanding is on.
 */
#include "engine/ui/basic_controls.h"

#include <algorithm>
#include <cmath>

namespace virla {

TextureRect::TextureRect(std::string name, TexturePtr texture) : Control(std::move(name)), texture_(std::move(texture)) {
    set_mouse_filter(MouseFilter::PASS);
}

glm::vec2 TextureRect::get_minimum_size() const {
    if (!texture_ || expand_) return glm::vec2(0.0f);
    if (region.size.x > 0) return region.size;
    return glm::vec2(static_cast<float>(texture_->width()), static_cast<float>(texture_->height()));
}

void TextureRect::draw(Canvas& canvas) {
    if (!texture_) return;
    Rect2 src = region.size.x > 0 ? region
                                  : Rect2(0, 0, static_cast<float>(texture_->width()), static_cast<float>(texture_->height()));
    glm::vec2 sz = size();
    Rect2 dst(glm::vec2(0.0f), sz);
    switch (stretch_) {
        case Stretch::SCALE: break;
        // Tiling returns early and passes the whole texture, so region has no effect here.
        case Stretch::TILE: canvas.draw_texture_rect(texture_, dst, Color(1.0f), true); return;
        case Stretch::KEEP: dst.size = src.size; break;
        case Stretch::KEEP_CENTERED: dst = Rect2(glm::floor((sz - src.size) * 0.5f), src.size); break;
        case Stretch::KEEP_ASPECT:
        case Stretch::KEEP_ASPECT_CENTERED: {
            // The smaller ratio keeps the whole image inside the control.
            float k = std::min(sz.x / src.size.x, sz.y / src.size.y);
            glm::vec2 s = src.size * k;
            dst = Rect2(stretch_ == Stretch::KEEP_ASPECT ? glm::vec2(0.0f) : (sz - s) * 0.5f, s);
            break;
        }
        case Stretch::KEEP_ASPECT_COVERED: {
            float k = std::max(sz.x / src.size.x, sz.y / src.size.y);
            // Crops the source instead of overflowing the control: for a 100x100 source in
            // 200x100, k is 2, visible is 100x50 and the crop starts 25 texels down.
            glm::vec2 visible = sz / k;
            src = Rect2(src.position + (src.size - visible) * 0.5f, visible);
            break;
        }
    }
    canvas.draw_texture_rect_region(texture_, dst, src);
}

}  // namespace virla
