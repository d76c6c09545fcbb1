// The talent window's oath chooser, trees, node states, tooltips and refusals.
#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/ui/character_window.h"
#include "game/ui/item_tooltip.h"
#include "game/ui/talent_window.h"
#include "talent_fixture.h"

namespace virla {
namespace {

// Starts each test with a fresh level-1 character without an oath and with the window still
// closed, so a test can change the character before it opens.
class TalentWindowTest : public test::TalentFixture {
protected:
    void SetUp() override {
        TalentFixture::SetUp();
        window = scene->add_child(std::make_unique<TalentWindow>());
        frame();
    }
    // Looks for a part of any line, so tests need not repeat whole tooltips.
    bool has_line(const std::vector<std::string>& lines, const std::string& part) const {
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    TalentWindow* window = nullptr;
};

TEST_F(TalentWindowTest, AFreshCharacterOpensOnTheChooserAndChoosingSwearsTheOath) {
    window->open();
    EXPECT_TRUE(window->chooser()->is_visible());
    EXPECT_FALSE(window->tree_page()->is_visible());
    // The quotes are empty because no path is chosen yet, and level 1 brings a single point.
    EXPECT_TRUE(logged("[ui] talentos abiertos (virla '', 1 puntos libres)"));

    // One click spends the point on the oath, sets the path, and gives and equips a starter
    // weapon, all of which is checked below.
    click(window->choose_button("bow"));
    EXPECT_EQ(ch().path, "bow");
    EXPECT_EQ(rank("bow_oath"), 1);
    ItemPtr weapon = ch().inventory.equipped_item("weapon");
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->def->tree, "bow");
    EXPECT_TRUE(said("Elegiste la Virla del Arco. Aprendiste Flecha triple y Salto atrás · recibiste " +
                     weapon->def->name));
    EXPECT_FALSE(window->chooser()->is_visible());
    EXPECT_TRUE(window->tree_page()->is_visible());
    EXPECT_EQ(window->shown_tree(), "bow");
    EXPECT_TRUE(window->node_box("bow_aim")->is_visible());
    // The boxes of the other trees exist but are hidden, so node_box() can be asked for them while
    // the bow is shown.
    EXPECT_FALSE(window->node_box("blade_firm")->is_visible());
}

TEST_F(TalentWindowTest, ChoosingWithAFittingWeaponInTheBagEquipsItAndGivesNone) {
    // The axe's own starter weapon is put in the bag, so a second one given by mistake would show
    // in the count below.
    ch().inventory.add(ItemInstance::make(item(registry->talents->tree("axe")->starter_weapon)));
    window->open();
    const int64_t axes_before = ch().inventory.count_of(registry->talents->tree("axe")->starter_weapon);
    window->buy(node("axe_oath"));
    EXPECT_TRUE(said("Elegiste la Virla del Hacha. Aprendiste Salto brutal y Giro de hacha"));
    EXPECT_EQ(ch().inventory.equipped_item("weapon")->def->tree, "axe");
    // Equipping takes the axe out of the bag, so the count falls by one, here from 1 to 0. A newly
    // given axe would have kept it at 1.
    EXPECT_EQ(ch().inventory.count_of(registry->talents->tree("axe")->starter_weapon), axes_before - 1);
}

TEST_F(TalentWindowTest, RefusalsAreSaidInTheOrderTheRulesCheckThem) {
    window->open();
    struct Case {
        const char* what;
        std::function<void()> setup;
        const char* node;
        std::string message;
    };
    // The cases share one character and build on each other, so their order matters. In the
    // second, the level-1 point is spent on the oath, yet the refusal is about depth, which is
    // therefore checked before points. In the third, the oath and four ranks make 5 points, enough
    // for depth II, so the unfinished requirement speaks. The fourth adds seven more, 12 in all,
    // which uses up everything level 12 gives.
    const std::vector<Case> cases = {
        {"a node before the oath", [] {}, "blade_firm", "El primer punto de la Virla de la Espada va en su juramento"},
        {"a deep node with no free points", [this] {
             ch().learn_talent(cfg(), &node("blade_oath"));
             ch().path = "blade";
         },
         "blade_rally", "La profundidad III pide 8 puntos en la Virla de la Espada"},
        {"a node whose requirement is not complete", [this] {
             ch().set_level(cfg(), 12);
             for (const char* n : {"blade_firm", "blade_firm", "blade_parry", "blade_edge"}) ch().learn_talent(cfg(), &node(n));
         },
         "blade_wall", "Primero completá " + node("blade_firm").name},
        {"no points left", [this] {
             for (const char* n : {"blade_parry", "blade_parry", "blade_edge", "blade_edge", "blade_quick", "blade_quick",
                                   "blade_quick"})
                 ch().learn_talent(cfg(), &node(n));
         },
         "blade_cross", "No te quedan puntos de talento: llegan al subir de nivel"},
    };
    for (const auto& c : cases) {
        c.setup();
        lines.clear();
        cues.clear();
        // The rank is compared before and after, so a refusal that still took a point would be
        // noticed.
        const int64_t before = rank(c.node);
        window->buy(node(c.node));
        EXPECT_EQ(rank(c.node), before) << c.what;
        EXPECT_EQ(cues.back(), "error") << c.what;
        // The last logged line is added to the failure text, with a guard for the case where
        // nothing was logged.
        EXPECT_TRUE(said(c.message)) << c.what << ": " << (lines.empty() ? "" : lines.back());
    }
    // A node at its last rank.
    ch().set_level(cfg(), 20);
    // The loop below ends only if learning keeps succeeding, which needs the free points that
    // level 20 brings.
    lines.clear();
    while (rank("blade_edge") < node("blade_edge").max_rank) ch().learn_talent(cfg(), &node("blade_edge"));
    window->buy(node("blade_edge"));
    // Points are still free here, so the full rank alone causes the refusal.
    EXPECT_TRUE(said(node("blade_edge").name + " ya está completo"));
}

TEST_F(TalentWindowTest, NodeBordersAndTooltipsFollowRanksAndPoints) {
    // Level 6 gives six points and two are spent here, so blade_firm can still be bought when its
    // tooltip is read.
    ch().set_level(cfg(), 6);
    ch().learn_talent(cfg(), &node("blade_oath"));
    ch().path = "blade";
    ch().learn_talent(cfg(), &node("blade_firm"));
    window->open();

    // Some ranks: "Ahora" and "Próximo rango".
    auto some = TalentWindow::describe(node("blade_firm"), ch());
    EXPECT_TRUE(has_line(some, "Ahora: "));
    EXPECT_TRUE(has_line(some, "Próximo rango: "));
    EXPECT_TRUE(has_line(some, "Clic: aprender un rango (1 punto)"));
    // The oath at its only rank.
    EXPECT_TRUE(has_line(TalentWindow::describe(node("blade_oath"), ch()), "Completo"));
    // A depth-II node below its points need.
    auto deep = TalentWindow::describe(node("blade_wall"), ch());
    // The oath counts towards the depth: one point there and one in blade_firm make the 2 shown
    // against the 4 needed.
    EXPECT_TRUE(has_line(deep, "Requiere 4 puntos en la Virla de la Espada (tenés 2)"));
    // Out of points: the verdict names them.
    ch().set_level(cfg(), 2);
    // Lowering the level to 2 matches the two points already spent, so none is left. The click
    // line has to go as well, since a click would be refused.
    EXPECT_TRUE(has_line(TalentWindow::describe(node("blade_edge"), ch()),
                         "Sin puntos de talento: llegan al subir de nivel"));
    EXPECT_FALSE(has_line(TalentWindow::describe(node("blade_edge"), ch()), "Clic:"));

    // The level changed after the window was opened, so it is refreshed before its boxes are read.
    window->refresh();
    auto* count = dynamic_cast<Label*>(window->node_box("blade_firm")->find_child("Count"));
    EXPECT_EQ(count->text(), "1/" + std::to_string(node("blade_firm").max_rank));
    // Reachable but unaffordable: full colour; gated: dimmed.
    EXPECT_EQ(window->node_box("blade_edge")->find_child("Icon") != nullptr, true);
    auto tint = [this](const char* id) {
        return static_cast<Control*>(window->node_box(id)->find_child("Icon"))->modulate();
    };
    // Lacking points does not dim a node, while a depth that has not been reached does.
    EXPECT_FLOAT_EQ(tint("blade_edge").a, 1.0f);
    EXPECT_FLOAT_EQ(tint("blade_storm").a, TalentWindow::DIMMED.a);
}

TEST_F(TalentWindowTest, DepthLabelsShowTheirNeedAndDarkenOnceReached) {
    ch().set_level(cfg(), 8);
    ch().learn_talent(cfg(), &node("blade_oath"));
    ch().path = "blade";
    // With the oath these make exactly 4 points, which is enough for depth II because the need is
    // inclusive, and short of the 8 for depth III.
    for (const char* n : {"blade_firm", "blade_firm", "blade_parry"}) ch().learn_talent(cfg(), &node(n));
    window->open();
    window->show_tree("blade");
    // The first depth needs no points, so its label is the numeral alone.
    EXPECT_EQ(window->depth_label(1)->text(), "I");
    EXPECT_EQ(window->depth_label(2)->text(), "II\n4 pts");
    EXPECT_EQ(window->depth_label(3)->text(), "III\n8 pts");
    // Only the red part is compared, which is enough to tell the reached colour from the muted
    // one.
    EXPECT_EQ(window->depth_label(2)->get_theme_color("font_color").r, UiTheme::WOOD_DARK.r);
    EXPECT_EQ(window->depth_label(3)->get_theme_color("font_color").r, UiTheme::TEXT_MUTED.r);
}

TEST_F(TalentWindowTest, StandsBesideTheCharacterWindowWhileItIsOpen) {
    auto* sheet = scene->add_child(std::make_unique<CharacterWindow>());
    frame();
    // The link is set once. After that the panel follows the sheet's opening and closing by
    // itself, moving from 12 to 342 and back without being reopened.
    window->set_beside(sheet);
    window->open();
    EXPECT_FLOAT_EQ(window->panel()->position().x, 12.0f);
    sheet->open();
    EXPECT_FLOAT_EQ(window->panel()->position().x, 342.0f);
    sheet->close();
    EXPECT_FLOAT_EQ(window->panel()->position().x, 12.0f);
}

TEST_F(TalentWindowTest, TheSkillsActionSwitchesPagesOrCloses) {
    window->open();
    // The character has no oath yet, so the tree page is asked for explicitly instead of the
    // chooser.
    window->show_tree("blade");
    // The same action does two things: from the trees it turns to the techniques, and from the
    // techniques it closes the window.
    send(InputEvent::action_event("toggle_skills", true));
    EXPECT_TRUE(window->is_open());
    EXPECT_TRUE(window->showing_techniques());
    send(InputEvent::action_event("toggle_skills", true));
    EXPECT_FALSE(window->is_open());
    send(InputEvent::action_event("talent_window", true));
    EXPECT_TRUE(window->is_open());
    // Reopening through the talent action shows the trees, even though the window was closed on
    // its techniques page.
    EXPECT_FALSE(window->showing_techniques());
    esc();
    EXPECT_FALSE(window->is_open());
}

TEST_F(TalentWindowTest, EffectPhrasesAndSpokenLists) {
    EXPECT_EQ(TalentWindow::and_list({}), "");
    EXPECT_EQ(TalentWindow::and_list({"a"}), "a");
    // Items are joined by "y" throughout, with no commas, even when there are three.
    EXPECT_EQ(TalentWindow::and_list({"a", "b", "c"}), "a y b y c");
    TalentNodeDef n;
    n.tree = "blade";
    // Each value is multiplied by the rank, here 3: 0.02 becomes 6 %, 1.0 becomes +3 and 0.5
    // becomes 1,5 with a decimal comma. An effect without a phrase shows its raw key instead of
    // being dropped.
    n.effects = {{"crit", 0.02}, {"str", 1.0}, {"odd", 0.5}};
    EXPECT_EQ(TalentWindow::effects_text(n, 3), "+6 % de chance de crítico, +3 de Ataque, odd 1,5");
    n.effects = {{"dmg", 0.05}};
    // The damage phrase names the weapons of the node's tree, so the tree has to be set for this
    // text to come out right.
    EXPECT_EQ(TalentWindow::effects_text(n, 1), "+5 % de daño con armas de Espada");
}

}  // namespace
}  // namespace virla
