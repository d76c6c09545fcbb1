/*
 * Runs the PostureFix and ShieldArm modifiers on a small hand-built skeleton and compares the
 * result with quaternions worked out beforehand. A test adds modifiers as children of the
 * skeleton, sets bone poses, calls update and reads bone_final_pose or a global rotation. The pose
 * has to be set before the update that should pick it up, and where two modifiers touch the same
 * bone the child added later decides. The fixture also collects log lines, so the tests can count
 * warnings and errors.
 */
#include "game/character/skeleton_modifiers.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/util/log.h"
#include "engine/scene/scene_tree.h"

namespace virla {
namespace {

// The axis must have unit length, as the X, Y and Z constants do, or the result is no unit
// quaternion.
glm::quat turn(float deg, const glm::vec3& axis) { return glm::angleAxis(glm::radians(deg), axis); }
const glm::vec3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};

// A quaternion and its negative are the same rotation, hence the absolute value of the dot
// product. Only the first argument is normalized, so the wanted one must already be of unit
// length. The dot is the cosine of half the angle between the two: the default tolerance of 1e-4
// lets through about 1.6 degrees.
void expect_quat(const glm::quat& got, const glm::quat& want, float tol = 1e-4f) {
    EXPECT_NEAR(std::abs(glm::dot(glm::normalize(got), want)), 1.0f, tol)
        << "got (" << got.w << ", " << got.x << ", " << got.y << ", " << got.z << ") want (" << want.w << ", "
        << want.x << ", " << want.y << ", " << want.z << ")";
}

glm::quat global_rotation(Skeleton3D& sk, int bone) { return BonePose::from_matrix(sk.bone_global_pose(bone)).rotation; }

// Hips (root) -> UpperChest (turned 90° about y at rest) -> LeftShoulder -> LeftUpperArm -> LeftLowerArm
// -> LeftHand, and a right arm under the chest.
class ModifierRig : public ::testing::Test {
protected:
    void SetUp() override {
        // The parent is looked up by name, so bones must be added parent first. An empty parent
        // name leaves the bone a root.
        auto bone = [&](const std::string& name, const std::string& parent, const glm::mat4& rest) {
            int b = sk.add_bone(name);
            if (!parent.empty()) sk.set_bone_parent(b, sk.find_bone(parent));
            sk.set_bone_rest(b, rest);
            return b;
        };
        const glm::mat4 up = glm::translate(glm::mat4(1.0f), {0, 0.2f, 0});
        hips = bone("Hips", "", glm::translate(glm::mat4(1.0f), {0, 0.5f, 0}));
        // The quarter turn makes the axes of the arm bones differ from the skeleton's: their x
        // axis points along the skeleton's -z. Without it, turning about the wrong set of axes
        // would give the same numbers.
        chest = bone("UpperChest", "Hips", up * glm::mat4_cast(turn(90, Y)));
        bone("LeftShoulder", "UpperChest", glm::translate(glm::mat4(1.0f), {0.05f, 0, 0}));
        upper = bone("LeftUpperArm", "LeftShoulder", glm::translate(glm::mat4(1.0f), {0.05f, 0, 0}));
        lower = bone("LeftLowerArm", "LeftUpperArm", glm::mat4_cast(turn(30, Z)));
        hand = bone("LeftHand", "LeftLowerArm", up);
        right = bone("RightUpperArm", "UpperChest", glm::translate(glm::mat4(1.0f), {-0.1f, 0, 0}));
        sk.reset_bone_poses();
        log::set_sink([this](log::Level level, const std::string& line) { lines.emplace_back(level, line); });
    }
    // The sink captures this fixture, so it must be removed before the fixture is destroyed, or
    // later log lines would be written into a dead vector.
    void TearDown() override { log::set_sink(nullptr); }

