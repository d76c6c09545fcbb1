// The dev world run in the application loop under the offscreen driver, 3D with the
// interface over it (render/dev_world.png in the build folder), with a check for each of its parts.
#include <gtest/gtest.h>

#include "art/art.h"
#include "art/art_registry.h"
#include "engine/app/app_loop.h"
#include "engine/io/files.h"
#include "engine/platform/window.h"
#include "engine/render/gl_shaders.h"
#include "scenes/dev/dev_world.h"

// Mesa's software driver keeps a few allocations of its own until exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri.so\nleak:libLLVM\nleak:libEGL_mesa\n"; }

namespace virla::dev {
namespace {

constexpr int W = 960, H = 540;

class DevWorldRender : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WindowConfig cfg;
        cfg.width = W;
        cfg.height = H;
        cfg.hidden = true;
        cfg.vsync = false;
        cfg.resizable = false;
        std::string err;
        window_ = Window::open(cfg, &err).release();
        if (!window_) skip_reason_ = err;
        Resources::set_root(VIRLA_SOURCE_DIR);
        art::ArtRegistry::clear();
        art::install();
    }
    void SetUp() override {
        if (!window_) GTEST_SKIP() << "no window: " << skip_reason_;
        gl_shaders::set_es(false);
    }
    glm::vec3 at(int x, int y) const {
        x = std::clamp(x, 0, W - 1);
        y = std::clamp(y, 0, H - 1);
        size_t i = (static_cast<size_t>(y) * W + x) * 4;
        return glm::vec3(px_[i], px_[i + 1], px_[i + 2]) / 255.0f;
    }
    glm::vec3 at(glm::vec2 p) const { return at(static_cast<int>(p.x), static_cast<int>(p.y)); }
    // Mean colour of a square of pixels around a point.
    glm::vec3 mean(glm::vec2 c, int r) const {
        glm::vec3 sum(0.0f);
        int n = 0;
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x, ++n) sum += at(static_cast<int>(c.x) + x, static_cast<int>(c.y) + y);
        return sum / static_cast<float>(n);
    }
    static float luminance(glm::vec3 c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

    static inline Window* window_ = nullptr;
    static inline std::string skip_reason_;
    std::vector<uint8_t> px_;
};

TEST_F(DevWorldRender, WorldFiresSkyPortraitAndPasswordField) {
    SceneTree tree;
    AppLoop loop(tree, *window_);
    ASSERT_EQ(loop.init(), "");
    loop.set_keep_screen(true);
    DevWorld dev = build_dev_world(tree);
    ASSERT_EQ(dev.sky->shader->error(), "");
    loop.run_frames(3, 1.0 / 30.0);
    glm::ivec2 size;
    ASSERT_TRUE(loop.read_screen(&px_, &size));
    ASSERT_EQ(size, glm::ivec2(W, H));
    EXPECT_EQ(loop.save_screen_png(std::string(VIRLA_BUILD_DIR) + "/render/dev_world.png"), "");
    const Renderer& renderer = loop.renderer();
    glm::vec2 screen(W, H);

    // Every fire lights its own ground: the ground a metre and a half in front of a fire is
    // brighter than the ground halfway to the next fire.
    ASSERT_EQ(dev.fires.size(), 20u);
    ASSERT_GE(renderer.last_frame().omni.size(), 20u);
    for (size_t i = 0; i < dev.fires.size(); ++i) {
        const glm::vec3 f = dev.fires[i];
        glm::vec3 near_pt = f + glm::vec3(0.0f, 0.0f, 1.8f), between = f + glm::vec3(6.0f, 0.0f, 6.0f);
        float lit = luminance(mean(dev.camera->unproject_position(near_pt, screen), 2));
        float dark = luminance(mean(dev.camera->unproject_position(between, screen), 2));
        EXPECT_GT(lit, dark + 0.08f) << "fire " << i << " at " << f.x << ", " << f.z;
    }

    // The sky: its zenith colour toward the top of the picture, the warm horizon near the horizon.
    glm::vec3 high = mean({W * 0.75f, 4.0f}, 2);
    glm::vec2 horizon_px = dev.camera->unproject_position(dev.camera->global_position() + glm::vec3(60.0f, 1.0f, -300.0f), screen);
    glm::vec3 low = mean(horizon_px, 2);
    EXPECT_GT(low.r, 0.8f) << "a warm horizon";
    EXPECT_GT(low.r, low.b + 0.15f);
    EXPECT_LT(high.r, low.r - 0.1f) << "bluer toward the zenith";
    EXPECT_GT(high.b - high.r, low.b - low.r + 0.1f);

    // The portrait panel shows the view's picture: its background and the kitten's fur, not black.
    Rect2 panel = dev.portrait_panel->global_rect();
    int teal = 0, fur = 0, black = 0, total = 0;
    for (int y = static_cast<int>(panel.position.y) + 8; y < static_cast<int>(panel.end().y) - 30; ++y)
        for (int x = static_cast<int>(panel.position.x) + 8; x < static_cast<int>(panel.end().x) - 8; ++x, ++total) {
            glm::vec3 c = at(x, y);
            if (glm::length(c - glm::vec3(PORTRAIT_BACKGROUND)) < 0.12f) ++teal;
            if (c.r > 0.45f && c.r > c.g * 1.3f && c.g > c.b * 1.3f) ++fur;
            if (c.r + c.g + c.b < 0.06f) ++black;
        }
    EXPECT_GT(teal, total / 5) << "the portrait's background";
    EXPECT_GT(fur, total / 50) << "the kitten's orange fur";
    EXPECT_LT(black, total / 10) << "not a black square";

    // The password field draws a mask, not the typed text: ink inside the field, and a
    // different picture there once the mask is off.
    ASSERT_NE(dev.password, nullptr);
    EXPECT_EQ(dev.password->text(), PASSWORD_TEXT);
    EXPECT_EQ(dev.password->displayed_text().find("gatito"), std::string::npos);
    Rect2 field = dev.password->global_rect();
    auto field_pixels = [&] {
        std::vector<glm::vec3> out;
        for (int y = static_cast<int>(field.position.y) + 4; y < static_cast<int>(field.end().y) - 4; ++y)
            for (int x = static_cast<int>(field.position.x) + 4; x < static_cast<int>(field.end().x) - 4; ++x)
                out.push_back(at(x, y));
        return out;
    };
    std::vector<glm::vec3> masked = field_pixels();
    int ink = 0;
    for (const glm::vec3& c : masked)
        if (luminance(c) < 0.4f) ++ink;
    EXPECT_GT(ink, 20) << "the mask's dots are drawn";
    dev.password->set_secret(false);
    loop.run_frames(1, 1.0 / 30.0);
    ASSERT_TRUE(loop.read_screen(&px_, &size));
    std::vector<glm::vec3> plain = field_pixels();
    int changed = 0;
    for (size_t i = 0; i < plain.size(); ++i)
        if (glm::length(plain[i] - masked[i]) > 0.3f) ++changed;
    EXPECT_GT(changed, 40) << "the plain text looks different from the mask";
}

}  // namespace
}  // namespace virla::dev
