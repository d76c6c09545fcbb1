/*
 * Owns the SDL window, its GL context and the mouse cursors, and drives the per-frame exchange
 * with the system. A frame normally calls poll_events(), which passes each SDL event through the
 * translator to Input and the signals, then draws, then calls present(), which swaps and holds the
 * frame cap. The first window opened is also reachable through a global pointer that does not own
 * it. FrameClock is independent of the window and measures the time between its own ticks.
 */
#include "engine/platform/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>

#include "engine/input/input.h"
#include "engine/ui/control.h"

namespace virla {

namespace {
Window* g_main = nullptr;
}

Window* Window::main() { return g_main; }

// Each failure returns null with the reason in `error` when one was given. Whatever was already
// created is released by the Window destructor, which copes with a missing window or context.
std::unique_ptr<Window> Window::open(const WindowConfig& config, std::string* error) {
    auto fail = [&](const std::string& what) -> std::unique_ptr<Window> {
        if (error) *error = what + ": " + SDL_GetError();
        return nullptr;
    };
    // Touches reach us as touches; Input makes the mouse events it needs.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("SDL video");

    // Created only after the video subsystem has started, because the destructor quits that
    // subsystem once for each Window.
    std::unique_ptr<Window> w(new Window());
#ifdef __EMSCRIPTEN__
    // WebGL 2: a GLES 3.0 context.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    // GL attributes apply to windows and contexts created afterwards, so they have to be set
    // before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (config.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w->window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  std::max(1, config.width), std::max(1, config.height), flags);
    if (!w->window_) {
        // The message is built before the window object goes, since its cleanup calls SDL again
        // and could change what SDL_GetError() answers.
        auto r = fail("SDL window");
        w.reset();
        return r;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        auto r = fail("GL 3.3 core context");
        w.reset();
        return r;
    }
    SDL_GL_MakeCurrent(w->window_, w->context_);
#ifdef __EMSCRIPTEN__
    w->gl_version_ = 30;  // GLES 3.0
#else
    // Needs the context made current above. The version is major × 10 + minor, so 3.3 reads as 33.
    w->gl_version_ = epoxy_gl_version();
    if (w->gl_version_ < 33) {
        if (error) *error = "GL 3.3 core context: got version " + std::to_string(w->gl_version_);
        return nullptr;
    }
#endif
    // The swap interval belongs to the current context, so this too must follow
    // SDL_GL_MakeCurrent.
    w->set_vsync(config.vsync);
    w->max_fps_ = std::max(0, config.max_fps);
    glm::ivec2 s = w->size();
    // SDL need not send a size event for the initial size, and the translator's default of 1x1
    // would squash all touches into one pixel.
    w->translator_.set_window_size(s.x, s.y);
    // Later windows leave the pointer alone while it is taken.
    if (!g_main) g_main = w.get();
    return w;
}

// Releases in reverse order of creation: the context goes before its window, and the video
// subsystem last, as the SDL calls before it depend on it.
Window::~Window() {
    if (g_main == this) g_main = nullptr;
    for (SDL_Cursor* c : cursors_)
        if (c) SDL_FreeCursor(c);
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::set_cursor(CursorShape shape) {
    // CROSS has to stay the last shape, and the table below must follow the enum's order, because
    // the shape's number indexes both arrays.
    static_assert(static_cast<int>(CursorShape::CROSS) + 1 == CURSOR_SHAPES, "one system cursor per shape");
    int i = static_cast<int>(shape);
    // Asking for the current shape again costs nothing, so this can be called every frame. The
    // shape starts as 0, the arrow SDL shows by default.
    if (i < 0 || i >= CURSOR_SHAPES || i == cursor_) return;
    static constexpr SDL_SystemCursor SYSTEM[CURSOR_SHAPES] = {
        SDL_SYSTEM_CURSOR_ARROW,    // ARROW
        SDL_SYSTEM_CURSOR_IBEAM,    // IBEAM
        SDL_SYSTEM_CURSOR_HAND,     // POINTING_HAND
        SDL_SYSTEM_CURSOR_SIZEALL,  // MOVE
        SDL_SYSTEM_CURSOR_HAND,     // DRAG
        SDL_SYSTEM_CURSOR_HAND,     // CAN_DROP
        SDL_SYSTEM_CURSOR_NO,       // FORBIDDEN
        SDL_SYSTEM_CURSOR_SIZEWE,   // HSIZE
        SDL_SYSTEM_CURSOR_SIZENS,   // VSIZE
        SDL_SYSTEM_CURSOR_CROSSHAIR,  // CROSS
    };
    // Each system cursor is made on first use and kept until the window is destroyed.
    if (!cursors_[i]) cursors_[i] = SDL_CreateSystemCursor(SYSTEM[i]);
    SDL_Cursor* c = cursors_[i] ? cursors_[i] : SDL_GetDefaultCursor();
    if (c) SDL_SetCursor(c);
    // Recorded even when the default cursor stood in, so the same request does not retry the
    // creation every frame.
    cursor_ = i;
}

CursorShape Window::cursor() const { return static_cast<CursorShape>(cursor_); }

void Window::poll_events() { poll_events(Input::instance()); }

void Window::poll_events(Input& input) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        // The buffer is a member only to reuse its memory; it holds the events of one SDL event at
        // a time.
        scratch_.clear();
        WindowNotice n = translator_.translate(ev, scratch_);
        // Input events go before the notice, so that on a focus loss the release comes after
        // everything that preceded it.
        for (const auto& e : scratch_) input.parse_input_event(e);
        if (n.kind != WindowNotice::Kind::NONE) handle_(n, input);
    }
}

