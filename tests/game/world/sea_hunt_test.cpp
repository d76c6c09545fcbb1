// The sea hunt as the player alone runs it: monsters rise on the lake and stay in the
// water, kills of the round's monsters score, the clock ends the round with the payout,
// and the sign and the score panel say what is going on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/rules/sea_hunt_rules.h"
#include "engine/render/nodes.h"
#include "game/mobs/mob.h"
#include "game/world/sea_hunt.h"
#include "game/world/world_fixture.h"

namespace virla::test {
namespace {

class SeaHuntTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        player->combat->message.connect([this](const std::string& m) { messages.push_back(m); });
        auto h = std::make_unique<SeaHunt>("Caza");
        h->lake_center = LAKE;
        h->lake_radii = {30.0f, 20.0f};
        h->islets = {glm::vec3(LAKE.x + 10.0f, LAKE.z, 3.0f)};
        h->sign_at = LAKE + glm::vec3(-34.0f, 0.0f, 0.0f);
        // Rolls walk a fixed list so spawn spots and picks repeat.
        h->roll = [this] {
            const double r = rolls_[next_roll_++ % rolls_.size()];
            return r;
        };
        hunt = world->add_child(std::move(h));
        player->set_global_position(LAKE + glm::vec3(-26.0f, 0.0f, 0.0f));
        run(0.1);
    }
    std::vector<Mob*> monsters() const {
        std::vector<Mob*> out;
        for (const auto& c : hunt->children())
            if (auto* m = dynamic_cast<Mob*>(c.get()); m && !m->is_dead() && !m->is_queued_for_deletion()) out.push_back(m);
        return out;
    }
    void kill(Mob* m) { m->take_damage(100000000, player); }

    static inline const glm::vec3 LAKE{60.0f, 0.0f, 40.0f};
    SeaHunt* hunt = nullptr;
    std::vector<std::string> messages;
    std::vector<double> rolls_{0.1, 0.7, 0.35, 0.9, 0.55, 0.2, 0.8, 0.45};
    std::size_t next_roll_ = 0;
};

