// The lagoon's sailboat: boarding and its seats, steering (speed, boost, acceleration,
// turning, astern), the shore and the keep-out circles, sailing home, getting off, the boat's
// events and their rate, two helms at once, and events that may not move a boat.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/nodes.h"
#include "game/camera/game_camera.h"
#include "game/scenery/day_night.h"
#include "game/scenery/pond.h"
#include "game/scenery/weather.h"
#include "game/world/lagoon_fixture.h"

namespace virla {
namespace {

using test::LagoonWorld;
using G = PartyGrounds;
constexpr float PI = 3.14159265f;

class Boat : public LagoonWorld {
protected:
    // Into the lagoon, with the own boat ready (as "m" when joined).
    Sailboat* lagoon() {
        party->enter(false);
        run(DT);
        return party->boat();
    }
    // Puts a boat out on open water facing along yaw, nobody aboard.
    void out_on_the_lake(Sailboat* b, float yaw = 0.0f) {
        b->set_global_position(G::CENTER + G::LAKE + glm::vec3(20.0f, -0.5f, 10.0f));
        b->set_rotation({0.0f, yaw, 0.0f});
    }
    Json board(int seat, const std::string& owner) { return {{"k", "board"}, {"s", seat}, {"b", owner}}; }
    Json pose(float x, float z, float r, const std::string& owner) {
        return {{"k", "boat"}, {"p", Json::array({x, z})}, {"r", r}, {"b", owner}};
    }
};

TEST_F(Boat, BoardingTheOwnBoatTakesTheHelmAndTheCameraRides) {
    join(false);
    Sailboat* b = lagoon();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->owner_id, "m");
    auto& said = messages();
    int boarded = 0;
    b->boarded.connect([&] { ++boarded; });
    b->interact();
    EXPECT_TRUE(b->is_aboard());
    EXPECT_EQ(b->seat(), 0);
    EXPECT_EQ(b->driver, "m");
    EXPECT_EQ(boarded, 1);
    EXPECT_EQ(player->aboard.get(), b);
    EXPECT_EQ(camera->ride.get(), b);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "F: bajar · moverse: navegar · Shift: a toda vela");
    const auto sent = session.of("cumple", "board");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Json{{"k", "board"}, {"s", 0}, {"b", "m"}}));
    EXPECT_EQ(count_lines("[cumple] sube al velero (al timón)"), 1);
    run(0.2);
    // The rider sits at the helm, rocking with the hull, facing the bow; no hint while aboard.
    EXPECT_LT(glm::distance(player->global_position(), b->seat_point(0)), 0.05f);
    EXPECT_NEAR(std::remainder(player->model->rotation().y - (b->yaw() + PI), 2 * PI), 0.0f, 1e-4f);
    EXPECT_FALSE(b->hint()->visible());
    // Boarding again does nothing.
    b->board();
    EXPECT_EQ(session.of("cumple", "board").size(), 1u);
}

