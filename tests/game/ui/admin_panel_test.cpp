// The test panel on a live world: its key and Esc, and what the controls of the time,
// character and world pages do to the clock, the character and the player.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/defs/progression_config.h"
#include "core/defs/skill_def.h"
#include "core/rules/character_state.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/input/keys.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/number_field.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/slider.h"
#include "game/character/character_model.h"
#include "game/mobs/boss_director.h"
#include "game/player/player_combat.h"
#include "game/services/world_clock.h"
#include "game/style/ui_theme.h"
#include "game/ui/admin_panel.h"
#include "game/world/goose_event.h"
#include "../hud/hud_fixture.h"

namespace virla::test {
namespace {

// Puts a clock and an open panel into the HUD test world and records what a button can cause:
// sounds, log lines, level-up signals and character changes. Tests act through the panel's own
// controls and then read the world's state.
class AdminPanelTest : public HudWorld {
protected:
    void SetUp() override {
        HudWorld::SetUp();
        // A fatal failure in the base SetUp returns only from there; going on would use a world
        // that may be missing.
        if (HasFatalFailure()) return;
        InputMap& map = InputMap::instance();
        // The input map is shared by the whole process, so it is emptied first, filled with just
        // the two actions the panel needs, and emptied again in TearDown.
        map.clear();
        for (const auto& [action, code] : {std::pair{"toggle_admin", key::F9}, std::pair{"ui_cancel", key::ESCAPE}}) {
            map.add_action(action);
            map.action_add_event(action, InputBinding::key(code));
        }
        // Drops any key state left over from an earlier test.
        Input::instance().reset();
        // Leaves out the argument that opens the panel by itself, which has its own test.
        UiTheme::set_command_line({"virla"});
        UiTheme::cue_played = [this](const std::string& cue) { cues.push_back(cue); };
        log::set_sink([this](log::Level, const std::string& line) { logs.push_back(line); });
        clock = f->world->add_child(std::make_unique<WorldClock>(f->registry.progression));
        WorldClock::instance = clock;
        auto made = std::make_unique<AdminPanel>();
        // Must be set before the panel enters the tree, where it starts to run.
        made->player = f->player;
        panel = f->world->add_child(std::move(made));
        run(0.1);
        panel->open();
        // From here on the lists hold only what the test itself causes, not the sounds and log
        // line of opening.
        cues.clear();
        logs.clear();
        // -1 means that no level-up was signalled; no real level has that value.
        bus_level = -1;
        f->bus.level_up.connect([this](int64_t l) { bus_level = l; });
        f->bus.character_changed.connect([this] { ++changed; });
    }
    void TearDown() override {
        // The cue hook captures this fixture and the static pointer refers to a node of the world,
        // so both are cleared before the base tears the world down.
        UiTheme::cue_played = nullptr;
        WorldClock::instance = nullptr;
        InputMap::instance().clear();
        Input::instance().reset();
        HudWorld::TearDown();
    }
    // Sends the press and the release, so that a second call counts as a new press, then runs a
    // frame for the panel to react.
    void key(KeyCode k) {
        for (bool down : {true, false}) {
            InputEvent e = InputEvent::key(k, down);
            f->tree->dispatch_input(e);
        }
        frame();
    }
    // Presses the button with this text and runs one frame. Earlier cues are kept, so a test that
    // wants only the latest ones clears them itself.
    void press(const std::string& text) {
        Button* b = panel->button(text);
        ASSERT_NE(b, nullptr) << text;
        b->press();
        frame();
    }
    // Looks for a complete line anywhere in the log so far, whatever came before or after it.
    bool logged(const std::string& line) const {
        for (const auto& l : logs)
            if (l == line) return true;
        return false;
    }
    CharacterState& hero() { return *f->state->character; }
    // Checks the death itself, since tests of what the panel does for a dead player would mean
    // nothing with a living one.
    void kill_player() {
        f->player->combat->take_damage(1000000, nullptr, 0.99);
        frame();
        ASSERT_TRUE(f->player->is_dead());
    }
    const ProgressionConfig& cfg() { return *f->registry.progression; }

