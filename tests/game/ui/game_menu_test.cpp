// The game menu: Esc opening order against the world's windows, the shortcut bar's
// synthesized presses, the leave buttons of a dead player and the point badges.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/io/atomic_file.h"
#include "engine/io/files.h"
#include "engine/render/png.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/ui/admin_panel.h"
#include "game/ui/contact_window.h"
#include "game/ui/game_menu.h"
#include "game/ui/options_window.h"
#include "windows_fixture.h"

namespace virla {
namespace {

// Records the action presses that reach the world, and toggles like a world window.
class ActionProbe : public WindowLayer {
public:
    ActionProbe() : WindowLayer("Inventory", 5) {}
    std::vector<std::string> seen;
    // The action that opens and closes the probe. With the default, one "inventory" press opens it
    // and a second closes it.
    std::string toggles_on = "inventory";

protected:
    void unhandled_input(InputEvent& ev) override {
        // Presses are recorded before the toggle below consumes the event and returns, so the
        // "inventory" press is listed in seen as well.
        for (const char* a : {"character_window", "talent_window", "inventory", "quests", "world_map"})
            if (ev.is_action_pressed(a)) seen.push_back(a);
        if (ev.is_action_pressed(toggles_on)) {
            toggle();
            ev.consumed = true;
            return;
        }
        // Events that did not toggle the probe still go to the base class. The probe has no Esc
        // handling of its own, so the close expected in the Esc test relies on this call.
        WindowLayer::unhandled_input(ev);
    }
};

// The menu reads the player through this link. The player starts alive, and a test flips dead to
// switch between the allowed and the refused way of leaving.
struct DeadPlayer : PlayerLink {
    bool dead = false;
    glm::vec3 world_position() const override { return glm::vec3(0.0f); }
    bool is_dead() const override { return dead; }
};

class GameMenuTest : public test::WindowsFixture {
protected:
    void SetUp() override {
        WindowsFixture::SetUp();
        bus_ = std::make_unique<EventBus>();
        // instance is a plain pointer to the bus that bus_ owns, and it is set before a test
        // builds a menu.
        EventBus::instance = bus_.get();
    }
    void TearDown() override {
        WindowsFixture::TearDown();
        // Cleared only after the base teardown, so the bus can still be reached during it. The bus
        // itself is destroyed later, with the fixture.
        EventBus::instance = nullptr;
    }
    // The world's order: the menu first among the scene's children, its windows after.
    GameMenu* world(AdminPanel* admin = nullptr) {
        auto menu = std::make_unique<GameMenu>();
        // Player and admin are set before add_child, so both links are in place by the time the
        // menu enters the tree.
        menu->player = &player_;
        menu->admin = admin;
        GameMenu* m = scene->add_child(std::move(menu));
        // Needed when a test has already added a node: with the admin panel in the scene, the menu
        // would otherwise land behind it. The probe is appended afterwards and so gets its turn at
        // Esc before the menu.
        scene->move_child(m, 0);
        probe = scene->add_child(std::make_unique<ActionProbe>());
        frame();
        return m;
    }

