// The lagoon's director: which mode the date opens, entering and leaving (air, sky, weather,
// ambience), guests following the host, one boat per player at its mooring, the walker kept
// on an islet and a fall inside taking the player out.
#include <gtest/gtest.h>

#include <cmath>

#include "game/scenery/ambience.h"
#include "game/scenery/day_night.h"
#include "game/scenery/pond.h"
#include "game/scenery/weather.h"
#include "game/world/host_mirror.h"
#include "game/world/interactables.h"
#include "game/world/sea_hunt.h"
#include "game/world/lagoon_fixture.h"

namespace virla {
namespace {

using test::LagoonWorld;
using G = PartyGrounds;

class Lagoon : public LagoonWorld {
protected:
    // Walks the player into the entrance ring and waits for the ring to react.
    void step_into_ring() {
        ASSERT_TRUE(party->entrance());
        player->teleport(party->entrance()->global_position());
        run(0.1);
    }
};

TEST_F(Lagoon, DateRuleOpensThePartyOnlyOnThe19thAnd20thOfOctober) {
    struct Case {
        int month, day;
        bool party;
    };
    const Case cases[] = {{10, 18, false}, {10, 19, true}, {10, 20, true}, {10, 21, false}, {9, 19, false}, {11, 20, false}, {1, 1, false}};
    for (const Case& c : cases) {
        date = {c.month, c.day};
        EXPECT_EQ(BirthdayParty::is_birthday(), c.party) << c.month << "/" << c.day;
    }
}

TEST_F(Lagoon, TheRingOpensTheLagoonOnTheEveAndThePartyAfterMidnight) {
    date = {10, 18};
    run(2.1);
    step_into_ring();
    ASSERT_TRUE(party->is_inside());
    EXPECT_FALSE(party->fiesta);
    EXPECT_LT(ground_to(player->global_position(), G::CENTER + G::ARRIVAL), 0.5f);
    EXPECT_EQ(party->boats().size(), 1u);
    EXPECT_TRUE(party->boat_of("yo"));
    EXPECT_TRUE(party->beam());
    EXPECT_TRUE(party->sign()->visible());
    EXPECT_EQ(count_lines("[cumple] entra a la Laguna del Faro"), 1);
    // The hunt of the lagoon, on its lake, with its sign on the other side of the dock.
    ASSERT_TRUE(party->hunt());
    EXPECT_EQ(party->hunt()->lake_center, G::CENTER + G::LAKE);
    EXPECT_EQ(party->hunt()->islets.size(), 7u);
    EXPECT_EQ(party->hunt()->pond.get(), party->pond());
    EXPECT_FLOAT_EQ(party->hunt()->dock[0], G::CENTER.x + G::dock_span().shore_x);
    EXPECT_EQ(party->hunt()->sign_at, G::CENTER + glm::vec3(G::dock_span().shore_x + 3.5f, 0.0f, 5.5f));
    // The harpooner stands on the shore beside the dock, selling from her own stock.
    auto* seller = party->area()->get_node_as<Vendor>("VendedorArponera");
    ASSERT_TRUE(seller);
    EXPECT_EQ(seller->vendor_id, "arponera");
    EXPECT_FLOAT_EQ(seller->label_height, 1.95f);
    ASSERT_TRUE(party->harpooner());
    EXPECT_EQ(party->harpooner()->global_position(), seller->global_position());
    const auto d = G::dock_span();
    EXPECT_EQ(seller->global_position(), G::CENTER + glm::vec3(d.shore_x + 3.5f, 0.0f, d.axis_z - 5.5f));

    // Out through the exit ring, then in again after midnight.
    run(2.1);
    player->teleport(G::CENTER + G::EXIT);
    run(0.1);
    ASSERT_FALSE(party->is_inside());
    EXPECT_LT(ground_to(player->global_position(), party->entrance()->global_position() + glm::vec3(0, 0, 3)), 0.5f);
    date = {10, 19};
    run(2.1);
    step_into_ring();
    ASSERT_TRUE(party->is_inside());
    EXPECT_TRUE(party->fiesta);
    run(0.1);
    EXPECT_TRUE(party->boats().empty());
    EXPECT_FALSE(party->boat());
    EXPECT_FALSE(party->beam());
    EXPECT_FALSE(party->harpooner());
    EXPECT_FALSE(party->hunt());
    EXPECT_FALSE(party->area()->get_node("VendedorArponera"));
    EXPECT_FALSE(party->area()->get_node("CazaMarina"));
    EXPECT_FALSE(party->sign()->visible());
    ASSERT_TRUE(party->party_root());
    EXPECT_EQ(party->party_root()->name(), "Cumple");
    EXPECT_EQ(count_lines("[cumple] entra a la fiesta de Dorquel"), 1);
}

TEST_F(Lagoon, TheRingWaitsTwoSecondsAfterEachEnterOrLeave) {
    step_into_ring();  // 0.2 s after the start
    EXPECT_FALSE(party->is_inside());
    run(2.0);
    EXPECT_TRUE(party->is_inside());
    // Straight onto the exit ring: nothing until 2 s have passed.
    player->teleport(G::CENTER + G::EXIT);
    run(1.5);
    EXPECT_TRUE(party->is_inside());
    run(0.6);
    EXPECT_FALSE(party->is_inside());
}

TEST_F(Lagoon, EnteringStillsTheSkyClearsTheAirAndTheWeatherLeavingGivesThemBack) {
    auto* weather = world->make_child<Weather>();
    BirthdayParty::install();
    EXPECT_FALSE(Ambience::party_holds_player());
    party->enter(false);
    EXPECT_TRUE(DayNight::clear_air);
    EXPECT_DOUBLE_EQ(DayNight::shown_time, BirthdayParty::PARTY_TIME);
    ASSERT_TRUE(weather->follow.has_value());
    EXPECT_EQ(*weather->follow, glm::vec3(0.0f));
    EXPECT_TRUE(Ambience::party_holds_player());
    party->leave();
    EXPECT_FALSE(DayNight::clear_air);
    EXPECT_DOUBLE_EQ(DayNight::shown_time, -1.0);
    EXPECT_FALSE(weather->follow.has_value());
    EXPECT_FALSE(Ambience::party_holds_player());
    // Once the lake show has run, the dusk is shown on entry.
    party->show_done = true;
    party->enter(true);
    EXPECT_DOUBLE_EQ(DayNight::shown_time, BirthdayParty::SHOW_DUSK);
    party->leave();
    // A guest leaves the host's weather alone.
    join(false);
    weather->follow = glm::vec3(0.4f, 0.2f, 0.1f);
    party->enter(false);
    EXPECT_EQ(*weather->follow, glm::vec3(0.4f, 0.2f, 0.1f));
    EXPECT_TRUE(DayNight::clear_air);
    party->leave();
    EXPECT_TRUE(weather->follow.has_value());
    Ambience::party_holds_player = nullptr;
}

TEST_F(Lagoon, TheHostTellsGuestsWhereItGoes) {
    join(true);
    player->teleport({12.0f, 0.0f, -30.0f});
    run(0.1);
    const glm::vec3 before = player->global_position();
    party->enter(true);
    auto travel = session.of("travel");
    ASSERT_EQ(travel.size(), 1u);
    EXPECT_EQ(travel[0]["place"], "cumple");
    EXPECT_EQ(travel[0]["f"], true);
    EXPECT_NEAR(travel[0]["x"].get<float>(), before.x, 1e-3f);
    EXPECT_NEAR(travel[0]["z"].get<float>(), before.z, 1e-3f);
    EXPECT_EQ(BirthdayParty::clock_fields(), (Json{{"in", "cumple"}, {"f", true}}));
    // The host's clock event says where it is.
    EXPECT_EQ(HostMirror().clock_event()["in"], "cumple");
    EXPECT_EQ(HostMirror().clock_event()["f"], true);
    party->leave();
    travel = session.of("travel");
    ASSERT_EQ(travel.size(), 2u);
    EXPECT_EQ(travel[1], (Json{{"place", "back"}}));
    EXPECT_EQ(BirthdayParty::clock_fields(), (Json{{"in", ""}, {"f", true}}));
    // Leaving again while outside says nothing more and moves nobody; the host ignores
    // others' travel.
    player->teleport({12.0f, 0.0f, -30.0f});
    party->leave();
    EXPECT_EQ(session.of("travel").size(), 2u);
    EXPECT_LT(ground_to(player->global_position(), {12.0f, 0.0f, -30.0f}), 0.01f);
    party->on_travel({{"place", "cumple"}, {"f", false}}, "g");
    EXPECT_FALSE(party->is_inside());
    // Offline nothing is sent at all.
    session.in = false;
    party->enter(false);
    party->leave();
    EXPECT_EQ(session.sent.size(), 2u);
}

TEST_F(Lagoon, GuestsFollowTheHostsTravelAndClock) {
    join(false);
    // A guest in the ring is refused, every 2 s while it stands there.
    auto& said = messages();
    run(2.1);
    step_into_ring();
    EXPECT_FALSE(party->is_inside());
    run(2.1);
    EXPECT_EQ(std::count(said.begin(), said.end(), BirthdayParty::GUESTS_WAIT), 2);
    EXPECT_FALSE(party->is_inside());

    // The host's entry pulls the guest in, wherever it is, in the host's mode.
    player->teleport({-50.0f, 0.0f, 60.0f});
    party->on_travel({{"place", "cumple"}, {"f", false}, {"x", 0}, {"z", 0}}, "h");
    EXPECT_TRUE(party->is_inside());
    EXPECT_FALSE(party->fiesta);
    // Inside in the other mode: it switches.
    party->on_travel({{"place", "cumple"}, {"f", true}}, "h");
    EXPECT_TRUE(party->fiesta);
    party->on_travel({{"place", "back"}}, "h");
    EXPECT_FALSE(party->is_inside());

    // The clock brings a late guest in once; a clock without the place lets nobody out.
    party->on_clock({{"t", 0.3}, {"in", "cumple"}, {"f", false}}, "h");
    EXPECT_TRUE(party->is_inside());
    EXPECT_FALSE(party->fiesta);
    party->on_clock({{"in", ""}, {"f", false}}, "h");
    EXPECT_TRUE(party->is_inside());
    // A guest that walked out stays out on the next clocks until the host enters again.
    party->leave();
    party->on_clock({{"in", ""}, {"f", false}}, "h");
    EXPECT_FALSE(party->is_inside());
    party->on_clock({{"in", "cumple"}, {"f", true}}, "h");
    EXPECT_TRUE(party->is_inside());
    EXPECT_TRUE(party->fiesta);
    party->leave();
    party->on_clock({{"in", "cumple"}, {"f", true}}, "h");
    EXPECT_FALSE(party->is_inside());
    party->on_travel({{"place", "cumple"}, {"f", true}}, "h");
    EXPECT_TRUE(party->is_inside());
    // The handlers answer through the online service's routing.
    party->on_travel({{"place", "back"}}, "h");
    EXPECT_TRUE(Online::get().handles("travel"));
    EXPECT_TRUE(Online::get().handles("clock"));
    EXPECT_TRUE(Online::get().handles("cumple"));
}

TEST_F(Lagoon, EachPlayerGetsABoatAtTheMooringOfItsPlaceInTheList) {
    join(false);
    add_remote("k", "Kira");
    add_remote("z", "Zed");
    party->enter(false);
    const glm::vec3 first = G::CENTER + G::first_mooring();
    // Sorted owners: k, m, z.
    const std::string owners[] = {"k", "m", "z"};
    ASSERT_EQ(party->boats().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(owners[i]);
        Sailboat* b = party->boat_of(owners[i]);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->name(), "Velero_" + owners[i]);
        EXPECT_EQ(*b->home_point, G::mooring(first, i));
        EXPECT_FLOAT_EQ(b->home_yaw, 3.14159265f / 2.0f);
        EXPECT_TRUE(b->islets.size() == 7u);
        EXPECT_EQ(b->islands.size(), 13u);
    }
    EXPECT_EQ(party->boat_of("k")->boat_name, "Kira");
    EXPECT_EQ(party->boat_of("m")->boat_name, "Miso");
    EXPECT_EQ(party->boat(), party->boat_of("m"));

