/*
 * Checks how a blend graph poses a small rig: tests set parameters or ask for a state, run the
 * graph by hand-timed steps, then read the hips' x and the spine's turn from the skeleton. The
 * clips sit at well separated x values, so a mixed value shows which clips went in and with what
 * weight. The state machine tests keep the rig and clips but swap the root, and the last test lets
 * a scene tree drive a second graph.
 */
#include <gtest/gtest.h>

#include "anim_fixture.h"
#include "engine/anim/blend_graph.h"
#include "engine/scene/scene_tree.h"

namespace virla {
namespace {

using namespace anim_test;

// Gaits that hold one pose each, so blends read off directly: idle x 0, walk x 1, run x 3.
class BlendGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        build_rig(sk);
        graph.set_skeleton(&sk);
        auto idle = moving_clip("idle", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        auto walk = moving_clip("walk", 1.0f, 1.0f, 1.0f, 0.4f, 0.4f);
        auto run = moving_clip("run", 1.0f, 3.0f, 3.0f, 0.8f, 0.8f);
        for (auto& c : {idle, walk, run}) c->loop = true;
        // The empty key lets nodes name a clip plainly, as in "walk". Attack and guard are not set
        // to loop, unlike the gaits.
        graph.add_library("", library_of({idle, walk, run, moving_clip("attack", 0.5f, 10.0f, 11.0f),
                                          moving_clip("guard", 1.0f, -1.0f, -1.0f)}));
    }
    float hips_x() { return sk.bone_pose(0).position.x; }

    // The points go in out of order (2, 0, 1), so the blend must find neighbours by position, not
    // by order of adding.
    std::unique_ptr<Blend1DNode> gaits() {
        auto blend = std::make_unique<Blend1DNode>();
        blend->parameter = "gait";
        blend->add_point(2.0f, std::make_unique<ClipNode>("run"));
        blend->add_point(0.0f, std::make_unique<ClipNode>("idle"));
        blend->add_point(1.0f, std::make_unique<ClipNode>("walk"));
        return blend;
    }

