#include "engine/ui/canvas_view.h"

#include "engine/ui/canvas.h"
#include "engine/ui/control.h"
#include "engine/ui/gui.h"

namespace virla {

CanvasView::CanvasView(std::string name, glm::ivec2 size)
    : Node(std::move(name)), size(size), texture_(std::make_shared<Texture>()) {
    texture_->bind_render_target(texture_->id());
}

void CanvasView::paint(Canvas& canvas) {
    const glm::vec2 area(glm::max(size, glm::ivec2(1)));
    canvas.reset(area);
    // Twice, as the interface does: wrapped text knows its height only once its width is set.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& c : children())
            if (auto* k = dynamic_cast<Control*>(c.get())) k->update_layout_(area, false);
    for (const auto& c : children())
        if (auto* k = dynamic_cast<Control*>(c.get())) Gui::draw_control(k, canvas);
}

void CanvasView::drawn() {
    ++draws_;
    texture_->set_target_size(size.x, size.y);
    if (update == Update::ONCE) update = Update::DISABLED;
}

}  // namespace virla
