// The authored village in a running world: the player walks up to each service point and the
// interact action opens what it should; the portal carries the player to the valley and back.
#include <gtest/gtest.h>

#include "game/player/player_fixture.h"
#include "game/world/interactables.h"
#include "game/world/region.h"
#include "game/world/region_scene.h"
#include "game/world/snow_land.h"

namespace virla {
namespace {

// Plays the authored village through real input: the fixture swaps the stock test world for the
// built region and drives the region's own player. A test teleports that player beside a spot,
// presses the action and lets frames run, then reads what the signals wrote into a list. Signals
// have to be connected before the press, and time passes only through run, so effects are checked
// after it.
class Village : public test::PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        // The stock world goes first, so that the region's player is the one that answers the
        // input.
        world->free_now();
        region = dynamic_cast<Region*>(tree.root()->add_child(RegionScene::build()));
        ASSERT_NE(region, nullptr);
        body = region->player();
        ASSERT_NE(body, nullptr);
        world = tree.root()->make_child<Node3D>("World");  // the fixture frees it at the end
        run(0.2);
    }
    void TearDown() override {
        // The check matters when SetUp stopped at its first assertion, since TearDown still runs
        // then. Freeing the region also ends the player that body points to.
        if (region) region->free_now();
        tree.flush_deferred();
        PlayerWorld::TearDown();
    }
    // One frame held and one released, so that a following call counts as a new press.
    void press(const std::string& action) {
        Input::instance().press_action(action);
        run(DT);
        Input::instance().release_action(action);
        run(DT);
    }
    // Stands 0.6 m off a point, on the side toward the village centre.
    void walk_up_to(const glm::vec3& p) {
        // Points from the spot to the origin along the ground: for (0, 0, 10) the direction is (0,
        // 0, -1) and the player lands at z = 9.4. A spot at the origin itself has no direction to
        // normalise, so +z is used instead.
        glm::vec3 in = -p;
        in.y = 0.0f;
        in = glm::length(in) > 0.01f ? glm::normalize(in) : glm::vec3(0, 0, 1);
        body->teleport(p + in * 0.6f);
        run(0.1);
    }
    Region* region = nullptr;
    Player* body = nullptr;
};

TEST_F(Village, EveryServicePointOpensWhatItShouldWhenThePlayerUsesIt) {
    std::vector<std::string> said;
    bus.shop_opened.connect(region, [&](Node* n) { said.push_back("shop:" + static_cast<Vendor*>(n)->vendor_id); });
    bus.stash_opened.connect(region, [&](Node*) { said.push_back("stash"); });
    bus.catalog_opened.connect(region, [&](Node*) { said.push_back("catalog"); });
    bus.guide_opened.connect(region, [&](const std::string& topic) { said.push_back("guide:" + topic); });
    QuestGiver::dialog_requested.connect(region, [&](QuestGiver* g) { said.push_back("dialog:" + g->giver_id); });
    for (const auto& s : RegionScene::spots()) {
        std::string want;
        if (s.kind == "vendor") want = "shop:" + s.id;
        if (s.kind == "giver") want = "dialog:" + s.id;
        if (s.kind == "stash") want = "stash";
        if (s.kind == "sample_chest") want = "catalog";
        if (s.kind == "guide") want = "guide:";
        // Kinds with nothing to open, such as the altar, the portal and the player start, are
        // skipped.
        if (want.empty()) continue;
        said.clear();
        walk_up_to(s.position);
        press("interact");
        // The whole list is compared, so a service that fires twice, or a neighbour answering the
        // same press, fails as surely as silence does.
        EXPECT_EQ(said, std::vector<std::string>{want}) << s.name;
    }
}

TEST_F(Village, ThePortalCarriesThePlayerToTheValleyAndBackAndTheValleyBuildsOnce) {
    auto* valley = dynamic_cast<SnowLand*>(region->find_child("SnowLand"));
    ASSERT_NE(valley, nullptr);
    // The valley is not built along with the village; the first trip has to do it.
    EXPECT_FALSE(valley->built());
    glm::vec3 portal(0.0f);
    for (const auto& s : RegionScene::spots())
        if (s.kind == "portal_valley") portal = s.position;
    std::vector<std::string> heard;
    body->combat->message.connect(region, [&](const std::string& t) { heard.push_back(t); });
    walk_up_to(portal);
    press("interact");
    press("interact");  // a second press during the trip changes nothing
    run(0.6);
    EXPECT_TRUE(SnowLand::contains(body->global_position()));
    // Height is zeroed on the player's side, leaving a 0.3 m allowance on the ground.
    EXPECT_NEAR(glm::distance(body->global_position() * glm::vec3(1, 0, 1), SnowLand::CENTER + SnowLand::ARRIVAL), 0.0f, 0.3f);
    EXPECT_EQ(valley->build_count(), 1);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), "Valle de la Escarcha: el Refugio es zona segura");
    run(1.2);
    walk_up_to(SnowLand::CENTER + SnowLand::RETURN_PORTAL);
    press("interact");
    run(0.6);
    // The way back ends at the valley's own return point, not at the spot where the player entered
    // the portal.
    EXPECT_NEAR(glm::distance(body->global_position() * glm::vec3(1, 0, 1), valley->village_return), 0.0f, 0.3f);
    EXPECT_EQ(heard.back(), "De vuelta en la aldea");
    // Still one build after the return trip.
    EXPECT_EQ(valley->build_count(), 1);
}

}  // namespace
}  // namespace virla