TEST_F(Boat, SteeringSpeedBoostAccelerationTurningAndAstern) {
    Sailboat* b = lagoon();
    out_on_the_lake(b, 0.0f);
    b->board();
    // Ahead: 2.4 m/s² more each second, up to 9 m/s.
    const float start = b->speed();
    hold("move_forward");
    run(1.0);
    EXPECT_NEAR(b->speed(), start + 2.4f, 0.05f);
    run(4.0);
    EXPECT_NEAR(b->speed(), Sailboat::SPEED, 1e-3f);
    // The bow is -z at yaw 0: it went that way.
    EXPECT_LT(b->global_position().z, G::CENTER.z + G::LAKE.z + 10.0f - 20.0f);
    // Full sail: the boost is full in two thirds of a second, the top 15.3 m/s.
    hold("run");
    run(0.35);
    EXPECT_GT(b->boost(), 0.45f);
    EXPECT_LT(b->boost(), 0.6f);
    run(0.35);
    EXPECT_FLOAT_EQ(b->boost(), 1.0f);
    // Keep it off the shore while it gathers speed.
    out_on_the_lake(b, -PI / 2.0f);
    b->set_global_position(G::CENTER + G::LAKE + glm::vec3(-70.0f, -0.5f, 5.0f));
    run(2.0);
    EXPECT_NEAR(b->speed(), Sailboat::SPEED * Sailboat::BOOST, 1e-3f);
    let_go("run");
    run(2.0);
    EXPECT_FLOAT_EQ(b->boost(), 0.0f);
    EXPECT_LT(b->speed(), Sailboat::SPEED * Sailboat::BOOST);
    // Without throttle it slows by 1.2 m/s².
    let_go("move_forward");
    out_on_the_lake(b, 0.0f);
    const float before = b->speed();
    run(1.0);
    EXPECT_NEAR(b->speed(), before - 1.2f, 0.05f);
    // Astern never beyond 3.15 m/s.
    hold("move_back");
    run(10.0);
    EXPECT_NEAR(b->speed(), -Sailboat::SPEED * Sailboat::REVERSE, 1e-3f);
    let_go("move_back");
    // Left turns the bow left (yaw grows), at most 0.9 rad/s, reached in 1/1.6 s.
    out_on_the_lake(b, 0.0f);
    hold("move_left");
    const float y0 = b->yaw();
    run(1.0 / 1.6);
    run(1.0);
    EXPECT_NEAR(b->yaw() - y0, 0.5f * 0.9f / 1.6f + 0.9f, 0.03f);
    let_go("move_left");
    hold("move_right");
    run(3.0);
    const float y1 = b->yaw();
    run(1.0);
    EXPECT_NEAR(b->yaw() - y1, -0.9f, 0.01f);
    let_go("move_right");
    // Typing in the chat steers nothing.
    run(3.0);
    session.typing_now = true;
    hold("move_forward");
    hold("move_left");
    const float still = b->yaw();
    run(1.0);
    EXPECT_FLOAT_EQ(b->speed(), 0.0f);
    EXPECT_NEAR(b->yaw(), still, 1e-4f);
    let_go("move_forward");
    let_go("move_left");
}

TEST_F(Boat, TheShoreStopsTheBoatSevenMetresInsideAndTheCirclesPushItOut) {
    Sailboat* b = lagoon();
    Pond* lake = party->pond();
    b->board();
    // Head east into the shore (yaw -pi/2 points the bow to +x) from the middle of the lake.
    b->set_global_position(G::CENTER + G::LAKE + glm::vec3(0.0f, -0.5f, 30.0f));
    b->set_rotation({0.0f, -PI / 2.0f, 0.0f});
    hold("move_forward");
    run(25.0);
    const glm::vec3 c = lake->global_position();
    const glm::vec3 at = b->global_position();
    const glm::vec2 off(at.x - c.x, at.z - c.z);
    const float limit = glm::length(lake->edge(std::atan2(off.y, off.x))) - Sailboat::SHORE_GAP;
    EXPECT_NEAR(glm::length(off), limit, 0.05f);
    EXPECT_FLOAT_EQ(at.y, G::CENTER.y + G::first_mooring().y);  // the height is kept
    // Pressed against the shore it keeps losing speed; the throttle gives some back each frame.
    EXPECT_LT(b->speed(), Sailboat::SPEED);
    let_go("move_forward");
    // Pure checks of the limits: inside the shore, out of every keep-out circle.
    for (std::size_t i = 0; i < G::ISLETS.size(); ++i) {
        const auto& k = b->islands[i];
        glm::vec3 p(k.x + 0.3f, 0.0f, k.z);
        b->keep_inside(p);
        EXPECT_NEAR(glm::length(glm::vec2(p.x - k.x, p.z - k.z)), k.radius, 1e-3f);
        EXPECT_GT(p.x, k.x);  // along the line from the centre
    }
    glm::vec3 centre(b->islands[0].x, 0.0f, b->islands[0].z);
    b->keep_inside(centre);
    EXPECT_NEAR(centre.x, b->islands[0].x + b->islands[0].radius, 1e-3f);
    EXPECT_NEAR(centre.z, b->islands[0].z, 1e-3f);
    glm::vec3 far = c + glm::vec3(0.0f, 0.0f, 500.0f);
    EXPECT_TRUE(b->keep_inside(far));
    EXPECT_NEAR(glm::length(glm::vec2(far.x - c.x, far.z - c.z)), glm::length(lake->edge(PI / 2.0f)) - 7.0f, 1e-3f);
    EXPECT_NEAR(far.x, c.x, 1e-3f);
    glm::vec3 open = c + glm::vec3(20.0f, 0.0f, 10.0f);
    EXPECT_FALSE(b->keep_inside(open));
    EXPECT_EQ(open, c + glm::vec3(20.0f, 0.0f, 10.0f));
}

