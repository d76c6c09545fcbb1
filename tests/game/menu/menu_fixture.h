/*
 * Sets up what a main menu needs, feeds it made-up input and steps it frame by frame, so tests can
 * check the menu itself or what was recorded from it. SetUp fills the static instance pointers the
 * game code uses, and TearDown frees the menu before clearing them. A test writes its slot files,
 * calls open_menu(), sends events through send() and moves time with frame(). Log lines, sound
 * cues and scene changes end up in vectors that the tests read.
 */
#pragma once
// A headless main menu: the shipped data, language and settings in a private folder, a game
// state whose saves live in a temporary folder, the menu's input actions and an interface.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/shipped_data.h"
#include "support/temp_dir.h"

#include "art/art.h"
#include "core/util/log.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/io/files.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "game/menu/character_select_stage.h"
#include "game/menu/main_menu.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/lang.h"
#include "game/services/settings.h"
#include "game/ui/character_creator.h"
#include "game/style/ui_theme.h"

namespace virla::test {

// An inline variable is initialised once per program, before main() runs the tests. The comma
// expression sets the resource root first, then installs the art, and yields true.
inline const bool kMenuRootSet = (Resources::set_root(VIRLA_SOURCE_DIR), art::install(), true);

class MenuFixture : public ::testing::Test {
protected:
    // A fixed step, so frame counts translate to time: 60 frames are one second.
    static constexpr double DT = 1.0 / 60.0;

    void SetUp() override {
        // The sink captures this fixture, so TearDown has to remove it before the object is gone.
        log::set_sink([this](log::Level, const std::string& line) { lines.push_back(line); });
        registry = test_support::shipped_data();
        DataRegistry::instance = registry;
        EventBus::instance = &bus;
        UiTheme::cue_played = [this](const std::string& cue) { cues.push_back(cue); };
        UiTheme::set_command_line(args);
        // The input map and input state are shared by the whole process. They are cleared before
        // install(), so nothing that call registers is wiped.
        InputMap::instance().clear();
        Input::instance().reset();
        MainMenu::install(scenes);

        settings = std::make_unique<Settings>();
        settings->path = (dir_ / "settings.cfg").string();
        Settings::instance = settings.get();
        lang = std::make_unique<Lang>();
        lang->settings_path = settings->path;
        lang->start(std::string(VIRLA_SOURCE_DIR) + "/data/i18n");
        lang->chosen = true;
        Lang::instance = lang.get();

        state = tree.root()->add_child(std::make_unique<GameState>(registry, &bus));
        // The paths are replaced before start(), so the state works in the temporary folder from
        // the beginning.
        state->save_dir = (dir_ / "saves").string();
        state->legacy_save_path = (dir_ / "save.json").string();
        std::filesystem::create_directories(state->save_dir);
        GameState::instance = state;
        state->start();
        gui.set_screen_size({1280.0f, 720.0f});
        // This must agree with the size given to gui above, because clicks and projected seats
        // share the same pixel coordinates.
        MainMenu::screen_size = [] { return glm::vec2(1280.0f, 720.0f); };
    }

    void TearDown() override {
        // The menu goes first and deferred work is flushed next, while the services they may use
        // are still set.
        if (menu) menu->free_now();
        tree.flush_deferred();
        MainMenu::screen_size = nullptr;
        GameState::instance = nullptr;
        Settings::instance = nullptr;
        Lang::instance = nullptr;
        EventBus::instance = nullptr;
        UiTheme::cue_played = nullptr;
        UiTheme::set_command_line({"virla"});
        log::set_sink(nullptr);
        InputMap::instance().clear();
        Input::instance().reset();
    }

    // A character written into a slot as the creator would.
    CharacterPtr save(int slot, const std::string& name, int level = 1) {
        CharacterPtr c = state->make_character(name, "gatito");
        c->level = level;
        // EXPECT is used because ASSERT can't appear in a function that returns a value.
        EXPECT_TRUE(state->create_in_slot(slot, c));
        return c;
    }
    void write_raw(int slot, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the file is complete when
        // the call returns.
        std::ofstream(state->slot_path(slot)) << text;
    }
    // Moves a slot file's time `seconds` into the future (the newest file is the last played).
    void touch(int slot, int seconds) {
        namespace fs = std::filesystem;
        fs::last_write_time(state->slot_path(slot), fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
    }
    // The menu as the first scene; `skip` ends the intro.
    MainMenu* open_menu(bool skip = true) {
        auto m = std::make_unique<MainMenu>();
        // Set before the menu joins the tree, so a scene change during start-up is recorded too.
        m->change_scene = [this](const std::string& path) { changed_to.push_back(path); };
        menu = tree.root()->add_child(std::move(m));
        tree.set_current_scene(menu);
        frame();
        if (skip) menu->skip_intro();
        frames(8);
        return menu;
    }
    void frame(double dt = DT) {
        tree.frame(dt);
        gui.update(dt);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    void send(InputEvent e) {
        // A zero step updates the interface before the event without letting time pass.
        gui.update(0.0);
        tree.dispatch_input(e);
    }
    void action(const std::string& a) {
        send(InputEvent::action_event(a, true));
        send(InputEvent::action_event(a, false));
    }
    // A click at a screen point, optionally the second of a double click.
    void click_at(glm::vec2 p, bool double_click = false) {
        // The pointer is moved to the point first, so hovering is settled when the press arrives.
        send(InputEvent::mouse_motion(p, glm::vec2(0.0f)));
        InputEvent press = InputEvent::mouse_button(MouseButton::LEFT, true, p);
        press.double_click = double_click;
        send(press);
        send(InputEvent::mouse_button(MouseButton::LEFT, false, p, 0));
    }
    // The middle of a seat's picking box on screen.
    glm::vec2 seat_point(int slot) const {
        const auto* st = menu->stage();
        Camera3D* cam = st->camera();
        const glm::vec3 a = CharacterSelectStage::SPOTS[slot].pos;
        const glm::vec2 feet = cam->unproject_position(a, st->viewport());
        const glm::vec2 top = cam->unproject_position(a + glm::vec3(0, st->spot(slot).head, 0), st->viewport());
        // Halfway between the projected feet and head: feet at y 500 and top at 420 give 460.
        return glm::vec2(feet.x, (feet.y + top.y) * 0.5f);
    }
    bool logged(const std::string& l) const {
        for (const auto& x : lines)
            if (x == l) return true;
        return false;
    }

    test_support::TempDir tmp_{"menu"};
    // A reference into tmp_, so it must be declared after it.
    const std::filesystem::path& dir_ = tmp_.path();
    std::vector<std::string> args{"virla"};
    DataRegistry* registry = nullptr;
    EventBus bus;
    SceneRegistry scenes;
    SceneTree tree;
    Gui gui{&tree};
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Lang> lang;
    // The tree owns this node and the menu below; these are plain pointers.
    GameState* state = nullptr;
    MainMenu* menu = nullptr;
    std::vector<std::string> lines;
    std::vector<std::string> cues;
    std::vector<std::string> changed_to;
};

}  // namespace virla::test
