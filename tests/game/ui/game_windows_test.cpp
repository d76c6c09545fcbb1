// The world's interface added by one call over a small fight world: every window once,
// in its place, each opened and closed by its key.
#include <gtest/gtest.h>

#include <string>

#include "core/rules/character_state.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/input/keys.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/window.h"
#include "game/hud/hud.h"
#include "game/hud/world_text.h"
#include "game/services/debug_overlay.h"
#include "game/services/settings.h"
#include "support/temp_dir.h"
#include "game/hud/minimap.h"
#include "game/hud/player_frame.h"
#include "game/hud/world_map.h"
#include "game/ui/admin_panel.h"
#include "game/ui/character_window.h"
#include "game/ui/game_menu.h"
#include "game/ui/guide_window.h"
#include "game/ui/hints.h"
#include "game/hud/game_windows.h"
#include "game/ui/player_gear_window.h"
#include "game/ui/quest_dialog.h"
#include "game/ui/talent_window.h"
#include "game/style/ui_theme.h"
#include "../hud/hud_fixture.h"

namespace virla::test {
namespace {

// Builds the whole interface over a small fight world and checks its parts through simulated keys.
// SetUp binds a known set of keys and then adds the interface, so each test starts with its parts
// already placed. key() sends a press and a release through the tree, count() and child() look up
// the world's direct children by name, and the tests compare open states, order and positions. The
// derived fixture puts a Settings object in place before that same SetUp, so that rebinding can be
// followed into the texts on screen. Input map, input state and the settings pointer are global,
// so they are reset around each test.
class GameWindowsTest : public HudWorld {
protected:
    void SetUp() override {
        HudWorld::SetUp();
        // A fatal failure in the base SetUp only returns from that function. Without this check
        // the lines below would go on to use a world that may not exist.
        if (HasFatalFailure()) return;
        InputMap& map = InputMap::instance();
        // The map is shared by the whole process, so it is emptied first and holds just the keys
        // listed here.
        map.clear();
        const std::pair<const char*, KeyCode> keys[] = {
            {"inventory", key::I},   {"character_window", key::C}, {"talent_window", key::T},
            {"toggle_skills", key::H}, {"quests", key::J},         {"world_map", key::M},
            {"toggle_guide", key::G}, {"ui_cancel", key::ESCAPE},
        };
        for (const auto& [action, code] : keys) {
            map.add_action(action);
            map.action_add_event(action, InputBinding::key(code));
        }
        Input::instance().reset();
        // Without an "open" argument no window starts open, which the tests rely on when they
        // check for closed windows first.
        UiTheme::set_command_line({"virla"});
        f->tree->set_current_scene(f->world);
        add_game_interface(f->world, f->player);
        run(0.2);
    }
    void TearDown() override {
        // The quest dialog is closed while the world still exists, before the base class takes it
        // down.
        QuestDialog::close_open();
        InputMap::instance().clear();
        Input::instance().reset();
        HudWorld::TearDown();
    }
    void key(KeyCode k) {
        for (bool down : {true, false}) {
            // A zero step brings the interface up to date before each event without letting time
            // pass.
            gui->update(0.0);
            InputEvent e = InputEvent::key(k, down);
            f->tree->dispatch_input(e);
        }
        // Time runs only after press and release are both sent, so what the key started can finish
        // before the test looks. The release makes the next call with the same key a new press.
        run(0.1);
    }
    int count(const std::string& name) const {
        int n = 0;
        // Counts instead of stopping at the first match, because a lookup by name would hide a
        // part that was added twice.
        for (const auto& c : f->world->children()) n += c->name() == name ? 1 : 0;
        return n;
    }
    template <class T>
    T* child(const char* name) const {
        // Null means either that no such child exists or that it has another type, so callers
        // check the result before relying on it.
        return dynamic_cast<T*>(f->world->find_child(name));
    }
};

const char* const PARTS[] = {"HUD",           "SkillBar",      "Inventory", "CharacterWindow", "TalentWindow",
                             "GuideWindow",   "CatalogWindow", "GameMenu",  "AdminPanel",      "InspectWindow",
                             "DebugOverlay"};

// Every first-steps hints layer under a node.
void hint_layers(Node* n, std::vector<FirstSteps*>& out) {
    // The node itself is tested before its children, so starting from the root covers the whole
    // tree and finds layers nested inside a window.
    if (auto* h = dynamic_cast<FirstSteps*>(n)) out.push_back(h);
    for (const auto& c : n->children()) hint_layers(c.get(), out);
}

TEST_F(GameWindowsTest, EveryPartOnceAndInItsPlace) {
    // SetUp has already added the interface, so this is a second call. It must add nothing, which
    // is why each count below is still 1.
    add_game_interface(f->world, f->player);
    run(0.1);
    for (const char* name : PARTS) EXPECT_EQ(count(name), 1) << name;
    // One hints layer, the guide's own, following the player.
    std::vector<FirstSteps*> hints;
    hint_layers(f->tree->root(), hints);
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0], child<GuideWindow>("GuideWindow")->hints());
    EXPECT_EQ(hints[0]->player.get(), f->player);
    EXPECT_FALSE(child<GameMenu>("GameMenu")->is_open());
    // The character and talent windows follow the inventory; the menu comes first so
    // every window sees Esc before it; the test panel follows the player.
    const int inventory = f->world->find_child("Inventory")->index();
    EXPECT_EQ(f->world->find_child("CharacterWindow")->index(), inventory + 1);
    EXPECT_EQ(f->world->find_child("TalentWindow")->index(), inventory + 2);
    EXPECT_EQ(f->world->find_child("GameMenu")->index(), 0);
    EXPECT_EQ(f->world->find_child("AdminPanel")->index(), f->player->index() + 1);
    EXPECT_EQ(child<GameMenu>("GameMenu")->admin.get(), child<AdminPanel>("AdminPanel"));
    EXPECT_EQ(child<AdminPanel>("AdminPanel")->player.get(), f->player);
    // The HUD keeps name plates off the performance chip.
    auto* overlay = child<DebugOverlay>("DebugOverlay");
    ASSERT_NE(overlay, nullptr);
    bool covered = false;
    // The cast brings the chip to the same pointer type as the covers, so the comparison is about
    // identity.
    for (const auto& c : child<HUD>("HUD")->world_text()->covers) covered |= c.get() == static_cast<Control*>(overlay->chip());
    EXPECT_TRUE(covered);
    EXPECT_EQ(child<CharacterWindow>("CharacterWindow")->frame.get(), child<HUD>("HUD")->player_frame());
    // Inspecting another player uses the placed window instead of adding one.
    CharacterPtr other = CharacterState::create(*f->registry.progression, "Nube");
    // The returned window must be the one already placed, and the count after it shows that no
    // second one was added.
    EXPECT_EQ(InspectWindow::show_for(f->world, "Nube", other), child<InspectWindow>("InspectWindow"));
    EXPECT_EQ(count("InspectWindow"), 1);
}

