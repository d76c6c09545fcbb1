#pragma once
// The whole program: the global services in their start-up order, the window and the
// application loop, and the main menu as the first scene. main() runs it; tests and the
// start-up benchmark drive the same program frame by frame.
#include <cstdio>
#include <memory>
#include <string>

#include "engine/app/app_loop.h"
#include "engine/scene/scene_tree.h"

namespace virla {

class GameState;
class Window;

class Program {
public:
    struct Options {
        bool window = true;     // off: the headless loop on the null renderer
        bool hidden = false;    // a window nobody sees (captures)
        bool vsync = true;
        glm::ivec2 size{1280, 720};
    };

    // Starts everything up to the first scene; null with the reason when it cannot
    // (no display, no window, invalid data).
    static std::unique_ptr<Program> start(const Options& options, std::string* why, int* exit_code);
    ~Program();

    // Runs frames until the window closes or the program quits; its exit code.
    int run();
    // One frame of `delta` seconds.
    void step(double delta = 1.0 / 60.0);

    SceneTree& tree() { return *tree_; }
    AppLoop& loop() { return *loop_; }
    GameState* game_state() const { return game_state_; }

    // The data check (`--check-data`): reads the data folder under the game's root as the start
    // does; the summary and the number of warnings on `out`, or the error report on `err`. Its
    // exit code: 0 for valid data, 1 otherwise.
    static int check_data(std::FILE* out, std::FILE* err);

    // Whether a window can be shown here: a display, or the offscreen driver asked for by name.
    static bool can_show_window();

private:
    Program();
    struct Services;
    std::unique_ptr<Services> services_;
    std::unique_ptr<SceneTree> tree_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<AppLoop> loop_;
    GameState* game_state_ = nullptr;
};

}  // namespace virla