TEST_F(SeaHuntTest, ARoundSpawnsInTheWaterScoresKillsAndPaysTheWinner) {
    const auto sign_says = [&] {
        for (const auto& c : hunt->find_child("CartelCaza", true)->children())
            if (auto* l = dynamic_cast<Label3D*>(c.get())) return l->text();
        return std::string("(no label)");
    };
    EXPECT_EQ(sign_says(), "Caza marina\n(F: empezar)");
    ASSERT_TRUE(hunt->start());
    EXPECT_FALSE(hunt->start()) << "a second start over a running round";
    EXPECT_EQ(messages.back(), "¡Empieza la caza marina! El que más puntos junte se lleva el premio");
    EXPECT_EQ(sign_says(), "Caza marina\n(en marcha)");
    // The panel's clock: whole minutes and two-digit seconds of the time left.
    auto clock = [](double left) {
        const auto secs = static_cast<int64_t>(left);
        const std::string seconds = std::to_string(secs % 60);
        return std::to_string(secs / 60) + ":" + (seconds.size() < 2 ? "0" : "") + seconds;
    };
    EXPECT_EQ(hunt->panel_title(), "Caza marina · " + clock(cfg().sea_round_seconds));
    run(cfg().sea_respawn_every * 6 + 0.5);
    const auto alive = monsters();
    EXPECT_EQ(static_cast<int64_t>(alive.size()), SeaHuntRules::alive_target(cfg(), 1));
    for (Mob* m : alive) {
        const glm::vec3 p = m->global_position();
        const glm::vec2 off(p.x - LAKE.x, p.z - LAKE.z);
        EXPECT_LE(std::pow(off.x / 30.0f, 2.0f) + std::pow(off.y / 20.0f, 2.0f), 1.0f) << "outside the lake";
        EXPECT_GE(glm::length(glm::vec2(p.x - (LAKE.x + 10.0f), p.z - LAKE.z)), 3.0f * 1.1f + SeaHunt::ISLET_MARGIN - 0.01f);
        EXPECT_EQ(SeaHuntRules::points_for(cfg(), m->mob_id) > 0, true) << m->mob_id;
    }

    // A monster that wanders onto the shore is back in the water after one step.
    alive.back()->set_global_position(LAKE + glm::vec3(0.0f, 0.0f, 19.5f));
    run(2 * DT);
    EXPECT_LE(glm::length(glm::vec2(alive.back()->global_position().x - LAKE.x, alive.back()->global_position().z - LAKE.z)),
              20.0f - SeaHunt::SHORE_MARGIN + 0.3f);

    // A kill of one of the round's monsters scores its points for the player; another mob's does not.
    Mob* prey = alive.front();
    const int64_t worth = SeaHuntRules::points_for(cfg(), prey->mob_id);
    Mob* stranger = add_mob(prey->mob_id, 1, LAKE + glm::vec3(-20.0f, 0.0f, 5.0f));
    kill(stranger);
    kill(prey);
    run(0.1);
    EXPECT_EQ(hunt->scores, (SeaHuntRules::Scores{{"yo", worth}}));
    EXPECT_EQ(hunt->panel_rows(), (std::vector<std::string>{"1. Miso · " + std::to_string(worth)}));
    // The clock reads whole minutes and two-digit seconds of the time left.
    run(hunt->time_left - 60.5);
    EXPECT_EQ(hunt->panel_title(), "Caza marina · 1:00");
    run(51.0);
    EXPECT_EQ(hunt->panel_title(), "Caza marina · 0:09");

    // Time up: the boss came once, every monster vanishes, the winner is paid points and prize.
    const int64_t gold_before = character().gold;
    run(hunt->time_left + 0.5);
    EXPECT_FALSE(hunt->running);
    EXPECT_TRUE(monsters().empty());
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         "¡Salió la Ballena Abisal! Vale " + std::to_string(SeaHuntRules::points_for(cfg(), cfg().sea_boss)) + " puntos"),
              1);
    const int64_t pay = SeaHuntRules::gold(cfg(), worth, true);
    EXPECT_EQ(character().gold, gold_before + pay);
    EXPECT_GE(character().inventory.count_of(cfg().sea_prize_jewel), 1);
    EXPECT_EQ(messages.back().rfind("¡Ganaste la caza marina! +" + std::to_string(pay) + " de oro y ", 0), 0u) << messages.back();
    EXPECT_EQ(hunt->panel_title(), "Ganó Miso");
    EXPECT_EQ(sign_says(), "Caza marina\nÚltima: ganó Miso\n(F: otra)");
}

TEST_F(SeaHuntTest, NobodyScoringPaysNothingAndCancellingLeavesNoTrace) {
    const int64_t gold_before = character().gold;
    ASSERT_TRUE(hunt->start());
    run(hunt->time_left + 0.5);
    EXPECT_EQ(messages.back(), "Terminó la caza: nadie sumó puntos");
    EXPECT_EQ(character().gold, gold_before);
    EXPECT_EQ(hunt->panel_title(), "Caza marina");

    ASSERT_TRUE(hunt->start());
    run(cfg().sea_respawn_every * 2 + 0.5);
    ASSERT_FALSE(monsters().empty());
    hunt->cancel();
    run(3.0);
    EXPECT_TRUE(monsters().empty());
    EXPECT_FALSE(hunt->running);
    EXPECT_EQ(character().gold, gold_before);
    for (const auto* d : drops()) ADD_FAILURE() << "a vanished monster left a drop at " << d->global_position().x;
}