    std::unique_ptr<EventBus> bus_;
    DeadPlayer player_;
    ActionProbe* probe = nullptr;
};

TEST_F(GameMenuTest, EscClosesTheOpenWindowFirstThenTogglesTheMenu) {
    GameMenu* menu = world();
    probe->open();
    // This press must be used up by the probe. If it also reached the menu, one Esc would close
    // the bag and open the menu together.
    esc();
    EXPECT_FALSE(probe->is_open());
    EXPECT_FALSE(menu->is_open());
    esc();
    EXPECT_TRUE(menu->is_open());
    EXPECT_TRUE(logged("[ui] menú de juego abierto"));
    esc();
    EXPECT_FALSE(menu->is_open());
    // Two windows open and close in this test, four changes in all, yet exactly two clicks are
    // expected.
    EXPECT_EQ(cues, (std::vector<std::string>{"click", "click"}));
}

TEST_F(GameMenuTest, ShortcutsPressTheirActionsLikeKeys) {
    GameMenu* menu = world();
    const std::vector<std::string> actions = {"character_window", "talent_window", "inventory", "quests", "world_map"};
    // Shortcut positions paired in order with the actions above. Position 4 is the guide, which
    // presses no action, so the fifth action, "world_map", belongs to position 5.
    const int index[] = {0, 1, 2, 3, 5};
    for (int i : index) {
        click(menu->shortcut(i));
        frame();  // the synthesized press travels in the next input pass
    }
    EXPECT_EQ(probe->seen, actions);
    EXPECT_TRUE(probe->is_open());  // the bag toggled on its press
    // One click for each of the five shortcuts. The bag opening during the loop adds no sixth.
    EXPECT_EQ(std::count(cues.begin(), cues.end(), "click"), 5);

    // "Guía" opens the guide through the bus; "Menú" opens the menu with the bag still open.
    std::vector<std::string> topics;
    bus_->guide_opened.connect([&](const std::string& t) { topics.push_back(t); });
    // There is no frame() before the checks here: the guide signal and the menu opening must
    // happen within the click itself, unlike the synthesized presses above.
    click(menu->shortcut(4));
    EXPECT_EQ(topics, (std::vector<std::string>{""}));
    click(menu->shortcut(6));
    EXPECT_TRUE(menu->is_open());
    EXPECT_TRUE(probe->is_open());
}

TEST_F(GameMenuTest, TooltipsNameTheKeys) {
    // Erased before the menu is built, so shortcut 0 has no key to read and must fall back to its
    // default letter, still giving "Personaje (C)".
    InputMap::instance().action_erase_events("character_window");
    GameMenu* menu = world();
    EXPECT_EQ(menu->shortcut(0)->tooltip_text, "Personaje (C)");
    EXPECT_EQ(menu->shortcut(2)->tooltip_text, "Bolsa (I)");
    EXPECT_EQ(menu->shortcut(6)->tooltip_text, "Menú (Esc)");
    // Leaving has no key, so its tooltip carries no parentheses.
    EXPECT_EQ(menu->shortcut(7)->tooltip_text, "Cerrar sesión");
}

TEST_F(GameMenuTest, MenuButtonsNameTheirKeysAndFallBackWhenUnbound) {
    struct Case {
        const char* action;
        const char* button;
        std::optional<KeyCode> bound;  // none: the action has no key
        const char* shown;
    };
    const Case cases[] = {
        {"toggle_guide", "Guía", key::G, "G"},
        {"toggle_guide", "Guía", key::K, "K"},
        {"toggle_guide", "Guía", std::nullopt, "G"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.shown);
        // The input map is shared by all cases. Without this the K bound in the second case would
        // still be there in the third, which needs the action to have no key and then expects the
        // fallback "G".
        InputMap::instance().action_erase_events(c.action);
        if (c.bound) InputMap::instance().action_add_event(c.action, InputBinding::key(*c.bound));
        GameMenu* menu = world();
        menu->open();
        frame();
        auto* text = dynamic_cast<Label*>(menu->button(c.button)->find_child("KeyText"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), c.shown);
        // Each case builds its own menu and probe in the same scene, so both are freed here.
        // Otherwise the next case would run with the previous menu still among the scene's
        // children.
        menu->free_now();
        probe->free_now();
    }
}

TEST_F(GameMenuTest, ShortcutsShowTheirIconFilesAndPaintTheMissingOnes) {
    // A root with the crown's file and a star file that is no picture.
    const std::filesystem::path icons = dir_ / "root" / GameMenu::ICONS;
    std::filesystem::create_directories(icons);
    // Width and height differ, so swapping them would show in the size checks below. The buffer
    // holds 4 * 2 pixels of 4 bytes, 32 in all.
    ASSERT_EQ(write_png((icons / "Crown.png").string(), 4, 2, std::vector<uint8_t>(4 * 2 * 4, 200)), "");
    {
        std::ofstream broken(icons / "Star.png");
        broken << "not a picture";
    }
    // The temporary root is in force only while world() builds the menu, so the icons have to be
    // loaded there. It is put back before the first check, so a failed ASSERT cannot leave later
    // tests reading from this folder.
    Resources::set_root((dir_ / "root").string());
    GameMenu* menu = world();
    Resources::set_root(VIRLA_SOURCE_DIR);

    ASSERT_NE(menu->shortcut(0)->icon(), nullptr);
    EXPECT_EQ(menu->shortcut(0)->icon()->width(), 4);
    EXPECT_EQ(menu->shortcut(0)->icon()->height(), 2);
    EXPECT_FALSE(menu->shortcut(0)->draw_callback);
    // Star exists but cannot be decoded, and the other six files are absent. Both cases must end
    // the same way: no icon, and a callback that paints the button.
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(menu->shortcut(i)->icon(), nullptr) << i;
        EXPECT_TRUE(menu->shortcut(i)->draw_callback) << i;
    }
    const std::string warned = "[ui] no se pudo leer " + GameMenu::icon_path("Star");
    // Only the start of the line is compared, so whatever reason follows the path may change
    // freely.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(warned, 0) == 0; }));
}

TEST_F(GameMenuTest, ButtonsThatKeepTheMenuOpenAndThoseThatCloseIt) {
    GameMenu* menu = world();
    menu->open();
    click(menu->button("Opciones"));
    EXPECT_TRUE(menu->is_open());
    ASSERT_NE(OptionsWindow::instance(), nullptr);
    // Closed before the next button is tried, so each one is judged without the window of the one
    // before.
    OptionsWindow::instance()->close();
    click(menu->button("Contacto"));
    EXPECT_TRUE(menu->is_open());
    ASSERT_NE(ContactWindow::instance(), nullptr);
    EXPECT_TRUE(ContactWindow::instance()->is_open());
    ContactWindow::instance()->close();
    std::vector<std::string> topics;
    bus_->guide_opened.connect([&](const std::string& t) { topics.push_back(t); });
    click(menu->button("Guía"));
    EXPECT_FALSE(menu->is_open());
    EXPECT_EQ(topics.size(), 1u);
    // world() was called without an admin panel, so the menu must not offer this entry, and
    // button() returns null for a text it does not have.
    EXPECT_EQ(menu->button("Panel de prueba"), nullptr);
}

TEST_F(GameMenuTest, TheLongestLanguageNameFitsOnItsButton) {
    // Set before world(), so the menu is built with this language already chosen.
    lang->set_language("pt", false);
    GameMenu* menu = world();
    menu->open();
    frame();
    Button* b = menu->button("Idioma");
    ASSERT_NE(b, nullptr);
    auto* text = dynamic_cast<Label*>(b->find_child("KeyText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Português");
    EXPECT_LE(text->text_width(), text->size().x);
    // It keeps its right end 12 pixels inside the button instead of growing past it.
    EXPECT_FLOAT_EQ(text->position().x + text->size().x, b->size().x - 12.0f);
    // With the right end fixed by the check above, a left end at or past zero means the label is
    // at most the button's width minus 12.
    EXPECT_GE(text->position().x, 0.0f);
}

TEST_F(GameMenuTest, TheTestPanelEntryClosesTheMenuAndOpensThePanel) {
    auto* admin = scene->add_child(std::make_unique<AdminPanel>());
    // The panel is already in the scene, and world() moves the menu in front of it to index 0.
    GameMenu* menu = world(admin);
    // The bar ends 8 pixels left of the gear.
    gui.layout(true);
    const Rect2 bar = menu->shortcut_row()->global_rect();
    // 1280 - 12 - 50 = 1218. Without a panel the bar ends at 1268, as the dead player's test
    // checks, so the gear and its gap take the 50 pixels.
    EXPECT_FLOAT_EQ(bar.end().x, 1280.0f - 12.0f - 50.0f);
    EXPECT_FLOAT_EQ(bar.center().y, 720.0f - 45.0f);
    // Eight buttons of 34 and seven gaps of 4 make 272 + 28 = 300 pixels.
    EXPECT_FLOAT_EQ(bar.size.x, 8 * 34.0f + 7 * 4.0f);
    menu->open();
    Button* entry = menu->button("Panel de prueba");
    ASSERT_NE(entry, nullptr);
    click(entry);
    EXPECT_FALSE(menu->is_open());
    EXPECT_TRUE(admin->is_open());
    EXPECT_TRUE(logged("[admin] panel de prueba abierto"));
}

TEST_F(GameMenuTest, ADeadPlayerCannotLeave) {
    GameMenu* menu = world();
    gui.layout(true);
    EXPECT_FLOAT_EQ(menu->shortcut_row()->global_rect().end().x, 1280.0f - 12.0f);
    player_.dead = true;
    menu->open();
    // Guards the loop below, which would pass without checking anything if the list were empty.
    ASSERT_FALSE(menu->leave_buttons().empty());
    for (Button* b : menu->leave_buttons()) {
        EXPECT_TRUE(b->is_disabled());
        EXPECT_EQ(b->tooltip_text, "Esperá a volver a la aldea");
    }
    // Shortcut 7 leaves the game from the bar, outside the menu's own buttons, and a dead player
    // must be refused there too. The log is checked now because the successful leave further down
    // writes the same line.
    click(menu->shortcut(7));
    EXPECT_FALSE(logged("[ui] cerrar sesión: guarda y vuelve a la selección"));
    menu->close();
    player_.dead = false;
    // The menu is closed and opened again after the player revives, and the buttons are checked on
    // that new opening.
    menu->open();
    for (Button* b : menu->leave_buttons()) EXPECT_FALSE(b->is_disabled());
    menu->leave();
    EXPECT_TRUE(logged("[ui] cerrar sesión: guarda y vuelve a la selección"));
}

TEST_F(GameMenuTest, BadgesShowFreePoints) {
    DataRegistry registry;
    ASSERT_TRUE(registry.load_all());
    DataRegistry::instance = &registry;
    GameState state(&registry, bus_.get());
    GameState::instance = &state;
    state.character = CharacterState::create(*registry.progression, "Mishi");
    GameMenu* menu = world();
    // A newly created character has nothing to hand out, so the badge starts hidden.
    EXPECT_FALSE(menu->stat_badge()->is_visible());
    state.character->set_level(*registry.progression, 2);
    // The expected points come from the same progression data the game uses, so a change in what
    // level 2 grants does not break the test. If it granted 3, the tooltip's second line would
    // have to read "3 puntos de atributo para repartir".
    const int64_t stats = state.character->free_stat_points(*registry.progression);
    const int64_t talents = state.character->free_talent_points(*registry.progression);
    // The badges are checked only after this signal, which tells the menu that the character
    // changed.
    bus_->character_changed.emit();
    EXPECT_EQ(menu->stat_badge()->is_visible(), stats > 0);
    EXPECT_EQ(menu->talent_badge()->is_visible(), talents > 0);
    if (stats > 0) {
        EXPECT_EQ(menu->shortcut(0)->tooltip_text,
                  "Personaje (C)\n" + std::to_string(stats) + " puntos de atributo para repartir");
    }
    // registry and state are locals that die before TearDown runs, so the global pointers are
    // cleared first and do not outlive them.
    GameState::instance = nullptr;
    DataRegistry::instance = nullptr;
}

TEST_F(GameMenuTest, AFailedSaveAsksBeforeLeavingAndTellsThePlayer) {
    ::setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    DataRegistry registry;
    ASSERT_TRUE(registry.load_all());
    DataRegistry::instance = &registry;
    GameState state(&registry, bus_.get());
    GameState::instance = &state;
    std::vector<std::string> scenes;
    // Scene changes are only recorded, so the test can tell whether leaving really went ahead.
    state.set_scene_changer([&](const std::string& s) { scenes.push_back(s); });
    state.set_player_finder([this]() -> PlayerLink* { return &player_; });
    // The character is created before the write fault is installed, so this first save can
    // succeed.
    ASSERT_TRUE(state.create_in_slot(0, state.make_character("Mishi", "gatito")));
    state.playing = true;
    GameMenu* menu = world();
    menu->open();

    // Each atomic write now fails at its WRITE step as if the disk were full. The other steps
    // report 0, no error.
    set_atomic_write_fault([](AtomicWriteStep s) { return s == AtomicWriteStep::WRITE ? ENOSPC : 0; });
    click(menu->button("Cerrar sesión"));
    ASSERT_TRUE(menu->save_question()->is_visible());
    EXPECT_TRUE(menu->leave_anyway_button()->is_visible());
    EXPECT_TRUE(scenes.empty());
    // While the question is open nothing has been given up: no scene change was asked for and the
    // game still counts as being played.
    EXPECT_TRUE(state.playing);
    click(menu->keep_playing_button());
    EXPECT_FALSE(menu->save_question()->is_visible());
    EXPECT_TRUE(scenes.empty());

    // Declining left the fault in place, so trying again must bring the question back.
    click(menu->button("Cerrar sesión"));
    click(menu->leave_anyway_button());
    EXPECT_EQ(scenes, (std::vector<std::string>{"scenes/ui/main_menu"}));
    EXPECT_FALSE(state.playing);

    // A failed save nobody waits on (the window closing) is still told, with nothing to confirm.
    menu->close();
    // Leaving ended the session above, so slot and playing are set by hand to look like a running
    // game again before the window close.
    state.slot = 0;
    state.playing = true;
    state.window_close_requested();
    // The menu was closed just before, so it has to open itself to show the message.
    EXPECT_TRUE(menu->is_open());
    EXPECT_TRUE(menu->save_question()->is_visible());
    EXPECT_FALSE(menu->leave_anyway_button()->is_visible());

    // The fault is global and would make saves fail in later tests if it stayed.
    set_atomic_write_fault(nullptr);
    GameState::instance = nullptr;
    DataRegistry::instance = nullptr;
    ::unsetenv("XDG_DATA_HOME");
}

TEST_F(GameMenuTest, ClosingTheWindowAfterAFailedSaveWaitsOnThePlayer) {
    ::setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    DataRegistry registry;
    ASSERT_TRUE(registry.load_all());
    DataRegistry::instance = &registry;
    // Here the state is a node owned by the tree, not a local as in the test above, and it is
    // connected to the tree's close signal below.
    auto* state = tree.root()->add_child(std::make_unique<GameState>(&registry, bus_.get()));
    GameState::instance = state;
    state->set_player_finder([this]() -> PlayerLink* { return &player_; });
    ASSERT_TRUE(state->create_in_slot(0, state->make_character("Mishi", "gatito")));
    state->playing = true;
    GameMenu* menu = world();
    state->watch_window(tree.close_requested, tree.focus_changed);

    set_atomic_write_fault([](AtomicWriteStep s) { return s == AtomicWriteStep::WRITE ? ENOSPC : 0; });
    tree.close_requested.emit();
    // The close request is held back while the question waits for an answer, and choosing to keep
    // playing must drop it, not merely delay it.
    EXPECT_FALSE(tree.quit_requested());
    ASSERT_TRUE(menu->save_question()->is_visible());
    ASSERT_TRUE(menu->leave_anyway_button()->is_visible());
    click(menu->keep_playing_button());
    EXPECT_FALSE(tree.quit_requested());

    // The fault is still set, so a second request fails to save and asks again. This time the
    // player accepts, and the held quit goes through.
    tree.close_requested.emit();
    click(menu->leave_anyway_button());
    EXPECT_TRUE(tree.quit_requested());

    // Once the save works again the close goes ahead at once.
    set_atomic_write_fault(nullptr);
    // The first tree has already been asked to quit, so only a new one can show that this request
    // is what causes it.
    SceneTree other;
    auto* again = other.root()->add_child(std::make_unique<GameState>(&registry, bus_.get()));
    again->watch_window(other.close_requested, other.focus_changed);
    other.close_requested.emit();
    EXPECT_TRUE(other.quit_requested());

    GameState::instance = nullptr;
    DataRegistry::instance = nullptr;
    ::unsetenv("XDG_DATA_HOME");
}

TEST_F(GameMenuTest, LaunchArgumentOpensTheMenuOnceTheWorldStarted) {
    // One open argument stands before the "--" and two after it. The menu, first after the
    // separator, is the one that must open.
    UiTheme::set_command_line({"virla", "open=admin", "--", "open=menu", "open=guide"});
    GameMenu* menu = world();
    frame();
    EXPECT_TRUE(menu->is_open());
}

}  // namespace
}  // namespace virla
