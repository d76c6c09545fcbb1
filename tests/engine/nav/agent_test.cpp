/*
 * Walks a node through small scenes the way a game loop would and checks the route its navigation
 * agent gives it. The fixture hangs the agent under the node that moves, so tests place only the
 * mover and set a target on the agent. `run` then asks for the next point and steps towards it
 * until the agent reports that it is finished. Most scenes use one walkable square with a gap in
 * the middle, which forces a detour between its left and right sides.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/nav/navigation.h"
#include "engine/scene/scene_tree.h"

namespace virla {
namespace {

class Agents : public ::testing::Test {
protected:
    SceneTree tree;
    Node3D* mover = nullptr;
    NavAgent3D* agent = nullptr;

    void SetUp() override {
        mover = tree.root()->make_child<Node3D>("Mover");
        agent = mover->make_child<NavAgent3D>();
    }
    // Steps the mover toward the agent's next point at `speed` until finished; the steps taken.
    int run(float speed, int max_steps, std::vector<glm::vec3>* trail = nullptr) {
        for (int i = 0; i < max_steps; ++i) {
            // Checked before the step, so an agent that is already finished gives 0. A result
            // equal to max_steps means it did not finish within the loop, which is why callers
            // compare with less-than.
            if (agent->is_navigation_finished()) return i;
            glm::vec3 to = agent->next_path_position() - mover->global_position();
            // Only the horizontal part counts, so the mover keeps its own height.
            to.y = 0;
            const float len = glm::length(to);
            // The step is capped at the distance left, so a point is never overshot; at 4 m/s a
            // step is 4/60 ≈ 0.067 m. The length test avoids dividing by zero when the mover
            // already stands on the point.
            if (len > 1e-6f) mover->set_global_position(mover->global_position() + to / len * std::min(len, speed / 60.0f));
            if (trail) trail->push_back(mover->global_position());
        }
        return max_steps;
    }
};

// A 12 × 12 m square in cells of 2 m with the middle column missing but for its ends.
NavRegion3D* add_walled_region(SceneTree& tree, const glm::vec3& at) {
    auto* region = tree.root()->make_child<NavRegion3D>("Navegacion");
    region->set_position(at);
    std::vector<glm::vec3> verts;
    std::vector<std::vector<int>> polys;
    const int n = 6;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) verts.push_back({i * 2.0f - 6, 0, j * 2.0f - 6});
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Leaves out x from 2·2-6 = -2 to 2 and z from -4 to 4. Rows 0 and 5 stay whole, as
            // passages 2 m deep at both ends.
            if ((i == 2 || i == 3) && j >= 1 && j <= 4) continue;
            const int a = j * (n + 1) + i;
            polys.push_back({a, a + n + 1, a + n + 2, a + 1});
        }
    // EXPECT, not ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_EQ(region->build_from_polygons(verts, polys), "");
    return region;
}

TEST_F(Agents, ReachTheirTargetAroundAGap) {
    // The corners are given around the origin, so this only works if the region's position is
    // applied to them: the gap then spans x -902 to -898.
    add_walled_region(tree, {-900, 0, 0});
    mover->set_position({-905, 0, 0});
    agent->set_target_position({-895, 0, 0});
    std::vector<glm::vec3> trail;
    const int steps = run(4.0f, 2000, &trail);
    EXPECT_LT(steps, 2000);
    EXPECT_TRUE(agent->is_navigation_finished());
    EXPECT_TRUE(agent->is_target_reachable());
    EXPECT_LT(glm::distance(mover->global_position(), glm::vec3(-895, 0, 0)), agent->target_desired_distance);
    for (const auto& p : trail) {
        // The centimetre of margin lets the trail touch the rim of the gap, where a path turns.
        const bool in_gap = p.x > -902.0f + 0.01f && p.x < -898.0f - 0.01f && p.z > -4.0f + 0.01f && p.z < 4.0f - 0.01f;
        ASSERT_FALSE(in_gap) << p.x << " " << p.z;
    }
    // Once there, the next point is where it stands.
    EXPECT_EQ(agent->next_path_position(), mover->global_position());
}

TEST_F(Agents, FollowAMovingTarget) {
    add_walled_region(tree, {0, 0, 0});
    mover->set_position({-5, 0, -5});
    agent->set_target_position({5, 0, -5});
    // Sixty steps cover at most 4 m of the 10 m, so the target changes while the agent is still
    // under way.
    run(4.0f, 60);
    const std::size_t before = agent->current_path().size();
    EXPECT_GE(before, 2u);
    agent->set_target_position({-5, 0, 5});  // same side of the gap: a fresh, straight way
    // A single step has to be enough for the new target to replace the old path.
    run(4.0f, 1);
    EXPECT_NEAR(agent->current_path().back().z, 5.0f, 0.1f);
    EXPECT_LT(run(4.0f, 2000), 2000);
    EXPECT_LT(glm::distance(mover->global_position(), glm::vec3(-5, 0, 5)), 0.5f);
}

TEST_F(Agents, WiderAgentsTurnWiderAroundCorners) {
    add_walled_region(tree, {0, 0, 0});
    mover->set_position({-5, 0, 0});
    agent->set_target_position({5, 0, 0});
    // With no radius the path bends right at the corners of the gap, which gives the reference for
    // the wide agent.
    agent->radius = 0.0f;
    const auto tight = agent->current_path();
    ASSERT_GE(tight.size(), 3u);

    auto* wide_mover = tree.root()->make_child<Node3D>("Wide");
    wide_mover->set_position({-5, 0, 0});
    auto* wide = wide_mover->make_child<NavAgent3D>();
    wide->radius = 0.8f;
    wide->set_target_position({5, 0, 0});
    const auto loose = wide->current_path();
    ASSERT_EQ(loose.size(), tight.size());
    int gap_corners = 0;
    for (std::size_t i = 1; i + 1 < tight.size(); ++i) {
        // Keeps only points at (±2, ±4); the loop bounds already leave out start and end.
        if (std::abs(std::abs(tight[i].z) - 4.0f) > 0.01f || std::abs(std::abs(tight[i].x) - 2.0f) > 0.01f) continue;
        ++gap_corners;  // turning around a corner of the gap: the wide one keeps its radius off it
        EXPECT_GT(glm::distance(loose[i], tight[i]), 0.75f);
        // Even an offset of 0.8 m along the corner's diagonal adds about 0.57 m in z, so 4.5 holds
        // with some slack.
        EXPECT_GT(std::abs(loose[i].z), 4.5f);
    }
    // Going round one end of the gap turns at two corners. The count also makes sure that the loop
    // compared something.
    EXPECT_EQ(gap_corners, 2);
}

TEST_F(Agents, UnreachableTargetsEndAtTheNearestPoint) {
    add_walled_region(tree, {0, 0, 0});
    mover->set_position({0, 0, -5});
    agent->set_target_position({20, 0, 0});
    EXPECT_FALSE(agent->is_target_reachable());
    EXPECT_LT(run(4.0f, 2000), 2000);
    // The square ends at x = 6, so the agent stops by that edge and still counts as finished.
    EXPECT_NEAR(mover->global_position().x, 6.0f, 0.6f);
}

TEST_F(Agents, WithoutARegionTheWayIsStraight) {
    mover->set_position({0, 0, 0});
    // Without a target the agent must count as finished, or a loop like `run` would keep stepping.
    EXPECT_TRUE(agent->is_navigation_finished());  // no target yet
    agent->set_target_position({3, 0, 4});
    EXPECT_FALSE(agent->is_navigation_finished());
    EXPECT_EQ(agent->next_path_position(), glm::vec3(3, 0, 4));
    EXPECT_LT(run(5.0f, 200), 200);
}

TEST_F(Agents, RegionsLeaveTheMapWithTheTree) {
    auto* region = add_walled_region(tree, {0, 0, 0});
    NavMap* map = NavMap::find(&tree);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->region_at({-5, 0, -5}), region);
    EXPECT_EQ(map->region_at({50, 0, 50}), nullptr);
    region->set_enabled(false);
    EXPECT_EQ(map->region_at({-5, 0, -5}), nullptr);
    // Enabled again first, so that freeing the region is what takes it off the map below.
    region->set_enabled(true);
    region->free_now();
    EXPECT_TRUE(map->regions().empty());
    // The map itself gives an empty path without regions; going straight to the target is the
    // agent's doing.
    EXPECT_TRUE(map->find_path({-5, 0, -5}, {5, 0, 5}).empty());
}

}  // namespace
}  // namespace virla