    WorldClock* clock = nullptr;
    AdminPanel* panel = nullptr;
    std::vector<std::string> cues;
    std::vector<std::string> logs;
    int64_t bus_level = -1;
    int changed = 0;
};

TEST_F(AdminPanelTest, TheKeyOpensAndClosesAndEscClosesOnlyWhileShown) {
    // SetUp leaves the panel open, so it is closed here to start from the hidden state.
    panel->close();
    EXPECT_FALSE(panel->window()->is_visible());
    key(key::F9);
    EXPECT_TRUE(panel->is_open());
    EXPECT_TRUE(panel->window()->is_visible());
    EXPECT_TRUE(panel->gear()->is_pressed());
    EXPECT_FLOAT_EQ(panel->gear_glow(), 1.0f);
    EXPECT_TRUE(logged("[admin] panel de prueba abierto"));
    key(key::F9);
    EXPECT_FALSE(panel->is_open());
    EXPECT_FALSE(panel->gear()->is_pressed());
    key(key::F9);
    // Esc closes the shown panel and goes no further; with the panel hidden it is left to others.
    InputEvent esc = InputEvent::key(key::ESCAPE, true);
    // Dispatched by hand instead of through key(), because the test needs the event afterwards to
    // see whether the panel consumed it.
    f->tree->dispatch_input(esc);
    EXPECT_TRUE(esc.consumed);
    EXPECT_FALSE(panel->is_open());
    // A fresh event is needed: the first one is already marked as consumed.
    InputEvent again = InputEvent::key(key::ESCAPE, true);
    f->tree->dispatch_input(again);
    EXPECT_FALSE(again.consumed);
    // The gear toggles it too.
    panel->gear()->press();
    EXPECT_TRUE(panel->is_open());
    EXPECT_TRUE(panel->gear()->is_pressed());
    panel->gear()->press();
    EXPECT_FALSE(panel->is_open());
}

TEST_F(AdminPanelTest, TheDeveloperArgumentOpensItOnceTheSceneStarted) {
    // The command line is static, so it has to be set before the second panel starts and put back
    // at the end for later tests.
    UiTheme::set_command_line({"virla", "--", "open=admin"});
    auto made = std::make_unique<AdminPanel>();
    made->player = f->player;
    AdminPanel* second = f->world->add_child(std::move(made));
    // Joining the tree is not enough; the argument takes effect with the first frame after it.
    EXPECT_FALSE(second->is_open());
    frame();
    EXPECT_TRUE(second->is_open());
    UiTheme::set_command_line({"virla"});
}

TEST(AdminPanelTexts, SpeedsAndDayLengths) {
    // Zero and negative speeds read as paused, whole speeds have no decimals and others get one
    // after a comma. 2.25 goes up to 2,3, while a plain "%.1f" usually rounds that exact tie to
    // 2.2.
    const std::pair<double, const char*> cases[] = {{0.0, "en pausa"}, {-1.0, "en pausa"}, {1.0, "×1"},
                                                    {60.0, "×60"},     {0.5, "×0,5"},      {2.25, "×2,3"}};
    for (const auto& [speed, text] : cases) EXPECT_EQ(AdminPanel::speed_text(speed), text) << speed;
    // The language picks the separator, a dot for "es" and a comma for "en"; numbers below 1000
    // get none.
    EXPECT_EQ(AdminPanel::thousands(10000, "es"), "10.000");
    EXPECT_EQ(AdminPanel::thousands(1000, "en"), "1,000");
    EXPECT_EQ(AdminPanel::thousands(999, "pt"), "999");
    EXPECT_EQ(AdminPanel::thousands(1234567, "es"), "1.234.567");
}

TEST_F(AdminPanelTest, TheTimePageSetsHourAndSpeed) {
    const double day = cfg().day_cycle_seconds;
    // The text is the real time a whole day takes, the tuned day length divided by the speed. At
    // day / 30 that is 30 s and at day / 120 it is 120 s, shown as 2 min, whatever the tuning.
    EXPECT_EQ(AdminPanel::day_length_text(1.0), std::to_string(static_cast<long long>(std::lround(day / 60.0))) + " min");
    EXPECT_EQ(AdminPanel::day_length_text(day / 30.0), "30 s");
    EXPECT_EQ(AdminPanel::day_length_text(day / 120.0), "2 min");

    panel->hour_slider()->set_value(18.5);
    // The slider writes to the clock at once, without a frame in between.
    EXPECT_NEAR(clock->time_of_day, 18.5 / 24.0, 1e-9);
    panel->hour_slider()->set_value(24.0);
    // The slider's right end is midnight again: 24 / 24 would be 1.0, outside the clock's range,
    // so it becomes 0.
    EXPECT_NEAR(clock->time_of_day, 0.0, 1e-9);
    clock->time_of_day = 0.5;
    // Stops the clock so that the frame below cannot move it away from noon before the labels are
    // read.
    clock->speed = 0.0;
    frame();
    EXPECT_EQ(panel->clock_label()->text(), "12:00");
    EXPECT_EQ(panel->phase_label()->text(), "De día");
    EXPECT_EQ(panel->speed_label()->text(), "Tiempo en pausa");
    // The slider also follows the clock: 0.5 of a day is 12 hours.
    EXPECT_DOUBLE_EQ(panel->hour_slider()->value(), 12.0);

    const auto& speeds = panel->speed_buttons();
    ASSERT_EQ(speeds.size(), 5u);
    EXPECT_EQ(speeds[0]->text(), "Pausa");
    EXPECT_EQ(speeds[4]->text(), "×300");
    speeds[3]->press();
    frame();
    EXPECT_DOUBLE_EQ(clock->speed, 60.0);
    EXPECT_EQ(cues, std::vector<std::string>{"click"});
    EXPECT_TRUE(logged("[admin] velocidad del tiempo: ×60"));
    // The buttons act as one group, so only the fourth, ×60, may look pressed.
    for (std::size_t i = 0; i < speeds.size(); ++i) EXPECT_EQ(speeds[i]->is_pressed(), i == 3) << i;
    // A speed the panel does not offer presses none.
    clock->speed = 20.0;
    frame();
    for (Button* b : speeds) EXPECT_FALSE(b->is_pressed());
}

TEST_F(AdminPanelTest, LevelsGoUpWithEffectsAndDownQuietly) {
    const int64_t top = cfg().max_level;
    hero().set_level(cfg(), 2);
    // One hit point makes the healing visible.
    f->player->combat->hp = 1;
    press("Máx");
    EXPECT_EQ(hero().level, top);
    // A rise is signalled once with the level reached, and the experience towards the next level
    // starts from 0.
    EXPECT_EQ(bus_level, top);
    EXPECT_EQ(hero().xp, 0);
    EXPECT_EQ(f->player->combat->hp, f->player->combat->hp_max());
    EXPECT_DOUBLE_EQ(panel->level_field()->value(), static_cast<double>(top));
    EXPECT_GT(changed, 0);
    // Máx at the top changes nothing but still heals, clicks and logs +0.
    cues.clear();
    // Back to the marker, so that a signal sent by the second press would show.
    bus_level = -1;
    f->player->combat->hp = 1;
    press("Máx");
    EXPECT_EQ(bus_level, -1);
    EXPECT_EQ(cues, std::vector<std::string>{"click"});
    EXPECT_EQ(f->player->combat->hp, f->player->combat->hp_max());
    bool plus_zero = false;
    // Compares only the start of the line, as more may follow the level and the gain.
    for (const auto& l : logs) plus_zero |= l.rfind(strf("[admin] nivel %d (+0)", {top}), 0) == 0;
    EXPECT_TRUE(plus_zero);
    // A typed lower level with spent points beyond it resets them; no rise, so "click".
    hero().stats["str"] = 60;
    // The text is typed but not submitted, so the button has to read the edit line itself.
    panel->level_field()->line_edit()->set_text("3");
    cues.clear();
    press("Aplicar");
    EXPECT_EQ(hero().level, 3);
    EXPECT_EQ(hero().spent_stat_points(), 0);
    EXPECT_EQ(cues, std::vector<std::string>{"click"});
    // Lowering the level sends no level-up signal.
    EXPECT_EQ(bus_level, -1);
    // Enter in the field applies the typed level.
    panel->level_field()->line_edit()->set_text("7");
    // Emitting the signal stands in for pressing Enter.
    panel->level_field()->line_edit()->text_submitted.emit("7");
    EXPECT_EQ(hero().level, 7);
    EXPECT_EQ(bus_level, 7);
    // The field follows a level set elsewhere while it is not being typed in.
    hero().level = 9;
    frame();
    EXPECT_DOUBLE_EQ(panel->level_field()->value(), 9.0);
}

TEST_F(AdminPanelTest, GoldHealingAndPoints) {
    // The starting gold is read and not assumed, so only the difference matters: 1000 + 10000.
    const int64_t gold = hero().gold;
    press("+1.000");
    press("+10.000");
    EXPECT_EQ(hero().gold, gold + 11000);
    // One sound for each of the two presses, as the list was not cleared between them.
    EXPECT_EQ(cues, (std::vector<std::string>{"coins", "coins"}));
    EXPECT_TRUE(logged(strf("[admin] +10000 de oro (tiene %d)", {gold + 11000})));

    f->player->combat->hp = 1;
    f->player->combat->mp = 0;
    cues.clear();
    press("Curar");
    EXPECT_EQ(f->player->combat->hp, f->player->combat->hp_max());
    EXPECT_EQ(f->player->combat->mp, f->player->combat->mp_max());
    EXPECT_EQ(cues, std::vector<std::string>{"potion"});
    // Dead, "Curar" only plays its sound.
    kill_player();
    // Read after the death, to prove that the button neither heals nor revives.
    const int64_t hp = f->player->combat->hp;
    cues.clear();
    press("Curar");
    EXPECT_EQ(f->player->combat->hp, hp);
    EXPECT_EQ(cues, std::vector<std::string>{"potion"});

    // Points and path are set by hand so that there is something to reset; the button has to clear
    // both.
    hero().stats["str"] = 4;
    hero().path = "blade";
    cues.clear();
    press("Reiniciar puntos");
    EXPECT_EQ(hero().spent_stat_points(), 0);
    EXPECT_EQ(hero().path, "");
    EXPECT_EQ(cues, std::vector<std::string>{"click"});
}

TEST_F(AdminPanelTest, TechniquesToggleBetweenAllAndNone) {
    // Starts from nothing learned, so the first press teaches everything and the second, finding
    // all known, forgets it again.
    hero().reset_techniques();
    press("Técnicas");
    EXPECT_TRUE(AdminPanel::techniques_known(hero()));
    EXPECT_EQ(cues, std::vector<std::string>{"level_up"});
    // The expected number comes from the panel's own list, so new techniques do not break the
    // test; the check above 0 keeps an empty list from passing.
    const int64_t all = static_cast<int64_t>(AdminPanel::all_techniques().size());
    EXPECT_GT(all, 0);
    EXPECT_TRUE(logged(strf("[admin] %d técnicas aprendidas", {all})));
    press("Técnicas");
    EXPECT_TRUE(hero().learned_skills.empty());
    // The bars are checked too: a forgotten technique left in a slot would still be offered to the
    // player.
    for (const char* tree : {"blade", "bow", "staff", "axe"})
        for (const auto& id : hero().bar_of(tree)) EXPECT_EQ(id, "") << tree;
    EXPECT_TRUE(logged("[admin] técnicas olvidadas"));
}

TEST_F(AdminPanelTest, ABuildSharesPointsGivesItsWeaponAndTechniques) {
    // Takes the first bow path from the talents, because its name is the button's text and may
    // change with the data.
    const auto path = f->registry.talents->trees.get("bow")->paths.front();
    // The counter runs from SetUp on, so the test compares with its value just before the press.
    int changes = changed;
    std::string equipped;
    f->bus.item_equipped.connect([&](const std::string& slot) { equipped = slot; });
    press(path->name);
    EXPECT_EQ(hero().main_path(), "bow");
    EXPECT_GT(hero().points_in_path(cfg(), path->id), 0);
    // Every point the level grants has been given out, with at least some of them in the chosen
    // path.
    EXPECT_EQ(hero().free_stat_points(cfg()), 0);
    ItemPtr weapon = hero().inventory.equipped_item("weapon");
    ASSERT_TRUE(weapon);
    // The weapon has to match the build's tree, bow here, or the techniques just learned would not
    // fit it.
    EXPECT_EQ(weapon->def->tree, "bow");
    EXPECT_EQ(equipped, "weapon");
    EXPECT_GT(changed, changes);
    EXPECT_EQ(cues, std::vector<std::string>{"level_up"});
}

TEST_F(AdminPanelTest, TheForgeStepsEquippedGearWithinItsLimits) {
    // The forge buttons act on equipped gear only, so the test needs a weapon in place from the
    // start.
    ASSERT_TRUE(hero().inventory.equipped_item("weapon"));
    int inventory_news = 0;
    f->bus.inventory_changed.connect([&] { ++inventory_news; });
    press("A +0");
    EXPECT_EQ(cues, std::vector<std::string>{"error"});  // already all at +0
    cues.clear();
    press("+1 puesto");
    EXPECT_EQ(hero().inventory.equipped_item("weapon")->upgrade, 1);
    EXPECT_EQ(cues, std::vector<std::string>{"forge_ok"});
    EXPECT_EQ(inventory_news, 1);  // only the step that changed something tells the windows
    // Raises every worn item to the limit directly, skipping empty slots, so that the next step
    // has nothing left to improve.
    for (auto& [slot, item] : hero().inventory.equipped)
        if (item) item->upgrade = cfg().upgrade_max;
    cues.clear();
    press("+1 puesto");
    EXPECT_EQ(cues, std::vector<std::string>{"error"});
    press("A +0");
    // A single press takes the gear from the limit down to +0, not one step at a time.
    for (auto& [slot, item] : hero().inventory.equipped)
        if (item) EXPECT_EQ(item->upgrade, 0) << slot;
}

TEST_F(AdminPanelTest, BossButtonsWithoutAnySpeciesOnlyErr) {
    // With a director present, the error can only come from having no species: no mob nearby, no
    // target and none picked.
    BossDirector::ensure(f->world);
    // A copy, not a reference, so it still holds the counts from before the presses.
    const auto kills = hero().kills;
    for (const char* b : {"+99 muertes", "Jefe", "Súper jefe"}) {
        cues.clear();
        press(b);
        EXPECT_EQ(cues, std::vector<std::string>{"error"}) << b;
    }
    EXPECT_EQ(hero().kills, kills);
}

TEST_F(AdminPanelTest, BossesComeForTheNearestTargetOrThePickedSpecies) {
    BossDirector* director = BossDirector::ensure(f->world);
    // The farther mob, at 9 m, is added first, so picking the fox at 4 m shows that distance
    // decides and not the order of adding.
    add_mob("rastrero", 5, f->player->global_position() + glm::vec3(9.0f, 0.0f, 0.0f));
    Mob* near = add_mob("zorro", 5, f->player->global_position() + glm::vec3(4.0f, 0.0f, 0.0f));
    EXPECT_EQ(panel->boss_species(), "zorro");
    press("+99 muertes");
    // The kills are added to the hero's count for that species, which was 0, so the log reports
    // 99.
    EXPECT_EQ(hero().kills["zorro"], 99);
    EXPECT_TRUE(logged("[admin] +99 muertes de zorro (lleva 99)"));
    EXPECT_TRUE(cues.empty());
    // The target wins over the nearest mob.
    Mob* far = add_mob("bruto", 5, f->player->global_position() + glm::vec3(0.0f, 0.0f, 12.0f));
    f->player->set_target(far);
    EXPECT_EQ(panel->boss_species(), "bruto");
    (void)near;
    // A picked species wins over the target, and its boss appears 8 m ahead of the player.
    OptionButton* picker = panel->species_picker();
    // Stays -1 if the species is not in the list, which the ASSERT below catches. Entries are
    // matched by the name shown to the player, not by the id.
    int alfa = -1;
    for (int i = 1; i < picker->item_count(); ++i)
        if (picker->item_text(i) == f->registry.mobs.get("alfa")->name) alfa = i;
    ASSERT_GT(alfa, 0);
    picker->select(alfa);
    EXPECT_EQ(panel->boss_species(), "alfa");
    press("Jefe");
    Mob* boss = director->alive_boss("alfa");
    ASSERT_NE(boss, nullptr);
    // Only x and z are compared, with some play, since the ground's height may differ where the
    // boss lands.
    const glm::vec3 ahead = f->player->global_position() + 8.0f * f->player->forward();
    EXPECT_NEAR(boss->global_position().x, ahead.x, 0.6f);
    EXPECT_NEAR(boss->global_position().z, ahead.z, 0.6f);
    EXPECT_TRUE(logged("[admin] invoca al jefe de alfa"));
}

TEST_F(AdminPanelTest, GooseButtonsErrWithoutAnEventThatActs) {
    for (const char* b : {"Ganso acá", "¡Rampage!", "Jefe ya"}) {
        cues.clear();
        press(b);
        // No goose event exists in this world yet, so all three buttons have nothing to act on.
        EXPECT_EQ(cues, std::vector<std::string>{"error"}) << b;
    }
    // Outside the arena's waves the boss cannot be skipped to.
    GooseEvent::ensure(f->world);
    // Now the event exists but its waves are not running, so the refusal comes from the phase and
    // not from a missing event.
    cues.clear();
    press("Jefe ya");
    EXPECT_EQ(cues, std::vector<std::string>{"error"});
}

TEST_F(AdminPanelTest, PlacesTeleportTheLivingPlayer) {
    press("Plaza");
    EXPECT_EQ(cues, std::vector<std::string>{"dodge"});
    // Coordinates are shown as whole numbers, in the same form for the label, the log line and the
    // button's tooltip.
    EXPECT_EQ(panel->coords_label()->text(), "X 0 · Y 7");
    EXPECT_TRUE(logged("[admin] teletransporte a Plaza (X 0 · Y 7)"));
    press("Anillo 3 (brujas)");
    EXPECT_EQ(panel->coords_label()->text(), "X -52 · Y 0");
    press("A la entrada");
    // The panel places the player 3 units along z from the party's entrance, so the entrance
    // itself is at z = -116.
    EXPECT_NEAR(f->player->global_position().z, -113.0f, 1e-3f);
    EXPECT_EQ(panel->button("Plaza")->tooltip_text, "X 0 · Y 7");
    kill_player();
    cues.clear();
    // Read after the death, so the comparison shows that the refused teleport did not move the
    // body.
    const glm::vec3 at = f->player->global_position();
    press("Plaza");
    EXPECT_EQ(cues, std::vector<std::string>{"error"});
    EXPECT_FLOAT_EQ(f->player->global_position().x, at.x);
    EXPECT_FLOAT_EQ(f->player->global_position().z, at.z);
}

TEST_F(AdminPanelTest, PagesFitTheRoomLeftOnScreen) {
    for (int i = 0; i < 4; ++i) {
        panel->tabs()->set_current_tab(i);
        // A few frames let the newly shown page be measured before its height is read.
        run(0.05);
        ScrollContainer* scroll = panel->page_scroll(i);
        ASSERT_NE(scroll, nullptr);
        const float h = scroll->custom_minimum_size().y;
        // The height the page would like to have, taken from the content inside the scroll area
        // and not from the area itself.
        const float content = dynamic_cast<Control*>(scroll->find_child("Page"))->combined_minimum_size().y;
        // 720 - (282 + 6 + 12) - (24 + 42 + 8) - 96 = 250.
        EXPECT_LE(h, 250.0f) << i;
        // The scroll area takes the page's height up to the limit: a page of 180 gets 180, while
        // one of 400 gets 250 and scrolls.
        EXPECT_FLOAT_EQ(h, std::min(content, 250.0f)) << i;
    }
}

}  // namespace
}  // namespace virla::test
