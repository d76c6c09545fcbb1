// The test panel's goose, birthday and sea-hunt buttons driving the world's real events: the
// goose comes, the corral starts and its boss is called; the party and the lagoon are entered
// and the lagoon's hunt begins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/button.h"
#include "game/services/world_clock.h"
#include "game/style/ui_theme.h"
#include "game/ui/admin_panel.h"
#include "game/world/birthday_party.h"
#include "game/world/goose_fixture.h"
#include "game/world/sea_hunt.h"

namespace virla::test {
namespace {

// Adds a clock, the birthday party and an open panel to the goose world, so a button press runs
// through the real event code. The world owns the three nodes; the raw pointers here only borrow
// them.
class PanelOnEvents : public GooseWorld {
protected:
    void SetUp() override {
        GooseWorld::SetUp();
        // An ASSERT that fails in the base SetUp only leaves that function, so without this check
        // the lines below would use a world that may not exist.
        if (HasFatalFailure()) return;
        UiTheme::cue_played = [this](const std::string& cue) { cues.push_back(cue); };
        // A fixed date keeps the result independent of the day on which the tests run.
        BirthdayParty::today = [] { return std::pair{6, 1}; };
        clock = world->add_child(std::make_unique<WorldClock>(registry->progression));
        WorldClock::instance = clock;
        party = world->make_child<BirthdayParty>();
        auto made = std::make_unique<AdminPanel>();
        // The player is set before the panel joins the tree, so the panel never runs there without
        // one.
        made->player = player;
        panel = world->add_child(std::move(made));
        run(0.1);
        panel->open();
        // Drops the sounds of opening the panel, so that tests see only those of their own
        // presses.
        cues.clear();
    }
    // The hooks and the static clock pointer are cleared before the world goes; they would
    // otherwise outlast the fixture and the clock they refer to.
    void TearDown() override {
        UiTheme::cue_played = nullptr;
        BirthdayParty::today = nullptr;
        WorldClock::instance = nullptr;
        GooseWorld::TearDown();
    }
    // Clears the cues first, so they describe this press alone, then runs one step for the
    // button's effect. A missing button ends only this helper, not the calling test.
    void press(const std::string& text) {
        Button* b = panel->button(text);
        ASSERT_NE(b, nullptr) << text;
        cues.clear();
        b->press();
        run(DT);
    }
    bool logged(const std::string& line) const {
        for (const auto& [level, l] : lines)
            if (l == line) return true;
        return false;
    }
    // Distance on the ground: height is ignored, so uneven terrain does not count.
    float ground_to(const glm::vec3& a, const glm::vec3& b) const { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

    WorldClock* clock = nullptr;
    BirthdayParty* party = nullptr;
    AdminPanel* panel = nullptr;
    std::vector<std::string> cues;
};

TEST_F(PanelOnEvents, GooseButtonsBringTheGooseStartTheCorralAndCallItsBoss) {
    // Read before the press, as the goose is expected 4 units ahead of where the player stood at
    // that moment.
    const glm::vec3 at = player->global_position();
    const glm::vec3 ahead = player->forward();
    press("Ganso acá");
    EXPECT_EQ(cues, std::vector<std::string>{"click"});
    EXPECT_TRUE(logged("[admin] Ganso Loco: summon_here"));
    ASSERT_NE(event->spot(), nullptr) << "the goose stands in front of the player";
    EXPECT_NEAR(ground_to(event->spot()->global_position(), at + ahead * 4.0f), 0.0f, 0.5f);

    press("¡Rampage!");
    EXPECT_EQ(cues, std::vector<std::string>{"click"});
    EXPECT_TRUE(logged("[admin] Ganso Loco: start_now"));
    EXPECT_TRUE(event->is_running());
    ASSERT_NE(event->arena(), nullptr);
    EXPECT_LT(ground_to(player->global_position(), GooseCorral::CENTER), 6.0f) << "the player is taken to the corral";

    // While the event runs the goose cannot be summoned again.
    press("Ganso acá");
    EXPECT_EQ(cues, std::vector<std::string>{"error"});

    // Waits at most 600 steps for the waves and stops as soon as they begin; the ASSERT below
    // turns a timeout into a failure. The boss can be called only from that phase.
    for (int i = 0; i < 600 && event->phase != GooseEvent::Phase::WAVES; ++i) run(DT);
    ASSERT_EQ(event->phase, GooseEvent::Phase::WAVES);
    press("Jefe ya");
    EXPECT_EQ(cues, std::vector<std::string>{"click"});
    EXPECT_TRUE(logged("[admin] Ganso Loco: skip_to_boss"));
    // Gives the event time to change phase and bring the boss in.
    run(0.5);
    EXPECT_EQ(event->phase, GooseEvent::Phase::BOSS);
    EXPECT_NE(event->boss(), nullptr);
}

TEST_F(PanelOnEvents, BirthdayButtonsEnterThePartyOrTheLagoonAndStartItsHunt) {
    // No hunt exists before the lagoon was built: "Caza" does nothing, quietly.
    press("Caza");
    EXPECT_TRUE(cues.empty());
    EXPECT_EQ(SeaHunt::instance, nullptr);

    press("A la fiesta");
    EXPECT_TRUE(cues.empty());
    EXPECT_TRUE(party->is_inside());
    EXPECT_TRUE(party->fiesta);
    EXPECT_LT(ground_to(player->global_position(), BirthdayParty::CENTER + BirthdayParty::ARRIVAL), 1.0f);
    // Leaving first makes sure that being inside again is the lagoon button's doing. Both buttons
    // arrive at the same point, so the fiesta flag is what tells them apart.
    party->leave();
    run(0.1);

    press("A la laguna");
    EXPECT_TRUE(cues.empty());
    EXPECT_TRUE(party->is_inside());
    EXPECT_FALSE(party->fiesta);
    EXPECT_LT(ground_to(player->global_position(), BirthdayParty::CENTER + BirthdayParty::ARRIVAL), 1.0f);
    ASSERT_NE(party->hunt(), nullptr);
    // Entering the lagoon builds the hunt but does not start it; that takes the next press.
    EXPECT_FALSE(party->hunt()->running);

    press("Caza");
    EXPECT_TRUE(cues.empty());
    EXPECT_EQ(SeaHunt::instance, party->hunt());
    EXPECT_TRUE(party->hunt()->running);
    // The expected seconds come from the tuning, so changing the round's length does not break the
    // test.
    EXPECT_TRUE(logged("[caza] empieza (" + std::to_string(static_cast<int>(cfg().sea_round_seconds)) + " s)"));

    // "A la entrada" puts the player just south of the mushroom ring, quietly.
    press("A la entrada");
    EXPECT_TRUE(cues.empty());
    // The panel sets this position directly, hence the tight tolerance compared with the arrivals
    // above.
    EXPECT_LT(ground_to(player->global_position(), BirthdayParty::ENTRANCE + glm::vec3(0.0f, 0.0f, 3.0f)), 1e-3f);
}

}  // namespace
}  // namespace virla::test
