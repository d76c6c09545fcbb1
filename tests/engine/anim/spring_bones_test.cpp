#include <gtest/gtest.h>

#include "anim_fixture.h"
#include "engine/anim/spring_bones.h"

namespace virla {
namespace {

using namespace anim_test;

// A tail of three bones pointing straight up (+y) from a root at the origin, tip extended 0.2.
class SpringTest : public ::testing::Test {
protected:
    void SetUp() override {
        int prev = -1;
        for (int i = 0; i < 3; ++i) {
            int b = sk.add_bone("Tail" + std::to_string(i));
            if (prev >= 0) sk.set_bone_parent(b, prev);
            sk.set_bone_rest(b, glm::translate(glm::mat4(1.0f), {0, i == 0 ? 0.0f : 0.2f, 0}));
            prev = b;
        }
        sk.reset_bone_poses();
        spring = sk.make_child<SpringBoneSimulator3D>("TailSpring");
        SpringChain chain;
        chain.root_bone = "Tail0";
        chain.end_bone = "Tail2";
        chain.end_length = 0.2f;
        chain.stiffness = 2.0f;
        chain.drag = 0.4f;
        chain.gravity = 0.3f;
        chain.gravity_direction = {1, 0, 0};  // sideways, so it pulls across the chain
        spring->add_chain(chain);
    }
    glm::vec3 tip() { return glm::vec3(sk.bone_global_pose(2) * glm::vec4(0, 0.2f, 0, 1)); }
    // Runs frames of 1/60 s, returning how far the tip moved in the last one.
    float run(double seconds) {
        glm::vec3 last = tip();
        float moved = 0.0f;
        for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
            sk.update(1.0 / 60.0);
            glm::vec3 now = tip();
            moved = glm::length(now - last);
            last = now;
        }
        return moved;
    }

    Skeleton3D sk;
    SpringBoneSimulator3D* spring = nullptr;
};

TEST_F(SpringTest, SettlesUnderGravityWithItsLengthKept) {
    expect_vec(tip(), {0, 0.6f, 0});
    const float last_step = run(6.0);
    EXPECT_EQ(spring->chain_bones(0), (std::vector<int>{0, 1, 2}));
    const glm::vec3 settled = tip();
    EXPECT_LT(last_step, 1e-5f);           // at rest
    EXPECT_GT(settled.x, 0.05f);           // bent toward the pull
    EXPECT_NEAR(glm::length(glm::vec3(sk.bone_global_pose(2)[3]) - glm::vec3(sk.bone_global_pose(1)[3])), 0.2f, 1e-4f);
    EXPECT_NEAR(glm::length(settled - glm::vec3(sk.bone_global_pose(2)[3])), 0.2f, 1e-4f);
    // A stiffer chain bends less; zero gravity goes back upright.
    spring->chain(0).stiffness = 8.0f;
    run(6.0);
    EXPECT_LT(tip().x, settled.x * 0.6f);
    spring->chain(0).gravity = 0.0f;
    run(6.0);
    expect_vec(tip(), {0, 0.6f, 0}, 2e-3f);
    // Influence 0 shows the animated pose untouched.
    spring->chain(0).gravity = 0.3f;
    run(2.0);
    spring->influence = 0.0f;
    sk.update(1.0 / 60.0);
    expect_vec(tip(), {0, 0.6f, 0});
}

TEST_F(SpringTest, StiffnessCurveSoftensTheTip) {
    spring->chain(0).stiffness_curve.add_point(0.0f, 1.0f);
    spring->chain(0).stiffness_curve.add_point(1.0f, 0.2f);
    run(6.0);
    const float soft_tip = tip().x;
    spring->chain(0).stiffness_curve.clear();
    spring->reset();
    run(6.0);
    EXPECT_GT(soft_tip, tip().x);
}

TEST_F(SpringTest, ExternalForceAndCollidersKeepTheTipOut) {
    spring->chain(0).gravity = 0.0f;
    spring->chain(0).external_force = {-1.5f, 0, 0};
    run(4.0);
    EXPECT_LT(tip().x, -0.05f);
    // A sphere on the far side blocks the swing: the tip stays outside radius + chain radius.
    const glm::vec3 centre(-0.3f, 0.45f, 0);
    spring->colliders.push_back(SpringCollider::sphere("", centre, 0.15f));
    spring->reset();
    for (int i = 0; i < 240; ++i) {
        sk.update(1.0 / 60.0);
        ASSERT_GE(glm::length(tip() - centre), 0.15f + 0.02f - 2e-3f);
    }
}

TEST_F(SpringTest, ChainWhoseEndDoesNotHangFromTheRootDoesNothing) {
    int other = sk.add_bone("Other");
    SpringChain bad;
    bad.root_bone = "Tail1";
    bad.end_bone = "Other";
    int i = spring->add_chain(bad);
    sk.set_bone_pose_position(other, {1, 0, 0});
    run(0.5);
    EXPECT_TRUE(spring->chain_bones(i).empty());
    expect_vec(glm::vec3(sk.bone_global_pose(other)[3]), {1, 0, 0});
}

}  // namespace
}  // namespace virla
