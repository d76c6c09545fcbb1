/*
 * Runs an application loop without a window over a small scene tree and checks what one frame does
 * and in which order. The counter node and the fake socket write into one shared log, so the order
 * of passes can be compared as a list of strings. Input, the action map and the current renderer
 * are process-wide, which is why the fixture resets input first and the focus test erases the
 * action it added.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/app_loop.h"
#include "engine/input/input.h"
#include "engine/net/net_poll.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/control.h"

namespace virla {
namespace {

using Log = std::vector<std::string>;

// Logs the passes it gets and every key press that reaches it.
class Counter : public Node {
public:
    explicit Counter(Log* log) : Node("Counter"), log_(log) {}
    int frames = 0;
    int steps = 0;

protected:
    void process(double) override {
        ++frames;
        log_->push_back("process");
    }
    void physics_process(double) override { ++steps; }
    void unhandled_input(InputEvent& e) override {
        if (e.is_key()) log_->push_back("key");
    }

private:
    // Not owned. The fixture declares its log before the tree, so the log is destroyed after the
    // nodes that write to it.
    Log* log_;
};

// The tests never hand this object to the loop: constructing it is enough to have it polled.
class FakeSocket : public PolledClient {
public:
    explicit FakeSocket(Log* log) : log_(log) {}
    void poll() override { log_->push_back("poll"); }

private:
    Log* log_;
};

class AppLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        Input::instance().reset();
        counter = tree.root()->add_child(std::make_unique<Counter>(&log));
    }
    // Declaration order matters: the loop is built from the tree, and destruction runs backwards,
    // so the loop goes first, then the tree with its counter, then the log.
    Log log;
    SceneTree tree;
    AppLoop loop{tree, {640, 360}};
    Counter* counter = nullptr;
};

TEST_F(AppLoopTest, HeadlessFramesRunTheTreeWithFixedSteps) {
    EXPECT_TRUE(loop.headless());
    loop.run_frames(10, 1.0 / 30.0);
    EXPECT_EQ(loop.frames(), 10u);
    EXPECT_EQ(counter->frames, 10);
    EXPECT_EQ(counter->steps, 20);  // two 1/60 s steps in each 1/30 s frame
    // Ten additions of 1/30 may round differently from one division, so the comparison allows a
    // few units in the last place.
    EXPECT_DOUBLE_EQ(tree.time(), 10.0 / 30.0);
}

TEST_F(AppLoopTest, ItsRendererIsTheOneTheGameReads) {
    EXPECT_EQ(Renderer::main, &loop.renderer());
    {
        SceneTree other_tree;
        AppLoop other(other_tree);
        EXPECT_EQ(Renderer::main, &other.renderer());
    }
    // The inner loop's end leaves the pointer null instead of giving it back to the fixture's
    // loop, unlike AppLoop::current() in the capture test below.
    EXPECT_EQ(Renderer::main, nullptr);
}

TEST_F(AppLoopTest, NetworkIsPolledBeforeTheTreeEachFrame) {
    FakeSocket socket(&log);
    loop.run_frames(2, 1.0 / 60.0);
    EXPECT_EQ(log, (Log{"poll", "process", "poll", "process"}));
}

TEST_F(AppLoopTest, RunFramesStopsWhenTheTreeQuits) {
    // With frames of 0.02 s the tree's time goes 0.02, 0.04, 0.06, so the 0.05 s timer fires in
    // the third frame. That frame still counts, and the other 97 are dropped.
    tree.after(0.05, nullptr, [&] { tree.quit(3); });
    loop.run_frames(100, 0.02);
    EXPECT_EQ(loop.frames(), 3u);
    EXPECT_EQ(tree.exit_code(), 3);
}

// The signal fires on both notices; the flag decides whether a quit request follows. Once quit is
// requested, run_frames does not run even one frame.
TEST_F(AppLoopTest, CloseNoticeQuitsUnlessTheGameAnswersIt) {
    int notices = 0;
    tree.close_requested.connect([&] { ++notices; });
    loop.set_quit_on_close(false);
    loop.notify_close();
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(tree.quit_requested());
    loop.set_quit_on_close(true);
    loop.notify_close();
    EXPECT_EQ(notices, 2);
    EXPECT_TRUE(tree.quit_requested());
    loop.run_frames(5);
    EXPECT_EQ(loop.frames(), 0u);
}

TEST_F(AppLoopTest, FocusLossLetsGoOfHeldInput) {
    InputMap::instance().add_action("test_jump");
    InputMap::instance().action_add_event("test_jump", InputBinding::key(key::SPACE));
    std::vector<bool> notices;
    tree.focus_changed.connect([&](bool on) { notices.push_back(on); });
    Input::instance().parse_input_event(InputEvent::key(key::SPACE, true));
    loop.step(1.0 / 60.0);
    EXPECT_TRUE(Input::instance().is_action_pressed("test_jump"));
    // No key release is ever sent, so the action can end here only through the focus notice.
    loop.notify_focus(false);
    EXPECT_FALSE(Input::instance().is_action_pressed("test_jump"));
    loop.notify_focus(true);
    EXPECT_EQ(notices, (std::vector<bool>{false, true}));
    InputMap::instance().erase_action("test_jump");
}

TEST_F(AppLoopTest, PauseStopsPausableNodesButNotTheLoop) {
    loop.set_paused(true);
    loop.run_frames(3);
    EXPECT_EQ(loop.frames(), 3u);
    EXPECT_EQ(counter->frames, 0);
    loop.set_paused(false);
    loop.step(1.0 / 60.0);
    EXPECT_EQ(counter->frames, 1);
}

TEST_F(AppLoopTest, ResizeReachesTheInterfaceAndTheSignal) {
    std::vector<glm::ivec2> sizes;
    loop.resized.connect([&](int w, int h) { sizes.push_back({w, h}); });
    loop.set_screen_size({800, 600});
    loop.set_screen_size({800, 600});
    // Sizes are raised to at least 1 in each direction, so {0, -5} is reported as {1, 1}. The
    // repeated {800, 600} above emits nothing, which leaves two entries from three calls.
    loop.set_screen_size({0, -5});
    EXPECT_EQ(sizes, (std::vector<glm::ivec2>{{800, 600}, {1, 1}}));
    loop.set_screen_size({320, 200});
    // A step of zero seconds runs a frame without advancing time.
    loop.step(0.0);
    EXPECT_EQ(loop.screen_size(), glm::ivec2(320, 200));
    EXPECT_EQ(loop.gui().screen_size(), glm::vec2(320.0f, 200.0f));
}

TEST_F(AppLoopTest, InterfaceLayersAreDrawnEachFrame) {
    auto* layer = tree.root()->add_child(std::make_unique<CanvasLayer>("Hud", 1));
    auto* rect = layer->add_child(std::make_unique<ColorRect>());
    rect->set_size({50.0f, 40.0f});
    loop.step(1.0 / 60.0);
    EXPECT_GT(loop.ui_canvas().draw_call_count(), 0u);
}

// Headless there is no picture to take: the capture still ends after two frames, empty,
// with the interface shown again; without any loop nobody is promised an answer.
TEST_F(AppLoopTest, AViewCaptureWithoutAWindowEndsEmpty) {
    auto* hud = tree.root()->add_child(std::make_unique<CanvasLayer>("Hud", 1));
    int calls = 0;
    bool empty = false;
    ASSERT_TRUE(ViewCapture::request([&](const ViewPicture& p) {
        ++calls;
        empty = p.empty();
    }));
    // The request itself hides the layer, before any frame has run.
    EXPECT_FALSE(hud->is_visible());
    loop.run_frames(2, 1.0 / 60.0);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(empty);
    EXPECT_TRUE(hud->is_visible());
    EXPECT_EQ(loop.captures_pending(), 0);
    {
        SceneTree other;
        AppLoop inner(other);
        EXPECT_EQ(AppLoop::current(), &inner);
    }
    EXPECT_EQ(AppLoop::current(), &loop);
}

TEST_F(AppLoopTest, ChangeSceneByPathThroughTheLoop) {
    SceneRegistry registry;
    registry.add("scenes/ui/main_menu", [] { return std::make_unique<Node>("MainMenu"); });
    tree.set_scene_registry(&registry);
    // An empty string means success; a failure would show its message in the assertion.
    ASSERT_EQ(tree.change_scene("scenes/ui/main_menu"), "");
    loop.step(1.0 / 60.0);
    ASSERT_NE(tree.current_scene(), nullptr);
    EXPECT_EQ(tree.current_scene()->name(), "MainMenu");
}

}  // namespace
}  // namespace virla
