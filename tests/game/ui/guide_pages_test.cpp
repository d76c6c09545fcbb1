// Key names of the bound actions and the guide's placeholders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include <SDL_keycode.h>
#include <set>

#include "engine/input/input_map.h"
#include "engine/ui/rich_text.h"
#include "game/ui/guide_pages.h"
#include "game/ui/admin_panel.h"
#include "game/hud/quest_tracker.h"
#include "game/ui/quest_dialog.h"
#include "game/services/i18n.h"
#include "game/services/settings.h"
#include "talent_fixture.h"

namespace virla {
namespace {

// Checks the guide's texts against the data, the theme and the input map they draw on. bind()
// gives an action exactly the events a case needs, and the static panel switch is put back after
// each test.
class GuidePagesTest : public test::TalentFixture {
protected:
    void bind(const std::string& action, std::vector<InputBinding> events) {
        InputMap& map = InputMap::instance();
        // An action already in the map just gets its events replaced; an unknown one has to be
        // added first.
        if (!map.has_action(action)) map.add_action(action);
        map.set_action_events(action, std::move(events));
    }
    void TearDown() override {
        // The switch is static, so a test that turns it off would change the tests after it.
        // TearDown runs even when an assertion has ended the test early.
        AdminPanel::ENABLED = true;
        TalentFixture::TearDown();
    }
};

TEST_F(GuidePagesTest, KeyNamesOfEveryBoundAction) {
    struct Case {
        const char* action;
        std::string name;
    };
    // These actions are bound before the test body starts, not by bind(), so a changed default
    // binding shows up here first.
    const std::vector<Case> bound = {
        {"move_forward", "W"}, {"run", "Shift"},     {"dodge", "Espacio"},  {"skill_1", "1"},
        {"potion_hp", "Q"},    {"interact", "F"},    {"show_loot", "Alt"},  {"inventory", "I"},
        {"character_window", "C"}, {"talent_window", "T"}, {"toggle_skills", "H"}, {"quests", "J"},
        {"world_map", "M"},    {"toggle_guide", "G"}, {"chat", "Enter"},   {"toggle_admin", key_name(key::F9)},
        {"ui_cancel", "Esc"},
    };
    for (const auto& c : bound) EXPECT_EQ(GuidePages::key_name(c.action), c.name) << c.action;

    bind("mouse_mid", {InputBinding::mouse(MouseButton::MIDDLE)});
    // The middle button has a label of its own, while a side button gets just the general word,
    // without a number.
    bind("mouse_side", {InputBinding::mouse(MouseButton::X1)});
    bind("wheel", {InputBinding::mouse(MouseButton::WHEEL_DOWN)});
    bind("letter", {InputBinding::logical_key('k')});
    // With several events the first one gives the name: Tab here, not A.
    bind("second", {InputBinding::key(key::TAB), InputBinding::key(key::A)});
    // Without events there is no key to name, so the result is the caller's fallback, or the
    // action's own name when none is passed.
    bind("nothing", {});
    // Keys bound by their logical code read the same short names.
    bind("logical_escape", {InputBinding::logical_key(SDLK_ESCAPE)});
    bind("logical_shift", {InputBinding::logical_key(SDLK_LSHIFT)});
    bind("logical_return", {InputBinding::logical_key(SDLK_RETURN)});
    bind("logical_space", {InputBinding::logical_key(SDLK_SPACE)});
    bind("logical_tab", {InputBinding::logical_key(SDLK_TAB)});
    bind("logical_comma", {InputBinding::logical_key(SDLK_COMMA)});
    const std::vector<Case> more = {
        {"mouse_mid", "Botón del medio"}, {"mouse_side", "Botón"}, {"wheel", "Rueda"}, {"letter", "K"},
        {"second", "Tab"},               {"nothing", "nothing"}, {"logical_escape", "Esc"},
        {"logical_shift", "Shift"},       {"logical_return", "Enter"}, {"logical_space", "Espacio"},
        {"logical_tab", "Tab"},           {"logical_comma", ","},
    };
    for (const auto& c : more) EXPECT_EQ(GuidePages::key_name(c.action), c.name) << c.action;
    EXPECT_EQ(GuidePages::key_name("nothing", "N"), "N");
    // An action missing from the map takes the same way out as one without events, so a guide text
    // can be filled before the map is complete.
    EXPECT_EQ(GuidePages::key_name("undefined_action", "T"), "T");
}

TEST_F(GuidePagesTest, PlaceholdersAreFilled) {
    struct Case {
        std::string text;
        std::string filled;
    };
    // Colours are taken from the theme, so a new palette does not break the expected texts.
    const std::string rare = "[color=#" + UiTheme::hex(UiTheme::RARITY.at("rare")) + "][b]Raro[/b][/color]";
    // Unknown names degrade in different ways. A vendor or rarity that is not in the data shows
    // its id, the rarity in the plain ink colour. A tag that fits no known form, such as
    // {key:Inventory} with its capital or an empty {}, stays as written.
    const std::vector<Case> cases = {
        {"{key:talent_window|T}", UiTheme::key_badge("T")},
        {"{key:undefined_one|T}", UiTheme::key_badge("T")},
        {"{key:undefined_one}", UiTheme::key_badge("undefined_one")},
        {"{key:Inventory}", "{key:Inventory}"},
        {"{vendor:boticario}", registry->vendors.get("boticario")->name},
        {"{vendor:nadie}", "nadie"},
        {"{rarity:rare}", rare},
        {"{rarity:mythic}", "[color=#" + UiTheme::hex(UiTheme::INK) + "][b]mythic[/b][/color]"},
        {"{max_level} {stat_points} {shift_points}",
         std::to_string(cfg().max_level) + " " + std::to_string(cfg().stat_points_per_level) + " 5"},
        {"{depth2}/{depth3}", std::to_string(registry->talents->depth_points(2)) + "/" +
                                  std::to_string(registry->talents->depth_points(3))},
        {"{paths}", "Espada, Arco, Báculo o Hacha"},
        {"{unknown} {}", "{unknown} {}"},
        {"[h]Hola[/h]", "[font_size=17][color=#" + UiTheme::hex(UiTheme::WOOD_DARK) + "][b]Hola[/b][/color][/font_size]"},
    };
    for (const auto& c : cases) EXPECT_EQ(GuidePages::fill(c.text), c.filled) << c.text;

    // Without the tuning the named values stay as written.
    DataRegistry::instance = nullptr;
    // A number that cannot be looked up must stay visible as its tag rather than turn into a blank
    // or a zero.
    EXPECT_EQ(GuidePages::fill("{max_level} {death_xp}"), "{max_level} {death_xp}");
    // The instance pointer is shared, so it has to be restored. The check above is an EXPECT,
    // which lets the test go on to this line even when it fails.
    DataRegistry::instance = registry;
}

TEST_F(GuidePagesTest, TheTestPanelLineAndShortcutRowsFollowThePanel) {
    // A shortcut row is counted by the exact padding of one of its cells, so new padding in the
    // table needs the same change here.
    const std::regex row(R"(\[cell padding=4,3,14,3\])");
    auto rows = [&row] {
        const std::string t = GuidePages::shortcut_section();
        return std::distance(std::sregex_iterator(t.begin(), t.end(), row), std::sregex_iterator());
    };
    EXPECT_EQ(rows(), 23);
    // The letter in front shows where the line break belongs: it is part of the filled line, so
    // with the panel off nothing is left after the "a", not even an empty line.
    EXPECT_NE(GuidePages::fill("a{admin}").find("\nEl panel de prueba se abre con"), std::string::npos);
    AdminPanel::ENABLED = false;
    EXPECT_EQ(rows(), 22);
    EXPECT_EQ(GuidePages::fill("a{admin}"), "a");
}

TEST_F(GuidePagesTest, EveryPageOfARichCharacterIsFilledCompletely) {
    make_rich();
    // Stops the test on a different page count, since the lookups by index 2, 4 and 6 below rely
    // on the order of the pages. Moving a page means changing those indices.
    ASSERT_EQ(GuidePages::PAGES.size(), 9u);
    // Finds a tag that was left unfilled, for example {key:quests|J}. An empty {} matches as well,
    // so no guide text may contain one.
    const std::regex left(R"(\{[a-z_0-9:|A-Z]*\})");
    for (const auto& page : GuidePages::PAGES) {
        const std::string body = GuidePages::fill(GuidePages::translated(page.text));
        EXPECT_FALSE(std::regex_search(body, left)) << page.id << ": " << body.substr(0, 400);
        EXPECT_FALSE(body.empty()) << page.id;
        if (!page.tip.empty()) EXPECT_FALSE(std::regex_search(GuidePages::fill(page.tip), left)) << page.id;
        EXPECT_NE(GuidePages::icon(page), nullptr) << page.id;
    }
    const std::string forest = GuidePages::fill(GuidePages::PAGES[6].text);
    EXPECT_NE(forest.find("[b]Rastrero[/b]"), std::string::npos);
    // A mob without a tip still has its name and level line.
    EXPECT_NE(forest.find("[b]Gansito[/b]"), std::string::npos);
    const std::string combat = GuidePages::fill(GuidePages::PAGES[2].text);
    EXPECT_NE(combat.find("[ul][b]Espada:[/b]"), std::string::npos);
    const std::string gear = GuidePages::fill(GuidePages::PAGES[4].text);
    // Walks the sets of the registry, so a set added to the data must appear on the gear page too.
    for (const auto& [id, set] : registry->sets) EXPECT_NE(gear.find(set->name), std::string::npos) << id;
}

TEST_F(GuidePagesTest, TranslationKeepsHeadingAndListTags) {
    lang->set_language("en", false);
    EXPECT_EQ(GuidePages::translated("[h]Lo primero[/h]\n[ul]Caminá con un clic en el suelo.\nx[/ul]"),
              "[h]First things first[/h]\n[ul]Walk by clicking the ground.\nx[/ul]");
    // The other tests of this file expect Spanish texts, so the language goes back.
    lang->set_language("es", false);
}

// Every action a guide text, a hint or the shortcut table names has a project binding
// (the developer keys come with the developer tools), and no text falls back on an
// action's own name.
TEST_F(GuidePagesTest, EveryActionTheGuideNamesHasAProjectBinding) {
    InputMap& map = InputMap::instance();
    // Drops the bindings already in the map, so that only what register_actions() provides can
    // satisfy the checks below.
    map.clear();
    Settings::register_actions(map);
    const std::set<std::string> developer = {"toggle_admin", "debug_switch_scene", "toggle_debug_overlay",
                                             "debug_time_skip"};
    std::set<std::string> named;
    // The first group is the action and the optional second one its fallback:
    // {key:talent_window|T} yields talent_window. The fallback is ignored, because it would hide a
    // missing binding.
    const std::regex placeholder(R"(\{key:([a-z_0-9]+)(\|[^}]*)?\})");
    auto scan = [&](const std::string& text) {
        for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator(); ++it)
            named.insert((*it)[1].str());
    };
    for (const auto& page : GuidePages::PAGES) {
        scan(page.text);
        scan(page.tip);
    }
    for (const auto& [id, hint] : GuidePages::HINTS) scan(hint.text);
    for (const auto& row : GuidePages::SHORTCUTS)
        for (const auto& [action, fallback] : row.actions) named.insert(action);
    named.erase("skill_");  // written as {key:skill_1} ... in the texts
    // The bare prefix is no action, so the five numbered skills, skill_1 to skill_5, are checked
    // in its place.
    for (int k = 1; k <= 5; ++k) named.insert("skill_" + std::to_string(k));
    // Two names that must have been collected. Without them a scan that found nothing would let
    // the loop below pass on an empty set.
    EXPECT_TRUE(named.count("quests"));
    EXPECT_TRUE(named.count("toggle_showcase"));
    for (const std::string& action : named) {
        if (developer.count(action)) continue;
        EXPECT_FALSE(map.action_events(action).empty()) << action;
        // Catches an action that has a binding but no readable label, where the name would fall
        // back on the action's id.
        EXPECT_NE(GuidePages::key_name(action), action) << action;
    }
    EXPECT_EQ(GuidePages::key_name("quests"), "J");
    // The quest key of the project opens and closes the quest log.
    scene->add_child(std::make_unique<QuestTracker>());
    frame();
    key(key::J);
    frame();
    // An ASSERT, because the next line goes through this pointer.
    ASSERT_NE(QuestDialog::shown(), nullptr);
    EXPECT_TRUE(QuestDialog::shown()->is_log());
    key(key::J);
    tree.flush_deferred();
    frame();
    EXPECT_EQ(QuestDialog::shown(), nullptr);
    // The guide's mouse labels are bound too.
    EXPECT_EQ(GuidePages::key_name("attack"), "Clic derecho");
    EXPECT_EQ(GuidePages::key_name("camera_orbit"), "Botón del medio");
}

// One place, one name: every translated text that names the forest around the village
// calls it the same in each language.
TEST_F(GuidePagesTest, TheForestHasOneNameInEveryLanguage) {
    int rows = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VIRLA_SOURCE_DIR) + "/data/i18n")) {
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            // Rows are judged line by line, so a text with this name must keep all its languages
            // on one line; a line break inside a cell would split the row and fail it.
            if (line.find("Bosque Umbrío") == std::string::npos) continue;
            ++rows;
            EXPECT_NE(line.find("Gloomy Wood"), std::string::npos) << entry.path().filename() << ": " << line;
            // Differs from the Spanish name just by the missing accent, so the Spanish column
            // cannot satisfy this check by itself.
            EXPECT_NE(line.find("Bosque Umbrio"), std::string::npos) << entry.path().filename() << ": " << line;
        }
    }
    // A lower bound, so the test does not pass on no rows at all when the files move or the
    // Spanish name changes.
    EXPECT_GE(rows, 3);
    lang->set_language("en", false);
    EXPECT_EQ(I18n::t("Bosque Umbrío"), "Gloomy Wood");
    lang->set_language("es", false);
}

TEST_F(GuidePagesTest, EveryHintHasAPageToOpen) {
    EXPECT_EQ(GuidePages::HINTS.size(), 11u);
    // A topic without a page gives a negative index, and the hint's toast would then have nowhere
    // to lead.
    for (const auto& [id, hint] : GuidePages::HINTS) EXPECT_GE(GuidePages::page_index(hint.topic), 0) << id;
}

}  // namespace
}  // namespace virla