    // A late joiner takes its place of the moment; the others keep theirs.
    add_remote("a", "Ana");
    run(DT);
    EXPECT_EQ(*party->boat_of("a")->home_point, G::mooring(first, 0));
    EXPECT_EQ(*party->boat_of("k")->home_point, G::mooring(first, 0));
    EXPECT_EQ(*party->boat_of("z")->home_point, G::mooring(first, 2));

    // A boat whose owner left goes, unless the local player sits on it.
    session.team = {"m", "z", "k"};
    Sailboat* kira = party->boat_of("k");
    kira->board();
    ASSERT_TRUE(kira->is_aboard());
    EXPECT_EQ(party->boat(), kira);
    world->get_node("Remote_k")->queue_free();
    world->get_node("Remote_z")->queue_free();
    run(2 * DT);
    EXPECT_TRUE(party->boat_of("k"));
    EXPECT_FALSE(party->boat_of("z"));
}

TEST_F(Lagoon, OfflineTheLocalBoatIsYoursAndNothingIsSent) {
    party->enter(false);
    ASSERT_EQ(party->boats().size(), 1u);
    Sailboat* b = party->boat_of("yo");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->owner_id, "yo");
    b->board();
    run(0.5);
    b->get_off(true);
    EXPECT_TRUE(session.sent.empty());
}

