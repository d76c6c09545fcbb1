/*
 * Runs the loop against a real window and GL context, then reads pixels back to see what reached
 * the screen. The fixture opens the window and skips the test when that fails, so the test bodies
 * use it without a check. Each body builds its own tree and loop as locals, which are therefore
 * gone before the fixture's window closes. Pixel checks index tightly packed RGBA rows, four bytes
 * to a pixel.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/app/app_loop.h"
#include "engine/app/view_capture.h"
#include "engine/io/image_file.h"
#include "engine/render/texture.h"
#include "engine/input/input.h"
#include "engine/platform/window.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/control.h"

// Mesa's EGL driver keeps a one-time allocation past its unloading; not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libEGL_mesa\n"; }

namespace virla {
namespace {

class AppWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a driver already set in the environment, so a run can choose
        // another one from outside.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        Input::instance().reset();
        std::string error;
        window = Window::open(WindowConfig{"test", 160, 120, false, false, false, true, 0}, &error);
        // A skip in SetUp also keeps the test body from running, so no body sees a null window.
        if (!window) GTEST_SKIP() << "no GL here: " << error;
    }
    std::unique_ptr<Window> window;
};

TEST_F(AppWindowTest, DrawsTheInterfaceOverTheWorldAndPresents) {
    SceneTree tree;
    AppLoop loop(tree, *window);
    ASSERT_EQ(loop.init(), "");
    EXPECT_FALSE(loop.headless());
    auto* hud = tree.root()->add_child(std::make_unique<CanvasLayer>("Hud", 1));
    auto* rect = hud->add_child(std::make_unique<ColorRect>("Box", Color(1.0f, 0.0f, 0.0f, 1.0f)));
    rect->set_rect(Rect2(10, 10, 40, 30));
    // Set before the frames run, because read_screen below needs a frame that was kept.
    loop.set_keep_screen(true);
    loop.run_frames(3, 1.0 / 60.0);
    EXPECT_EQ(loop.frames(), 3u);
    std::vector<std::uint8_t> rgba;
    glm::ivec2 size;
    ASSERT_TRUE(loop.read_screen(&rgba, &size));
    ASSERT_EQ(size, window->drawable_size());
    // Row 20, column 20: with a width of 160 this is byte (20 * 160 + 20) * 4 = 12880. The box
    // covers rows 10 to 39 from the top, so the check also fixes the row order: counted from the
    // bottom of 120 rows, row 20 would miss it.
    const std::size_t at = (static_cast<std::size_t>(20) * size.x + 20) * 4;  // inside the box
    EXPECT_GT(rgba[at], 200);
    EXPECT_LT(rgba[at + 1], 50);
    const std::size_t out = (static_cast<std::size_t>(100) * size.x + 120) * 4;  // outside it
    EXPECT_LT(rgba[out], 200);
}

// A picture of the view holds the 3D view alone: the HUD box is not in it, the layers the
// capture hid come back afterwards and what the game had hidden itself stays hidden.
TEST_F(AppWindowTest, AViewPictureLeavesTheInterfaceOutAndBringsItBack) {
    SceneTree tree;
    AppLoop loop(tree, *window);
    ASSERT_EQ(loop.init(), "");
    ASSERT_EQ(AppLoop::current(), &loop);
    auto* hud = tree.root()->add_child(std::make_unique<CanvasLayer>("Hud", 1));
    auto* box = hud->add_child(std::make_unique<ColorRect>("Box", Color(1.0f, 0.0f, 0.0f, 1.0f)));
    box->set_rect(Rect2(10, 10, 40, 30));
    auto* closed = tree.root()->add_child(std::make_unique<CanvasLayer>("ClosedWindow", 2));
    // Hidden by the game before the capture, so the capture must not show it when it restores the
    // others.
    closed->hide();
    // A control directly under the root, in no canvas layer, has to be hidden and restored as
    // well.
    auto* loose = tree.root()->add_child(std::make_unique<ColorRect>("Flash", Color(0.0f, 1.0f, 0.0f, 1.0f)));
    loose->set_rect(Rect2(100, 60, 40, 40));
    auto* doomed = tree.root()->add_child(std::make_unique<CanvasLayer>("Countdown", 3));
    loop.set_keep_screen(true);
    loop.run_frames(1, 1.0 / 60.0);

    ViewPicture picture;
    int calls = 0;
    ASSERT_TRUE(ViewCapture::request([&](const ViewPicture& p) {
        picture = p;
        ++calls;
    }));
    EXPECT_FALSE(hud->is_visible());
    EXPECT_FALSE(loose->is_visible());
    tree.root()->remove_child(doomed);  // a layer that goes away meanwhile is simply not shown again
    loop.run_frames(1, 1.0 / 60.0);
    EXPECT_EQ(calls, 0) << "taken before two frames were drawn";
    loop.run_frames(1, 1.0 / 60.0);
    ASSERT_EQ(calls, 1);
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(picture.size, window->drawable_size());
    // Uses the picture's width for any buffer it is given, so the screen read later must be
    // equally wide.
    auto at = [&](const std::vector<uint8_t>& rgba, int x, int y) { return &rgba[(static_cast<size_t>(y) * picture.size.x + x) * 4]; };
    EXPECT_LT(at(picture.rgba, 20, 20)[0], 200) << "the HUD box is in the picture";
    // Pixel (120, 80) lies inside the green box, which spans 100 to 139 across and 60 to 99 down;
    // index 1 is the green channel.
    EXPECT_LT(at(picture.rgba, 120, 80)[1], 200) << "a control under no layer is in the picture";
    EXPECT_TRUE(hud->is_visible());
    EXPECT_TRUE(loose->is_visible());
    EXPECT_FALSE(closed->is_visible());
    // Further frames must not call back again: one request gives one answer.
    loop.run_frames(2, 1.0 / 60.0);
    EXPECT_EQ(calls, 1);
    std::vector<std::uint8_t> screen;
    glm::ivec2 size;
    ASSERT_TRUE(loop.read_screen(&screen, &size));
    EXPECT_GT(at(screen, 20, 20)[0], 200) << "the HUD is back on screen";

    // The same picture as a texture and as PNG bytes that read back.
    auto tex = picture.texture();
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), picture.size.x);
    EXPECT_EQ(tex->pixels(), picture.rgba);
    const std::vector<uint8_t> png = picture.png();
    // A PNG signature takes eight bytes, so more than eight means something follows it.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    std::shared_ptr<Texture> back;
    EXPECT_EQ(decode_image(png.data(), png.size(), &back), "");
    ASSERT_TRUE(back);
    // PNG is lossless, so the pixels are compared for equality, with no tolerance.
    EXPECT_EQ(back->pixels(), picture.rgba);
}

// Counts what the loop asks of the 3D backend.
class CountingBackend : public RenderBackend {
public:
    const char* name() const override { return "counting"; }
    std::string draw(const FrameData&, const RenderTargetDesc&) override {
        ++draws;
        return "";
    }
    void present(glm::ivec2) override { ++presents; }
    int draws = 0;
    int presents = 0;
};

TEST_F(AppWindowTest, EachFrameDrawsAndShowsTheWorldOnce) {
    SceneTree tree;
    AppLoop loop(tree, *window);
    ASSERT_EQ(loop.init(), "");
    auto counting = std::make_unique<CountingBackend>();
    // Ownership moves to the renderer on the next line; this pointer is kept to read the counters
    // while the loop is alive.
    CountingBackend* backend = counting.get();
    loop.renderer().set_backend(std::move(counting));
    loop.run_frames(4, 1.0 / 60.0);
    EXPECT_EQ(backend->draws, 4);
    EXPECT_EQ(backend->presents, 4);
}

TEST_F(AppWindowTest, WindowCloseEndsTheRunAndCrossCursorIsKept) {
    SceneTree tree;
    AppLoop loop(tree, *window);
    ASSERT_EQ(loop.init(), "");
    int notices = 0;
    tree.close_requested.connect([&] { ++notices; });
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Queued before run() starts, since run() blocks until the tree quits and nothing else here
    // would end it.
    SDL_PushEvent(&quit);
    EXPECT_EQ(loop.run(), 0);  // returns once the close notice arrives
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(tree.quit_requested());

    window->set_cursor(CursorShape::CROSS);
    EXPECT_EQ(window->cursor(), CursorShape::CROSS);
}

}  // namespace
}  // namespace virla
