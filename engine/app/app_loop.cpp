#include "engine/app/app_loop.h"

#include <filesystem>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/audio/audio_source3d.h"
#include "engine/audio/mixer.h"
#include "engine/input/input.h"
#include "engine/net/net_poll.h"
#include "engine/platform/window.h"
#include "engine/render/gl_backend.h"
#include "engine/render/png.h"
#include "engine/scene/weak_ref.h"
#include "engine/ui/canvas_view.h"
#include "engine/ui/control.h"
#include "engine/ui/gl_canvas.h"

namespace virla {

// The camera the listener follows while no listener node is in the scene; found by a
// walk of the tree now and then, not every frame.
struct AppLoop::Listener : Trackable {
    WeakRef<Node> camera;
    bool scene_has_listener = false;
};

namespace {
constexpr std::uint64_t LISTENER_SCAN_EVERY = 30;  // frames

void scan_for_listener(Node* root, WeakRef<Node>& camera, bool& has_listener) {
    camera.reset();
    has_listener = false;
    std::vector<Node*> stack{root};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (dynamic_cast<SubViewport*>(n) && n != root) continue;  // a view's own world
        if (dynamic_cast<AudioListener3D*>(n)) has_listener = true;
        if (auto* c = dynamic_cast<Camera3D*>(n); c && c->current && !camera) camera.reset(c);
        for (auto it = n->children().rbegin(); it != n->children().rend(); ++it) stack.push_back(it->get());
    }
}
}  // namespace

namespace {
AppLoop* current_loop = nullptr;
}  // namespace

// A capture waiting for its frames, with the 2D layers and controls it hid.
struct AppLoop::Capture {
    int frames_left = 2;
    ViewCapture::Done done;
    std::vector<WeakRef<CanvasLayer>> layers;
    std::vector<WeakRef<Control>> controls;
};

AppLoop* AppLoop::current() { return current_loop; }

AppLoop::AppLoop(SceneTree& tree, glm::ivec2 screen)
    : tree_(tree), renderer_(std::make_unique<Renderer>()), gui_(&tree), listener_(std::make_unique<Listener>()) {
    set_screen_size(screen);
    previous_current_ = current_loop;
    current_loop = this;
    Renderer::main = renderer_.get();
}

AppLoop::AppLoop(SceneTree& tree, Window& window)
    : tree_(tree),
      window_(&window),
      renderer_(std::make_unique<Renderer>(std::make_unique<GlBackend>())),
      ui_renderer_(std::make_unique<GlCanvasRenderer>()),
      gui_(&tree),
      listener_(std::make_unique<Listener>()) {
    window.close_requested.connect(listener_.get(), [this] { notify_close(); });
    window.focus_changed.connect(listener_.get(), [this](bool on) { tree_.focus_changed.emit(on); });
    window.resized.connect(listener_.get(), [this](int w, int h) { resized.emit(w, h); });
    previous_current_ = current_loop;
    current_loop = this;
    Renderer::main = renderer_.get();
}

AppLoop::~AppLoop() {
    if (current_loop == this) current_loop = previous_current_;
    if (Renderer::main == renderer_.get()) Renderer::main = nullptr;
}

namespace {

// Hides what draws in 2D: every visible layer, and the visible controls that stand under
// no layer and no other control. The 2D off-screen views draw into textures and stay.
void hide_2d(Node* node, std::vector<WeakRef<CanvasLayer>>& layers, std::vector<WeakRef<Control>>& controls) {
    for (const auto& child : node->children()) {
        Node* c = child.get();
        if (dynamic_cast<CanvasView*>(c)) continue;
        if (auto* layer = dynamic_cast<CanvasLayer*>(c)) {
            if (layer->is_visible()) {
                layer->hide();
                layers.emplace_back(layer);
            }
            continue;
        }
        if (auto* control = dynamic_cast<Control*>(c)) {
            if (control->is_visible()) {
                control->hide();
                controls.emplace_back(control);
            }
            continue;
        }
        hide_2d(c, layers, controls);
    }
}

}  // namespace

void AppLoop::capture_view(ViewCapture::Done done) {
    auto capture = std::make_unique<Capture>();
    capture->done = std::move(done);
    hide_2d(tree_.root(), capture->layers, capture->controls);
    captures_.push_back(std::move(capture));
}

void AppLoop::run_captures_(glm::ivec2 size) {
    if (captures_.empty()) return;
    std::vector<std::unique_ptr<Capture>> ready;
    for (auto it = captures_.begin(); it != captures_.end();) {
        if (--(*it)->frames_left <= 0) {
            ready.push_back(std::move(*it));
            it = captures_.erase(it);
        } else {
            ++it;
        }
    }
    if (ready.empty()) return;
    ViewPicture picture;
    if (window_ && read_window_pixels(size, &picture.rgba)) picture.size = size;
    for (auto& c : ready) {
        // Only what is still there, and only what the capture itself hid, comes back.
        for (auto& l : c->layers)
            if (CanvasLayer* layer = l.get()) layer->show();
        for (auto& w : c->controls)
            if (Control* control = w.get()) control->show();
    }
    for (auto& c : ready) c->done(picture);
}

