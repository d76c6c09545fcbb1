// The capture's numbered pictures in a real (offscreen) window: what the screen showed, the
// interface over the 3D view included, on the frames of "seq".
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/app/app_loop.h"
#include "engine/io/image_file.h"
#include "engine/platform/window.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/control.h"
#include "scenes/dev/capture_base.h"
#include "support/temp_dir.h"

namespace virla::dev {
namespace {

namespace fs = std::filesystem;

TEST(CapturePictures, HoldTheInterfaceOverTheViewOnTheirFrames) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    auto window = Window::open(WindowConfig{"test", 160, 120, false, false, false, true, 0}, &error);
    if (!window) GTEST_SKIP() << "no GL here: " << error;
    // A window of the scene: a red box on its own layer.
    CaptureBase::scene_maker = [] {
        auto scene = std::make_unique<Node3D>("Scene");
        auto* layer = scene->add_child(std::make_unique<CanvasLayer>("Window", 1));
        layer->add_child(std::make_unique<ColorRect>("Box", Color(1.0f, 0.0f, 0.0f, 1.0f)))->set_rect(Rect2(10, 10, 40, 30));
        return scene;
    };
    test_support::TempDir dir("capture_pictures");
    {
        SceneTree tree;
        AppLoop loop(tree, *window);
        ASSERT_EQ(loop.init(), "");
        tree.root()->add_child(std::make_unique<CaptureBase>(
            "Cap", CaptureBase::parse_args({"seq=3,5", "out=" + dir.str() + "/foto.png"})));
        loop.run_frames(4, 1.0 / 60.0);
        EXPECT_TRUE(fs::exists(dir.str() + "/foto_3.png"));
        EXPECT_FALSE(fs::exists(dir.str() + "/foto_5.png"));
        loop.run_frames(2, 1.0 / 60.0);
    }
    CaptureBase::scene_maker = nullptr;
    for (const char* name : {"/foto_3.png", "/foto_5.png"}) {
        TexturePtr picture;
        ASSERT_EQ(load_image(dir.str() + name, &picture), "") << name;
        ASSERT_EQ(picture->width(), window->drawable_size().x) << name;
        const auto& px = picture->pixels();
        const size_t in = (static_cast<size_t>(20) * picture->width() + 20) * 4;  // inside the box
        EXPECT_GT(px[in], 200) << name;
        EXPECT_LT(px[in + 1], 50) << name;
        const size_t out = (static_cast<size_t>(100) * picture->width() + 120) * 4;  // outside it
        EXPECT_LT(px[out], 200) << name;
    }
    EXPECT_FALSE(fs::exists(dir.str() + "/foto_4.png"));
}

}  // namespace
}  // namespace virla::dev