TEST_F(SeaHuntTest, MonstersAreKeptInsideTheShoreOffTheIsletsAndBesideTheDock) {
    hunt->lake_radii = {40.0f, 40.0f};
    hunt->dock = {LAKE.x + 30.0f, LAKE.x + 18.0f, LAKE.z, 1.5f};
    struct Case {
        glm::vec3 at;
        glm::vec3 want;
    };
    const float shore = 40.0f - SeaHunt::SHORE_MARGIN;  // no lake object: the smaller radius
    const float islet = 3.0f * 1.1f + SeaHunt::ISLET_MARGIN;
    const Case cases[] = {
        {LAKE + glm::vec3(0, 0, 5), LAKE + glm::vec3(0, 0, 5)},                        // open water: untouched
        {LAKE + glm::vec3(0, 1.5f, 60), LAKE + glm::vec3(0, 1.5f, shore)},             // pulled in, height kept
        {LAKE + glm::vec3(10.5f, 0, 0), LAKE + glm::vec3(10.0f + islet, 0, 0)},        // pushed off the islet
        {LAKE + glm::vec3(10.0f, 0, 0), LAKE + glm::vec3(10.0f + islet, 0, 0)},        // at its centre: along +x
        {LAKE + glm::vec3(16.5f, 0, 1.0f), LAKE + glm::vec3(16.5f, 0, 3.5f)},          // beside the dock, own side
        {LAKE + glm::vec3(16.5f, 0, -1.0f), LAKE + glm::vec3(16.5f, 0, -3.5f)},
        {LAKE + glm::vec3(16.5f, 0, 0.0f), LAKE + glm::vec3(16.5f, 0, 3.5f)},          // on the axis: the +z side
        {LAKE + glm::vec3(15.5f, 0, 1.0f), LAKE + glm::vec3(15.5f, 0, 1.0f)},          // past the dock's end
    };
    for (const Case& c : cases) {
        const glm::vec3 got = hunt->kept_in_water(c.at);
        EXPECT_NEAR(got.x, c.want.x, 1e-3f) << c.at.x - LAKE.x << "," << c.at.z - LAKE.z;
        EXPECT_NEAR(got.y, c.want.y, 1e-3f);
        EXPECT_NEAR(got.z, c.want.z, 1e-3f) << c.at.x - LAKE.x << "," << c.at.z - LAKE.z;
    }
}

TEST_F(SeaHuntTest, SpawnSpotsAvoidIsletsAndFallBackToTheCentre) {
    // Every try on one islet that covers the whole lake: the centre.
    hunt->islets = {glm::vec3(LAKE.x, LAKE.z, 40.0f)};
    EXPECT_EQ(hunt->spawn_spot([] { return 0.5; }), LAKE);
    // Otherwise never within radius × 1.1 + 3.2 of an islet.
    hunt->islets = {glm::vec3(LAKE.x + 5.0f, LAKE.z, 4.0f)};
    for (int i = 0; i < 50; ++i) {
        const glm::vec3 spot = hunt->spawn_spot(hunt->roll);
        EXPECT_GE(glm::length(glm::vec2(spot.x - (LAKE.x + 5.0f), spot.z - LAKE.z)), 4.0f * 1.1f + 3.2f - 1e-3f);
    }
}

TEST_F(SeaHuntTest, ThePanelShowsTheBestFiveAndTheSignRefusesNothingAlone) {
    hunt->on_net(Json{{"k", "end"}, {"w", "yo"}, {"s", {{"yo", 50}}}});  // the authority ignores peers
    EXPECT_TRUE(hunt->scores.empty());
    hunt->scores = {{"a", 1}, {"b", 7}, {"c", 3}, {"d", 3}, {"e", 2}, {"yo", 9}};
    const auto rows = hunt->panel_rows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], "1. Miso · 9");
    EXPECT_EQ(rows[1], "2. ? · 7");
    EXPECT_EQ(rows[4], "5. ? · 2");
    hunt->scores.clear();
    // The sign starts the round for the player alone.
    auto* sign = dynamic_cast<HuntSign*>(hunt->find_child("CartelCaza", true));
    ASSERT_NE(sign, nullptr);
    EXPECT_FLOAT_EQ(sign->reach(), 2.6f);
    sign->interact();
    EXPECT_TRUE(hunt->running);
    // Out of the world, it is no longer the live hunt.
    EXPECT_EQ(SeaHunt::instance, hunt);
    auto kept = world->remove_child(hunt);
    EXPECT_EQ(SeaHunt::instance, nullptr);
}

}  // namespace
}  // namespace virla::test