TEST_F(Boat, GettingOffAtAnIsletAnchorsAtTheDockSailsHome) {
    Sailboat* b = lagoon();
    const glm::vec3 home = *b->home_point;
    b->board();
    // Far from islets and the dock: no spot.
    out_on_the_lake(b);
    b->set_global_position(G::CENTER + G::LAKE + glm::vec3(30.0f, -0.5f, 5.0f));
    auto& said = messages();
    EXPECT_FALSE(b->get_off_spot());
    b->get_off();
    EXPECT_TRUE(b->is_aboard());
    EXPECT_EQ(said.back(), Sailboat::NO_SPOT);

    // Near an islet: the beach point toward the boat, on its ground.
    const G::Islet& islet = G::ISLETS[0];
    const glm::vec3 c = G::islet_world(islet);
    b->set_global_position(c + glm::vec3(1.25f * islet.radius + 1.8f * 3.5f + 4.0f, -0.5f, 0.0f));
    const auto spot = b->get_off_spot();
    ASSERT_TRUE(spot);
    EXPECT_NEAR(spot->x, c.x + 0.85f * islet.radius, 1e-3f);
    EXPECT_NEAR(spot->z, c.z, 1e-3f);
    EXPECT_NEAR(spot->y, G::island_height(islet.radius, 0.85f * islet.radius) + 0.15f, 1e-4f);
    int got_off = 0;
    b->got_off.connect([&] { ++got_off; });
    b->get_off();
    EXPECT_FALSE(b->is_aboard());
    EXPECT_EQ(got_off, 1);
    EXPECT_TRUE(b->anchored);
    EXPECT_TRUE(b->driver.empty());
    EXPECT_FALSE(player->aboard.get());
    EXPECT_FALSE(camera->ride.get());
    EXPECT_LT(glm::distance(player->global_position(), *spot), 0.3f);
    EXPECT_EQ(count_lines("[cumple] baja del velero en un islote"), 1);
    // Anchored it stays.
    const glm::vec3 left_at = b->global_position();
    run(2.0);
    EXPECT_EQ(b->global_position(), left_at);
    EXPECT_EQ(b->hint_text(), "Velero «Miso» · F: subir");

    // Back aboard, to the dock: getting off there sends it home at 3 m/s.
    b->board();
    b->set_global_position(G::CENTER + G::landing() + glm::vec3(-15.0f, -0.6f, -8.0f));
    b->get_off();
    EXPECT_FALSE(b->anchored);
    EXPECT_LT(ground_to(player->global_position(), G::CENTER + G::landing()), 0.3f);
    const glm::vec3 from = b->global_position();
    run(1.0);
    EXPECT_NEAR(ground_to(b->global_position(), from), 3.0f, 0.06f);
    EXPECT_NEAR(b->speed(), Sailboat::HOME_SPEED, 1e-4f);
    // The bow turns toward home while it is far, then it takes the mooring's yaw.
    run(10.0);
    EXPECT_LT(ground_to(b->global_position(), home), 0.2f);
    EXPECT_FLOAT_EQ(b->speed(), 0.0f);
    EXPECT_NEAR(b->yaw(), b->home_yaw, 1e-4f);
    EXPECT_FLOAT_EQ(b->global_position().y, from.y);
    // Leaving the area forces the landing spot.
    b->board();
    b->set_global_position(G::CENTER + G::LAKE + glm::vec3(30.0f, -0.5f, 5.0f));
    party->leave();
    EXPECT_FALSE(b->is_aboard());
    EXPECT_FALSE(player->aboard.get());
}