void Window::handle_(const WindowNotice& n, Input& input) {
    switch (n.kind) {
        case WindowNotice::Kind::CLOSE:
            // Set before the signal, so a listener can still call off the closing with
            // set_should_close(false).
            should_close_ = true;
            close_requested.emit();
            break;
        case WindowNotice::Kind::FOCUS_GAINED:
            focused_ = true;
            focus_changed.emit(true);
            break;
        case WindowNotice::Kind::FOCUS_LOST:
            focused_ = false;
            // Input is let go before the signal, so listeners to the focus change find nothing
            // held.
            input.release_all();
            focus_changed.emit(false);
            break;
        case WindowNotice::Kind::RESIZED: resized.emit(n.width, n.height); break;
        default: break;
    }
}

// The cap works on due times. With 1,000,000 ticks a second and 60 fps a frame is 16,666 ticks;
// after a present at 100,000 the next is due at 116,666. Arriving at 110,000 leaves 6 whole
// milliseconds, so it sleeps 5 and spins the rest.
void Window::present() {
    SDL_GL_SwapWindow(window_);
#ifdef __EMSCRIPTEN__
    return;  // the browser paces the frames
#endif
    const std::uint64_t freq = SDL_GetPerformanceFrequency();
    // The first present has nothing to measure from and just records its time; so do presents
    // without a cap, which lets a cap switched on later start from a recent frame.
    if (max_fps_ > 0 && last_present_ != 0) {
        const std::uint64_t frame = freq / static_cast<std::uint64_t>(max_fps_);
        const std::uint64_t due = last_present_ + frame;
        std::uint64_t now = SDL_GetPerformanceCounter();
        if (now < due) {
            // Sleep the coarse part, then spin the last millisecond.
            std::uint64_t ms = (due - now) * 1000 / freq;
            // SDL_Delay may sleep longer than asked, hence the millisecond kept back for the spin.
            if (ms > 1) SDL_Delay(static_cast<Uint32>(ms - 1));
            while (SDL_GetPerformanceCounter() < due) {
            }
        }
        now = SDL_GetPerformanceCounter();
        // Fell behind by more than a frame: start counting afresh.
        last_present_ = now > due + frame ? now : due;
    } else {
        last_present_ = SDL_GetPerformanceCounter();
    }
}

void Window::set_fullscreen(bool on) {
    if (fullscreen() == on) return;
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// Asks SDL rather than keeping a flag of its own, so set_fullscreen() compares against the
// window's actual state.
bool Window::fullscreen() const {
    return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

void Window::set_vsync(bool on) {
    // Adaptive sync first, plain sync when the driver refuses it.
    if (on) {
        // -1 asks for adaptive sync: a late frame is swapped at once instead of waiting for the
        // next refresh.
        if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    vsync_ = on;
}

void Window::set_title(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

glm::ivec2 Window::size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {w, h};
}

// In pixels, which on high-density screens can be more than size() reports; GL viewports need this
// one.
glm::ivec2 Window::drawable_size() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

void Window::make_current() { SDL_GL_MakeCurrent(window_, context_); }

std::string Window::gl_renderer() const {
    const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString gives null when no context is current, and a std::string cannot be built from
    // null.
    return r ? r : "";
}

// The first tick only starts the clock and answers 0. After a 2 second stall the default limit
// answers 0.25, and the remaining time is dropped, not carried over, since last_ moves to now
// either way.
double FrameClock::tick() {
    const std::uint64_t now = SDL_GetPerformanceCounter();
    if (last_ == 0) {
        last_ = now;
        return 0.0;
    }
    double d = static_cast<double>(now - last_) / static_cast<double>(SDL_GetPerformanceFrequency());
    last_ = now;
    return std::min(d, max_delta_);
}

}  // namespace virla
