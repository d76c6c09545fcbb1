// The techniques page: its rows and sections, the key strips, the drag payload, the key
// buttons and Ctrl with a number, and where a technique comes from.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/defs/loot_table_def.h"
#include "core/defs/mob_def.h"
#include "core/defs/vendor_def.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/button.h"
#include "game/ui/talent_window.h"
#include "talent_fixture.h"

namespace virla {
namespace {

// Starts from a level-10 blade character whose oath skills sit on keys 1 and 2. Everything else a
// test needs to know or bind it sets up itself.
class TechniquesTest : public test::TalentFixture {
protected:
    void SetUp() override {
        TalentFixture::SetUp();
        window = scene->add_child(std::make_unique<TalentWindow>());
        frame();
        ch().set_level(cfg(), 10);
        ch().learn_talent(cfg(), &node("blade_oath"));
        // Choosing an oath in the window sets the path too. Here the oath is learned directly on
        // the character, so the path is set by hand.
        ch().path = "blade";
    }
    // The first technique (source master or drop) of a tree that matches.
    const SkillDef* technique(const std::string& tree, bool support) const {
        // Returns the first match in registry order, or null. The registry keeps ownership, so the
        // pointer must not outlive it.
        for (const auto& [id, s] : registry->skills)
            if (s->is_technique() && s->tree == tree && s->is_support() == support) return s.get();
        return nullptr;
    }
    // Writes to the learned list directly, so no level, price or duplicate check applies.
    void know(const SkillDef& s) { ch().learned_skills.push_back(s.id); }
    // The group keys of the shown list, with the rows under each.
    std::map<std::string, std::vector<std::string>> groups() const {
        // The window's list is flat: an entry that is neither a head nor a row opens a section,
        // and the rows after it belong to it. For example "bar", row dash_strike, row whirl_slash
        // becomes one group "bar" with two ids. A section without rows does not appear in the map.
        std::map<std::string, std::vector<std::string>> out;
        std::string at;
        for (const auto& [kind, what] : window->visible_list()) {
            if (kind == "head") continue;
            if (kind == "row")
                out[at].push_back(what);
            else
                at = kind;
        }
        return out;
    }
    std::string bar(const std::string& tree, int key) { return ch().bar_skill(tree, key, registry->skills); }
    TalentWindow* window = nullptr;
};

TEST_F(TechniquesTest, RowsAreGroupedByKeysOathPathsAndOtherTrees) {
    const SkillDef* bow_support = technique("bow", true);
    ASSERT_NE(bow_support, nullptr);
    know(*bow_support);
    window->open_skills();
    ASSERT_TRUE(window->showing_techniques());
    auto list = window->visible_list();
    ASSERT_FALSE(list.empty());
    // The extra parentheses keep the comma inside the pair type from splitting the macro's
    // arguments.
    EXPECT_EQ(list.front(), (std::pair<std::string, std::string>{"head", "blade"}));
    auto g = groups();
    // Nothing was put on the bar in this test, so these two come from the oath alone.
    EXPECT_EQ(g["bar"], (std::vector<std::string>{"dash_strike", "whirl_slash"}));
    ASSERT_EQ(g["other"].size(), 1u);
    EXPECT_EQ(g["other"][0], bow_support->id);
    // A sealed support technique of another tree is not listed.
    for (const auto& [id, s] : registry->skills)
        if (s->is_technique() && s->tree != "blade" && s->id != bow_support->id)
            EXPECT_EQ(std::count(g["other"].begin(), g["other"].end(), id), 0) << id;
    // Sealed blade techniques are listed in their path's section after the known ones.
    for (const auto& [key, rows] : g)
        if (key != "bar" && key != "oath" && key != "other")
            for (const auto& id : rows) EXPECT_EQ(skill(id).tree, "blade") << id;

    // The known support of the bow goes on a key of the blade bar.
    EXPECT_EQ(window->put_skill(3, *bow_support, "blade"), "");
    EXPECT_EQ(bar("blade", 3), bow_support->id);
    EXPECT_TRUE(said(bow_support->name + " en la tecla 3 (con espada)"));
}

// An oath skill sits on its key without being put there, so an emptied key has to be remembered as
// empty. Otherwise dash_strike would come straight back on the next read.
TEST_F(TechniquesTest, RightClickingAnOathKeyEmptiesItForGood) {
    window->open_skills();
    TextureRect* key1 = window->strip_icon("blade", 1);
    ASSERT_NE(key1, nullptr);
    gui.update(0.0);
    gui.layout(true);
    // The icon's rectangle is in UI units and the event in screen pixels, so the centre is
    // multiplied by the scale after layout.
    const glm::vec2 at = key1->global_rect().center() * gui.scale();
    send(InputEvent::mouse_motion(at, glm::vec2(0.0f)));
    send(InputEvent::mouse_button(MouseButton::RIGHT, true, at));
    EXPECT_EQ(bar("blade", 1), "");
    EXPECT_EQ(cues.back(), "click");
    auto g = groups();
    // The skill is still known after leaving the bar. It moves to the oath section and must be
    // listed there exactly once.
    EXPECT_EQ(std::count(g["oath"].begin(), g["oath"].end(), "dash_strike"), 1);
    EXPECT_FALSE(window->row_key("blade", "dash_strike", 1)->is_pressed());
}

TEST_F(TechniquesTest, KeyButtonsMoveSwapAndEmpty) {
    window->open_skills();
    const SkillDef& oath2 = skill("whirl_slash");
    window->put_skill(4, skill("dash_strike"), "blade");  // key 4: dash, key 1: what key 4 held (nothing)
    ASSERT_EQ(bar("blade", 4), "dash_strike");
    // whirl_slash leaves key 2 for the empty key 3. The bar now holds it on 3 and dash_strike on
    // 4, which gives the click below two filled keys to swap.
    window->put_skill(3, oath2, "blade");
    ASSERT_EQ(bar("blade", 3), "whirl_slash");
    // "3" on the row of the skill on key 4: it moves to 3, and 3's skill goes to 4.
    click(window->row_key("blade", "dash_strike", 3));
    EXPECT_EQ(bar("blade", 3), "dash_strike");
    EXPECT_EQ(bar("blade", 4), "whirl_slash");
    // The button is looked up again after each click instead of being kept, so the test does not
    // rely on it surviving an update of the list.
    EXPECT_TRUE(window->row_key("blade", "dash_strike", 3)->is_pressed());
    // "3" again empties key 3.
    click(window->row_key("blade", "dash_strike", 3));
    EXPECT_EQ(bar("blade", 3), "");
    EXPECT_TRUE(said(skill("dash_strike").name + " salió de la tecla 3"));
}

TEST_F(TechniquesTest, DropsAreTakenByTreeOrSupport) {
    const SkillDef* blade_tech = technique("blade", false);
    const SkillDef* heal = nullptr;
    // The loop keeps the last heal it meets; which one does not matter to the cases below.
    for (const auto& [id, s] : registry->skills)
        if (s->type == "heal") heal = s.get();
    ASSERT_TRUE(blade_tech && heal);
    struct Case {
        Json data;
        std::string tree;
        bool taken;
    };
    // A blade technique is taken by its own tree only, while a heal is taken by the bow and the
    // axe alike. A payload without a skill, with an unknown id, or that is an array instead of an
    // object is refused with a plain false.
    const std::vector<Case> cases = {
        {Json{{"skill", blade_tech->id}, {"tree", "blade"}}, "blade", true},
        {Json{{"skill", blade_tech->id}, {"tree", "blade"}}, "bow", false},
        {Json{{"skill", heal->id}}, "bow", true},
        {Json{{"skill", heal->id}}, "axe", true},
        {Json{{"tree", "blade"}}, "blade", false},
        {Json{{"skill", "no_such_skill"}}, "blade", false},
        {Json::array({"skill"}), "blade", false},
    };
    for (const auto& c : cases) EXPECT_EQ(TalentWindow::can_drop_skill(c.data, c.tree), c.taken) << c.data.dump() << c.tree;
}

TEST_F(TechniquesTest, ARowOfAKnownSkillDragsItsPayload) {
    const SkillDef* sealed = technique("blade", false);
    window->open_skills();
    DragData d = window->drag_row("blade", "dash_strike");
    // The type is asserted before the payload is read, since get() is dereferenced on the next
    // line.
    ASSERT_TRUE(d.is(TalentWindow::SKILL_DRAG));
    EXPECT_EQ(*d.get<Json>(), (Json{{"skill", "dash_strike"}, {"tree", "blade"}}));
    // A row whose skill is not yet learned gives an empty drag, so it can never be dropped on a
    // key.
    EXPECT_TRUE(window->drag_row("blade", sealed->id).empty());
}

TEST_F(TechniquesTest, CtrlWithANumberPutsTheHoveredSkillOrSaysItIsSealed) {
    const SkillDef* sealed = technique("blade", false);
    window->open_skills();
    // The hovered row is set directly, so the test does not need a pointer position or a layout.
    window->hover_row("blade", sealed->id);
    // The second modifier flag is Ctrl.
    InputEvent press = InputEvent::key(key::NUM_2, true, Modifiers{false, true, false, false});
    send(press);
    EXPECT_TRUE(said(sealed->name + " todavía no la sabés"));
    EXPECT_EQ(cues.back(), "error");
    // The refusal leaves the bar alone, so key 2 keeps its oath skill.
    EXPECT_EQ(bar("blade", 2), "whirl_slash");

    window->hover_row("blade", "whirl_slash");
    InputEvent five = InputEvent::key(key::NUM_5, true, Modifiers{false, true, false, false});
    // The event goes straight into the tree so that its consumed flag can be read back from this
    // same object.
    tree.dispatch_input(five);
    EXPECT_TRUE(five.consumed);
    EXPECT_EQ(bar("blade", 5), "whirl_slash");
    // Putting a skill on another key moves it. Key 5 was empty, so key 2 has nothing to receive in
    // exchange.
    EXPECT_EQ(bar("blade", 2), "");
}

TEST_F(TechniquesTest, InfoLinesTellKeysAndSeals) {
    const SkillDef* sealed = technique("blade", false);
    // The three lines cover a skill on a key, one sealed behind an oath, and one sealed behind a
    // master or a drop. Only a part of the text is matched, as the info holds more than the
    // status.
    EXPECT_NE(TalentWindow::technique_info(skill("dash_strike"), ch(), "blade").find("Aprendida · en la tecla 1"),
              std::string::npos);
    EXPECT_NE(TalentWindow::technique_info(skill("multi_shot"), ch(), "bow").find(
                  "Sellada · la enseña el juramento de la virla (T)"),
              std::string::npos);
    EXPECT_NE(TalentWindow::technique_info(*sealed, ch(), "blade").find("Sellada · " + TalentWindow::technique_source(*sealed)),
              std::string::npos);
    // On a tree without an oath, keys 1 and 2 still show its oath skills.
    EXPECT_EQ(bar("bow", 1), "multi_shot");
}

TEST_F(TechniquesTest, WhereATechniqueComesFrom) {
    // Masters: cut at the first comma, joined as a spoken list, with price and level.
    for (const auto& [id, s] : registry->skills) {
        if (!s->is_technique()) continue;
        // Without an item that teaches it a technique cannot be obtained, and the source text must
        // say so.
        auto it = TalentWindow::technique_item(id);
        if (!it) {
            EXPECT_EQ(TalentWindow::technique_source(*s), "todavía no se consigue") << id;
            continue;
        }
        std::vector<std::string> masters;
        // The expected list follows the registry's vendor order. A name such as "X, the smith" is
        // cut to "X", and a name without a comma stays whole, because find() then returns npos.
        for (const auto& [vid, v] : registry->vendors)
            if (std::find(v->stock.begin(), v->stock.end(), it->id) != v->stock.end())
                masters.push_back(v->name.substr(0, v->name.find(',')));
        const std::string source = TalentWindow::technique_source(*s);
        // Without a master only the opening words are checked: rfind() from position 0 matches
        // solely at the start of the string.
        if (!masters.empty())
            EXPECT_EQ(source, "la enseña " + TalentWindow::and_list(masters) + " · " + std::to_string(it->price) +
                                  " de oro · nivel " + std::to_string(it->req_level))
                << id;
        else
            EXPECT_EQ(source.rfind("cae como ", 0), 0u) << id << ": " << source;
    }
    // This skill is not in the registry and no item teaches it, so naming "drop" as its source is
    // not enough to give it a place.
    SkillDef ghost;
    ghost.id = "ghost_skill";
    ghost.source = "drop";
    EXPECT_EQ(TalentWindow::technique_source(ghost), "todavía no se consigue");
    struct Case {
        const char* name;
        const char* phrase;
    };
    // Sombra and Sombrero begin alike but take different articles, so a match on the first letters
    // will not do. "Lobo alfa" ends in "a" and still takes "del", so the ending of the whole name
    // cannot decide either.
    for (const Case& c : {Case{"Sombra", "de la Sombra"}, Case{"Bruja de la Luna", "de la Bruja de la Luna"},
                          Case{"Lobo alfa", "del Lobo alfa"}, Case{"Sombrero", "del Sombrero"}})
        EXPECT_EQ(TalentWindow::of_mob(c.name), c.phrase);
}

}  // namespace
}  // namespace virla
