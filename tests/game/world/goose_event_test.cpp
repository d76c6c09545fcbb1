// The goose event as a player meets it: the waiting goose and its question, the start in
// the corral, waves counted by kills, the boss's turns, the time limit, dying alone, the
// way back, and what a guest's messages may and may not do.
#include <cmath>

#include "core/util/format.h"
#include "game/mobs/projectile.h"
#include "game/ui/goose_dialog.h"
#include "game/world/goose_fixture.h"

namespace virla::test {
namespace {

using Phase = GooseEvent::Phase;

// Distance on the ground plane only: (0, 5, 0) to (3, 0, 4) gives 5. Height is left out because
// teleports here put the player 0.1 m above the floor.
float ground(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

TEST_F(GooseWorld, TheGooseWaitsOnceADayAndItsQuestionStartsTheEvent) {
    ASSERT_EQ(event->phase, Phase::WAITING);
    ASSERT_NE(event->spot(), nullptr);
    EXPECT_LT(ground(event->spot()->global_position(), GooseEvent::SPOT), 0.01f);
    EXPECT_TRUE(event->spot()->has_meta("goose_spot"));
    EXPECT_FLOAT_EQ(event->spot()->reach(), 3.2f);
    EXPECT_EQ(count_lines("[goose] el Ganso Loco espera en X 44 · Y 6"), 1);
    EXPECT_EQ(event->notice_text(), "¡Se escucha un graznido en el camino del este!");
    // Using the spot asks the question; closing it leaves the goose waiting.
    event->spot()->interact();
    EXPECT_EQ(event->phase, Phase::TALKING);
    EXPECT_EQ(questions, 1);
    event->spot()->interact();  // not waiting any more: nothing
    EXPECT_EQ(questions, 1);
    // Closing the question puts the event back to WAITING, so it can be asked again; an answer
    // moves it on to PAUSE and starts the event.
    event->question_closed();
    EXPECT_EQ(event->phase, Phase::WAITING);
    event->talk();
    event->question_answered();
    EXPECT_EQ(event->phase, Phase::PAUSE);
    EXPECT_EQ(started, 1);
    // The day is marked at the start and not at the win, so an event that has begun uses up the
    // day however it ends.
    EXPECT_EQ(character().goose_day, day);
    EXPECT_EQ(event->spot(), nullptr);
    ASSERT_NE(event->arena(), nullptr);
    EXPECT_LT(glm::distance(player->global_position(), GooseCorral::CENTER + glm::vec3(0, 0.1f, 4)), 0.3f);
    EXPECT_LT(glm::distance(event->return_point(), GooseEvent::SPOT + glm::vec3(2, 0, 0)), 0.05f);
    EXPECT_EQ(event->notice_text(), "¡RAMPAGE!");
    run(DT);
    EXPECT_TRUE(event->status_shown());
    EXPECT_EQ(event->status_text().rfind("Corral Revuelto · Oleada 1/2 · 10:00 · quedan 0", 0), 0u) << event->status_text();
}

TEST_F(GooseWorld, APlayedDayBringsNoGooseButTheTestEntryStillDoes) {
    // The fixture's event is removed first, because the day has to be set before ensure creates a
    // new one that reads it.
    event->free_now();
    character().goose_day = day;
    event = GooseEvent::ensure(world);
    run(0.2);
    EXPECT_EQ(event->phase, Phase::IDLE);
    EXPECT_EQ(event->spot(), nullptr);
    face(glm::vec3(0, 0, 1));
    ASSERT_TRUE(event->summon_here());
    EXPECT_EQ(event->phase, Phase::WAITING);
    EXPECT_LT(ground(event->spot()->global_position(), player->global_position() + glm::vec3(0, 0, 4)), 0.05f);
    // The real question: any answer starts after the reply.
    GooseDialog::install();
    event->talk();
    auto* dialog = dynamic_cast<GooseDialog*>(event->find_child("GooseDialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->answer(0);
    // An answer does not start the event at once: at 3.0 s the phase is still TALKING, and by 3.4
    // s it has moved on.
    run(3.0);
    EXPECT_EQ(event->phase, Phase::TALKING);
    run(0.4);
    EXPECT_EQ(event->phase, Phase::PAUSE);
    EXPECT_FALSE(event->summon_here());
    EXPECT_FALSE(event->start_now());
}

TEST_F(GooseWorld, WavesAreCountedByKillsAndNameTheComingWave) {
    ASSERT_TRUE(event->start_now());
    EXPECT_LT(glm::distance(event->return_point(), GooseEvent::SPOT + glm::vec3(2, 0, 0)), 0.05f);
    run(GooseEvent::FIRST_PAUSE + 0.1);
    ASSERT_EQ(event->phase, Phase::WAVES);
    auto first = event->wave_mobs();
    ASSERT_EQ(first.size(), 2u);  // "first" 2, no forest before wave 1
    EXPECT_EQ(first[0]->mob_id, "gansito");
    EXPECT_EQ(first[1]->mob_id, "gansito");
    EXPECT_EQ(event->notice_text(), "Oleada 1 de 2");
    for (Mob* m : first) EXPECT_NEAR(ground(m->global_position(), GooseCorral::CENTER), 13.0f, 0.3f);
    // A wave ends on its last kill and not on time: one of two dead leaves WAVES and "quedan 1",
    // the second moves on to PAUSE.
    kill(first[0]);
    run(DT);
    EXPECT_EQ(event->phase, Phase::WAVES);
    EXPECT_NE(event->status_text().find("quedan 1"), std::string::npos) << event->status_text();
    kill(first[1]);
    run(DT);
    EXPECT_EQ(event->phase, Phase::PAUSE);
    // wave() still holds the wave just beaten while the status already names the next one, so the
    // two numbers differ during a pause.
    EXPECT_EQ(event->wave(), 1);
    EXPECT_EQ(event->notice_text(), "¡Oleada superada!");
    EXPECT_NE(event->status_text().find("Oleada 2/2"), std::string::npos);
    run(1.1);
    auto second = event->wave_mobs();
    ASSERT_EQ(second.size(), 3u);  // 2 + 1, a third (1.02 -> 1) from the forest
    EXPECT_EQ(second[0]->mob_id, "rastrero");
    EXPECT_EQ(second[1]->mob_id, "gansito");
    EXPECT_EQ(second[2]->mob_id, "gallina");
    EXPECT_EQ(count_lines("[goose] oleada 2: 3 enemigos (1 del bosque)"), 1);
    kill_wave();
    // The last wave brings the boss at once.
    EXPECT_EQ(event->phase, Phase::BOSS);
    ASSERT_NE(event->boss(), nullptr);
    EXPECT_TRUE(event->boss()->is_boss());
    EXPECT_EQ(event->notice_text(), "¡El Ganso Loco!");
    EXPECT_NE(event->status_text().find("Oleada"), 0u);
}

TEST_F(GooseWorld, AWholeEventAloneFromTheQuestionToTheWayBack) {
    event->talk();
    event->question_answered();
    // Steps through pauses and waves without knowing how many there are: a pause just gets 0.1 s
    // more each round, a wave is killed off first. The loop ends on any other phase, here BOSS.
    while (event->phase == Phase::PAUSE || event->phase == Phase::WAVES) {
        if (event->phase == Phase::WAVES) kill_wave();
        run(0.1);
    }
    ASSERT_EQ(event->phase, Phase::BOSS);
    Mob* boss = event->boss();
    ASSERT_NE(boss, nullptr);
    run(2.0);
    kill(boss);
    run(DT);
    EXPECT_EQ(event->phase, Phase::WON);
    EXPECT_EQ(ended, std::vector<bool>{true});
    EXPECT_EQ(event->notice_text(), "¡Le ganaste al Ganso Loco!");
    EXPECT_EQ(event->status_text(), "¡Ganaste! Volvés al camino en 2 s");
    run(2.1);
    EXPECT_EQ(event->phase, Phase::IDLE);
    EXPECT_EQ(event->arena(), nullptr);
    EXPECT_LT(ground(player->global_position(), GooseEvent::SPOT + glm::vec3(2, 0, 0)), 0.3f);
    EXPECT_EQ(ended, std::vector<bool>{true});
    EXPECT_EQ(count_lines("[goose] fin del evento"), 1);
    EXPECT_FALSE(event->overlay()->is_visible());
}

TEST_F(GooseWorld, TheTimeLimitEndsTheEventAsLost) {
    cfg().goose_time_limit = 10.0;
    ASSERT_TRUE(event->start_now());
    ASSERT_TRUE(event->skip_to_boss());
    // 9.9 s and then 0.2 more cross the 10 s limit. A loss goes straight to IDLE with the player
    // sent back, without the wait that follows a win.
    run(9.9);
    EXPECT_EQ(event->phase, Phase::BOSS);
    run(0.2);
    EXPECT_EQ(event->phase, Phase::IDLE);
    EXPECT_EQ(ended, std::vector<bool>{false});
    EXPECT_EQ(event->boss(), nullptr);
    EXPECT_LT(ground(player->global_position(), GooseEvent::SPOT + glm::vec3(2, 0, 0)), 0.3f);
}

TEST_F(GooseWorld, DyingAloneEndsTheEventAtTheRespawn) {
    ASSERT_TRUE(event->start_now());
    // Only the signals are sent, with no real death. The loss is reported on death, but the arena
    // stays until the respawn signal, which completes the return to IDLE.
    bus.player_died.emit();
    EXPECT_EQ(event->phase, Phase::ENDING);
    EXPECT_EQ(ended, std::vector<bool>{false});
    EXPECT_NE(event->arena(), nullptr);
    run(30.0);  // no time limit, no waves while ending
    EXPECT_EQ(event->phase, Phase::ENDING);
    bus.player_respawned.emit();
    EXPECT_EQ(event->phase, Phase::IDLE);
    EXPECT_EQ(event->arena(), nullptr);
}

TEST_F(GooseWorld, TheBossTurnsRotateTelegraphAndLand) {
    cfg().goose_tired_after = 4;
    cfg().goose_tired_seconds = 3.0;
    cfg().goose_tired_damage = 1.5;
    cfg().goose_honk_push = 0.0;
    ASSERT_TRUE(event->start_now());
    run(DT);
    ASSERT_TRUE(event->skip_to_boss());  // in the first pause: nothing to remove
    Mob* boss = event->boss();
    ASSERT_NE(boss, nullptr);
    EXPECT_LT(ground(boss->global_position(), GooseCorral::CENTER + glm::vec3(0, 0, -6)), 0.3f);
    boss->set_physics_process(false);  // it stays where its abilities leave it
    combat->hp = combat->hp_max();
    const std::vector<std::string> want = {"honk", "charge", "eggs", "feathers"};
    for (int i = 0; i < 4; ++i) {
        // Each turn is called by hand and given 2.6 s to play out, so the order checked comes from
        // the rotation and not from the ability timer.
        event->_boss_ability();
        EXPECT_EQ(event->last_ability().value("a", ""), want[static_cast<std::size_t>(i)]) << i;
        run(2.6);
    }
    EXPECT_EQ(event->abilities_used(), 4);
    // After the 4th (feathers) it tires once the charge's time has passed.
    const double due = cfg().goose_warn_seconds + cfg().goose_charge_seconds + 1.0 - 2.6;
    // The loop has already spent 2.6 s since the last turn, so due leaves that out. With a warning
    // of 1.5 s and a charge of 1 s, 0.9 s would remain and 1.0 is run; if due is negative, max
    // still runs 0.1 s.
    run(std::max(0.1, due + 0.1));
    EXPECT_GT(event->tired_left(), 0.0);
    EXPECT_DOUBLE_EQ(boss->damage_taken_mult, 1.5);
    EXPECT_FLOAT_EQ(event->frenzy_level(), 0.0f);
    // A turn while tired counts nothing.
    event->_boss_ability();
    // While it is tired both calls return without effect: the turn count stays 4 and the assembly
    // count 0.
    EXPECT_EQ(event->abilities_used(), 4);
    event->_assembly();
    EXPECT_EQ(event->assembly_calls(), 0);
    run(3.2);
    EXPECT_DOUBLE_EQ(event->tired_left(), 0.0);
    EXPECT_DOUBLE_EQ(boss->damage_taken_mult, 1.0);
    EXPECT_EQ(count_lines("[goose] el Ganso Loco se levantó"), 1);
    // Assemblies: 1, 1, 2 goslings on rings of 6 around the boss; they never count as the wave.
    event->_assembly();
    event->_assembly();
    event->_assembly();
    EXPECT_EQ(event->assembly_calls(), 3);
    auto goslings = event->goslings();
    EXPECT_EQ(goslings.size(), 4u);
    for (Mob* g : goslings) EXPECT_NEAR(ground(g->global_position(), boss->global_position()), 2.5f, 0.3f);
    kill(goslings[0]);
    run(DT);
    EXPECT_EQ(event->phase, Phase::BOSS);
    // Rage at exactly the fraction: the next ability within 1.5 s.
    boss->hp = static_cast<int64_t>(std::floor(boss->max_hp * cfg().goose_rage_hp));
    // The health is floored, so it is at or just under the threshold: with max_hp 1001 and a
    // fraction of 0.5 it becomes 500. The rage shows in the next frame.
    run(DT);
    EXPECT_TRUE(event->raged());
    EXPECT_LE(event->_ability_left, 1.5);
    EXPECT_EQ(event->notice_text(), "¡El Ganso Loco se volvió LOCO!");
    EXPECT_FLOAT_EQ(event->frenzy_level(), 1.0f);  // the rage's burst
}

TEST_F(GooseWorld, ChargeAndEggsLandOnThePlayerOnlyInsideTheirReach) {
    cfg().goose_warn_seconds = 0.5;
    cfg().goose_charge_seconds = 0.5;
    cfg().goose_honk_push = 0.0;
    ASSERT_TRUE(event->start_now());
    ASSERT_TRUE(event->skip_to_boss());
    Mob* boss = event->boss();
    boss->set_physics_process(false);
    // Boss at the centre and player 5 m along -z, so the charge has a known line and its end can
    // be checked on one axis.
    boss->set_global_position(GooseCorral::CENTER);
    player->teleport(GooseCorral::CENTER + glm::vec3(0.0f, 0.1f, -5.0f));
    run(DT);
    // The charge runs toward the target, cut at 13.5 m from the centre.
    event->_boss_ability();  // honk
    run(1.0);
    // Refilled after the honk, so that the loss measured below comes from the charge and not from
    // the turn before it.
    combat->hp = combat->hp_max();
    const int64_t before = combat->hp;
    event->_boss_ability();  // charge
    const glm::vec3 to = GooseEvent::read_point(event->last_ability()["to"]);
    // The charge does not stop at the player, 5 m out, but runs on along the same line to the 13.5
    // m limit.
    EXPECT_NEAR(to.z - GooseCorral::CENTER.z, -13.5f, 0.05f);
    EXPECT_NEAR(to.x - GooseCorral::CENTER.x, 0.0f, 0.05f);
    run(1.3);
    EXPECT_LT(combat->hp, before);  // hit once on its way
    EXPECT_NEAR(ground(boss->global_position(), to), 0.0f, 0.1f);
    // Eggs: the first on the target, the others 2.5 to 6.5 m around it, all inside the arena.
    cfg().goose_eggs_count = 3;
    // From 12 m out, an egg up to 6.5 m from the player could land at 18.5 m, so this position
    // makes the 13.5 m limit matter.
    player->teleport(GooseCorral::CENTER + glm::vec3(12.0f, 0.1f, 0.0f));
    run(DT);
    event->_boss_ability();
    const Json spots = event->last_ability()["spots"];
    ASSERT_EQ(spots.size(), 3u);
    EXPECT_LT(ground(GooseEvent::read_point(spots[0]), player->global_position()), 0.05f);
    for (const Json& s : spots) EXPECT_LE(ground(GooseEvent::read_point(s), GooseCorral::CENTER), 13.51f);
}

TEST_F(GooseWorld, WithoutABossTheEventIsWonAtOnce) {
    // Without the director no boss appears, and the event must then close as a win instead of
    // waiting in BOSS for a kill that cannot come.
    director->free_now();
    ASSERT_TRUE(event->start_now());
    ASSERT_TRUE(event->skip_to_boss());
    EXPECT_EQ(event->phase, Phase::WON);
    EXPECT_EQ(ended, std::vector<bool>{true});
}

TEST_F(GooseWorld, AVisitEndsWhenTheSessionIsGoneAndMessagesNeedAVisit) {
    // Not visiting: every "goose" message is ignored.
    event->on_net(Json{{"k", "hud"}, {"p", 4}, {"w", 0}, {"a", 3}, {"l", 100}}, "host");
    EXPECT_EQ(event->status_text(), "");
    event->on_travel(Json{{"place", "corral"}, {"x", 60.0}, {"z", 0.0}}, "host");  // no session: no guest
    EXPECT_FALSE(event->visiting());
    // Kept from before the visit, since leaving the corral has to bring the guest back to where it
    // stood.
    const glm::vec3 from = player->global_position();
    event->visit_corral();
    ASSERT_TRUE(event->visiting());
    EXPECT_LT(glm::distance(player->global_position(), GooseCorral::CENTER + glm::vec3(1.5f, 0.1f, 4.0f)), 0.3f);
    // A message right away is read, with its numbers kept in range and unknown phases empty.
    event->on_net(Json{{"k", "hud"}, {"p", 4}, {"w", 99}, {"a", -3}, {"l", 1e9}}, "host");
    // Wave 99 is cut to the last wave, 2, the count -3 is raised to 0, and the time 1e9 is brought
    // down to the 10:00 limit.
    EXPECT_EQ(event->status_text(), "Corral Revuelto · Oleada 2/2 · 10:00 · quedan 0");
    event->on_net(Json{{"k", "hud"}, {"p", 42}}, "host");
    EXPECT_EQ(event->status_text(), "");
    event->on_net(Json{{"k", "note"}, {"s", "Oleada %d de %d"}, {"a", {3, 5}}}, "host");
    EXPECT_EQ(event->notice_text(), "Oleada 3 de 5");
    // Outside a session the visit cannot go on: the guest goes back where it stood.
    run(DT);
    EXPECT_FALSE(event->visiting());
    EXPECT_EQ(event->arena(), nullptr);
    EXPECT_LT(ground(player->global_position(), from), 0.3f);
    event->leave_corral(glm::vec3(0.0f));  // no visit: nothing
    EXPECT_LT(ground(player->global_position(), from), 0.3f);
}

TEST(GooseNotes, OnlyKnownTextsWithMatchingArgumentsAreFilled) {
    Lang lang;
    lang.set_tables(Lang::load_tables(std::string(VIRLA_SOURCE_DIR) + "/data/i18n"));
    // The global pointer refers to a local object, so it must be cleared before the test ends, or
    // later code would read a dead Lang.
    Lang::instance = &lang;
    struct Case {
        const char* text;
        Json args;
        const char* want;
    };
    // Two %d need exactly two integers: a single number, a string, a fraction or an object in
    // place of the array is refused, and so is an extra argument for a text that takes none. An
    // unknown text is refused whatever format marks it holds.
    const Case cases[] = {
        {"Oleada %d de %d", Json::array({1, 3}), "Oleada 1 de 3"},
        {"Oleada %d de %d", Json::array({1}), ""},
        {"Oleada %d de %d", Json::array({1, "x"}), ""},
        {"Oleada %d de %d", Json::array({1.5, 2}), ""},
        {"Oleada %d de %d", Json::object(), ""},
        {"¡RAMPAGE!", Json::array(), "¡RAMPAGE!"},
        {"¡RAMPAGE!", Json::array({1}), ""},
        {"%s%s%s%n unknown", Json::array({"a", "b", "c"}), ""},
        {"", Json::array(), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(GooseEvent::fill_note(c.text, c.args), c.want) << c.text;
    lang.set_language("en", false);
    // If the English table lacks this text, I18n::t returns the key itself and the Spanish wording
    // is expected; otherwise the translated pattern is filled.
    EXPECT_EQ(GooseEvent::fill_note("Oleada %d de %d", Json::array({2, 5})), I18n::t("Oleada %d de %d") == "Oleada %d de %d"
                                                                               ? "Oleada 2 de 5"
                                                                               : strf(I18n::t("Oleada %d de %d"), {2, 5}));
    Lang::instance = nullptr;
}

TEST(GoosePoints, ReceivedPointsStayInsideTheArena) {
    // Input that is not an array of three numbers falls back to the centre, so a malformed message
    // still gives a usable point.
    EXPECT_EQ(GooseEvent::read_point(Json("x")), GooseCorral::CENTER);
    EXPECT_EQ(GooseEvent::read_point(Json::array({1, 2})), GooseCorral::CENTER);
    EXPECT_EQ(GooseEvent::read_point(Json::array({1, "a", 2})), GooseCorral::CENTER);
    // The centre is at z = 600, so this point is 500 m off along x; it is pulled in to 13.5 m on
    // the same line and its height is kept.
    const glm::vec3 far = GooseEvent::read_point(Json::array({500.0, 1.0, 600.0}));
    EXPECT_NEAR(far.x, 13.5f, 1e-3f);
    EXPECT_NEAR(far.z, 600.0f, 1e-3f);
    EXPECT_NEAR(far.y, 1.0f, 1e-3f);
    const glm::vec3 near = GooseEvent::read_point(Json::array({1.0, 0.0, 602.0}));
    EXPECT_NEAR(near.x, 1.0f, 1e-4f);
    EXPECT_NEAR(near.z, 602.0f, 1e-4f);
}

}  // namespace
}  // namespace virla::test