TEST_F(Lagoon, AWalkerNearAnIsletsEdgeIsPutBackOnIt) {
    party->enter(false);
    const G::Islet& islet = G::ISLETS[2];
    const glm::vec3 c = G::islet_world(islet);
    struct Case {
        float at, expect;
    };
    const Case cases[] = {{1.3f, 1.05f}, {1.59f, 1.05f}, {1.7f, 1.7f}, {0.9f, 0.9f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.at);
        player->set_physics_process(false);
        player->set_global_position(c + glm::vec3(0.6f, 0.0f, 0.8f) * (k.at * islet.radius) + glm::vec3(0, 0.5f, 0));
        tree.frame(DT);
        EXPECT_NEAR(ground_to(player->global_position(), c), k.expect * islet.radius, 1e-3f);
        EXPECT_NEAR(player->global_position().y, 0.5f, 1e-4f);  // height kept
    }
    // Aboard, the rule leaves the player to the boat.
    Sailboat* b = party->boat();
    b->board();
    b->set_global_position(c + glm::vec3(1.3f * islet.radius, 0, 0));
    tree.frame(DT);
    EXPECT_NEAR(ground_to(player->global_position(), c), ground_to(b->seat_point(0), c), 0.5f);
}

TEST_F(Lagoon, LeavingCancelsTheHuntsRound) {
    party->enter(false);
    run(0.1);
    SeaHunt* hunt = party->hunt();
    ASSERT_TRUE(hunt);
    ASSERT_TRUE(hunt->start());
    EXPECT_TRUE(hunt->running);
    party->leave();
    EXPECT_FALSE(hunt->running);
    // Coming back keeps the same hunt.
    run(2.1);
    party->enter(false);
    EXPECT_EQ(party->hunt(), hunt);
}

