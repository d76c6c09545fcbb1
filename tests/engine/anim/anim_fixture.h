#pragma once
// A small rig for the animation tests: Hips -> Spine -> Head, with an arm off
// the spine, and clips that move and turn them.
#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/anim/clip.h"
#include "engine/anim/skeleton.h"

namespace virla::anim_test {

inline void expect_vec(const glm::vec3& got, const glm::vec3& want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

inline float angle_z(const glm::quat& q) { return glm::eulerAngles(q).z; }

inline glm::quat rot_z(float radians) { return glm::angleAxis(radians, glm::vec3(0, 0, 1)); }

// Hips at (0, 1, 0); Spine 0.2 above; Head 0.3 above the spine; Arm 0.1 to the side of the spine.
inline void build_rig(Skeleton3D& sk) {
    int hips = sk.add_bone("Hips");
    int spine = sk.add_bone("Spine");
    int head = sk.add_bone("Head");
    int arm = sk.add_bone("Arm");
    sk.set_bone_parent(spine, hips);
    sk.set_bone_parent(head, spine);
    sk.set_bone_parent(arm, spine);
    sk.set_bone_rest(hips, glm::translate(glm::mat4(1.0f), {0, 1, 0}));
    sk.set_bone_rest(spine, glm::translate(glm::mat4(1.0f), {0, 0.2f, 0}));
    sk.set_bone_rest(head, glm::translate(glm::mat4(1.0f), {0, 0.3f, 0}));
    sk.set_bone_rest(arm, glm::translate(glm::mat4(1.0f), {0.1f, 0, 0}));
    sk.reset_bone_poses();
}

// Hips x runs from x0 to x1 over `length` seconds; spine turns about z from a0 to a1.
inline ClipPtr moving_clip(const std::string& name, float length, float x0, float x1, float a0 = 0.0f,
                           float a1 = 0.0f) {
    auto clip = std::make_shared<Clip>(name, length);
    ClipTrack* pos = clip->add_track("Hips", TrackKind::POSITION);
    pos->insert_key(0.0f, glm::vec3(x0, 1, 0));
    pos->insert_key(length, glm::vec3(x1, 1, 0));
    ClipTrack* rot = clip->add_track("Spine", TrackKind::ROTATION);
    rot->insert_key(0.0f, rot_z(a0));
    rot->insert_key(length, rot_z(a1));
    return clip;
}

inline ClipLibraryPtr library_of(std::initializer_list<ClipPtr> clips) {
    auto lib = std::make_shared<ClipLibrary>();
    for (const auto& c : clips) lib->add(c->name, c);
    return lib;
}

}  // namespace virla::anim_test
