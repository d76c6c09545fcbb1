// After a respawn the kitten stands up at once, whatever it was doing when it fell.
#include "game/player/player_fixture.h"

#include "game/character/character_model.h"

using namespace virla;
using virla::test::PlayerWorld;

namespace {

class RespawnPose : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        add_player();
        run(0.5);
    }
    // How high the head stands above the body's feet.
    float head_height() {
        Skeleton3D* sk = player->model->skeleton();
        const int head = sk->find_bone("Head");
        return (sk->bone_world_pose(head)[3]).y - player->global_position().y;
    }
};

TEST_F(RespawnPose, TheKittenStandsUpAtOnceAfterARespawn) {
    const float standing = head_height();
    ASSERT_GT(standing, 0.3f);
    combat->take_damage(1000000, nullptr, 0.99);
    run(2.0);
    ASSERT_EQ(player->state, "dead");
    const float lying = head_height();
    ASSERT_LT(lying, standing * 0.7f);
    int back = 0;
    bus.player_respawned.connect(combat, [&] { ++back; });
    run_until([&] { return back > 0; });
    run(0.3);
    EXPECT_EQ(player->state, "idle");
    EXPECT_NEAR(head_height(), standing, standing * 0.1f);
}

}  // namespace
