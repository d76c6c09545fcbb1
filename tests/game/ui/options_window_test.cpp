// The options window: each control writes its setting, key capture rebinds (Escape
// cancels), "Restaurar teclas" restores, Esc and the close sign end a wait.
#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/slider.h"
#include "game/ui/game_menu.h"
#include "game/ui/guide_pages.h"
#include "game/ui/language_picker.h"
#include "game/ui/options_window.h"
#include "windows_fixture.h"

namespace virla {
namespace {

class OptionsWindowTest : public test::WindowsFixture {
protected:
    // Opens through the same static entry the game uses, then runs a frame so that positions are
    // settled before a test clicks.
    OptionsWindow* open() {
        OptionsWindow* w = OptionsWindow::open(scene);
        frame();
        return w;
    }
    // A missing key reads as false, the same as a stored false.
    bool stored_bool(const std::string& key) { return settings->get_bool(key, false); }
};

TEST_F(OptionsWindowTest, BuildingStoresNothingAndShowsTheStoredValues) {
    // The values are written straight into the map before the window exists and before the counter
    // is connected, so a change counted below can only come from building the window.
    settings->values = Settings::DEFAULTS;
    for (auto& [k, v] : settings->values) {
        if (k == "ui_scale") v = std::int64_t{1};  // a whole number still selects "100 %"
        if (k == "quality") v = std::string("media");
        if (k == "volume_music") v = 0.35;
        if (k == "shadows") v = false;
    }
    int changes = 0;
    settings->changed.connect([&](const std::string&) { ++changes; });
    OptionsWindow* w = open();
    EXPECT_EQ(changes, 0);
    // The choices report an index, not a value: position 1 is 100 % for the scale and "media" for
    // the quality.
    EXPECT_EQ(w->choice("ui_scale")->selected(), 1);
    EXPECT_EQ(w->choice("quality")->selected(), 1);
    EXPECT_EQ(w->choice("max_fps")->selected(), 0);
    // The slider works in percent while the setting is a fraction, so 0.35 is shown as 35.
    EXPECT_DOUBLE_EQ(w->slider("volume_music")->value(), 35.0);
    EXPECT_EQ(w->slider_value("volume_music")->text(), "35 %");
    EXPECT_FALSE(w->check_box("shadows")->is_pressed());
    EXPECT_TRUE(w->check_box("vsync")->is_pressed());
    EXPECT_TRUE(logged("[ui] opciones"));
    EXPECT_EQ(w->shown_tab(), 0);
    EXPECT_TRUE(w->page(0)->is_visible());
    EXPECT_FALSE(w->page(2)->is_visible());
}

TEST_F(OptionsWindowTest, ThePanelKeepsItsPlaceOnEveryPage) {
    OptionsWindow* w = open();
    auto* panel = dynamic_cast<Control*>(w->root()->find_child("Panel"));
    ASSERT_NE(panel, nullptr);
    const glm::vec2 at = panel->global_position(), size = panel->size();
    // Visits the four pages and returns to the first one visited, so a shift that builds up over
    // several switches is caught too.
    for (int i : {2, 1, 3, 0, 2}) {
        click(w->tab_button(i));
        frame();
        ASSERT_EQ(w->shown_tab(), i);
        // Compared exactly: even a fraction of a pixel of movement between pages fails.
        EXPECT_EQ(panel->global_position(), at) << "page " << i;
        EXPECT_EQ(panel->size(), size) << "page " << i;
    }
}

// The wheel over the key list scrolls it and never reaches the world behind the window,
// also at the end of the list and over a heading or a label that lets the mouse pass.
TEST_F(OptionsWindowTest, TheWheelOverTheKeyListStaysInTheWindow) {
    OptionsWindow* w = open();
    // Finds the page by its scroll container rather than by a fixed index, so reordering the tabs
    // doesn't break this test.
    int tab = -1;
    for (int i = 0; i < 4 && tab < 0; ++i)
        if (w->page(i)->find_child("Scroll", true)) tab = i;
    ASSERT_GE(tab, 0);
    click(w->tab_button(tab));
    frame();
    auto* scroll = dynamic_cast<ScrollContainer*>(w->page(tab)->find_child("Scroll", true));
    ASSERT_NE(scroll, nullptr);
    gui.layout(true);
    const Rect2 r = scroll->global_rect();
    int taken = 0, sent = 0;
    // Three points just inside the list: near its top left corner, in the middle and near its
    // bottom right corner. The small insets keep them off the edge, where the event could miss the
    // list.
    for (const glm::vec2 at : {r.position + glm::vec2(8.0f, 6.0f), r.center(), r.position + r.size - glm::vec2(4.0f, 6.0f)}) {
        for (int i = 0; i < 40; ++i) {
            // The rectangle is in interface units and the event in screen pixels, hence the scale.
            // At a scale of 1.3, a point at 100 is sent as 130.
            InputEvent e = InputEvent::wheel(MouseButton::WHEEL_DOWN, true, at * gui.scale());
            gui.update(0.0);
            tree.dispatch_input(e);
            ++sent;
            // Dispatching marks the event itself as consumed. In the end 3 points times 40 notches
            // make 120 sent, and each one must have been taken, including those that find nothing
            // left to scroll.
            taken += e.consumed ? 1 : 0;
        }
    }
    EXPECT_EQ(taken, sent);
    // Guards against a window that swallows the wheel without moving the list.
    EXPECT_GT(scroll->scroll_vertical(), 0.0f);
}

TEST_F(OptionsWindowTest, EveryControlWritesItsSetting) {
    OptionsWindow* w = open();
    // Sliders: 5 % steps, stored as 0..1; only General and Efectos click.
    struct SliderCase {
        const char* key;
        bool clicks;
    };
    for (const SliderCase& c : {SliderCase{"volume_master", true}, SliderCase{"volume_effects", true},
                                SliderCase{"volume_ambience", false}, SliderCase{"volume_music", false}}) {
        // Cleared for each slider, so the count below belongs to this one alone.
        cues.clear();
        // 42 is off the 5 % grid and snaps to 40, which is stored as 0.4 and written as "40 %".
        w->slider(c.key)->set_value(42.0);
        EXPECT_NEAR(settings->get_number(c.key), 0.4, 1e-9) << c.key;
        EXPECT_EQ(w->slider_value(c.key)->text(), "40 %") << c.key;
        EXPECT_EQ(cues.size(), c.clicks ? 1u : 0u) << c.key;
    }
    for (const char* key : {"mute", "fullscreen", "vsync", "shadows", "damage_numbers", "camera_shake"}) {
        // The defaults differ between the boxes, so each is compared with its own earlier value
        // rather than a fixed one.
        const bool before = stored_bool(key);
        w->check_box(key)->press();
        EXPECT_EQ(stored_bool(key), !before) << key;
    }
    // Emits the signal with an index, as picking the third entry would; the setting receives that
    // entry's value, not the index.
    w->choice("quality")->item_selected.emit(2);
    EXPECT_EQ(settings->get_text("quality"), "baja");
    w->choice("max_fps")->item_selected.emit(3);
    EXPECT_EQ(settings->get_number("max_fps"), 120.0);
    // get_number would hide the type, so the stored variant is checked too: the frame limit must
    // remain a whole number.
    EXPECT_TRUE(std::holds_alternative<std::int64_t>(*settings->get_value("max_fps")));
    w->choice("ui_scale")->item_selected.emit(3);
    EXPECT_DOUBLE_EQ(settings->get_number("ui_scale"), 1.3);
    // Every option of the settings has exactly one control.
    for (const auto& [key, value] : Settings::DEFAULTS) {
        int controls = (w->slider(key) ? 1 : 0) + (w->check_box(key) ? 1 : 0) + (w->choice(key) ? 1 : 0);
        EXPECT_EQ(controls, 1) << key;
    }
}

TEST_F(OptionsWindowTest, KeyCaptureRebindsSwapsAndEscapeCancels) {
    OptionsWindow* w = open();
    // Goes straight to the page with the keys, because the buttons must be on screen to be
    // clicked.
    w->_show_tab(2);
    Button* forward = w->key_button("move_forward");
    Button* back = w->key_button("move_back");
    ASSERT_NE(forward, nullptr);
    EXPECT_EQ(forward->text(), GuidePages::key_name("move_forward"));

    click(forward);
    EXPECT_EQ(w->waiting(), "move_forward");
    EXPECT_TRUE(OptionsWindow::capturing());
    EXPECT_EQ(forward->text(), "Apretá una tecla…");
    // While a wait is on, the next key becomes the binding and the wait ends, so one press changes
    // one action.
    key(key::K);
    EXPECT_EQ(w->waiting(), "");
    EXPECT_EQ(settings->key_of("move_forward"), key::K);
    EXPECT_EQ(forward->text(), "K");

    // The key of another action swaps the two.
    click(back);
    // Forward holds K since the step above and back still has its default S. Giving K to back
    // hands S to forward, so neither action is left without a key and no key serves both.
    key(key::K);
    EXPECT_EQ(settings->key_of("move_back"), key::K);
    EXPECT_EQ(settings->key_of("move_forward"), key::S);
    EXPECT_EQ(forward->text(), "S");
    EXPECT_EQ(back->text(), "K");

    // Esc only ends the wait; the next Esc closes the window.
    click(forward);
    // Escape is taken by the wait as a cancel and isn't bound, so forward keeps S and the window
    // stays open.
    esc();
    EXPECT_EQ(w->waiting(), "");
    EXPECT_EQ(settings->key_of("move_forward"), key::S);
    EXPECT_TRUE(w->is_open());
    esc();
    EXPECT_FALSE(w->is_open());
}

TEST_F(OptionsWindowTest, RestoreKeysBringsBackEveryDefault) {
    OptionsWindow* w = open();
    w->_show_tab(2);
    // Changed through the settings rather than the window: the button must follow the change by
    // itself, as the text check shows before any further frame.
    settings->remap("inventory", key::B);
    settings->remap("dodge", key::V);
    EXPECT_EQ(w->key_button("inventory")->text(), "B");
    click(w->reset_keys_button());
    EXPECT_EQ(settings->key_of("inventory"), key::I);
    EXPECT_EQ(settings->key_of("dodge"), key::SPACE);
    EXPECT_EQ(w->key_button("inventory")->text(), "I");
    // Compared with the name the game gives the key, since Space has no single letter to show.
    EXPECT_EQ(w->key_button("dodge")->text(), GuidePages::key_name("dodge"));
}

TEST_F(OptionsWindowTest, ClosingEndsAWaitAndReopeningShowsTheFirstPage) {
    OptionsWindow* w = open();
    w->_show_tab(2);
    click(w->key_button("run"));
    EXPECT_TRUE(OptionsWindow::capturing());
    w->_show_tab(1);  // switching pages keeps the wait
    EXPECT_EQ(w->waiting(), "run");
    // Closing must also clear the static capturing flag; otherwise it would go on reporting a wait
    // with no window open.
    click(w->title()->close_button());
    EXPECT_FALSE(w->is_open());
    EXPECT_FALSE(OptionsWindow::capturing());
    // Reopening returns the same object, so its old state has to be reset: page 1 was showing and
    // "run" was waiting, and neither may survive.
    EXPECT_EQ(OptionsWindow::open(scene), w);  // one window per scene
    EXPECT_EQ(w->shown_tab(), 0);
    EXPECT_EQ(w->waiting(), "");
    EXPECT_NE(w->key_button("run")->text(), "Apretá una tecla…");
}

TEST_F(OptionsWindowTest, EscClosesTheOptionsBeforeTheMenu) {
    auto* menu = scene->add_child(std::make_unique<GameMenu>());
    frame();
    menu->open();
    click(menu->button("Opciones"));
    // The menu opened the window itself, so the test fetches it from the static instance instead
    // of calling open().
    OptionsWindow* w = OptionsWindow::instance();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->is_open());
    EXPECT_TRUE(menu->is_open());
    // Each Escape closes a single layer, the options first. If one press reached both, the menu
    // would already be closed at the check below.
    esc();
    EXPECT_FALSE(w->is_open());
    EXPECT_TRUE(menu->is_open());
    esc();
    EXPECT_FALSE(menu->is_open());
}

TEST_F(OptionsWindowTest, LanguageButtonRunsTheStoredOperationBeforeTheReload) {
    std::vector<std::string> order;
    // Replaces the scene reload with a recorder. It notes the language at the moment of the call,
    // so "reload:pt" proves that the new language was set before the reload.
    LanguagePicker::reload_scene = [&](Node*) { order.push_back("reload:" + lang->current()); };
    // The second argument is the operation the window keeps until a language is picked; opening
    // the picker alone must not run it.
    OptionsWindow* w = OptionsWindow::open(scene, [&] { order.push_back("save"); });
    frame();
    EXPECT_EQ(w->language_button()->text(), "Idioma: Español");
    w->language_button()->press();
    EXPECT_FALSE(w->is_open());
    // The picker is looked up under the options window, which stays in the tree although it is
    // closed.
    auto* picker = dynamic_cast<LanguagePicker*>(w->find_child("LanguagePicker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->closable());
    picker->language_button("pt")->press();
    EXPECT_EQ(order, (std::vector<std::string>{"save", "reload:pt"}));
    EXPECT_TRUE(lang->chosen);
    // The hook is static and its lambda refers to this test's local list, so it has to be removed
    // before the list goes away.
    LanguagePicker::reload_scene = nullptr;
}

TEST(OptionsValues, SameValueMatchesTextsByTextAndNumbersApproximately) {
    // A whole number equals the same value stored as a decimal, which is why a scale saved as 1
    // still finds the 1.0 entry.
    EXPECT_TRUE(OptionsWindow::same_value(std::int64_t{1}, 1.0));
    EXPECT_TRUE(OptionsWindow::same_value(std::string("media"), std::string("media")));
    // Text against a number isn't matched loosely: "1" differs from 1.001, while "0" below does
    // match the whole number 0.
    EXPECT_FALSE(OptionsWindow::same_value(std::string("1"), 1.0 + 1e-3));
    EXPECT_TRUE(OptionsWindow::same_value(std::string("0"), std::int64_t{0}));
    EXPECT_FALSE(OptionsWindow::same_value(0.85, 1.0));
}

}  // namespace
}  // namespace virla
