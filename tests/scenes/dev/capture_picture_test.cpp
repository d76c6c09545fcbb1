// The capture's numbered pictures in a real (offscreen) window: what the screen showed, the
// interface over the 3D view included, on the frames of "seq".
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/util/log.h"
#include "engine/app/app_loop.h"
#include "engine/io/image_file.h"
#include "engine/platform/window.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/control.h"
#include "scenes/dev/capture_base.h"
#include "scenes/dev/capture_scenes.h"
#include "support/temp_dir.h"

namespace virla::dev {
namespace {

namespace fs = std::filesystem;

// A window of the scene: a red box on its own layer.
std::unique_ptr<Node> boxed_scene() {
    auto scene = std::make_unique<Node3D>("Scene");
    auto* layer = scene->add_child(std::make_unique<CanvasLayer>("Window", 1));
    // The box covers x 10 to 50 and y 10 to 40, so the pixel sampled at (20, 20) lies inside it.
    layer->add_child(std::make_unique<ColorRect>("Box", Color(1.0f, 0.0f, 0.0f, 1.0f)))->set_rect(Rect2(10, 10, 40, 30));
    return scene;
}

TEST(CapturePictures, HoldTheViewAloneOrTheWholeScreenOnTheirFrames) {
    // The final 0 keeps a video driver that the environment has already set.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    auto window = Window::open(WindowConfig{"test", 160, 120, false, false, false, true, 0}, &error);
    if (!window) GTEST_SKIP() << "no GL here: " << error;
    // The maker is static and outlives the test body, so it is put back to null at the end.
    CaptureBase::scene_maker = boxed_scene;
    std::vector<std::pair<log::Level, std::string>> lines;
    // The sink writes into the local vector by reference, so it has to be removed before the
    // vector goes away.
    log::set_sink([&](log::Level level, const std::string& line) { lines.emplace_back(level, line); });
    auto logged = [&](log::Level level, const std::string& line) {
        // Counts exact pairs of level and whole text, so a second identical line would show up as
        // 2.
        return std::count(lines.begin(), lines.end(), std::make_pair(level, line));
    };
    for (const bool whole : {false, true}) {
        test_support::TempDir dir("capture_pictures");
        {
            SceneTree tree;
            AppLoop loop(tree, *window);
            ASSERT_EQ(loop.init(), "");
            auto made = std::make_unique<CaptureBase>(
                "Cap", CaptureBase::parse_args({"seq=3,5", "out=" + dir.str() + "/foto.png"}));
            // Set while the capture is still outside the tree, so the choice is in place before
            // its first frame.
            made->_whole_screen = whole;
            auto* cap = tree.root()->add_child(std::move(made));
            // Two frames stop just short of the first entry of seq, so foto_3.png must not exist
            // yet.
            loop.run_frames(2, 1.0 / 60.0);
            EXPECT_FALSE(fs::exists(dir.str() + "/foto_3.png")) << whole;
            // Reaches frame 8, past both 3 and 5, which leaves a few frames for the last picture
            // to be written.
            loop.run_frames(6, 1.0 / 60.0);
            // The box is back once the view's picture is taken.
            auto* layer = dynamic_cast<CanvasLayer*>(cap->find_child("Window", true));
            ASSERT_NE(layer, nullptr);
            EXPECT_TRUE(layer->is_visible()) << whole;
            EXPECT_EQ(logged(log::Level::Info, "[capture] cuadro 5 → " + dir.str() + "/foto_5.png"), 1) << whole;
            // A folder in the way of the file: told, and heard as not written.
            const std::string blocked = dir.str() + "/foto_3.png/x.png";
            // foto_3.png already exists as a file by now, so no folder of that name can be made to
            // hold x.png.
            std::optional<bool> written;
            // True means that the request was taken; whether the file was written arrives later
            // through the callback, once frames have run.
            EXPECT_TRUE(CaptureBase::save_picture(blocked, [&](bool ok) { written = ok; }, whole));
            loop.run_frames(3, 1.0 / 60.0);
            // The optional tells a callback that reported false from one that was not called at
            // all.
            EXPECT_EQ(written, std::optional<bool>(false)) << whole;
            EXPECT_EQ(logged(log::Level::Error, "[capture] no se pudo escribir " + blocked), 1) << whole;
        }
        for (const char* name : {"/foto_3.png", "/foto_5.png"}) {
            TexturePtr picture;
            ASSERT_EQ(load_image(dir.str() + name, &picture), "") << name << " " << whole;
            ASSERT_EQ(picture->width(), window->drawable_size().x) << name;
            const auto& px = picture->pixels();
            // Four bytes per pixel, row by row: at a width of 160 this is (20 * 160 + 20) * 4 =
            // 12880, the red byte of pixel (20, 20).
            const size_t in = (static_cast<size_t>(20) * picture->width() + 20) * 4;  // where the box is
            // High red with low green means the box is in the picture, which must hold for the
            // whole screen and fail for the view alone. The green bound keeps a bright white or
            // grey pixel from passing as red.
            EXPECT_EQ(px[in] > 200 && px[in + 1] < 50, whole) << name << " " << whole;
        }
        // Frame 4 ran between the two listed frames, so this shows that a picture belongs to a
        // listed frame and not to each frame in the range.
        EXPECT_FALSE(fs::exists(dir.str() + "/foto_4.png")) << whole;
    }
    CaptureBase::scene_maker = nullptr;
    log::set_sink(nullptr);
}

TEST(CapturePictures, AHeadlessRunHasNoPictureAndSaysSo) {
    std::vector<std::pair<log::Level, std::string>> lines;
    log::set_sink([&](log::Level level, const std::string& line) { lines.emplace_back(level, line); });
    for (const bool whole : {false, true}) {
        // Each pass expects exactly one warning, so the lines of the pass before must go first.
        lines.clear();
        SceneTree tree;
        AppLoop loop(tree);
        std::optional<bool> written;
        // The loop has no window, yet the request is still taken; the refusal comes as false in
        // the callback and as a warning in the log.
        EXPECT_TRUE(CaptureBase::save_picture("/nowhere/foto.png", [&](bool ok) { written = ok; }, whole)) << whole;
        loop.run_frames(3, 1.0 / 60.0);
        EXPECT_EQ(written, std::optional<bool>(false)) << whole;
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             std::make_pair(log::Level::Warning, std::string("[capture] no hay imagen para /nowhere/foto.png"))),
                  1)
            << whole;
        EXPECT_FALSE(fs::exists("/nowhere/foto.png"));
    }
    log::set_sink(nullptr);
}

TEST(CapturePictures, TheCombatCaptureTakesTheWholeScreen) {
    // Its windows are what a combat capture is often for; the fire lab shows its fires alone.
    EXPECT_TRUE(CombatCapture({})._whole_screen);
    EXPECT_TRUE(MobCapture({})._whole_screen);
    EXPECT_FALSE(FireLab({})._whole_screen);
}

}  // namespace
}  // namespace virla::dev
