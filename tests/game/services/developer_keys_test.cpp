// The developer keys of the project's input map: each bound, and each reaching what it drives.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/input/keys.h"
#include "engine/scene/scene_tree.h"
#include "game/services/debug_overlay.h"
#include "game/services/key_names.h"
#include "game/services/settings.h"
#include "game/services/world_clock.h"
#include "support/temp_dir.h"

namespace virla {
namespace {

// The actions come from Settings::register_actions and not from the tests, so a changed or lost
// binding there fails here. The input map is shared by the process, hence the clearing on both
// sides.
class DeveloperKeys : public ::testing::Test {
protected:
    void SetUp() override {
        InputMap::instance().clear();
        Settings::register_actions(InputMap::instance());
        Input::instance().reset();
    }
    void TearDown() override {
        InputMap::instance().clear();
        Input::instance().reset();
    }
    // A press and its release, so that pressing F4 twice makes two steps.
    void key(KeyCode k) {
        for (bool down : {true, false}) {
            InputEvent e = InputEvent::key(k, down);
            tree.dispatch_input(e);
        }
    }
    SceneTree tree;
};

TEST_F(DeveloperKeys, EachIsBoundToItsKey) {
    const std::pair<const char*, KeyCode> keys[] = {{"toggle_admin", key::F9},
                                                    {"toggle_debug_overlay", key::F3},
                                                    {"debug_time_skip", key::F4},
                                                    {"debug_weather", key::F5},
                                                    {"debug_switch_scene", key::F6}};
    for (const auto& [action, code] : keys) {
        const InputBinding* b = InputMap::instance().first_key(action);
        // Stops the test at an unbound action, before the null binding is read; the action's name
        // is added to the message.
        ASSERT_NE(b, nullptr) << action;
        EXPECT_EQ(b->key_code(), code) << action;
    }
    EXPECT_EQ(KeyNames::of("toggle_admin", "?"), "F9");
    EXPECT_EQ(KeyNames::of("debug_time_skip", "?"), "F4");
}

TEST_F(DeveloperKeys, F4StepsTheClockAndF3TheOverlay) {
    auto* clock = tree.root()->add_child(std::make_unique<WorldClock>());
    // The clock is reached through the tree alone: the first press sets its speed to 20, the
    // second to 120.
    key(key::F4);
    EXPECT_DOUBLE_EQ(clock->speed, 20.0);
    key(key::F4);
    EXPECT_DOUBLE_EQ(clock->speed, 120.0);

    test_support::TempDir dir("keys");
    // Without a saved mode the overlay starts folded only in a development run, and the step to
    // expanded below counts on that start.
    DebugOverlay::development = true;
    auto made = std::make_unique<DebugOverlay>();
    // Set before the overlay joins the tree, so the start finds an empty folder and the mode saved
    // by F3 lands there too.
    made->path = (dir.path() / "debug_overlay.cfg").string();
    DebugOverlay* overlay = tree.root()->add_child(std::move(made));
    ASSERT_EQ(overlay->mode(), DebugOverlay::Mode::FOLDED);
    key(key::F3);
    EXPECT_EQ(overlay->mode(), DebugOverlay::Mode::EXPANDED);
}

}  // namespace
}  // namespace virla
