#pragma once
// What the headless players with a world draw alike: the interface of their tree (windows,
// panels, the HUD's layers) at 1280x720 over a plain backdrop, written as a PNG, on a GL
// context of their own made on the first picture (hidden under the offscreen driver).
#include <memory>
#include <string>

#include "engine/render/gl_context.h"
#include "engine/render/gl_shaders.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gl_canvas.h"
#include "engine/ui/gui.h"

namespace virla::headless {

class GuiShot {
public:
    static constexpr int W = 1280, H = 720;

    // "" once written, else what went wrong; `no_context` tells when there is no GL at all.
    std::string take(SceneTree& tree, const std::string& file, const Color& backdrop, bool* no_context = nullptr) {
        if (no_context) *no_context = false;
        if (!gl_) {
            std::string why;
            gl_ = GlContext::create(64, 64, false, "headless-player", &why);
            if (!gl_) {
                if (no_context) *no_context = true;
                return why.empty() ? "no GL context" : why;
            }
            gl_shaders::set_es(false);
            gui_ = std::make_unique<Gui>(&tree);
            canvas_ = std::make_unique<GlCanvasRenderer>();
        }
        gl_->make_current();
        gui_->set_screen_size({static_cast<float>(W), static_cast<float>(H)});
        gui_->layout(true);
        return render_gui_to_png(*gui_, *canvas_, {W, H}, backdrop, file);
    }

private:
    std::unique_ptr<GlContext> gl_;
    std::unique_ptr<Gui> gui_;
    std::unique_ptr<GlCanvasRenderer> canvas_;
};

}  // namespace virla::headless