TEST_F(Boat, StepOnTheLandingBoardsOnceUntilSteppedOff) {
    Sailboat* b = lagoon();
    const glm::vec3 landing = G::CENTER + G::landing();
    player->teleport(landing + glm::vec3(0.5f, 0.1f, 0.0f));
    run(2 * DT);
    ASSERT_TRUE(b->is_aboard());
    b->get_off();  // at the dock: onto the landing spot
    run(1.0);
    EXPECT_FALSE(b->is_aboard());
    // Off the spot and back on again: it boards.
    player->teleport(landing + glm::vec3(4.0f, 0.1f, 0.0f));
    run(2 * DT);
    player->teleport(landing + glm::vec3(0.2f, 0.1f, 0.0f));
    run(2 * DT);
    EXPECT_TRUE(b->is_aboard());
}

TEST_F(Boat, TheHelmSendsItsPoseEveryTwelfthOfASecondAndAnnouncesGettingOff) {
    join(false);
    Sailboat* b = lagoon();
    out_on_the_lake(b);
    b->board();
    hold("move_forward");
    for (int i = 0; i < 66; ++i) tree.frame(DT);  // 1.1 s
    let_go("move_forward");
    const auto poses = session.of("cumple", "boat");
    EXPECT_EQ(poses.size(), 10u);
    const Json& last = poses.back();
    EXPECT_EQ(last["b"], "m");
    ASSERT_EQ(last["p"].size(), 2u);
    EXPECT_NEAR(last["p"][0].get<float>(), b->global_position().x, 0.2f);
    EXPECT_NEAR(last["p"][1].get<float>(), b->global_position().z, 0.2f);
    // Rounded to hundredths.
    for (const Json& p : poses) {
        const double x = p["p"][0].get<double>() * 100.0, r = p["r"].get<double>() * 100.0;
        EXPECT_NEAR(x, std::round(x), 1e-3);
        EXPECT_NEAR(r, std::round(r), 1e-3);
    }
    b->set_global_position(G::CENTER + G::landing() + glm::vec3(-10.0f, -0.6f, -6.0f));
    b->get_off();
    const auto off = session.of("cumple", "unboard");
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0], (Json{{"k", "unboard"}, {"b", "m"}, {"a", false}}));
    // Nobody steers: no more poses.
    const auto count = session.of("cumple", "boat").size();
    run(1.0);
    EXPECT_EQ(session.of("cumple", "boat").size(), count);
}

TEST_F(Boat, OfTwoWhoTakeTheHelmAtOnceTheSmallerIdSteers) {
    join(false);
    session.team = {"m", "a", "z"};
    Sailboat* b = lagoon();
    out_on_the_lake(b);
    b->board();
    ASSERT_EQ(b->driver, "m");
    // "z" is larger: it is put at the bow.
    b->on_net(board(0, "m"), "z");
    EXPECT_EQ(b->driver, "m");
    EXPECT_EQ(b->seat(), 0);
    EXPECT_EQ(b->riders().at("z"), 1);
    // "a" is smaller: the local player moves to the bow, "a" steers.
    b->on_net(board(0, "m"), "a");
    EXPECT_EQ(b->driver, "a");
    EXPECT_EQ(b->seat(), 1);
    EXPECT_EQ(b->riders().at("a"), 0);
    run(0.2);
    EXPECT_LT(glm::distance(player->global_position(), b->seat_point(1)), 0.05f);
    // The helm's poses move the boat; "z" at the bow cannot steer it.
    const glm::vec3 at = b->global_position();
    b->on_net(pose(at.x + 3.0f, at.z, 0.5f, "m"), "z");
    run(0.5);
    EXPECT_LT(ground_to(b->global_position(), at), 0.01f);
    b->on_net(pose(at.x + 3.0f, at.z, 0.5f, "m"), "a");
    run(1.0);
    EXPECT_NEAR(b->global_position().x, at.x + 3.0f, 0.01f);
    EXPECT_NEAR(b->yaw(), 0.5f, 0.01f);
    EXPECT_FLOAT_EQ(b->global_position().y, at.y);
    // Its helm goes quiet: after 3 s the local rider at the bow takes the helm and says so.
    session.sent.clear();
    run(3.2);
    EXPECT_EQ(b->driver, "m");
    EXPECT_EQ(b->seat(), 0);
    const auto said = session.of("cumple", "board");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0]["s"], 0);
    // "a" gets off, leaving the boat anchored: only its own seat is freed.
    b->on_net({{"k", "unboard"}, {"b", "m"}, {"a", true}}, "a");
    EXPECT_FALSE(b->riders().count("a"));
    EXPECT_EQ(b->driver, "m");
}

