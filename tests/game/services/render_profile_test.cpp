/*
 * Pins down how the 3D render scale is chosen from window size, build kind and quality, and how a
 * change reaches the rest of the program. The first test checks the pure calculation. The fixture
 * tests run a profile wired to real settings and a renderer: start fits once, a quality change or
 * a resize fits again, and the result shows up in the render size, the debug overlay and the log.
 */
#include "game/services/render_profile.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include <filesystem>

#include "core/util/log.h"
#include "engine/render/renderer.h"
#include "game/services/settings.h"
#include "game/services/debug_overlay.h"

namespace virla {
namespace {

TEST(RenderProfile, FitsThePixelBudgetWithinItsClamp) {
    struct Case {
        int w, h;
        bool web;
        double quality;
        int percent;
    };
    // The scale is the square root of budget times quality over window pixels, held between
    // MIN_SCALE and 1. With 1920×1080 as the desktop budget, 2560×1440 gives sqrt(0.5625) = 0.75,
    // while 3840×2160 would give 0.5 and is raised to 0.6. An empty window yields 1 instead of a
    // division by zero.
    const Case cases[] = {
        {1920, 1080, false, 1.0, 100}, {2560, 1440, false, 1.0, 75}, {1920, 1080, false, 0.45, 67},
        {3840, 2160, false, 1.0, 60},  {1920, 1080, true, 1.0, 67},  {1920, 1080, true, 0.45, 60},
        {1280, 720, false, 0.7, 100},  {1, 1, false, 1.0, 100},      {0, 0, false, 1.0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.web ? " web" : "") + " q" +
                     std::to_string(c.quality));
        double s = RenderProfile::fit_scale(c.w, c.h, c.web, c.quality);
        EXPECT_EQ(static_cast<int>(std::lround(s * 100.0)), c.percent);
        EXPECT_GE(s, RenderProfile::MIN_SCALE);
        EXPECT_LE(s, 1.0);
    }
}

class RenderProfileWithSettings : public ::testing::Test {
protected:
    void SetUp() override {
        settings_.path = (dir_.path() / "settings.cfg").string();
        log::set_sink([this](log::Level, const std::string& line) { lines_.push_back(line); });
    }
    // The sink captures this fixture, so it has to go before lines_ is destroyed.
    void TearDown() override { log::set_sink(nullptr); }
    test_support::TempDir dir_{"render_profile"};
    Settings settings_;
    Renderer renderer_;
    std::vector<std::string> lines_;
};

TEST_F(RenderProfileWithSettings, RefitsOnQualityAndResizeAndPublishesTheResult) {
    RenderProfile profile(&settings_, &renderer_, false);
    profile.start({1920, 1080});
    EXPECT_DOUBLE_EQ(profile.scale(), 1.0);
    EXPECT_EQ(renderer_.render_size(), glm::ivec2(1920, 1080));
    EXPECT_EQ(DebugOverlay::value("Resolución 3D"), "100 % (1920×1080)");
    ASSERT_FALSE(lines_.empty());
    EXPECT_EQ(lines_.back(), "[render] 3D al 100 % de 1920×1080");

    settings_.set_value("quality", ConfigValue(std::string("baja")));
    // Quality scales the pixel count, so each side shrinks by its root: 1920 × 0.6708 gives 1288
    // and 1080 × 0.6708 gives 724.
    EXPECT_NEAR(profile.scale(), std::sqrt(0.45), 1e-9);
    EXPECT_EQ(DebugOverlay::value("Resolución 3D"), "67 % (1288×724)");
    EXPECT_EQ(renderer_.render_size(), glm::ivec2(1288, 724));
    EXPECT_EQ(lines_.back(), "[render] 3D al 67 % de 1920×1080");

    // Another setting does not refit.
    size_t logged = lines_.size();
    settings_.set_value("camera_shake", ConfigValue(false));
    EXPECT_EQ(lines_.size(), logged);

    // Quality goes back to full first, so the 0.75 below comes from the window size alone.
    settings_.set_value("quality", ConfigValue(std::string("alta")));
    profile.on_window_resized(2560, 1440);
    EXPECT_DOUBLE_EQ(profile.scale(), 0.75);
    EXPECT_EQ(profile.size_3d(), glm::ivec2(1920, 1080));
    EXPECT_EQ(renderer_.window_size(), glm::ivec2(2560, 1440));
    EXPECT_EQ(renderer_.render_size(), glm::ivec2(1920, 1080)) << "the 3D buffer, the interface stays full size";
}

TEST_F(RenderProfileWithSettings, WebBuildUsesTheSmallerBudget) {
    RenderProfile profile(&settings_, &renderer_, true);
    profile.start({1920, 1080});
    EXPECT_EQ(DebugOverlay::value("Resolución 3D"), "67 % (1280×720)");
    settings_.set_value("quality", ConfigValue(std::string("baja")));
    // The web budget at low quality asks for about 0.45, under the lower limit.
    EXPECT_DOUBLE_EQ(profile.scale(), RenderProfile::MIN_SCALE);
}

}  // namespace
}  // namespace virla
