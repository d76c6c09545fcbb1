#pragma once
// Offscreen renders of effect scenes and what the tests read from them: where an effect
// changed the picture, how much, and in what colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/io/files.h"
#include "engine/render/gl_backend.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"

namespace virla::test {

struct Picture {
    std::vector<uint8_t> px;
    glm::ivec2 size{0};
    glm::vec3 at(int x, int y) const {
        x = std::clamp(x, 0, size.x - 1);
        y = std::clamp(y, 0, size.y - 1);
        size_t i = (static_cast<size_t>(y) * size.x + x) * 4;
        return glm::vec3(px[i], px[i + 1], px[i + 2]) / 255.0f;
    }
};

// Draws `root` through `cam`; saves it when `png` is given (a name under the build folder).
inline Picture render(Node* root, Camera3D* cam, double time, glm::ivec2 size, const std::string& png = "") {
    Renderer renderer(std::make_unique<GlBackend>());
    renderer.set_window_size(size);
    Picture p;
    EXPECT_EQ(renderer.draw(root, cam, time), "");
    EXPECT_TRUE(renderer.read_window(&p.px, &p.size));
    if (!png.empty()) {
        EXPECT_EQ(renderer.save_png(std::string(VIRLA_BUILD_DIR) + "/" + png), "");
    }
    return p;
}

// What an effect changed in a screen box: pixels that differ from the picture without it.
struct Change {
    int count = 0;
    glm::vec2 centroid{0.0f};
    // Mean colour, with the effect, of the most colourful quarter of the clearly changed
    // pixels (at least 40 % of the largest change): the effect's own hue, apart from faint
    // tints of the ground and the dark outlines that keep it off the ground.
    glm::vec3 strong{0.0f};
    // Mean colour, with the effect, of the quarter of the changed pixels it changed most: what
    // a veil such as smoke looks like where it is thickest.
    glm::vec3 densest{0.0f};
};

inline Change change(const Picture& with, const Picture& without, glm::vec2 centre, int half, float threshold = 0.08f) {
    Change c;
    std::vector<std::pair<float, glm::vec3>> changed;
    for (int y = static_cast<int>(centre.y) - half; y <= static_cast<int>(centre.y) + half; ++y)
        for (int x = static_cast<int>(centre.x) - half; x <= static_cast<int>(centre.x) + half; ++x) {
            if (x < 0 || y < 0 || x >= with.size.x || y >= with.size.y) continue;
            const glm::vec3 a = with.at(x, y), d = glm::abs(a - without.at(x, y));
            if (d.r + d.g + d.b < threshold) continue;
            ++c.count;
            c.centroid += glm::vec2(x, y);
            changed.push_back({d.r + d.g + d.b, a});
        }
    if (c.count == 0) return c;
    c.centroid /= static_cast<float>(c.count);
    float largest = 0.0f;
    for (const auto& [amount, colour] : changed) largest = std::max(largest, amount);
    std::vector<std::pair<float, glm::vec3>> clear;
    for (const auto& [amount, a] : changed)
        if (amount >= 0.4f * largest) clear.push_back({std::max({a.r, a.g, a.b}) - std::min({a.r, a.g, a.b}), a});
    std::sort(changed.begin(), changed.end(), [](const auto& l, const auto& r) { return l.first > r.first; });
    const size_t most = std::max<size_t>(1, changed.size() / 4);
    for (size_t i = 0; i < most; ++i) c.densest += changed[i].second;
    c.densest /= static_cast<float>(most);
    std::sort(clear.begin(), clear.end(), [](const auto& l, const auto& r) { return l.first > r.first; });
    const size_t top = std::max<size_t>(1, clear.size() / 4);
    for (size_t i = 0; i < top; ++i) c.strong += clear[i].second;
    c.strong /= static_cast<float>(top);
    return c;
}

// Colour families as the eye reads them (ratios, so that dark and light shades count).
inline bool reads_red(const glm::vec3& c) { return c.r > 0.15f && c.r > 1.6f * c.g && c.r > 1.6f * c.b; }
inline bool reads_violet(const glm::vec3& c) { return c.b > 0.15f && c.b > 1.2f * c.g && c.r >= c.g; }
inline bool reads_blue(const glm::vec3& c) { return c.b > 0.15f && c.b > 1.1f * c.r && c.b >= 0.95f * c.g; }
inline bool reads_green(const glm::vec3& c) { return c.g > 0.15f && c.g > 1.1f * c.r && c.g > 1.1f * c.b; }
inline bool reads_warm(const glm::vec3& c) { return c.r > 0.15f && c.r > 1.25f * c.b && c.g > c.b; }
inline bool reads_light(const glm::vec3& c) { return std::min({c.r, c.g, c.b}) > 0.55f; }
// Smoke: a grey, neither glowing nor coloured.
inline bool reads_grey(const glm::vec3& c) {
    const float lum = (c.r + c.g + c.b) / 3.0f;
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) < 0.15f && lum > 0.12f && lum < 0.75f;
}

inline std::string str(const glm::vec3& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

class RenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string err;
        context_ = GlContext::create(64, 64, false, "vfx-render", &err).release();
        if (!context_) skip_reason_ = err;
        Resources::set_root(VIRLA_SOURCE_DIR);
    }
    // The context stays until the process ends: unloading the driver early hides where its
    // own leftovers come from.
    void SetUp() override {
        if (!context_) GTEST_SKIP() << "no GL context: " << skip_reason_;
    }
    static inline GlContext* context_ = nullptr;
    static inline std::string skip_reason_;
};

}  // namespace virla::test