TEST_F(Boat, ARemoteHelmsUnboardAnchorsOrSendsHome) {
    join(false);
    session.team = {"m", "a"};
    Sailboat* b = lagoon();
    out_on_the_lake(b);
    b->on_net(board(0, "m"), "a");
    EXPECT_EQ(b->driver, "a");
    EXPECT_EQ(b->hint_text(), "¡Subí, que zarpamos! (F)");
    b->on_net({{"k", "unboard"}, {"b", "m"}, {"a", true}}, "a");
    EXPECT_TRUE(b->driver.empty());
    EXPECT_TRUE(b->anchored);
    b->on_net(board(0, "m"), "a");
    EXPECT_FALSE(b->anchored || b->driver != "a");  // taking the helm lifts the anchor on its side
    b->on_net({{"k", "unboard"}, {"b", "m"}}, "a");
    EXPECT_FALSE(b->anchored);  // "a" missing: not anchored
    const glm::vec3 from = b->global_position();
    run(1.0);
    EXPECT_NEAR(ground_to(b->global_position(), from), 3.0f, 0.06f);
}

TEST_F(Boat, OnlyTheOwnerAndItsTeamMovesAnOwnedBoat) {
    join(false);
    add_remote("o", "Otto");
    add_remote("s", "Sly");
    party->enter(false);
    run(DT);
    Sailboat* otto = party->boat_of("o");
    ASSERT_TRUE(otto);
    out_on_the_lake(otto);
    const glm::vec3 at = otto->global_position();
    // A stranger's events about Otto's boat change nothing.
    party->on_net(pose(at.x + 5.0f, at.z, 1.0f, "o"), "s");
    party->on_net({{"k", "board"}, {"s", 0}, {"b", "o"}}, "s");
    run(0.5);
    EXPECT_TRUE(otto->driver.empty());
    EXPECT_TRUE(otto->riders().empty());
    // Otto himself steers it.
    party->on_net(pose(at.x + 5.0f, at.z, 1.0f, "o"), "o");
    EXPECT_EQ(otto->driver, "o");
    // A mate of Otto's team may ride it, its avatar seated at the bow; one outside the team
    // still may not get it off.
    std::vector<std::pair<Node3D*, Node3D*>> seated;
    std::vector<glm::vec3> seats;
    LagoonSession::seat_avatar = [&](Node3D* avatar, Node3D* hull, const glm::vec3& seat) {
        seated.emplace_back(avatar, hull);
        seats.push_back(seat);
    };
    session.team = {"m", "o", "s"};
    party->on_net({{"k", "board"}, {"s", 1}, {"b", "o"}}, "s");
    EXPECT_EQ(otto->riders().at("s"), 1);
    ASSERT_EQ(seated.size(), 1u);
    EXPECT_EQ(seated[0], std::make_pair(static_cast<Node3D*>(world->get_node_as<Node3D>("Remote_s")), otto->hull()));
    EXPECT_EQ(seats[0], Sailboat::BOW_SEAT);
    session.team = {"m", "o"};
    party->on_net({{"k", "unboard"}, {"b", "o"}}, "s");
    EXPECT_TRUE(otto->riders().count("s"));
    // Boarding someone else's boat needs its team; the bow takes one rider there.
    session.team.clear();
    auto& said = messages();
    otto->board();
    EXPECT_FALSE(otto->is_aboard());
    EXPECT_EQ(said.back(), "Es el velero de Otto: armá team para subir");
    session.team = {"m", "o", "s"};
    otto->board();
    EXPECT_FALSE(otto->is_aboard());
    EXPECT_EQ(said.back(), Sailboat::NO_PLACE);
    party->on_net({{"k", "unboard"}, {"b", "o"}}, "s");
    ASSERT_EQ(seated.size(), 2u);
    EXPECT_EQ(seated[1].second, nullptr);  // freed
    otto->board();
    EXPECT_TRUE(otto->is_aboard());
    EXPECT_EQ(otto->seat(), 1);
    // Outside the lagoon, owned boats take no events.
    otto->get_off(true);
    party->leave();
    party->on_net(pose(at.x, at.z + 9.0f, 0.0f, "o"), "o");
    EXPECT_EQ(otto->riders().size(), 0u);
}

