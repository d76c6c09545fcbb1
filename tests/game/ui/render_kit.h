#pragma once
// What the interface render tests share: one offscreen GL context for the test program,
// and a painted stand-in for the world behind the windows.
#include <memory>
#include <string>

#include "engine/render/gl_context.h"
#include "engine/render/gl_shaders.h"
#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/control.h"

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

}  // namespace virla::test