TEST_F(GameWindowsTest, EachKeyOpensAndClosesItsWindow) {
    struct Case {
        KeyCode key;
        const char* window;
    };
    const Case cases[] = {{key::I, "Inventory"},
                          {key::C, "CharacterWindow"},
                          {key::T, "TalentWindow"},
                          {key::G, "GuideWindow"}};
    for (const auto& c : cases) {
        auto* w = child<WindowLayer>(c.window);
        ASSERT_NE(w, nullptr) << c.window;
        EXPECT_FALSE(w->is_open()) << c.window;
        key(c.key);
        EXPECT_TRUE(w->is_open()) << c.window;
        key(c.key);
        EXPECT_FALSE(w->is_open()) << c.window;
    }
    // Opening and closing must reuse the windows, so the counts are the same as at the start.
    for (const char* name : PARTS) EXPECT_EQ(count(name), 1) << name;
}

TEST_F(GameWindowsTest, TheMapAndTheQuestLogOpenAndClose) {
    // The map is reached through the HUD's minimap and is not among the names in PARTS.
    WorldMap* map = child<HUD>("HUD")->minimap()->world_map();
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(map->is_open());
    key(key::M);
    EXPECT_TRUE(map->is_open());
    key(key::M);
    EXPECT_FALSE(map->is_open());

    EXPECT_EQ(QuestDialog::shown(), nullptr);
    key(key::J);
    ASSERT_NE(QuestDialog::shown(), nullptr);
    EXPECT_TRUE(QuestDialog::shown()->is_log());
    key(key::J);
    EXPECT_EQ(QuestDialog::shown(), nullptr);
    // Unlike the windows above, which stay in the world while closed, the quest dialog exists only
    // while shown and must be gone from the children afterwards.
    EXPECT_EQ(count("QuestDialog"), 0);
}