TEST_F(Boat, APeersPoseIsKeptOnTheWater) {
    join(false);
    session.team = {"m", "a"};
    Sailboat* b = lagoon();
    out_on_the_lake(b);
    const glm::vec3 y = b->global_position();
    // A pose far inland is brought back inside the shore.
    const glm::vec3 c = party->pond()->global_position();
    b->on_net(pose(c.x, c.z - 400.0f, 0.0f, "m"), "a");
    run(2.0);
    const float limit = glm::length(party->pond()->edge(-PI / 2.0f)) - Sailboat::SHORE_GAP;
    b->on_net(pose(c.x, c.z - 400.0f, 0.0f, "m"), "a");
    run(2.0);
    EXPECT_LE(ground_to(b->global_position(), c), limit + 0.01f);
    EXPECT_NEAR(ground_to(b->global_position(), c), limit, 0.05f);
    // A pose on an islet is pushed out of its circle.
    const auto& k = b->islands[1];
    for (int i = 0; i < 30; ++i) {
        b->on_net(pose(k.x + 1.0f, k.z, 0.0f, "m"), "a");
        run(0.1);
    }
    EXPECT_NEAR(glm::length(glm::vec2(b->global_position().x - k.x, b->global_position().z - k.z)), k.radius, 0.05f);
    // Rubbish fields fall back: no point keeps the spot, no yaw keeps the yaw.
    const glm::vec3 now = b->global_position();
    const float yaw = b->yaw();
    b->on_net({{"k", "boat"}, {"p", "here"}, {"r", "north"}, {"b", "m"}}, "a");
    run(1.0);
    EXPECT_LT(ground_to(b->global_position(), now), 0.01f);
    EXPECT_NEAR(b->yaw(), yaw, 1e-4f);
    EXPECT_FLOAT_EQ(b->global_position().y, y.y);
}

TEST_F(Boat, APartyBoatWaitsForThePlayersAboutAndTakesEventsFromAnyone) {
    join(false);
    party->enter(true);
    run(DT);
    EXPECT_FALSE(party->party_boat());
    // The first party-boat event reveals it.
    party->on_net({{"k", "board"}, {"s", 1}, {"b", ""}}, "q");
    Sailboat* b = party->party_boat();
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->owner_id.empty());
    EXPECT_TRUE(b->islets.empty());
    EXPECT_EQ(b->riders().at("q"), 1);
    EXPECT_EQ(party->boat(), b);
    EXPECT_TRUE(party->beam());
    // Its riders get off at the landing from anywhere.
    EXPECT_EQ(*b->get_off_spot(), b->landing);
    // With a player about who is not aboard, the helm waits and says so every 4 s.
    add_remote("w", "Wanda", b->global_position() + glm::vec3(40, 0, 0));
    auto& said = messages();
    b->board();
    EXPECT_FALSE(party->beam() && !party->beam()->is_queued_for_deletion());
    EXPECT_EQ(b->seat(), 0);
    hold("move_forward");
    run(4.5);
    let_go("move_forward");
    EXPECT_FLOAT_EQ(b->speed(), 0.0f);
    EXPECT_EQ(std::count(said.begin(), said.end(), "Esperando a Wanda…"), 2);
    // Once it boards, the helm sails.
    b->on_net({{"k", "board"}, {"s", 1}, {"b", ""}}, "w");
    hold("move_forward");
    run(1.0);
    let_go("move_forward");
    EXPECT_GT(b->speed(), 2.0f);
}

