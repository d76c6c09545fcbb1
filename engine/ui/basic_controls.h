#pragma once
// Simple drawn controls: a colour rect, a texture rect, a nine-patch rect, and a rect
// drawn by a shader.
#include "engine/ui/control.h"

namespace virla {

class ColorRect : public Control {
public:
    explicit ColorRect(std::string name = "ColorRect", Color color = Color(1.0f))
        : Control(std::move(name)), color(color) {}
    Color color;
    void draw(Canvas& canvas) override { canvas.draw_rect(Rect2(glm::vec2(0.0f), size()), color); }
};

class TextureRect : public Control {
public:
    enum class Stretch { SCALE, TILE, KEEP, KEEP_CENTERED, KEEP_ASPECT, KEEP_ASPECT_CENTERED, KEEP_ASPECT_COVERED };
    explicit TextureRect(std::string name = "TextureRect", TexturePtr texture = nullptr);
    void set_texture(TexturePtr t) {
        texture_ = std::move(t);
        queue_layout();
    }
    const TexturePtr& texture() const { return texture_; }
    void set_stretch(Stretch s) { stretch_ = s; }
    // Without it the minimum size is the texture's size.
    void set_expand(bool on) {
        expand_ = on;
        queue_layout();
    }
    // The part of the image to show, in texels (empty: all).
    Rect2 region;
    glm::vec2 get_minimum_size() const override;
    void draw(Canvas& canvas) override;

private:
    TexturePtr texture_;
    Stretch stretch_ = Stretch::SCALE;
    bool expand_ = false;
};

class NinePatchRect : public Control {
public:
    explicit NinePatchRect(std::string name = "NinePatchRect") : Control(std::move(name)) {
        set_mouse_filter(MouseFilter::IGNORE);
    }
    TexturePtr texture;
    Rect2 region;
    std::array<float, 4> margins{0, 0, 0, 0};  // by Side
    bool draw_center = true;
    glm::vec2 get_minimum_size() const override {
        return {margins[SIDE_LEFT] + margins[SIDE_RIGHT], margins[SIDE_TOP] + margins[SIDE_BOTTOM]};
    }
    void draw(Canvas& canvas) override {
        canvas.draw_nine_patch(texture, Rect2(glm::vec2(0.0f), size()), region, margins, draw_center);
    }
};

// A rect drawn by a canvas material; its self-modulate colour reaches the shader as
// v_color, so many controls can share one material (and one batch) with their own state.
class ShaderRect : public Control {
public:
    explicit ShaderRect(std::string name = "ShaderRect", CanvasMaterialPtr material = nullptr)
        : Control(std::move(name)), material(std::move(material)) {}
    CanvasMaterialPtr material;
    void draw(Canvas& canvas) override { canvas.draw_material_rect(material, Rect2(glm::vec2(0.0f), size())); }
};

}  // namespace virla
