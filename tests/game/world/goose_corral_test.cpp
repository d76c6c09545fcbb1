// The corral as the fight uses it (spawn points, its closed fence, its navigation area,
// the layout kept clear at the gate), the guards' shouts, and the goose's frenzy.
#include <algorithm>
#include <cmath>

#include "engine/nav/navigation.h"
#include "engine/physics/physics_world.h"
#include "engine/render/multimesh.h"
#include "engine/render/nodes.h"
#include "game/world/goose_fixture.h"
#include "game/world/goose_frenzy.h"

namespace virla::test {
namespace {

class Corral : public GooseWorld {
protected:
    GooseCorral* build() {
        auto* c = world->make_child<GooseCorral>();
        run(DT);
        return c;
    }
};

TEST_F(Corral, SpawnPointsLieEvenlyOnTheInnerCircle) {
    GooseCorral* c = build();
    EXPECT_LT(glm::distance(c->global_position(), GooseCorral::CENTER), 1e-4f);
    auto one = c->spawn_points(1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_LT(glm::distance(one[0], GooseCorral::CENTER + glm::vec3(-13.0f, 0, 0)), 1e-3f);
    auto four = c->spawn_points(4);
    ASSERT_EQ(four.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const float a = 0.7853982f * static_cast<float>(2 * i + 1);
        EXPECT_LT(glm::distance(four[static_cast<std::size_t>(i)], GooseCorral::CENTER + glm::vec3(13 * std::cos(a), 0, 13 * std::sin(a))),
                  1e-3f)
            << i;
    }
}

TEST_F(Corral, TheFenceIsClosedAndTheNavigationAreaIsItsInnerDisc) {
    GooseCorral* c = build();
    ASSERT_EQ(c->nav_corners().size(), 16u);
    for (int k = 0; k < 16; ++k) {
        const glm::vec3& p = c->nav_corners()[static_cast<std::size_t>(k)];
        EXPECT_NEAR(glm::length(glm::vec2(p.x, p.z)), 14.4f, 1e-3f);
        EXPECT_NEAR(p.x, 14.4f * std::cos(6.2831853f * k / 16.0f), 1e-3f);
        EXPECT_NEAR(p.z, 14.4f * std::sin(6.2831853f * k / 16.0f), 1e-3f);
    }
    NavMap* map = NavMap::of(&tree);
    ASSERT_NE(map, nullptr);
    auto path = map->find_path(GooseCorral::CENTER + glm::vec3(-10, 0, 0), GooseCorral::CENTER + glm::vec3(10, 0, 3));
    ASSERT_FALSE(path.empty());
    EXPECT_LT(glm::distance(path.back(), GooseCorral::CENTER + glm::vec3(10, 0, 3)), 0.6f);
    // No body walks out, the gate included: a ray along the ground meets the wall in every direction.
    PhysicsWorld* phys = PhysicsWorld::of(&tree);
    for (float a : {0.0f, 1.5707963f, 3.0f, 4.7f}) {
        RayQuery q;
        q.from = GooseCorral::CENTER + glm::vec3(0, 1.0f, 0);
        q.to = q.from + glm::vec3(std::cos(a), 0, std::sin(a)) * 20.0f;
        q.collision_mask = 1;
        auto hit = phys->intersect_ray(q);
        ASSERT_TRUE(hit) << a;
        EXPECT_NEAR(glm::length(glm::vec2(hit->position.x, hit->position.z - 600.0f)), 15.4f, 0.25f) << a;
    }
    // Standing on its floor.
    RayQuery down;
    down.from = GooseCorral::CENTER + glm::vec3(3, 5, 3);
    down.to = GooseCorral::CENTER + glm::vec3(3, -5, 3);
    auto floor = phys->intersect_ray(down);
    ASSERT_TRUE(floor);
    EXPECT_NEAR(floor->position.y, 0.0f, 0.02f);
}

TEST_F(Corral, TheGateStaysOpenToTheViewAndThePiecesAreBatched) {
    GooseCorral* c = build();
    const auto& trees = c->tree_places();
    EXPECT_TRUE(std::find(trees.begin(), trees.end(), 8) == trees.end());
    EXPECT_TRUE(std::find(trees.begin(), trees.end(), 9) == trees.end());
    EXPECT_GE(trees.size(), 28u);
    const auto& bushes = c->bush_places();
    EXPECT_TRUE(std::find(bushes.begin(), bushes.end(), 3) == bushes.end());
    EXPECT_TRUE(std::find(bushes.begin(), bushes.end(), 4) == bushes.end());
    EXPECT_EQ(bushes.size(), 14u);
    EXPECT_EQ(GooseCorral::audience_angles().size(), 9u);
    EXPECT_EQ(c->audience_count(), 9);
    EXPECT_EQ(c->guard_count(), 10);
    // Bunting: 10 spans of 10 threads, 9 flags and 9 bulbs; 70 feathers.
    ASSERT_NE(c->pieces("threads"), nullptr);
    EXPECT_EQ(c->pieces("threads")->multimesh->instance_count(), 100);
    EXPECT_EQ(c->pieces("flags")->multimesh->instance_count(), 90);
    EXPECT_EQ(c->pieces("bulbs")->multimesh->instance_count(), 90);
    EXPECT_EQ(c->pieces("feathers")->multimesh->instance_count(), 70);
    EXPECT_EQ(c->pieces("hills")->multimesh->instance_count(), 34);
    // The same layout every time it is built.
    GooseCorral* again = build();
    EXPECT_EQ(again->tree_places(), trees);
    EXPECT_EQ(again->pieces("feathers")->multimesh->instance_transform(5), c->pieces("feathers")->multimesh->instance_transform(5));
}

TEST_F(Corral, GuardsShoutInTurnAndNeverRepeatTheLastShout) {
    GooseCorral* c = build();
    run(40.0);
    const auto& shown = c->shouts_shown();
    ASSERT_GT(shown.size(), 30u);
    for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_NE(shown[i], shown[i - 1]) << i;
}

TEST_F(GooseWorld, TheGooseBodyFollowsItsFrenzy) {
    ASSERT_TRUE(event->start_now());
    ASSERT_TRUE(event->skip_to_boss());
    Mob* boss = event->boss();
    ASSERT_NE(boss, nullptr);
    GooseFrenzy* f = GooseFrenzy::find(boss);
    ASSERT_NE(f, nullptr);
    for (int r = 0; r < GooseFrenzy::ROLE_COUNT; ++r) {
        run(DT);
        EXPECT_GE(f->bone(static_cast<GooseFrenzy::BoneRole>(r)), 0) << GooseFrenzy::BONES[static_cast<std::size_t>(r)];
    }
    boss->set_physics_process(false);
    // The fighting boss is a little wild; a burst takes it to full wildness within a third of a second.
    run(0.5);
    EXPECT_FLOAT_EQ(f->crazy, GooseEvent::BOSS_FRENZY);
    EXPECT_NEAR(f->level(), GooseEvent::BOSS_FRENZY, 0.01f);
    f->crazy = 1.0f;
    event->_ability_left = 1e9;  // the test drives it now
    event->_assembly_left = 1e9;
    f->crazy = 1.0f;
    // Standing still, it still waddles at 0.35 of the full roll.
    EXPECT_NEAR(f->walk(), 0.35f, 0.02f);
    GooseFrenzy solo;
    EXPECT_FLOAT_EQ(solo.crazy, 0.0f);
    EXPECT_FLOAT_EQ(solo.hop, 0.3f);
}

}  // namespace
}  // namespace virla::test
