/*
 * Gives a test a small running program to drive by hand. SetUp points the process-wide hooks (log
 * sink, cue callback, input map, settings, language) at members of the fixture, and TearDown
 * detaches them. Tests then inject events through send and its wrappers, or move time with frame;
 * both reach the same tree and gui. What the program logs or cues collects in two vectors that
 * tests read back.
 */
#pragma once
// A scene tree with an interface, a running scene, the program's input actions, and
// settings and language services writing into a private data folder.
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/util/log.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/io/files.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "game/services/lang.h"
#include "game/services/settings.h"
#include "game/style/ui_theme.h"

namespace virla::test {

class WindowsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Resources::set_root(VIRLA_SOURCE_DIR);
        // The sink and the cue callback capture this, so both must be cleared before the fixture
        // is destroyed.
        log::set_sink([this](log::Level, const std::string& line) { lines.push_back(line); });
        UiTheme::cue_played = [this](const std::string& cue) { cues.push_back(cue); };
        UiTheme::set_command_line({"virla"});

        InputMap& map = InputMap::instance();
        map.clear();
        const std::pair<const char*, KeyCode> keys[] = {
            {"move_forward", key::W},     {"move_back", key::S},      {"move_left", key::A},
            {"move_right", key::D},       {"run", key::LSHIFT},       {"dodge", key::SPACE},
            {"skill_1", key::NUM_1},      {"skill_2", key::NUM_2},    {"skill_3", key::NUM_3},
            {"skill_4", key::NUM_4},      {"skill_5", key::NUM_5},    {"potion_hp", key::Q},
            {"potion_mp", key::E},        {"interact", key::F},       {"show_loot", key::LALT},
            {"inventory", key::I},        {"character_window", key::C}, {"talent_window", key::T},
            {"toggle_skills", key::H},    {"quests", key::J},         {"world_map", key::M},
            {"toggle_guide", key::G},     {"chat", key::ENTER},       {"toggle_admin", key::F9},
            {"ui_cancel", key::ESCAPE},
        };
        for (const auto& [action, code] : keys) {
            map.add_action(action);
            map.action_add_event(action, InputBinding::key(code));
        }
        // Must follow the loop: the defaults are a snapshot of the map, and taken earlier they
        // would lack these bindings.
        map.save_as_defaults();
        Input::instance().reset();

        settings = std::make_unique<Settings>();
        settings->path = (dir_ / "settings.cfg").string();
        Settings::instance = settings.get();
        lang = std::make_unique<Lang>();
        // Both services write to the same file in the temporary folder.
        lang->settings_path = settings->path;
        lang->start(std::string(VIRLA_SOURCE_DIR) + "/data/i18n");
        Lang::instance = lang.get();

        gui.set_screen_size({1280.0f, 720.0f});
        gui.tooltip_delay = 0.0;
        scene = tree.root()->add_child(std::make_unique<Node>("World"));
        tree.set_current_scene(scene);
    }

    void TearDown() override {
        // The scene goes first, and its deferred work is flushed, while the settings and language
        // pointers still lead to live objects.
        scene->free_now();
        tree.flush_deferred();
        Settings::instance = nullptr;
        Lang::instance = nullptr;
        UiTheme::cue_played = nullptr;
        log::set_sink(nullptr);
        InputMap::instance().clear();
        Input::instance().reset();
    }

    void frame(double dt = 1.0 / 60.0) {
        tree.frame(dt);
        gui.update(dt);
    }
    // One event through the raw, interface and unhandled passes.
    void send(InputEvent e) {
        // A zero step brings the interface up to date without advancing its clocks.
        gui.update(0.0);
        tree.dispatch_input(e);
    }
    void key(KeyCode k) {
        send(InputEvent::key(k, true));
        send(InputEvent::key(k, false));
    }
    // Inside key::ESCAPE the name before the colons skips functions, so the method key does not
    // hide the scope of that name.
    void esc() { key(key::ESCAPE); }
    // A left click at the centre of a control.
    void click(Control* c) {
        gui.update(0.0);
        // Forces a layout so the rectangle is current even if the test has just changed the
        // controls; the scale then turns interface units into screen pixels.
        gui.layout(true);
        glm::vec2 p = c->global_rect().center() * gui.scale();
        send(InputEvent::mouse_motion(p, glm::vec2(0.0f)));
        send(InputEvent::mouse_button(MouseButton::LEFT, true, p));
        send(InputEvent::mouse_button(MouseButton::LEFT, false, p, 0));
    }
    // Matches a whole line exactly, not a part of it.
    bool logged(const std::string& line) const {
        for (const auto& l : lines)
            if (l == line) return true;
        return false;
    }

    test_support::TempDir tmp_{"windows"};
    // Refers into tmp_, so tmp_ must be declared before it; likewise tree before gui, which holds
    // its address.
    const std::filesystem::path& dir_ = tmp_.path();
    SceneTree tree;
    Gui gui{&tree};
    Node* scene = nullptr;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Lang> lang;
    std::vector<std::string> lines;
    std::vector<std::string> cues;
};

}  // namespace virla::test