TEST_F(Lagoon, AFallInsideTakesThePlayerOutOnRespawn) {
    party->enter(false);
    Sailboat* b = party->boat();
    b->board();
    // Left on the lake, then fallen.
    combat->take_damage(1000000, nullptr, 0.99);
    run_until([&] { return !combat->respawning(); }, 20.0);
    EXPECT_FALSE(party->is_inside());
    EXPECT_FALSE(DayNight::clear_air);
    EXPECT_DOUBLE_EQ(DayNight::shown_time, -1.0);
    EXPECT_FALSE(player->aboard.get());
    EXPECT_FALSE(b->is_aboard());
    // It comes back where a fall comes back, not on the dock.
    EXPECT_LT(ground_to(player->global_position(), player->respawn_point()), 1.0f);
    run(0.5);
    EXPECT_LT(ground_to(player->global_position(), player->respawn_point()), 1.0f);
}

TEST_F(Lagoon, TheAreaHasItsLakeDockWallIsletsRingAndSign) {
    party->enter(false);
    Node3D* area = party->area();
    ASSERT_TRUE(area);
    EXPECT_EQ(area->global_position(), G::CENTER);
    ASSERT_TRUE(party->pond());
    EXPECT_EQ(party->pond()->radii, G::LAKE_RADII);
    EXPECT_FALSE(party->pond()->get_node("WaterCollision"));
    for (const char* n : {"Piso", "Muelle/Tablas", "Muelle/Juntas", "Muelle/Pilotes", "Orilla", "AnilloSalida", "Cartel", "Islote0", "Islote6"})
        EXPECT_TRUE(area->get_node(n)) << n;
    EXPECT_EQ(area->get_node("Orilla")->children().size(), 160u + 3u);
    auto* posts = area->get_node_as<MultiMeshInstance3D>("Muelle/Pilotes");
    EXPECT_EQ(posts->multimesh->instance_count(), 12);
    EXPECT_EQ(area->get_node_as<MultiMeshInstance3D>("Muelle/Juntas")->multimesh->instance_count(), 30);
    // The player stands on the dock's floor off the landing spot.
    player->teleport(G::CENTER + G::landing() + glm::vec3(6.0f, 0.2f, 0));
    run(0.3);
    EXPECT_NEAR(player->global_position().y, 0.0f, 0.2f);
    EXPECT_FALSE(player->aboard.get());
}

