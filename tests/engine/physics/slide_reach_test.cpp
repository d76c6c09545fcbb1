// A slide gathers what it can touch once; these check that nothing is missed and
// that ties between equal contacts go the way a plain sweep decides them.
#include "physics_fixture.h"

namespace virla::test {
namespace {

using SlideReach = PhysicsFixture;

TEST_F(SlideReach, AFastStepStopsAtAFarWall) {
    add_ground();
    add_box({1, 4, 4}, {6, 2, 0});  // face at x = 5.5
    auto* w = add_walker({0, 0.01f, 0});
    walk(w, {0, 0, 0}, 20);
    ASSERT_TRUE(w->is_on_floor());
    w->velocity = {480, 0, 0};  // 8 m in one step
    EXPECT_TRUE(w->move_and_slide());
    EXPECT_NEAR(w->global_position().x, 5.5f - 0.4f, 0.01f);
    EXPECT_TRUE(w->is_on_wall());
}

TEST_F(SlideReach, AFastFallLandsOnFarGround) {
    add_ground(-20.0f);
    auto* w = add_walker({0, 0, 0});
    w->velocity = {0, -1800, 0};  // 30 m in one step
    w->move_and_slide();
    EXPECT_NEAR(w->global_position().y, -20.0f, 0.01f);
    EXPECT_TRUE(w->is_on_floor());
}

// Overlapping boxes share one face: the first contact names the same collider,
// normal and travel as a single sweep over the same motion.
TEST_F(SlideReach, TiedContactsResolveAsASingleSweep) {
    for (int i = 0; i < 6; ++i) add_box({4, 1, 4}, {-6.0f + 2.0f * static_cast<float>(i), -0.5f, 0});
    for (int i = 0; i < 5; ++i) add_box({1, 4, 2}, {3, 2, -1.0f + 0.5f * static_cast<float>(i)});
    auto* w = add_walker({0, 0.3f, 0});
    const glm::vec3 start = w->global_position();
    const glm::vec3 v{150, -30, 20};
    w->velocity = v;
    ASSERT_TRUE(w->move_and_slide());
    ASSERT_GT(w->slide_collision_count(), 0);
    const KinematicCollision first = w->slide_collision(0);

    w->set_global_position(start);
    const auto plain = w->move_and_collide(v * static_cast<float>(1.0 / 60.0));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(first.collider, plain->collider);
    EXPECT_EQ(first.normal, plain->normal);
    EXPECT_EQ(first.travel, plain->travel);
    EXPECT_EQ(first.position, plain->position);
}

TEST_F(SlideReach, AFloorOfManyTilesHoldsAWalker) {
    for (int x = -3; x <= 3; ++x)
        for (int z = -3; z <= 3; ++z)
            add_box({0.5f, 1, 0.5f}, {0.5f * static_cast<float>(x), -0.5f, 0.5f * static_cast<float>(z)});
    auto* w = add_walker({0, 0.05f, 0});
    walk(w, {0, 0, 0}, 20);
    ASSERT_TRUE(w->is_on_floor());
    for (int i = 0; i < 30; ++i) {
        walk(w, {0.6f, 0, 0.3f}, 1);
        ASSERT_TRUE(w->is_on_floor()) << "step " << i;
    }
    EXPECT_NEAR(w->global_position().y, 0.0f, 0.01f);
}

}  // namespace
}  // namespace virla::test