TEST_F(GameWindowsTest, TheTalentWindowStandsBesideTheOpenCharacterWindow) {
    auto* character = child<CharacterWindow>("CharacterWindow");
    auto* talents = child<TalentWindow>("TalentWindow");
    key(key::T);
    ASSERT_TRUE(talents->is_open());
    EXPECT_FLOAT_EQ(talents->panel()->position().x, TalentWindow::EDGE);
    // Opening the character window second is the harder order: the talent window already stands at
    // EDGE and has to move right by WIDTH + GAP while staying open.
    key(key::C);
    ASSERT_TRUE(character->is_open());
    EXPECT_TRUE(talents->is_open());
    EXPECT_FLOAT_EQ(talents->panel()->position().x, TalentWindow::EDGE + CharacterWindow::WIDTH + TalentWindow::GAP);
}

// The player rebinds the window keys in the options: every title bar's key hint, the
// world map's and the portrait's texts read the new keys.
class GameWindowsKeysTest : public GameWindowsTest {
protected:
    void SetUp() override {
        // Path and instance are set before the base SetUp builds the interface, so the windows can
        // find the settings from the start. The file lies in a temporary folder, away from the
        // player's own settings.
        settings_.path = (dir_.path() / "settings.cfg").string();
        Settings::instance = &settings_;
        GameWindowsTest::SetUp();
    }
    void TearDown() override {
        GameWindowsTest::TearDown();
        // Undone in the reverse order of SetUp: the interface is taken down while the settings can
        // still be reached.
        Settings::instance = nullptr;
    }
    static TitleBar* title_of(Node* n) {
        if (auto* t = dynamic_cast<TitleBar*>(n)) return t;
        // Depth first, so the result is the first title bar in child order, however deep it sits
        // in the window.
        for (const auto& c : n->children())
            if (TitleBar* t = title_of(c.get())) return t;
        return nullptr;
    }
    std::string hint(const char* window) const {
        Node* w = f->world->find_child(window);
        TitleBar* t = w ? title_of(w) : nullptr;
        // A missing window or title gives a text that matches no expected hint, so the test fails
        // with a readable message instead of crashing.
        return t ? t->hint_label()->text() : "(no title)";
    }
    test_support::TempDir dir_{"window-keys"};
    Settings settings_;
};

TEST_F(GameWindowsKeysTest, TitleHintsFollowARebinding) {
    struct Case {
        const char* window;
        const char* action;
        KeyCode to;
        const char* before;
        const char* after;
    };
    // None of the new keys is bound in SetUp, so no rebinding here collides with another action.
    const Case cases[] = {
        {"Inventory", "inventory", key::B, "[I]", "[B]"},
        {"CharacterWindow", "character_window", key::K, "[C]", "[K]"},
        {"TalentWindow", "talent_window", key::Y, "[T]", "[Y]"},
        {"GuideWindow", "toggle_guide", key::U, "[G]", "[U]"},
    };
    for (const Case& c : cases) EXPECT_EQ(hint(c.window), c.before) << c.window;
    // No time is run between rebinding and the checks, so the texts must change as soon as remap()
    // returns.
    for (const Case& c : cases) settings_.remap(c.action, c.to);
    settings_.remap("world_map", key::N);
    for (const Case& c : cases) EXPECT_EQ(hint(c.window), c.after) << c.window;
    auto* hud = child<HUD>("HUD");
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->minimap()->world_map()->title()->hint_label()->text(), "[N]");
    EXPECT_EQ(hud->player_frame()->portrait()->tooltip_text, "Tu personaje. B: inventario y equipo.");
    // The new keys open the windows, the old ones no longer do.
    key(key::K);
    EXPECT_TRUE(child<CharacterWindow>("CharacterWindow")->is_open());
    // Closes the window again. The old key C is then pressed with the window shut, so if it still
    // worked the window would open and the last check would fail.
    key(key::K);
    key(key::C);
    EXPECT_FALSE(child<CharacterWindow>("CharacterWindow")->is_open());
}

}  // namespace
}  // namespace virla::test
