#pragma once
// A GL 3.3 core context on an SDL window, for tools and tests (hidden under the offscreen driver).
#include <memory>
#include <string>

struct SDL_Window;

namespace virla {

class GlContext {
public:
    ~GlContext();
    // A window of the given size with a current context; null with `error` set when none can be had.
    // With `es`, an OpenGL ES 3.0 context (what a browser offers) instead of GL 3.3 core.
    static std::unique_ptr<GlContext> create(int width, int height, bool visible, const std::string& title,
                                             std::string* error, bool es = false);
    SDL_Window* window() const { return window_; }
    void make_current();
    void swap();
    void set_vsync(bool on);

private:
    GlContext() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace virla