    Skeleton3D sk;
    BlendGraph graph;
};

TEST_F(BlendGraphTest, OneDimensionalBlendBetweenTwoGaits) {
    graph.set_root(gaits());
    struct Case {
        double gait;
        float x;
        float spine;
    };
    // Gait 1.5 is halfway from walk to run: x is 1 + 0.5 * (3 - 1) = 2. Gaits 5 and -1 lie outside
    // the points and must hold the end poses, not extrapolate.
    for (const Case& c : {Case{0.0, 0.0f, 0.0f}, Case{0.5, 0.5f, 0.2f}, Case{1.0, 1.0f, 0.4f}, Case{1.5, 2.0f, 0.6f},
                          Case{2.0, 3.0f, 0.8f}, Case{5.0, 3.0f, 0.8f}, Case{-1.0, 0.0f, 0.0f}}) {
        SCOPED_TRACE(c.gait);
        graph.set_parameter("gait", c.gait);
        graph.advance(1.0 / 60.0);
        EXPECT_NEAR(hips_x(), c.x, 1e-4f);
        EXPECT_NEAR(angle_z(sk.bone_pose(1).rotation), c.spine, 1e-4f);
    }
}

TEST_F(BlendGraphTest, TwoInputBlendByAmountOrParameter) {
    auto* b2 = graph.set_root(std::make_unique<Blend2Node>(gaits(), std::make_unique<ClipNode>("guard")));
    graph.set_parameter("gait", 1.0);
    b2->amount = 0.25f;
    graph.advance(0.1);
    EXPECT_NEAR(hips_x(), 0.75f * 1.0f + 0.25f * -1.0f, 1e-4f);
    // A named parameter wins over amount, which is still 0.25 and would give 0.5 again.
    b2->parameter = "guard";
    graph.set_parameter("guard", 1.0);
    graph.advance(0.1);
    EXPECT_NEAR(hips_x(), -1.0f, 1e-4f);
}

class StateMachineTest : public BlendGraphTest {
protected:
    void SetUp() override {
        BlendGraphTest::SetUp();
        sm = graph.set_root(std::make_unique<StateMachineNode>());
        sm->add_state("move", gaits());
        attack = static_cast<ClipNode*>(sm->add_state("attack", std::make_unique<ClipNode>("attack")));
        attack->seconds = 1.0;  // a 0.5 s clip stretched over 1 s
        sm->add_state("death", std::make_unique<ClipNode>("guard"));
        sm->set_start("move");
        sm->add_transition("move", "attack", 0.1);
        sm->add_transition("attack", "move", 0.2, StateMachineNode::Switch::AT_END);
        sm->add_transition("move", "death", 0.0);
        graph.set_parameter("gait", 1.0);
    }
    StateMachineNode* sm = nullptr;
    ClipNode* attack = nullptr;
};

TEST_F(StateMachineTest, RequestTakesEffectAtTheNextEvaluationWithItsCrossFade) {
    graph.advance(0.016);
    EXPECT_EQ(sm->current_state(), "move");
    sm->travel("attack");
    EXPECT_EQ(sm->current_state(), "move");  // not before the graph runs again
    // This step counts toward the fade but not toward the new clip: had attack also moved on by
    // 0.05 s, it would stand at 10.05 and the mix at 5.525, outside the tolerance.
    graph.advance(0.05);
    EXPECT_EQ(sm->current_state(), "attack");
    EXPECT_TRUE(sm->is_fading());
    // The attack starts at 10; half the 0.1 s fade has run: halfway from walk (1) to 10.
    EXPECT_NEAR(hips_x(), 5.5f, 1e-3f);
    graph.advance(0.05);
    EXPECT_FALSE(sm->is_fading());
}

TEST_F(StateMachineTest, OneShotStateReturnsByItselfAtItsEnd) {
    graph.advance(0.016);
    sm->travel("attack");
    // A zero step takes up the request without spending time, so the full stretched second
    // remains.
    graph.advance(0.0);
    EXPECT_NEAR(attack->remaining(), 1.0, 1e-9);
    graph.advance(0.5);
    EXPECT_NEAR(hips_x(), 10.5f, 1e-3f);  // stretched: halfway through the clip after half the second
    graph.advance(0.5);
    EXPECT_EQ(sm->current_state(), "move");  // left at the end, fading back
    EXPECT_TRUE(sm->is_fading());
    // The fade back starts from zero when attack ends, so this is half of its 0.2 s. Attack holds
    // its last x, 11, against walk's 1.
    graph.advance(0.1);
    EXPECT_NEAR(hips_x(), (11.0f + 1.0f) / 2.0f, 1e-3f);
    graph.advance(0.1);
    EXPECT_NEAR(hips_x(), 1.0f, 1e-3f);
}

TEST_F(StateMachineTest, RequestsWithoutTransitionAreDroppedAndStartJumps) {
    graph.advance(0.016);
    sm->travel("death");
    graph.advance(0.016);
    EXPECT_EQ(sm->current_state(), "death");
    sm->travel("move");  // no way out of death
    graph.advance(0.016);
    EXPECT_EQ(sm->current_state(), "death");
    // Unlike travel, start needs no transition and changes the state before the graph runs.
    sm->start("move");
    EXPECT_EQ(sm->current_state(), "move");
    graph.advance(0.016);
    EXPECT_FALSE(sm->is_fading());
    EXPECT_NEAR(hips_x(), 1.0f, 1e-4f);  // at once, no fade
    EXPECT_TRUE(sm->set_transition_xfade("move", "attack", 0.45));
    EXPECT_FALSE(sm->set_transition_xfade("death", "attack", 0.45));
}

TEST_F(StateMachineTest, InactiveDriverHoldsThePoseInATree) {
    SceneTree tree;
    auto* rig = tree.root()->make_child<Node3D>("Rig");
    auto* skel = rig->make_child<Skeleton3D>("GeneralSkeleton");
    build_rig(*skel);
    auto* g = rig->make_child<BlendGraph>("Driver");
    for (const auto& key : graph.library_keys()) g->add_library(key, graph.library(key));
    g->set_root(gaits());
    g->set_parameter("gait", 2.0);
    tree.frame(1.0 / 60.0);
    // No skeleton was handed to this driver; it has to find the one beside it under Rig.
    EXPECT_EQ(g->skeleton(), skel);
    EXPECT_NEAR(skel->bone_pose(0).position.x, 3.0f, 1e-4f);
    g->active = false;
    // Idle would put the hips at 0, so an x still at 3 shows that the inactive driver wrote
    // nothing.
    g->set_parameter("gait", 0.0);
    tree.frame(1.0 / 60.0);
    EXPECT_NEAR(skel->bone_pose(0).position.x, 3.0f, 1e-4f);
    g->active = true;
    tree.frame(1.0 / 60.0);
    EXPECT_NEAR(skel->bone_pose(0).position.x, 0.0f, 1e-4f);
}

}  // namespace
}  // namespace virla
