#pragma once
// Keeps 3D drawing within a pixel budget: the 3D view is drawn at a share of the window's
// resolution (scaled up bilinearly) chosen from the window size, the build and the 3D quality.
#include <glm/vec2.hpp>

#include "engine/scene/signal.h"

namespace virla {

class Renderer;
class Settings;
class Window;

class RenderProfile : public Trackable {
public:
    static constexpr int WEB_PIXEL_BUDGET = 1280 * 720;
    static constexpr int DESKTOP_PIXEL_BUDGET = 1920 * 1080;
    static constexpr double MIN_SCALE = 0.6;

    // The one render profile of the run (set by the start-up).
    static RenderProfile* instance;

    // `settings` gives the quality factor (1.0 without it); `renderer` receives the scale.
    RenderProfile(Settings* settings, Renderer* renderer, bool web_build = is_web_build());
    static bool is_web_build();

    // Fits for the window size and from then on refits when "quality" changes.
    void start(glm::ivec2 window_size);
    // Refits on every resize of the window.
    void watch(Window& window);
    void on_window_resized(int width, int height);

    // Share of the window resolution for a window of w x h pixels.
    static double fit_scale(int width, int height, bool web_build, double quality_factor);

    double scale() const { return scale_; }
    glm::ivec2 window_size() const { return window_; }
    glm::ivec2 size_3d() const;

private:
    void fit_();

    Settings* settings_;
    Renderer* renderer_;
    bool web_;
    glm::ivec2 window_{1, 1};
    double scale_ = 1.0;
};

}  // namespace virla
