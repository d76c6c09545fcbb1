// The character sheet's lines and the spending of attribute points.
#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text.h"
#include "game/ui/character_window.h"
#include "talent_fixture.h"

namespace virla {
namespace {

// Checks the sheet by changing the fixture's character, opening or refreshing the window, and
// comparing its labels with text built from the same configuration. Points are spent both with
// real pointer events and by direct calls, and the result is read from the record as well as from
// the window.
class CharacterWindowTest : public test::TalentFixture {
protected:
    // The base set-up comes first because it provides the scene. The window is added but left
    // closed, so each test can arrange the character before opening it.
    void SetUp() override {
        TalentFixture::SetUp();
        window = scene->add_child(std::make_unique<CharacterWindow>());
        frame();
    }
    // Layout runs first so the button's rectangle is current, and its centre is multiplied by the
    // GUI scale to get event coordinates. Shift is set on the release alone, which shows that the
    // release decides how many points are spent.
    void release_over(Button* b, bool shift) {
        gui.update(0.0);
        gui.layout(true);
        const glm::vec2 p = b->global_rect().center() * gui.scale();
        send(InputEvent::mouse_motion(p, glm::vec2(0.0f)));
        send(InputEvent::mouse_button(MouseButton::LEFT, true, p));
        InputEvent up = InputEvent::mouse_button(MouseButton::LEFT, false, p, 0);
        up.mods.shift = shift;
        send(up);
    }
    CharacterWindow* window = nullptr;
};

TEST_F(CharacterWindowTest, AShiftClickSpendsWhatIsLeftAndHidesThePlusButtons) {
    ch().set_level(cfg(), 2);
    // Spends all but three points, fewer than a shift-click asks for. The click must then stop at
    // 3 instead of overdrawing.
    ch().spend_stat_points(cfg(), "str", ch().free_stat_points(cfg()) - 3);
    const int64_t free = ch().free_stat_points(cfg());
    ASSERT_EQ(free, 3);
    ASSERT_GT(free, 0);
    ASSERT_LT(free, CharacterWindow::SHIFT_POINTS);
    window->open();
    ASSERT_TRUE(window->plus_button("agi")->is_visible());
    const int64_t before = ch().attribute(cfg(), "agi");
    release_over(window->plus_button("agi"), true);
    EXPECT_EQ(ch().attribute(cfg(), "agi"), before + free);
    EXPECT_TRUE(logged("[ui] +" + std::to_string(free) + " agi (quedan 0 puntos)"));
    for (const char* a : CharacterWindow::ATTR_ORDER) EXPECT_FALSE(window->plus_button(a)->is_visible()) << a;
    EXPECT_EQ(window->points_label()->text(), "Sin puntos para repartir: llegan al subir de nivel");
    // With nothing left, spend() returns 0 and plays the error cue instead of changing the
    // attribute.
    EXPECT_EQ(window->spend("agi", false), 0);
    EXPECT_EQ(cues.back(), "error");
}

// The sheet keeps its size whatever it shows: free points or none, a magic shield and
// life steal or not, a long name.
TEST_F(CharacterWindowTest, TheSheetKeepsItsSize) {
    ch().set_level(cfg(), 12);
    window->open();
    // A frame and a forced layout run before measuring, so the size reflects the latest text.
    auto size = [&] {
        frame();
        gui.layout(true);
        return window->panel()->size();
    };
    const glm::vec2 first = size();
    ch().spend_stat_points(cfg(), "str", ch().free_stat_points(cfg()));
    // The record was edited directly, so the signal is what makes the window update.
    bus.character_changed.emit();
    EXPECT_EQ(size(), first) << "no points left";
    ch().name = "Micifuz Bigotes de la Aldea de Lunaria";
    // Ranks are written straight into the talent map, without going through a purchase.
    ch().talents["blade"]["blade_thirst"] = 3;  // life steal
    ch().talents["blade"]["blade_aegis"] = 1;   // a magic shield
    bus.character_changed.emit();
    // Confirms that the two extra rows are really shown; without them an equal size would prove
    // nothing.
    ASSERT_NE(window->derived()->text().find("Robo"), std::string::npos);
    ASSERT_NE(window->derived()->text().find("Escudo"), std::string::npos);
    EXPECT_EQ(size(), first) << "two more derived stats and a long name";
}

TEST_F(CharacterWindowTest, APressDraggedOffThePlusSpendsNothing) {
    ch().set_level(cfg(), 3);
    window->open();
    Button* plus = window->plus_button("str");
    gui.update(0.0);
    gui.layout(true);
    const glm::vec2 on = plus->global_rect().center() * gui.scale();
    // The release happens 200 units below the button, so the press alone must not spend a point.
    const glm::vec2 off = on + glm::vec2(0.0f, 200.0f);
    const int64_t free = ch().free_stat_points(cfg());
    send(InputEvent::mouse_motion(on, glm::vec2(0.0f)));
    send(InputEvent::mouse_button(MouseButton::LEFT, true, on));
    send(InputEvent::mouse_motion(off, off - on, 1));
    send(InputEvent::mouse_button(MouseButton::LEFT, false, off, 0));
    EXPECT_EQ(ch().free_stat_points(cfg()), free);
}

TEST_F(CharacterWindowTest, AttributeDetailsNameTheirParts) {
    make_rich();
    window->open();
    const int64_t base = Formulas::base_attr(cfg(), ch().level);
    // Only the base.
    EXPECT_EQ(window->detail_label("ene")->text(), "base");
    // Spent points and talents (blade_quick gives +1 str per rank when bought).
    std::string str = std::to_string(base) + " + 6 repartidos";
    // A part appears in the line only when it is not zero, and carries its own sign after the
    // joining plus. With a base of 14 and 3 from gear the text is "14 + 6 repartidos + +3 equipo";
    // a loss of 2 would read " + -2 equipo".
    const int64_t gear = ch().inventory.equipped_attribute("str");
    if (gear != 0) str += std::string(" + ") + (gear > 0 ? "+" : "") + std::to_string(gear) + " equipo";
    // Talent bonuses can be fractional and are rounded to the nearest whole number for display, so
    // 2.5 shows as 3.
    const long talent = std::lround(ch().talent_bonus(cfg(), "str"));
    if (talent != 0) str += std::string(" + ") + (talent > 0 ? "+" : "") + std::to_string(talent) + " talentos";
    EXPECT_EQ(window->detail_label("str")->text(), str);
    EXPECT_EQ(window->value_label("str")->text(), std::to_string(ch().attribute(cfg(), "str")));
    EXPECT_EQ(window->sub_label()->text(), "Gato · Nivel 12");
    EXPECT_EQ(window->tree_label()->text(), "Virla de la Espada");
    EXPECT_EQ(window->name_label()->text(), "Miso");
}

TEST_F(CharacterWindowTest, LinesForEdgesOfTheRecord) {
    ch().name = "";
    // A sex value the game does not know still gives the plain "Gato" line.
    ch().sex = "otro";
    window->open();
    EXPECT_EQ(window->name_label()->text(), "Sin nombre");
    EXPECT_EQ(window->sub_label()->text(), "Gato · Nivel 1");
    EXPECT_EQ(window->tree_label()->text(), "Sin virla: elegila en T");
    // No weapon: the fists; no shield or life steal rows, so "Recupera" follows "Velocidad".
    ch().inventory.equipped.erase("weapon");
    // Erasing the weapon does not tell the window, so it is refreshed by hand.
    window->refresh();
    // Colour tags are stripped first so that the searches see the words as a player does.
    const std::string text = strip_rich_tags(window->derived()->text());
    EXPECT_EQ(text.find("Escudo mágico"), std::string::npos);
    EXPECT_EQ(text.find("Robo de vida"), std::string::npos);
    EXPECT_LT(text.find("Velocidad"), text.find("Recupera"));
    // At the top level the bar is full whatever the experience.
    ch().set_level(cfg(), cfg().max_level);
    // Any leftover experience will do here: at the cap the fill is 1.0 and the text no longer
    // shows numbers.
    ch().xp = 17;
    window->refresh();
    EXPECT_EQ(window->xp_text()->text(), "Nivel máximo");
    EXPECT_FLOAT_EQ(window->xp_fill(), 1.0f);
}

TEST_F(CharacterWindowTest, OpensAndClosesByItsActionAndTellsTheTalentWindow) {
    std::vector<bool> told;
    // Connected before the first event so that both changes are recorded, in order: true on
    // opening, false on closing.
    window->toggled.connect([&told](bool open) { told.push_back(open); });
    send(InputEvent::action_event("character_window", true));
    EXPECT_TRUE(window->is_open());
    esc();
    EXPECT_FALSE(window->is_open());
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    EXPECT_TRUE(logged("[ui] personaje abierto (0 puntos de atributo libres)"));
}

TEST_F(CharacterWindowTest, AttributeHelpUsesTheTuning) {
    // The percentage per point is 100 divided by the divisor, so a divisor of 50 would give 2 %
    // for each point.
    const double p = 100.0 / cfg().stat_divisor;
    EXPECT_EQ(CharacterWindow::attribute_help("vit"),
              "Vida: +" + CharacterWindow::_num(cfg().hp_per_vit) + " de vida máxima y +" + CharacterWindow::_num(p) +
                  " % de fuerza en las técnicas de Vida (el Bestiero) por punto.");
    // A key with no help text comes back unchanged.
    EXPECT_EQ(CharacterWindow::attribute_help("luck"), "luck");
}

}  // namespace
}  // namespace virla
