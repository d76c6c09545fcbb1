#pragma once
// Draws a Canvas with OpenGL 3.3 core (GLSL kept to what GLSL ES 3.00 accepts): one
// vertex upload per frame, one draw call per canvas command (texture, material or clip
// change). Needs a current GL context.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/canvas.h"

namespace virla {

class CanvasView;
class Gui;
class Node;

class GlCanvasRenderer {
public:
    GlCanvasRenderer();
    ~GlCanvasRenderer();
    GlCanvasRenderer(const GlCanvasRenderer&) = delete;
    GlCanvasRenderer& operator=(const GlCanvasRenderer&) = delete;

    // Compiles the built-in program; "" or the reason.
    std::string init();
    // Draws over what the bound framebuffer (of `size` pixels) holds; "" or an error.
    std::string render(const Canvas& canvas, glm::ivec2 size);
    // Draws every 2D off-screen view under `root` that asks for a drawing into its own
    // picture (the bound framebuffer is kept); "" or an error.
    std::string draw_views(Node* root);
    // Views drawn by the last `draw_views`.
    int views_drawn() const { return views_drawn_; }
    // The view's picture as RGBA rows, top row first (false before its first drawing).
    bool read_view(const CanvasView& view, std::vector<std::uint8_t>* rgba);
    int last_draw_calls() const { return draw_calls_; }
    // Programs built for canvas materials so far (materials that failed to build count 0).
    int material_program_count() const;

private:
    std::string render_(const Canvas& canvas, glm::ivec2 size, bool flip);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    int draw_calls_ = 0;
    int views_drawn_ = 0;
};

// Lays out and draws a Gui at `size` pixels into an off-screen framebuffer over `clear`
// and reads it back as RGBA rows, top row first. Needs a current GL context.
std::string render_gui_to_pixels(Gui& gui, GlCanvasRenderer& renderer, glm::ivec2 size, const Color& clear,
                                 std::vector<std::uint8_t>* rgba);
// The same, written as a PNG file (folders are created).
std::string render_gui_to_png(Gui& gui, GlCanvasRenderer& renderer, glm::ivec2 size, const Color& clear,
                              const std::string& path);

// Reads what the window's framebuffer holds now (before present), RGBA rows top first.
bool read_window_pixels(glm::ivec2 size, std::vector<std::uint8_t>* rgba);

class Window;
class SceneTree;
// Runs frames of a 2D-only window until it closes or the tree quits: events, the tree's
// frame, the GUI's update and draw over `clear`, present.
void run_gui_window(Window& window, SceneTree& tree, Gui& gui, GlCanvasRenderer& renderer, const Color& clear);

}  // namespace virla