TEST_F(Boat, TheModelCarriesItsNameSailsAndParticles) {
    Sailboat* b = lagoon();
    Node3D* hull = b->hull();
    ASSERT_TRUE(hull);
    EXPECT_EQ(hull->scale(), glm::vec3(Sailboat::SCALE));
    for (const char* n : {"Casco", "Mastil", "Botavara/Vela", "Foque", "Banderin/Tela", "Postes", "Barandas", "Cabina", "Techo", "Ojos",
                          "Guirnalda", "NombreBabor", "NombreEstribor"})
        EXPECT_TRUE(hull->get_node(n)) << n;
    EXPECT_EQ(hull->get_node_as<Label3D>("NombreEstribor")->text(), "Miso");
    // The sails belly with the wind; moving, the wake trails and the bow throws spray.
    run(0.5);
    EXPECT_NE(b->billow(), 0.0f);
    EXPECT_LE(std::abs(b->billow()), (0.22f + 0.06f * 1.0f) * 1.8f + 1e-4f);
    EXPECT_FALSE(b->wake()->emitting());  // moored, it lies still
    // The pennant streams downwind whichever way the boat lies.
    const glm::vec3 streams = hull->get_node_as<Node3D>("Banderin")->global_basis() * glm::vec3(0, 0, 1);
    const glm::vec2 downwind = glm::normalize(glm::vec2(DayNight::WIND.x, DayNight::WIND.y));
    EXPECT_GT(glm::dot(glm::normalize(glm::vec2(streams.x, streams.z)), downwind), 0.99f);
    b->board();
    out_on_the_lake(b);
    hold("move_forward");
    run(1.5);
    let_go("move_forward");
    EXPECT_TRUE(b->wake()->emitting());
    EXPECT_TRUE(b->spray()->emitting());
    // A boat without a name writes nothing on its hull.
    auto unnamed = std::make_unique<Sailboat>("Sin");
    Sailboat* u = world->add_child(std::move(unnamed));
    EXPECT_FALSE(u->hull()->get_node("NombreBabor"));
    EXPECT_EQ(*u->home_point, u->global_position());
}

TEST_F(Boat, HalfThrottleFullSailRainAndAnchorLooks) {
    auto* weather = world->make_child<Weather>();
    Sailboat* b = lagoon();
    // Anchored it lies still: no speed, no wake.
    out_on_the_lake(b);
    b->anchored = true;
    run(0.5);
    EXPECT_FLOAT_EQ(b->speed(), 0.0f);
    EXPECT_FALSE(b->wake()->emitting());
    // The wake trails from the stern, the spray from the bow.
    EXPECT_EQ(b->wake()->position(), glm::vec3(0.0f, 0.57f, 1.28f * Sailboat::SCALE));
    EXPECT_EQ(b->spray()->position(), glm::vec3(0.0f, 0.75f, -1.62f * Sailboat::SCALE));
    // Rain fills the sails more.
    const float dry = std::abs(b->billow());
    weather->rain = 1.0f;
    run(DT);
    EXPECT_NEAR(std::abs(b->billow()), dry + 0.06f, 1e-4f);
    weather->rain = 0.0f;
    // Full sail needs only some throttle ahead with the run key.
    b->board();
    Input::instance().press_action("move_forward", 0.4f);
    hold("run");
    run(1.0);
    EXPECT_FLOAT_EQ(b->boost(), 1.0f);
    let_go("run");
    let_go("move_forward");
}


TEST_F(Boat, ASessionLostUnderWayLeavesTheBoatWhereItIs) {
    join(false);
    Sailboat* b = lagoon();
    out_on_the_lake(b);
    b->board();
    ASSERT_EQ(b->driver, "m");
    run(0.2);
    // The session ends: the helm's id is no longer ours; the boat holds until the helm times out.
    session.in = false;
    const glm::vec3 at = b->global_position();
    run(2.5);
    EXPECT_LT(ground_to(b->global_position(), at), 0.01f);
    run(1.0);
    EXPECT_EQ(b->driver, "yo");
    EXPECT_EQ(b->seat(), 0);
}

}  // namespace
}  // namespace virla
