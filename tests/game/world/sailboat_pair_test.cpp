// Two players on one boat, each in a world of its own, their boat events carried between
// them: one steers at the helm, the other rides at the bow, and both see the same pose.
#include <gtest/gtest.h>

#include <deque>

#include "game/scenery/pond.h"
#include "game/world/lagoon_fixture.h"

namespace virla {
namespace {

using G = PartyGrounds;

// The other player's computer: its own world with its own kitten, lake and copy of the boat.
struct OtherWorld {
    SceneTree tree;
    Node3D* world = nullptr;
    Player* player = nullptr;
    Sailboat* boat = nullptr;
};

class BoatPair : public test::LagoonWorld {
protected:
    void SetUp() override {
        LagoonWorld::SetUp();
        join(false);
        session.me = "ana";
        session.team = {"ana", "beto"};
        other_session.in = true;
        other_session.me = "beto";
        other_session.team = {"ana", "beto"};
        // Ana's world: her boat, alone in the lagoon's lake.
        mine = make_lake_and_boat(world);
        // Beto's world: the same lake and a copy of Ana's boat, and his kitten on the dock.
        other.world = other.tree.root()->make_child<Node3D>("World");
        auto p = std::make_unique<Player>("Player");
        auto model = std::make_unique<CharacterModel>("Model");
        model->add_child(art::ArtRegistry::instantiate(art::KittenBody::SCENE));
        p->add_child(std::move(model));
        p->make_child<PlayerCombat>("Combat");
        p->set_position(G::CENTER + G::landing() + glm::vec3(6.0f, 0.2f, 0.0f));
        other.player = other.world->add_child(std::move(p));
        other.player->set_physics_process(false);
        other.boat = make_lake_and_boat(other.world);
    }
    void TearDown() override {
        other.world->free_now();
        other.tree.flush_deferred();
        LagoonWorld::TearDown();
    }
    Sailboat* make_lake_and_boat(Node3D* parent) {
        auto lake = std::make_unique<Pond>("Lago");
        lake->radii = G::LAKE_RADII;
        lake->set_position(G::CENTER + G::LAKE);
        Pond* pond = parent->add_child(std::move(lake));
        auto b = std::make_unique<Sailboat>("Velero_ana");
        b->owner_id = "ana";
        b->boat_name = "Ana";
        b->pond = pond;
        b->islands = G::keep_out();
        b->islets = G::islets_world();
        b->landing = G::CENTER + G::landing();
        b->home_point = G::CENTER + G::mooring(G::first_mooring(), 0);
        b->set_position(G::CENTER + G::LAKE + glm::vec3(20.0f, -0.5f, 10.0f));
        return parent->add_child(std::move(b));
    }
    // One frame on both computers, each one's boat events handed to the other's boat.
    void frame() {
        LagoonSession::current = &session;
        tree.frame(DT);
        deliver(session, other.boat, "ana");
        LagoonSession::current = &other_session;
        other.tree.frame(DT);
        deliver(other_session, mine, "beto");
        LagoonSession::current = &session;
    }
    void frames(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / DT + 0.5); ++i) frame();
    }
    void deliver(test::StandInSession& from, Sailboat* to, const std::string& sender) {
        for (const auto& [event, data] : from.sent)
            if (event == Sailboat::EVENT) to->on_net(data, sender);
        from.sent.clear();
    }
    void board_on_other() {
        LagoonSession::current = &other_session;
        other.boat->board();
        deliver(other_session, mine, "beto");
        LagoonSession::current = &session;
    }

    test::StandInSession other_session;
    OtherWorld other;
    Sailboat* mine = nullptr;
};

TEST_F(BoatPair, OneAtTheHelmOneAtTheBowBothSeeTheSamePose) {
    mine->board();
    deliver(session, other.boat, "ana");
    board_on_other();
    EXPECT_EQ(mine->seat(), 0);
    EXPECT_EQ(other.boat->seat(), 1);
    EXPECT_EQ(other.boat->driver, "ana");
    EXPECT_EQ(mine->riders().at("beto"), 1);
    EXPECT_EQ(other.boat->riders().at("ana"), 0);

    // Ana sails ahead and turns; Beto's copy follows her poses.
    hold("move_forward");
    hold("move_left");
    frames(4.0);
    let_go("move_left");
    frames(2.0);
    let_go("move_forward");
    EXPECT_GT(mine->speed(), 5.0f);
    // Under way the copy trails a little: it eases toward poses sent 8 times a second.
    EXPECT_LT(glm::distance(other.boat->global_position(), mine->global_position()), 3.0f);
    // Once she lets go and the boat coasts to a stop, the two agree.
    frames(8.0);
    EXPECT_LT(ground_to(other.boat->global_position(), mine->global_position()), 0.05f);
    EXPECT_NEAR(std::remainder(other.boat->yaw() - mine->yaw(), 6.2831853f), 0.0f, 0.02f);
    EXPECT_FLOAT_EQ(other.boat->global_position().y, mine->global_position().y);
    // Each sees its own kitten in its seat of the shared pose.
    EXPECT_LT(glm::distance(player->global_position(), mine->seat_point(0)), 0.05f);
    EXPECT_LT(glm::distance(other.player->global_position(), other.boat->seat_point(1)), 0.05f);
    EXPECT_LT(ground_to(other.player->global_position(), mine->seat_point(1)), 0.2f);

    // Ana steps off at the dock: on Beto's side the helm frees and Beto takes it next frame.
    mine->set_global_position(G::CENTER + G::landing() + glm::vec3(-10.0f, -0.6f, -6.0f));
    frames(0.5);
    mine->get_off();
    frames(2 * DT);
    EXPECT_EQ(other.boat->driver, "beto");
    EXPECT_EQ(other.boat->seat(), 0);
    EXPECT_EQ(mine->driver, "beto");
    EXPECT_FALSE(mine->riders().count("ana"));
}

}  // namespace
}  // namespace virla