std::string AppLoop::init() { return ui_renderer_ ? ui_renderer_->init() : ""; }

glm::ivec2 AppLoop::screen_size() const { return window_ ? glm::max(window_->drawable_size(), glm::ivec2(1)) : screen_; }

void AppLoop::set_screen_size(glm::ivec2 size) {
    size = glm::max(size, glm::ivec2(1));
    const bool changed = size != screen_;
    screen_ = size;
    if (changed && !window_) resized.emit(size.x, size.y);
}

void AppLoop::set_max_fps(int fps) {
    if (window_) window_->set_max_fps(fps);
}

void AppLoop::notify_close() {
    tree_.close_requested.emit();
    if (quit_on_close_) {
        tree_.quit(tree_.exit_code());
    } else if (window_) {
        window_->set_should_close(false);  // the game answers the request itself
    }
}

void AppLoop::notify_focus(bool focused) {
    if (!focused && tree_.input()) tree_.input()->release_all();
    tree_.focus_changed.emit(focused);
}

void AppLoop::step(double delta) {
    ++frames_;
    if (window_) window_->poll_events(tree_.input() ? *tree_.input() : Input::instance());
    // Replies that arrived since the last frame are handled inside this one.
    poll_network();

    const glm::ivec2 size = screen_size();
    renderer_->set_window_size(size);
    gui_.set_screen_size(glm::vec2(size));

    tree_.frame(delta);
    gui_.update(delta);
    // The cursor the interface (or, over the world, the game) asks for.
    if (window_) window_->set_cursor(gui_.cursor_shape());
    place_listener_();
    draw_();
}

void AppLoop::run_frames(int count, double delta) {
    for (int i = 0; i < count && !tree_.quit_requested(); ++i) step(delta);
}

#ifdef __EMSCRIPTEN__
namespace {
struct WebLoop {
    AppLoop* loop;
    FrameClock clock;
};
void web_frame(void* arg) {
    auto* w = static_cast<WebLoop*>(arg);
    w->loop->step(w->clock.tick());
    // The page's hook runs while this frame's picture is still in the drawing buffer.
    EM_ASM({ if (Module.onFrame) Module.onFrame(); });
    if (w->loop->tree().quit_requested()) emscripten_cancel_main_loop();
}
}  // namespace

// The browser's frame callback drives the loop; main's stack stays as it is meanwhile.
int AppLoop::run() {
    static WebLoop web{this, FrameClock()};
    emscripten_set_main_loop_arg(web_frame, &web, 0, 1);
    return tree_.exit_code();
}
#else
int AppLoop::run() {
    FrameClock clock;
    while (!tree_.quit_requested() && !(window_ && window_->should_close())) step(clock.tick());
    return tree_.exit_code();
}
#endif

void AppLoop::place_listener_() {
    AudioMixer* mixer = mixer_ ? mixer_ : AudioMixer::main();
    if (!mixer) return;
    Listener& l = *listener_;
    auto* cam = static_cast<Camera3D*>(l.camera.get());
    if (frames_ >= next_scan_ || !cam || !cam->current || !cam->is_inside_tree()) {
        scan_for_listener(tree_.root(), l.camera, l.scene_has_listener);
        next_scan_ = frames_ + LISTENER_SCAN_EVERY;
        cam = static_cast<Camera3D*>(l.camera.get());
    }
    if (l.scene_has_listener || !cam) return;
    mixer->set_listener(cam->global_position(), cam->global_basis()[0]);
}

void AppLoop::draw_() {
    std::string err = renderer_->draw(tree_.root(), nullptr, tree_.time());
    // The 2D off-screen views before the interface that shows them.
    if (ui_renderer_) {
        std::string view_err = ui_renderer_->draw_views(tree_.root());
        if (err.empty()) err = view_err;
    }
    gui_.draw(canvas_);
    if (!window_) {
        run_captures_(screen_size());
        return;
    }
    // The renderer has shown the 3D picture already; the interface goes over it.
    const glm::ivec2 size = screen_size();
    if (ui_renderer_) {
        std::string ui_err = ui_renderer_->render(canvas_, size);
        if (err.empty()) err = ui_err;
    }
    if (keep_screen_) screen_pixels_size_ = read_window_pixels(size, &screen_pixels_) ? size : glm::ivec2(0);
    run_captures_(size);
    window_->present();
    if (!err.empty() && err != last_error_) std::fprintf(stderr, "[render] %s\n", err.c_str());
    last_error_ = err;
}

bool AppLoop::read_screen(std::vector<std::uint8_t>* rgba, glm::ivec2* size) {
    if (screen_pixels_size_.x <= 0 || screen_pixels_.empty()) return false;
    *rgba = screen_pixels_;
    *size = screen_pixels_size_;
    return true;
}

std::string AppLoop::save_screen_png(const std::string& path) {
    std::vector<std::uint8_t> rgba;
    glm::ivec2 size;
    if (!read_screen(&rgba, &size)) return "no hay pantalla guardada (set_keep_screen)";
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return write_png(path, size.x, size.y, rgba);
}

}  // namespace virla
