#pragma once
// The game's window: an SDL window with an OpenGL 3.3 core context, full-screen
// and vsync switches, a frame-rate cap, and the system's events turned into
// input events and window notices. It draws nothing itself.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/input/input_event.h"
#include "engine/platform/sdl_events.h"
#include "engine/scene/signal.h"

struct SDL_Window;
struct SDL_Cursor;

namespace virla {

class Input;
enum class CursorShape;  // engine/ui/control.h

struct WindowConfig {
    std::string title = "Virla";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    bool resizable = true;
    bool hidden = false;  // for tests and captures
    int max_fps = 0;      // 0: no cap
};

class Window {
public:
    // Opens a window with a current GL 3.3 (or newer) core context; null and the
    // reason in `error` when there is no video system or no such GL.
    static std::unique_ptr<Window> open(const WindowConfig& config, std::string* error = nullptr);
    // The program's window: the first one opened that is still open (null when none).
    static Window* main();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Reads every pending system event: input events are queued on `input`,
    // window notices go to the signals (focus loss also lets go of all input).
    void poll_events(Input& input);
    void poll_events();  // into Input::instance()
    // Shows the drawn frame, then waits as long as the frame cap asks.
    void present();

    bool should_close() const { return should_close_; }
    void set_should_close(bool on) { should_close_ = on; }
    bool focused() const { return focused_; }

    void set_fullscreen(bool on);
    bool fullscreen() const;
    void set_vsync(bool on);
    bool vsync() const { return vsync_; }
    // Frames per second at most; 0 for no cap.
    void set_max_fps(int fps) { max_fps_ = fps < 0 ? 0 : fps; }
    int max_fps() const { return max_fps_; }
    // The interface's scale factor (read by the interface when it lays out).
    void set_ui_scale(float s) { ui_scale_ = s > 0.0f ? s : 1.0f; }
    float ui_scale() const { return ui_scale_; }
    void set_title(const std::string& title);
    // Shows the system's mouse cursor for an interface shape (Gui::cursor_shape()).
    // Cursors the system lacks fall back to the arrow.
    void set_cursor(CursorShape shape);
    CursorShape cursor() const;

    glm::ivec2 size() const;
    glm::ivec2 drawable_size() const;
    void make_current();
    // GL version as major × 10 + minor (45 for 4.5).
    int gl_version() const { return gl_version_; }
    std::string gl_renderer() const;
    SDL_Window* sdl_window() const { return window_; }

    Signal<> close_requested;
    Signal<bool> focus_changed;
    Signal<int, int> resized;

private:
    Window() = default;
    void handle_(const WindowNotice& notice, Input& input);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    EventTranslator translator_;
    std::vector<InputEvent> scratch_;
    static constexpr int CURSOR_SHAPES = 10;
    SDL_Cursor* cursors_[CURSOR_SHAPES] = {};
    int cursor_ = 0;
    int gl_version_ = 0;
    int max_fps_ = 0;
    float ui_scale_ = 1.0f;
    bool vsync_ = true;
    bool focused_ = true;
    bool should_close_ = false;
    std::uint64_t last_present_ = 0;
};

// Measures frame times: tick() answers the seconds since the previous tick,
// at most `max_delta` (a stall does not become one huge step).
class FrameClock {
public:
    explicit FrameClock(double max_delta = 0.25) : max_delta_(max_delta) {}
    double tick();

private:
    double max_delta_;
    std::uint64_t last_ = 0;
};

}  // namespace virla
