/*
 * Feeds hand-built events to the Input singleton and checks the action, key, mouse and touch state
 * that results. Events wait in a queue until SceneTree::frame runs the input pass, so a test
 * queues them, calls frame and then reads the state. The fixture fills the shared InputMap with
 * the same bindings before each test and clears both singletons around it. Nodes placed in the
 * tree log what reaches them, which shows the dispatch order, what consuming an event stops, and
 * which events were emulated.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/input/keys.h"
#include "engine/scene/scene_tree.h"

namespace virla {
namespace {

// Records the action presses it sees in the unhandled pass; may consume them.
class Listener : public Node {
public:
    // The log is borrowed, not owned. Several listeners write to one vector, so the order of its
    // entries shows the order in which the nodes were offered an event.
    Listener(std::string name, std::vector<std::string>* log) : Node(std::move(name)), log_(log) {}
    std::string take_action;  // consumes presses of this action

protected:
    void unhandled_input(InputEvent& e) override {
        for (const char* a : {"inventory", "run", "zoom_in", "save"}) {
            if (e.is_action_pressed(a)) log_->push_back(name() + " pressed " + a);
            if (e.is_action_released(a)) log_->push_back(name() + " released " + a);
        }
        // Logging comes first, so a node that consumes a press still has it in the log. Releases
        // are left alone and go on to the other listeners.
        if (!take_action.empty() && e.is_action_pressed(take_action)) e.consumed = true;
    }

private:
    std::vector<std::string>* log_;
};

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both singletons live as long as the process, so bindings and held keys from an earlier
        // test must go before new ones are added.
        map.clear();
        input.reset();
        map.add_action("inventory");
        map.action_add_event("inventory", InputBinding::key(key::I));
        map.action_add_event("inventory", InputBinding::key(key::B));
        map.add_action("run");
        map.action_add_event("run", InputBinding::key(key::LSHIFT));
        map.add_action("zoom_in");
        map.action_add_event("zoom_in", InputBinding::mouse(MouseButton::WHEEL_UP));
        map.add_action("save");
        map.action_add_event("save", InputBinding::key(key::S, Modifiers{false, true, false, false}));
        map.action_add_event("save", InputBinding::mouse(MouseButton::MIDDLE));
        // Taken after the last binding is in place; load_defaults later brings back exactly this
        // set.
        map.save_as_defaults();
    }
    void TearDown() override {
        map.clear();
        input.reset();
    }
    // Queues the event and changes no state until the next frame. The event carries its own
    // modifiers, so a test passes ctrl again with each key it presses while Ctrl is down.
    void key(KeyCode k, bool down, Modifiers m = {}) { input.parse_input_event(InputEvent::key(k, down, m)); }

    InputMap& map = InputMap::instance();
    Input& input = Input::instance();
    std::vector<std::string> log;
    // Declared after log, so it is destroyed first and no listener in the tree outlives the vector
    // it points to.
    SceneTree tree;
};

// The "just" queries hold for the one frame that handled the change and are false again after the
// next frame.
TEST_F(InputTest, PressedJustPressedAndReleasedFollowTheFrames) {
    key(key::I, true);
    tree.frame(0.016);
    EXPECT_TRUE(input.is_action_pressed("inventory"));
    EXPECT_TRUE(input.is_action_just_pressed("inventory"));
    EXPECT_FLOAT_EQ(input.action_strength("inventory"), 1.0f);
    EXPECT_TRUE(input.is_key_pressed(key::I));

    tree.frame(0.016);  // held
    EXPECT_TRUE(input.is_action_pressed("inventory"));
    EXPECT_FALSE(input.is_action_just_pressed("inventory"));

    // A second key of the same action: letting go of one keeps it held.
    key(key::B, true);
    key(key::I, false);
    tree.frame(0.016);
    EXPECT_TRUE(input.is_action_pressed("inventory"));
    EXPECT_FALSE(input.is_action_just_released("inventory"));
    key(key::B, false);
    tree.frame(0.016);
    EXPECT_FALSE(input.is_action_pressed("inventory"));
    EXPECT_TRUE(input.is_action_just_released("inventory"));
    EXPECT_FLOAT_EQ(input.action_strength("inventory"), 0.0f);
    tree.frame(0.016);
    EXPECT_FALSE(input.is_action_just_released("inventory"));

    // Auto-repeat changes nothing.
    input.parse_input_event(InputEvent::key(key::I, true, {}, true));
    tree.frame(0.016);
    EXPECT_FALSE(input.is_action_pressed("inventory"));
}

// "save" is bound to S with ctrl, the second flag of Modifiers. The flags count when the press is
// matched; the release matches on the key alone.
TEST_F(InputTest, ModifiersMustBeHeldToPressButNotToRelease) {
    key(key::S, true);
    tree.frame(0.016);
    EXPECT_FALSE(input.is_action_pressed("save"));
    // S has to come up before ctrl is tried, so that the next S event is a new press and not a key
    // already held.
    key(key::S, false);
    Modifiers ctrl{false, true, false, false};
    key(key::LCTRL, true, ctrl);
    key(key::S, true, ctrl);
    tree.frame(0.016);
    EXPECT_TRUE(input.is_action_pressed("save"));
    EXPECT_TRUE(input.modifiers().ctrl);
    // Ctrl goes up first, then S: the action still ends.
    key(key::LCTRL, false);
    // This release carries no ctrl. If releases had to match the modifiers as well, the action
    // would stay held for good.
    key(key::S, false);
    tree.frame(0.016);
    EXPECT_FALSE(input.is_action_pressed("save"));
    EXPECT_FALSE(input.modifiers().ctrl);

    // Extra modifiers do not stop a plain binding.
    key(key::I, true, Modifiers{true, false, false, false});
    tree.frame(0.016);
    EXPECT_TRUE(input.is_action_pressed("inventory"));
}

// "save" also has the middle button, bound without modifiers, so a bare click is enough. The
// listener joins after that click, which is why the log holds the wheel events alone.
TEST_F(InputTest, MouseButtonsAndTheWheel) {
    input.parse_input_event(InputEvent::mouse_button(MouseButton::MIDDLE, true, {10, 20}));
    tree.frame(0.016);
    EXPECT_TRUE(input.is_action_pressed("save"));
    EXPECT_TRUE(input.is_mouse_button_pressed(MouseButton::MIDDLE));
    EXPECT_EQ(input.mouse_position(), glm::vec2(10, 20));

    // A wheel step is a press and a release within one frame: both are seen.
    tree.root()->make_child<Listener>("l", &log);
    input.parse_input_event(InputEvent::wheel(MouseButton::WHEEL_UP, true, {0, 0}));
    input.parse_input_event(InputEvent::wheel(MouseButton::WHEEL_UP, false, {0, 0}));
    tree.frame(0.016);
    EXPECT_EQ(log, (std::vector<std::string>{"l pressed zoom_in", "l released zoom_in"}));
    // The wheel is already up again when the frame ends, yet the press is still reported for this
    // frame. Code that reads the wheel has to ask for just pressed, since pressed is false by now.
    EXPECT_TRUE(input.is_action_just_pressed("zoom_in"));
    EXPECT_FALSE(input.is_action_pressed("zoom_in"));
}

TEST_F(InputTest, SynthesizedTapFlowsThroughTheInputPassLikeAKey) {
    tree.root()->make_child<Listener>("first", &log);
    auto* last = tree.root()->make_child<Listener>("last", &log);
    input.tap_action("inventory");
    EXPECT_TRUE(log.empty());  // queued until the next frame's input pass
    tree.frame(0.016);
    // The last child is offered it first.
    EXPECT_EQ(log, (std::vector<std::string>{"last pressed inventory", "first pressed inventory",
                                             "last released inventory", "first released inventory"}));
    EXPECT_TRUE(input.is_action_just_pressed("inventory"));

    // Consumed by the last child: the first never sees the press.
    log.clear();
    last->take_action = "inventory";
    key(key::I, true);
    key(key::I, false);
    tree.frame(0.016);
    // Only the press was consumed, so the first child gets a release without the press that
    // belongs to it. Handlers must cope with that.
    EXPECT_EQ(log, (std::vector<std::string>{"last pressed inventory", "last released inventory",
                                             "first released inventory"}));

    // Actions unknown to the map are dispatched but change no state.
    input.press_action("nothing");
    tree.frame(0.016);
    EXPECT_FALSE(input.is_action_pressed("nothing"));
}

// The relay adds events while the queue is being worked through, so the pass has to allow the
// queue to grow and go on until it is empty.
TEST_F(InputTest, EventsQueuedDuringTheInputPassRunInTheSameFrame) {
    struct Relay : Node {
        void unhandled_input(InputEvent& e) override {
            if (e.is_key_pressed(key::F)) Input::instance().tap_action("run");
        }
    };
    tree.root()->make_child<Relay>();
    key(key::F, true);
    tree.frame(0.016);
    EXPECT_TRUE(input.is_action_just_pressed("run"));
    // Nothing is left over for the next frame: the press and release of the tap were both handled
    // in this one.
    EXPECT_EQ(input.pending_count(), 0u);
}

TEST_F(InputTest, RebindingAndReloadingDefaults) {
    // Replace the first key of "inventory" in place, keeping the modifiers of the old one.
    auto events = map.action_events("inventory");
    // Changes the local list; the map sees the new key once set_action_events hands the list back.
    // Slot 0 is replaced and not appended to because first_key goes by the order of the list.
    events[0] = InputBinding::key(key::TAB, events[0].mods);
    map.set_action_events("inventory", events);
    EXPECT_EQ(map.first_key("inventory")->key_code(), key::TAB);
    key(key::TAB, true);
    tree.frame(0.016);
    EXPECT_TRUE(input.is_action_pressed("inventory"));
    key(key::TAB, false);
    key(key::I, true);
    tree.frame(0.016);
    EXPECT_FALSE(input.is_action_pressed("inventory"));
    key(key::I, false);

    map.action_erase_events("run");
    EXPECT_EQ(map.first_key("run"), nullptr);
    map.load_defaults();
    EXPECT_EQ(map.first_key("inventory")->key_code(), key::I);
    EXPECT_EQ(map.action_events("inventory").size(), 2u);
    EXPECT_EQ(map.first_key("run")->key_code(), key::LSHIFT);
    EXPECT_EQ(map.action_events("save")[1], InputBinding::mouse(MouseButton::MIDDLE));
    EXPECT_EQ(map.actions(), (std::vector<std::string>{"inventory", "run", "zoom_in", "save"}));
}

// These four actions have no bindings; press_action drives them directly with a chosen strength.
TEST_F(InputTest, AxesAndVectors) {
    map.add_action("left");
    map.add_action("right");
    map.add_action("up");
    map.add_action("down");
    input.press_action("right", 1.0f);
    input.press_action("up", 1.0f);
    tree.frame(0.016);
    EXPECT_FLOAT_EQ(input.get_axis("left", "right"), 1.0f);
    // The names go negative x, positive x, negative y, positive y. Right and up at full strength
    // would give (1, 1), of length 1.414, so the result is scaled back to length 1.
    glm::vec2 v = input.get_vector("left", "right", "down", "up");
    EXPECT_NEAR(glm::length(v), 1.0f, 1e-5);  // diagonals are not faster
    input.press_action("left", 0.5f);
    tree.frame(0.016);
    // "right" is still held from before, so the axis is 1.0 - 0.5 = 0.5.
    EXPECT_FLOAT_EQ(input.get_axis("left", "right"), 0.5f);
}

TEST_F(InputTest, TouchActsAsTheLeftButtonAndTheMouseCanActAsATouch) {
    struct Seen : Node {
        std::vector<std::string> got;
        void input(InputEvent& e) override {
            std::string kind = e.is_touch() ? "touch" : e.is_drag() ? "drag" : e.is_mouse_button() ? "button" : e.is_mouse_motion() ? "motion" : "other";
            // An entry is the kind, the index, + for pressed or - for not, and e for emulated:
            // "button0+e" is an emulated button press.
            got.push_back(kind + std::to_string(e.index) + (e.pressed ? "+" : "-") + (e.emulated ? "e" : ""));
        }
    };
    auto* seen = tree.root()->make_child<Seen>();
    input.parse_input_event(InputEvent::touch(0, true, {5, 5}));
    input.parse_input_event(InputEvent::touch(1, true, {50, 5}));  // a second finger is no mouse
    input.parse_input_event(InputEvent::drag(0, {6, 5}, {1, 0}));
    tree.frame(0.016);
    // An emulated event comes right after the one it was made from. Drags and motions show "-"
    // because their pressed flag is not set.
    EXPECT_EQ(seen->got, (std::vector<std::string>{"touch0+", "button0+e", "touch1+", "drag0-", "motion0-e"}));
    EXPECT_TRUE(input.is_mouse_button_pressed(MouseButton::LEFT));
    EXPECT_EQ(input.touches().size(), 2u);
    // The drag moved finger 0 on from (5, 5), where it first touched.
    EXPECT_EQ(input.touches().at(0), glm::vec2(6, 5));
    input.parse_input_event(InputEvent::touch(0, false, {6, 5}));
    tree.frame(0.016);
    // Finger 1 is still down, but the button follows finger 0 alone.
    EXPECT_FALSE(input.is_mouse_button_pressed(MouseButton::LEFT));

    seen->got.clear();
    input.set_emulate_mouse_from_touch(false);
    input.set_emulate_touch_from_mouse(true);
    input.parse_input_event(InputEvent::mouse_button(MouseButton::LEFT, true, {1, 1}));
    input.parse_input_event(InputEvent::mouse_motion({2, 1}, {1, 0}, mouse_mask(MouseButton::LEFT)));
    input.parse_input_event(InputEvent::mouse_button(MouseButton::LEFT, false, {2, 1}));
    input.parse_input_event(InputEvent::mouse_motion({3, 1}, {1, 0}, 0));  // no button: no drag
    tree.frame(0.016);
    EXPECT_EQ(seen->got, (std::vector<std::string>{"button0+", "touch0+e", "motion0-", "drag0-e", "button0-",
                                                   "touch0-e", "motion0-"}));
}

TEST_F(InputTest, ReleaseAllOnFocusLoss) {
    key(key::LSHIFT, true);
    tree.frame(0.016);
    EXPECT_TRUE(input.is_action_pressed("run"));
    // Takes effect at once, without a frame: the checks below read the new state directly,
    // including the just released edge.
    input.release_all();
    EXPECT_FALSE(input.is_action_pressed("run"));
    EXPECT_FALSE(input.is_key_pressed(key::LSHIFT));
    EXPECT_TRUE(input.is_action_just_released("run"));
}

TEST(KeyNames, NamesForDisplayAndBack) {
    EXPECT_EQ(key_name(key::W), "W");
    EXPECT_EQ(key_name(key::ESCAPE), "Escape");
    EXPECT_EQ(key_name(key::LSHIFT), "Left Shift");
    EXPECT_EQ(key_name(0), "");
    EXPECT_EQ(key_from_name("Escape"), key::ESCAPE);
    EXPECT_EQ(key_from_name("F9"), key::F9);
    // An unknown name gives code 0, so callers can test for 0 before binding the result.
    EXPECT_EQ(key_from_name("no such key"), 0);
    EXPECT_EQ(key_from_name(key_name(key::C)), key::C);
    EXPECT_EQ(logical_of(key::A), SDLK_a);
}

}  // namespace
}  // namespace virla
