// The lagoon drawn under the offscreen driver in the region's own light at the area's hour:
// by day with the boats moored at the dock, and a boat under sail with a rider at the bow
// (render/sailboat_dock.png, render/sailboat_sailing.png in the build folder).
#include <gtest/gtest.h>

#include "game/scenery/pond.h"
#include "game/world/lagoon_pictures.h"

namespace virla {
namespace {

using G = PartyGrounds;
const glm::ivec2 SIZE{640, 400};

class SailboatRender : public test::LagoonPictures {
protected:
    // The middle of a boat's main sail, bellied as it is drawn.
    static glm::vec3 sail_middle(Sailboat* b) {
        auto* sail = b->hull()->get_node_as<Node3D>("Botavara/Vela");
        return sail->to_global(glm::vec3(b->billow(), 0.99f, 0.57f));
    }
};

TEST_F(SailboatRender, ByDayWithTheBoatsAtTheDock) {
    join(false);
    add_remote("b", "Bruma");
    add_remote("t", "Tilo");
    enter(false);
    ASSERT_EQ(party->boats().size(), 3u);
    const glm::vec3 landing = G::CENTER + G::landing();
    const test::Picture p =
        shoot(landing + glm::vec3(14.0f, 9.0f, 20.0f), landing + glm::vec3(-6.0f, 0.0f, 0.0f), SIZE, "sailboat_dock.png");
    // Water beyond the dock reads blue; the dock's planks warm.
    const glm::vec3 water = pixel(p, G::CENTER + G::LAKE + glm::vec3(60.0f, 0.0f, 12.0f));
    EXPECT_TRUE(test::reads_blue(water)) << test::str(water);
    const glm::vec3 deck = pixel(p, landing + glm::vec3(8.0f, 0.1f, 0.0f));
    EXPECT_TRUE(test::reads_warm(deck)) << test::str(deck);
    // A boat's white main sail stands over its mooring.
    Sailboat* b = party->boat_of("b");
    const glm::vec3 sail = pixel(p, sail_middle(b));
    EXPECT_TRUE(test::reads_light(sail)) << test::str(sail);
}

TEST_F(SailboatRender, ABoatUnderSailWithARiderAtTheBow) {
    join(false);
    session.team = {"m", "a"};
    add_remote("a", "Ana");
    enter(false);
    Sailboat* b = party->boat_of("m");
    ASSERT_TRUE(b);
    const glm::vec3 at = G::CENTER + G::LAKE + glm::vec3(20.0f, -0.5f, 10.0f);
    b->set_global_position(at);
    // Ana takes the helm; the local player rides at the bow as she sails on.
    b->on_net({{"k", "board"}, {"s", 0}, {"b", "m"}}, "a");
    b->board();
    ASSERT_EQ(b->seat(), 1);
    for (int i = 0; i < 20; ++i) {
        b->on_net({{"k", "boat"}, {"p", Json::array({at.x - 1.2f * i, at.z})}, {"r", 1.57}, {"b", "m"}}, "a");
        run(0.12);
    }
    const glm::vec3 boat = b->global_position();
    const test::Picture p =
        shoot(boat + glm::vec3(10.0f, 7.0f, 16.0f), boat + glm::vec3(0.0f, 3.0f, 0.0f), SIZE, "sailboat_sailing.png");
    const glm::vec3 sail = pixel(p, sail_middle(b));
    EXPECT_TRUE(test::reads_light(sail)) << test::str(sail);
    EXPECT_LT(glm::distance(body->global_position(), b->seat_point(1)), 0.05f);
    EXPECT_TRUE(b->wake()->emitting());
}

}  // namespace
}  // namespace virla