TEST_F(Lagoon, TheShoreWallFollowsTheShoreAndTheDockLiesOnItsLine) {
    party->enter(false);
    Node3D* area = party->area();
    const G::DockSpan d = G::dock_span();
    auto* deck = area->get_node_as<Node3D>("Muelle/Tablas");
    ASSERT_TRUE(deck);
    EXPECT_NEAR(deck->position().x, d.end_x + 9.0f, 1e-4f);  // from the lake end to 2 m onto land
    EXPECT_NEAR(deck->position().z, G::LAKE.z, 1e-4f);
    // Every shore piece sits on the shore line, 1 m up, none in the dock's opening.
    int on_shore = 0;
    for (const auto& c : area->get_node("Orilla")->children()) {
        auto* shape = dynamic_cast<Node3D*>(c.get());
        ASSERT_TRUE(shape);
        EXPECT_FLOAT_EQ(shape->position().y, 1.0f);
        const glm::vec2 off(shape->position().x - G::LAKE.x, shape->position().z - G::LAKE.z);
        float nearest = 1e9f;
        for (int k = 0; k < 3200; ++k) nearest = std::min(nearest, glm::length(off - G::shore(6.2831853f * k / 3200)));
        if (nearest < 0.3f) ++on_shore;
    }
    EXPECT_EQ(on_shore, 160);
}

TEST_F(Lagoon, PartyBuntingAndBalloonsRingTheCircle) {
    party->enter(true);
    run(0.5);
    auto* balloons = party->party_root()->get_node_as<MultiMeshInstance3D>("Globos");
    ASSERT_TRUE(balloons);
    ASSERT_EQ(balloons->multimesh->instance_count(), 18);
    const float pi = 3.14159265f;
    for (int i : {0, 5, 17}) {
        SCOPED_TRACE(i);
        const glm::vec3 p(balloons->multimesh->instance_transform(i)[3]);
        const float a = (40.0f + 280.0f * i / 17.0f) * pi / 180.0f;
        const float r = G::RADIUS - 2.5f + 0.7f * (i % 3);
        EXPECT_NEAR(p.x, std::sin(a) * r, 1e-3f);
        EXPECT_NEAR(p.z, std::cos(a) * r, 1e-3f);
        EXPECT_NEAR(p.y, 4.2f + 0.5f * (i % 4), 0.26f);
    }
    auto* flags = party->party_root()->get_node_as<MultiMeshInstance3D>("Banderines");
    ASSERT_TRUE(flags);
    ASSERT_EQ(flags->multimesh->instance_count(), 84);
    for (int k = 0; k < 7; ++k) {
        // The last post has no flags; the others hang in a curve, lowest in the middle.
        EXPECT_EQ(glm::length(glm::vec3(flags->multimesh->instance_transform(77 + k)[0])), 0.0f);
        const float t = (k + 0.5f) / 7.0f;
        EXPECT_NEAR(flags->multimesh->instance_transform(k)[3].y, 3.4f - 0.6f * std::sin(pi * t), 1e-4f);
    }
    EXPECT_NE(glm::length(glm::vec3(flags->multimesh->instance_transform(70)[0])), 0.0f);
}

TEST_F(Lagoon, TheHostFollowsNoClock) {
    join(true);
    party->on_clock({{"in", "cumple"}, {"f", true}}, "g");
    EXPECT_FALSE(party->is_inside());
    // Nor does anyone outside a session.
    session.in = false;
    party->on_clock({{"in", "cumple"}, {"f", true}}, "g");
    party->on_travel({{"place", "cumple"}, {"f", true}}, "g");
    EXPECT_FALSE(party->is_inside());
}

}  // namespace
}  // namespace virla
