// The dev world by hand: twenty campfires on an evening green under the shader sky, with a
// portrait panel and a password field over it, in the application loop; the renderer's
// figures in the title bar.
//   Esc quits. frames=N runs N frames and quits; capture=PATH writes the last frame as a PNG.
#include <cstdio>
#include <cstdlib>

#include "art/art.h"
#include "engine/app/app_loop.h"
#include "engine/input/input.h"
#include "engine/input/keys.h"
#include "engine/platform/launch_args.h"
#include "engine/platform/window.h"
#include "scenes/dev/dev_world.h"

using namespace virla;

namespace {

// Quits on Esc or after the asked frames; shows the renderer's figures once a second.
class DevDriver : public Node {
public:
    DevDriver(AppLoop* loop, Window* window, int frames) : Node("DevDriver"), loop_(loop), window_(window), left_(frames) {}

protected:
    void process(double delta) override {
        if (Input::instance().is_key_pressed(key::ESCAPE)) tree()->quit(0);
        if (left_ > 0 && --left_ == 0) tree()->quit(0);
        ++frames_;
        timer_ += delta;
        if (timer_ < 1.0) return;
        const RenderStats& s = loop_->renderer().stats();
        char line[200];
        std::snprintf(line, sizeof(line), "Virla · %.0f fps · %d draws · %d objetos · %lld triángulos · %.1f ms",
                      frames_ / timer_, s.draw_calls, s.objects, static_cast<long long>(s.primitives),
                      s.build_ms + s.submit_ms + s.views_ms);
        window_->set_title(line);
        timer_ = 0.0;
        frames_ = 0;
    }

private:
    AppLoop* loop_;
    Window* window_;
    int left_;
    int frames_ = 0;
    double timer_ = 0.0;
};

}  // namespace

int main(int argc, char** argv) {
    LaunchArgs::set(argc, argv);
    WindowConfig cfg;
    cfg.title = "Virla · mundo de pruebas";
    cfg.vsync = false;
    std::string err;
    auto window = Window::open(cfg, &err);
    if (!window) {
        std::fprintf(stderr, "[render] no se pudo abrir la ventana: %s\n", err.c_str());
        return 1;
    }
    art::install();
    SceneTree tree;
    AppLoop loop(tree, *window);
    if (std::string e = loop.init(); !e.empty()) {
        std::fprintf(stderr, "[ui] %s\n", e.c_str());
        return 1;
    }
    dev::build_dev_world(tree);
    std::string capture = LaunchArgs::value("capture");
    loop.set_keep_screen(!capture.empty());
    tree.root()->add_child(
        std::make_unique<DevDriver>(&loop, window.get(), std::atoi(LaunchArgs::value("frames", "0").c_str())));
    int code = loop.run();
    if (!capture.empty())
        if (std::string e = loop.save_screen_png(capture); !e.empty()) std::fprintf(stderr, "[render] %s\n", e.c_str());
    return code;
}
