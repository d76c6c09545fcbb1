/*
 * Chooses the share of the window's resolution at which the 3D view is drawn, aiming at a fixed
 * number of pixels. Start-up, a window resize and a change of the "quality" setting all end in the
 * same refit, which stores the scale, hands it to the renderer and reports it. Settings and
 * renderer may both be null: the factor is then 1.0, and the scale is only stored and reported.
 */
#include "game/services/render_profile.h"

#include <algorithm>
#include <cmath>

#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "game/services/settings.h"
#include "game/services/debug_overlay.h"

namespace virla {

RenderProfile* RenderProfile::instance = nullptr;

RenderProfile::RenderProfile(Settings* settings, Renderer* renderer, bool web_build)
    : settings_(settings), renderer_(renderer), web_(web_build) {}

bool RenderProfile::is_web_build() {
#ifdef __EMSCRIPTEN__
    return true;
#else
    return false;
#endif
}

// The budget limits an area but the scale applies to each side, hence the square root: a 1920×1080
// web window at factor 1.0 gives sqrt(921600 / 2073600), about 0.67. MIN_SCALE wins over the
// budget, so a very large window can exceed it.
double RenderProfile::fit_scale(int width, int height, bool web_build, double quality_factor) {
    double pixels = std::max(1.0, static_cast<double>(width) * static_cast<double>(height));
    double budget = (web_build ? WEB_PIXEL_BUDGET : DESKTOP_PIXEL_BUDGET) * quality_factor;
    return std::clamp(std::sqrt(std::max(0.0, budget) / pixels), MIN_SCALE, 1.0);
}

void RenderProfile::start(glm::ivec2 window_size) {
    window_ = window_size;
    if (settings_) {
        settings_->changed.connect(this, [this](const std::string& key) {
            if (key == "quality") fit_();
        });
    }
    fit_();
}

void RenderProfile::watch(Window& window) {
    window.resized.connect(this, [this](int w, int h) { on_window_resized(w, h); });
}

void RenderProfile::on_window_resized(int width, int height) {
    window_ = glm::ivec2(width, height);
    fit_();
}

glm::ivec2 RenderProfile::size_3d() const {
    return glm::ivec2(static_cast<int>(round_to_int(window_.x * scale_)), static_cast<int>(round_to_int(window_.y * scale_)));
}

void RenderProfile::fit_() {
    double quality = settings_ ? settings_->quality_factor() : 1.0;
    scale_ = fit_scale(window_.x, window_.y, web_, quality);
    if (renderer_) {
        // A side of zero is raised to 1 before it reaches the renderer.
        renderer_->set_window_size(glm::max(window_, glm::ivec2(1)));
        renderer_->set_render_scale(static_cast<float>(scale_));
    }
    int percent = static_cast<int>(round_to_int(scale_ * 100.0));
    glm::ivec2 s = size_3d();
    DebugOverlay::set_value("Resolución 3D", strf("%d %% (%d×%d)", {percent, s.x, s.y}));
    log::info(strf("[render] 3D al %d %% de %s", {percent, strf("%d×%d", {window_.x, window_.y})}));
}

}  // namespace virla