    Skeleton3D sk{"GeneralSkeleton"};
    int hips = -1, chest = -1, upper = -1, lower = -1, hand = -1, right = -1;
    std::vector<std::pair<log::Level, std::string>> lines;
};

TEST_F(ModifierRig, PostureFixTurnsAboutSkeletonAxesAroundTheJoint) {
    // Both baselines are read before the modifier exists, so they hold the rest orientation alone.
    const glm::quat lower_before = global_rotation(sk, lower);
    const glm::quat right_before = global_rotation(sk, right);
    auto* fix = sk.add_child(std::make_unique<PostureFix>(
        "RelaxedArms", PostureFix::Rotations{{"Hips", {0, 0, 18}}, {"LeftLowerArm", {15, 0, 0}}, {"RightUpperArm", {0, 0, -18}}}));
    sk.update(0.0);  // places the modifier (setup) and runs it
    ASSERT_EQ(fix->bones().size(), 3u);
    // A root bone's offset is exactly its angles.
    expect_quat(fix->offsets()[0], euler_yxz_degrees({0, 0, 18}));
    expect_quat(sk.bone_final_pose(hips).rotation, euler_yxz_degrees({0, 0, 18}));
    // Under a turned parent: the bone still turns about the skeleton's x axis (hips turned too).
    const glm::quat hips_q = euler_yxz_degrees({0, 0, 18});
    // Read the product from right to left: the arm's old global rotation, then 15 degrees about
    // the skeleton's x, then the 18 degrees it inherits from the hips. An offset applied in the
    // bone's own axes would stand to the right of the old rotation instead.
    expect_quat(global_rotation(sk, lower), hips_q * euler_yxz_degrees({15, 0, 0}) * lower_before);
    expect_quat(global_rotation(sk, right), hips_q * euler_yxz_degrees({0, 0, -18}) * right_before);
    EXPECT_TRUE(lines.empty());
}

TEST_F(ModifierRig, PostureFixInfluenceMixesSpherically) {
    auto* fix = sk.add_child(std::make_unique<PostureFix>("Fix", PostureFix::Rotations{{"LeftUpperArm", {0, 0, 40}}}));
    const glm::quat animated = turn(10, X);
    // The same rotation is written again before each later update, so that every influence value
    // starts from the same input.
    sk.set_bone_pose_rotation(upper, animated);
    const glm::quat full = [&] {
        sk.update(0.0);
        return sk.bone_final_pose(upper).rotation;
    }();
    expect_quat(full, fix->offsets()[0] * animated);
    fix->influence = 0.5f;
    sk.set_bone_pose_rotation(upper, animated);
    sk.update(0.0);
    // The full result lies 40 degrees from the animated rotation, so half influence must stop 20
    // degrees from it on the shortest arc.
    expect_quat(sk.bone_final_pose(upper).rotation, glm::slerp(animated, full, 0.5f));
    fix->influence = 0.0f;
    sk.set_bone_pose_rotation(upper, animated);
    sk.update(0.0);
    expect_quat(sk.bone_final_pose(upper).rotation, animated);
}

TEST_F(ModifierRig, PostureFixWarnsOnceForAMissingBoneAndKeepsTheOthers) {
    auto* fix = sk.add_child(std::make_unique<PostureFix>(
        "Fix", PostureFix::Rotations{{"LeftWing", {0, 0, 10}}, {"RightUpperArm", {0, 0, -18}}}));
    sk.update(0.0);
    // The second update is what proves the warning is not repeated every frame.
    sk.update(0.0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, log::Level::Warning);
    EXPECT_EQ(lines[0].second, "[posture] el esqueleto no tiene el hueso 'LeftWing'");
    // The list holds skeleton bone indices of the found bones only; a missing name leaves no gap
    // or -1 in it.
    ASSERT_EQ(fix->bones(), std::vector<int>{right});

    // Not under a skeleton: an error, and the modifier stays empty.
    Node holder("Holder");
    auto* loose = holder.add_child(std::make_unique<PostureFix>("Loose", PostureFix::Rotations{{"Hips", {0, 0, 5}}}));
    SceneTree tree;
    tree.root()->add_child(holder.remove_child(loose));
    // The count includes the warning from the first half of the test, since the lines are not
    // cleared in between.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].first, log::Level::Error);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test;
    // the rest of the message is left free.
    EXPECT_EQ(lines[1].second.rfind("[posture]", 0), 0u);
}

TEST_F(ModifierRig, ShieldArmHoldsTheClipsFirstPoseOfTheBonesItFinds) {
    auto* arm = sk.make_child<ShieldArm>();
    sk.set_bone_pose_rotation(upper, turn(5, X));
    sk.update(0.0);  // nothing held yet: nothing changes
    expect_quat(sk.bone_final_pose(upper).rotation, turn(5, X));

    Clip guard("rolvex_take", 1.0f);  // no LeftShoulder track
    ClipTrack* u = guard.add_track("LeftUpperArm", TrackKind::ROTATION);
    // The two keys differ so that the test can tell the first pose (70 degrees) from the last one
    // (10).
    u->insert_key(0.0f, turn(70, Z));
    u->insert_key(1.0f, turn(10, Z));
    guard.add_track("LeftLowerArm", TrackKind::ROTATION)->insert_key(0.0f, turn(45, X));
    guard.add_track("LeftHand", TrackKind::ROTATION)->insert_key(0.0f, turn(20, Y));
    guard.add_track("Head", TrackKind::ROTATION)->insert_key(0.0f, turn(20, Y));
    arm->set_pose(sk, guard);
    // Four tracks give three held bones, because this skeleton has no Head. LeftShoulder exists
    // but has no track, so it is not held either.
    ASSERT_EQ(arm->pose().size(), 3u);
    EXPECT_EQ(arm->pose()[0].first, upper);
    expect_quat(arm->pose()[0].second, turn(70, Z));

    sk.set_bone_pose_rotation(upper, turn(5, X));
    sk.update(0.0);
    // The held rotation replaces the 5 degrees set on the bone; it is not multiplied onto them.
    expect_quat(sk.bone_final_pose(upper).rotation, turn(70, Z));
    expect_quat(sk.bone_final_pose(lower).rotation, turn(45, X));
    expect_quat(sk.bone_final_pose(hand).rotation, turn(20, Y));
}

TEST_F(ModifierRig, LaterModifiersWinOnTheirBones) {
    auto* relaxed = sk.add_child(std::make_unique<PostureFix>("RelaxedArms", RELAXED_ARMS));
    // Added after the posture fix on purpose: swapping these two lines would change which modifier
    // decides the left arm.
    auto* arm = sk.make_child<ShieldArm>();
    Clip guard("rolvex_take", 1.0f);
    guard.add_track("LeftUpperArm", TrackKind::ROTATION)->insert_key(0.0f, turn(70, Z));
    guard.add_track("LeftLowerArm", TrackKind::ROTATION)->insert_key(0.0f, turn(45, X));
    arm->set_pose(sk, guard);
    relaxed->influence = 1.0f;
    arm->influence = 1.0f;
    sk.update(0.0);
    expect_quat(sk.bone_final_pose(upper).rotation, turn(70, Z));
    expect_quat(sk.bone_final_pose(lower).rotation, turn(45, X));
    // The right arm keeps the relaxed turn.
    expect_quat(sk.bone_final_pose(right).rotation, relaxed->offsets()[1] * sk.bone_pose(right).rotation);
    // Inactive: skipped.
    arm->active = false;
    sk.update(0.0);
    // The expected value uses bone_pose read after the update, which works because the modifiers'
    // result shows up in bone_final_pose and not in the pose that was set.
    expect_quat(sk.bone_final_pose(upper).rotation, relaxed->offsets()[0] * sk.bone_pose(upper).rotation);
}

}  // namespace
}  // namespace virla
