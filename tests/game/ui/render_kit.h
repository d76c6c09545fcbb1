#pragma once
// What the interface render tests share: one offscreen GL context for the test program,
// a painted stand-in for the world behind the windows, and the picture they take.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/render/gl_context.h"
#include "engine/render/gl_shaders.h"
#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/control.h"
#include "engine/ui/gl_canvas.h"
#include "engine/ui/gui.h"

namespace virla::test {

// Makes the program's GL context current, creating it on first use; false, with the
// reason in `why`, when there is none.
inline bool use_gl(std::string* why) {
    static std::string reason;
    static GlContext* context = [] {
        std::string err;
        GlContext* c = GlContext::create(64, 64, false, "render-test", &err).release();
        if (!c) reason = err;
        return c;
    }();
    if (!context) {
        if (why) *why = reason;
        return false;
    }
    context->make_current();
    gl_shaders::set_es(false);
    return true;
}

// The colour (0..1) of a 1280x720 RGBA picture at a screen point, clamped to the picture.
inline glm::vec3 colour_at(const std::vector<std::uint8_t>& px, glm::vec2 sp) {
    const int x = std::clamp(static_cast<int>(sp.x), 0, 1279), y = std::clamp(static_cast<int>(sp.y), 0, 719);
    const std::size_t i = (static_cast<std::size_t>(y) * 1280 + x) * 4;
    return glm::vec3(px[i], px[i + 1], px[i + 2]) / 255.0f;
}

// Sky over a meadow with a row of trees, on a layer below the windows.
inline void add_meadow(Node* scene) {
    auto* world = scene->add_child(std::make_unique<CanvasLayer>("Backdrop", 0));
    auto* sky = world->add_child(std::make_unique<Control>("Sky"));
    sky->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    sky->set_mouse_filter(MouseFilter::IGNORE);
    sky->draw_callback = [](Control& c, Canvas& canvas) {
        const glm::vec2 s = c.size();
        canvas.draw_rect_colors(Rect2(0, 0, s.x, s.y * 0.55f), Color(0.55f, 0.75f, 0.9f, 1), Color(0.55f, 0.75f, 0.9f, 1),
                                Color(0.86f, 0.9f, 0.8f, 1), Color(0.86f, 0.9f, 0.8f, 1));
        canvas.draw_rect_colors(Rect2(0, s.y * 0.55f, s.x, s.y * 0.45f), Color(0.52f, 0.72f, 0.36f, 1),
                                Color(0.52f, 0.72f, 0.36f, 1), Color(0.36f, 0.56f, 0.26f, 1),
                                Color(0.36f, 0.56f, 0.26f, 1));
        for (int i = 0; i < 7; ++i) {
            float x = 90.0f + i * 190.0f, y = s.y * 0.55f;
            canvas.draw_rect(Rect2(x - 6, y - 40, 12, 44), Color(0.45f, 0.3f, 0.18f, 1));
            canvas.draw_circle({x, y - 62}, 38.0f, Color(0.3f, 0.55f, 0.28f, 1));
            canvas.draw_circle({x - 22, y - 48}, 26.0f, Color(0.34f, 0.6f, 0.3f, 1));
        }
    };
}

// The interface drawn at 1280x720 over the windows' backdrop: written as a PNG under the
// build folder, its pixels kept for probes.
class GuiPicture {
public:
    static constexpr int W = 1280, H = 720;
    // "" or what went wrong.
    std::string take(Gui& gui, const std::string& name) {
        const Color clear(0.3f, 0.4f, 0.3f, 1.0f);
        const std::string png = std::string(VIRLA_BUILD_DIR) + "/" + name;
        std::string e = render_gui_to_png(gui, renderer, {W, H}, clear, png);
        if (e.empty()) e = render_gui_to_pixels(gui, renderer, {W, H}, clear, &px_);
        return e;
    }
    Color pixel(glm::vec2 p) const {
        const std::size_t i = (static_cast<std::size_t>(p.y) * W + static_cast<std::size_t>(p.x)) * 4;
        return Color(px_[i] / 255.0f, px_[i + 1] / 255.0f, px_[i + 2] / 255.0f, 1.0f);
    }
    GlCanvasRenderer renderer;

private:
    std::vector<std::uint8_t> px_;
};

}  // namespace virla::test
