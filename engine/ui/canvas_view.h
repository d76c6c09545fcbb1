#pragma once
// A 2D off-screen view: the controls under it are laid out at its size and drawn into
// its texture instead of the screen, only when asked (or every frame). The interface
// neither shows nor hits them; materials and texture rects use the texture like any
// other picture.
#include <string>

#include <glm/vec2.hpp>

#include "engine/render/texture.h"
#include "engine/render/types.h"
#include "engine/scene/node.h"

namespace virla {

class Canvas;

class CanvasView : public Node {
public:
    enum class Update { DISABLED, ONCE, ALWAYS };

    explicit CanvasView(std::string name = "CanvasView", glm::ivec2 size = {256, 256});

    glm::ivec2 size;
    // What the picture shows where no control draws.
    Color clear{0.0f, 0.0f, 0.0f, 0.0f};
    // A new view draws once, then waits for `request_draw`.
    Update update = Update::ONCE;

    // Asks for one more drawing (ONCE falls back to DISABLED after it).
    void request_draw() { update = Update::ONCE; }
    bool wants_draw() const { return update != Update::DISABLED; }
    const TexturePtr& texture() const { return texture_; }
    // How many times the view was drawn.
    int draws() const { return draws_; }

    // Lays out the view's controls at its size and draws them into `canvas` (the drawer
    // calls this, then marks the drawing done).
    void paint(Canvas& canvas);
    void drawn();

private:
    TexturePtr texture_;
    int draws_ = 0;
};

}  // namespace virla
