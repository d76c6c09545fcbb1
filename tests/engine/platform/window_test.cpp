/*
 * Opens a small real window on SDL's offscreen driver and checks its GL context, frame calls and
 * handling of focus and quit events, then feeds hand-made SDL events straight to EventTranslator.
 * In the window test events go through SDL's queue, and poll_events turns them into input state
 * and signals. The translator tests need no window: input events are appended to a list, while
 * window changes come back as the returned notice. A translator remembers held buttons and fingers
 * between calls, so the order of the events matters.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>

#include "engine/input/input.h"
#include "engine/platform/sdl_events.h"
#include "engine/platform/window.h"

// Mesa's EGL driver keeps a one-time allocation past its unloading; not ours.
// (Sanitizer builds only; the full unwind lets the suppression see the driver's frames.)
extern "C" const char* __lsan_default_suppressions() { return "leak:libEGL_mesa\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace virla {
namespace {

TEST(WindowTest, OpensWithAGl33CoreContextOffscreen) {
    // The last argument 0 keeps a driver already chosen in the environment. This has to happen
    // before Window::open, as SDL reads the variable when its video part starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    auto w = Window::open(WindowConfig{"test", 64, 48, false, false, false, true, 0}, &error);
    // A machine without a usable GL driver skips the test and shows the reason instead of failing.
    if (!w) GTEST_SKIP() << "no GL here: " << error;
    EXPECT_GE(w->gl_version(), 33);
    EXPECT_EQ(Window::main(), w.get());
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
    EXPECT_FALSE(w->gl_renderer().empty());
    EXPECT_EQ(w->size(), glm::ivec2(64, 48));

    // The context draws: clear and read back one pixel.
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char px[4] = {};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[1], 255);
    EXPECT_EQ(px[0], 0);

    w->set_vsync(false);
    EXPECT_FALSE(w->vsync());
    // With vsync off, a cap of 1000 frames asks for about 1 ms a frame, so the two presents don't
    // hold up the test.
    w->set_max_fps(1000);
    w->present();
    w->present();
    Input input;
    w->poll_events(input);
    // Taken before the quit event, so that the later true can only come from that event.
    EXPECT_FALSE(w->should_close());

    // Losing the focus lets go of everything held.
    input.apply(InputEvent::key(key::W, true));
    std::vector<bool> focus;
    w->focus_changed.connect([&](bool f) { focus.push_back(f); });
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    lost.window.windowID = SDL_GetWindowID(w->sdl_window());
    // SDL copies the event into its queue, so nothing reaches the window until poll_events runs.
    SDL_PushEvent(&lost);
    w->poll_events(input);
    EXPECT_EQ(focus, std::vector<bool>{false});
    EXPECT_FALSE(w->focused());
    EXPECT_FALSE(input.is_key_pressed(key::W));

    // A quit event becomes the close notice.
    int closes = 0;
    w->close_requested.connect([&] { ++closes; });
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    w->poll_events(input);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(w->should_close());
    // Destroying the window must also clear Window::main(), or it would be left pointing at freed
    // memory.
    w.reset();
    EXPECT_EQ(Window::main(), nullptr);
}

TEST(EventTranslatorTest, KeysButtonsAndTheWheel) {
    EventTranslator t;
    std::vector<InputEvent> out;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_W;
    e.key.keysym.sym = SDLK_z;  // a layout that prints Z there
    e.key.keysym.mod = KMOD_LSHIFT;
    e.key.repeat = 1;
    t.translate(e, out);
    ASSERT_EQ(out.size(), 1u);
    // The scancode gives the place on the keyboard and the keysym what the layout prints there, so
    // the two differ on purpose.
    EXPECT_EQ(out[0].physical, key::W);
    EXPECT_EQ(out[0].keycode, SDLK_z);
    EXPECT_TRUE(out[0].pressed);
    EXPECT_TRUE(out[0].echo);
    EXPECT_TRUE(out[0].mods.shift);

    out.clear();
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_MIDDLE;
    e.button.x = 7;
    e.button.y = 9;
    e.button.clicks = 2;
    t.translate(e, out);
    // SDL's button events don't say which other buttons are down, so the translator has to keep
    // count itself. The mask goes from middle to middle and right, and then to right alone once
    // middle is released.
    e.button.button = SDL_BUTTON_RIGHT;
    t.translate(e, out);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_MIDDLE;
    t.translate(e, out);
    e.button.which = SDL_TOUCH_MOUSEID;  // SDL's own copy of a touch: dropped
    t.translate(e, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].button, MouseButton::MIDDLE);
    EXPECT_TRUE(out[0].double_click);
    EXPECT_EQ(out[0].position, glm::vec2(7, 9));
    EXPECT_EQ(out[1].button, MouseButton::RIGHT);
    EXPECT_EQ(out[1].button_mask, mouse_mask(MouseButton::MIDDLE) | mouse_mask(MouseButton::RIGHT));
    EXPECT_FALSE(out[2].pressed);
    EXPECT_EQ(out[2].button_mask, mouse_mask(MouseButton::RIGHT));

    out.clear();
    e = {};
    e.type = SDL_MOUSEWHEEL;
    // The sign gives the direction and preciseY the strength, so the factor is 2 and not 1. The
    // wheel has no release of its own, so one turn yields a press and a release.
    e.wheel.y = -1;
    e.wheel.preciseY = -2.0f;
    t.translate(e, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].button, MouseButton::WHEEL_DOWN);
    EXPECT_TRUE(out[0].pressed);
    EXPECT_FALSE(out[1].pressed);
    EXPECT_FLOAT_EQ(out[0].factor, 2.0f);
}

TEST(EventTranslatorTest, FingersTakeTheLowestFreeIndexInPixels) {
    EventTranslator t;
    t.set_window_size(200, 100);
    std::vector<InputEvent> out;
    // SDL gives finger positions and moves as fractions of the window. At 200 by 100, (0.5, 0.5)
    // becomes (100, 50) and a dx of 0.1 becomes 20 pixels.
    auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        e.tfinger.dx = 0.1f;
        t.translate(e, out);
    };
    finger(SDL_FINGERDOWN, 501, 0.5f, 0.5f);
    finger(SDL_FINGERDOWN, 777, 0.1f, 0.1f);
    finger(SDL_FINGERUP, 501, 0.5f, 0.5f);
    finger(SDL_FINGERDOWN, 900, 0.2f, 0.2f);  // takes index 0 again
    finger(SDL_FINGERMOTION, 777, 0.2f, 0.1f);
    finger(SDL_FINGERMOTION, 12345, 0.2f, 0.1f);  // unknown finger: nothing
    // Three touches, one lift and one drag. Finger 777 keeps index 1 throughout, even while index
    // 0 is free after 501 lifts.
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0].index, 0);
    EXPECT_EQ(out[0].position, glm::vec2(100, 50));
    EXPECT_EQ(out[1].index, 1);
    EXPECT_FALSE(out[2].pressed);
    EXPECT_EQ(out[2].index, 0);
    EXPECT_EQ(out[3].index, 0);
    EXPECT_TRUE(out[4].is_drag());
    EXPECT_EQ(out[4].index, 1);
    EXPECT_FLOAT_EQ(out[4].relative.x, 20.0f);
}

TEST(EventTranslatorTest, WindowNotices) {
    EventTranslator t;
    std::vector<InputEvent> out;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    EXPECT_EQ(t.translate(e, out).kind, WindowNotice::Kind::FOCUS_LOST);
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    EXPECT_EQ(t.translate(e, out).kind, WindowNotice::Kind::CLOSE);
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    // For a size change SDL puts the new width in data1 and the height in data2.
    e.window.data1 = 640;
    e.window.data2 = 360;
    WindowNotice n = t.translate(e, out);
    EXPECT_EQ(n.kind, WindowNotice::Kind::RESIZED);
    EXPECT_EQ(n.width, 640);
    // Window changes are reported through the return value alone and leave the input list
    // untouched.
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace virla
