#pragma once
// The one application loop: window events, input, the scene tree's frame with its
// fixed physics steps, the 3D drawing at the renderer's scale, the interface layers
// over it, present; plus the audio listener, the network polls, resizing, the frame
// cap and the window's notices. Without a window it runs headless on the null
// renderer, stepped frame by frame with a chosen delta (tests, benchmarks).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/app/view_capture.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/canvas.h"
#include "engine/ui/gui.h"

namespace virla {

class Window;
class GlCanvasRenderer;
class AudioMixer;

class AppLoop {
public:
    // Headless: the null renderer and no window; the screen is `screen` pixels.
    explicit AppLoop(SceneTree& tree, glm::ivec2 screen = {1280, 720});
    // Drawn with OpenGL into `window` (its context current). Call init() before the first frame.
    AppLoop(SceneTree& tree, Window& window);
    ~AppLoop();
    AppLoop(const AppLoop&) = delete;
    AppLoop& operator=(const AppLoop&) = delete;

    // Builds the interface's GL programs (windowed only); "" or the reason.
    std::string init();

    // One frame of `delta` seconds (a windowed loop reads the window's events first).
    void step(double delta);
    // Headless: `count` frames of `delta` each, stopping early when the tree quits.
    void run_frames(int count, double delta = 1.0 / SceneTree::PHYSICS_TICKS_PER_SECOND);
    // Windowed: frames timed by the clock until the window closes or the tree quits;
    // the tree's exit code.
    int run();

    SceneTree& tree() const { return tree_; }
    Renderer& renderer() { return *renderer_; }
    Gui& gui() { return gui_; }
    Window* window() const { return window_; }
    bool headless() const { return window_ == nullptr; }
    std::uint64_t frames() const { return frames_; }

    // Drawing target in pixels: the window's drawable size, or the headless screen.
    glm::ivec2 screen_size() const;
    // Headless resize (a window reports its own); emits `resized` when it changes.
    void set_screen_size(glm::ivec2 size);
    // Frames per second at most (windowed; 0 for none).
    void set_max_fps(int fps);
    // Whether a close request of the window ends the loop after its notice (on by
    // default); off, the game decides by calling quit on the tree.
    void set_quit_on_close(bool on) { quit_on_close_ = on; }
    void set_paused(bool paused) { tree_.set_paused(paused); }
    bool paused() const { return tree_.paused(); }
    // The mixer whose listener follows the current camera while the scene has no listener node.
    void set_mixer(AudioMixer* mixer) { mixer_ = mixer; }

    // Window notices (a window sends them itself; headless tests call them): relayed
    // to the tree's close_requested and focus_changed.
    void notify_close();
    void notify_focus(bool focused);
    Signal<int, int> resized;

    // Keeps a copy of every presented picture (3D and interface) for read_screen.
    void set_keep_screen(bool on) { keep_screen_ = on; }
    // The last presented picture, RGBA rows top first; windowed with set_keep_screen only.
    bool read_screen(std::vector<std::uint8_t>* rgba, glm::ivec2* size);
    std::string save_screen_png(const std::string& path);

    // The loop that draws the program: the latest one made that still exists (null when none).
    static AppLoop* current();
    // Hides every visible 2D layer, lets two frames be drawn, takes the picture of the view
    // and shows the hidden layers again; `done` gets it (empty when headless).
    void capture_view(ViewCapture::Done done);
    // Captures waiting for their frames.
    int captures_pending() const { return static_cast<int>(captures_.size()); }

    // Canvas of the last interface drawing (headless too).
    const Canvas& ui_canvas() const { return canvas_; }

private:
    void poll_window_();
    void place_listener_();
    void draw_();

    SceneTree& tree_;
    Window* window_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<GlCanvasRenderer> ui_renderer_;
    Gui gui_;
    Canvas canvas_;
    glm::ivec2 screen_{1280, 720};
    bool quit_on_close_ = true;
    bool keep_screen_ = false;
    std::string last_error_;
    AudioMixer* mixer_ = nullptr;
    std::uint64_t frames_ = 0;
    std::uint64_t next_scan_ = 0;
    std::vector<std::uint8_t> screen_pixels_;
    glm::ivec2 screen_pixels_size_{0, 0};
    struct Listener;
    std::unique_ptr<Listener> listener_;
    struct Capture;
    std::vector<std::unique_ptr<Capture>> captures_;
    void run_captures_(glm::ivec2 size);
    AppLoop* previous_current_ = nullptr;
};

}  // namespace virla
