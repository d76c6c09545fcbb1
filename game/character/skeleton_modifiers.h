#pragma once
// Pose corrections that run on a kitten's skeleton after the animation:
// fixed turns of chosen bones (the relaxed arms) and a held shield-arm pose.
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/anim/clip.h"
#include "engine/anim/skeleton.h"

namespace virla {

// Turns each listed bone by fixed angles about axes of the skeleton's space,
// around the bone's own joint. The turn goes left of the animated rotation.
class PostureFix : public SkeletonModifier3D {
public:
    // Bone name and Euler angles in degrees (x, y, z), composed Ry·Rx·Rz.
    using Rotations = std::vector<std::pair<std::string, glm::vec3>>;

    explicit PostureFix(std::string name = "PostureFix", Rotations rotations = {})
        : SkeletonModifier3D(std::move(name)), rotations(std::move(rotations)) {}

    // Written before the modifier is placed under the skeleton.
    Rotations rotations;

    // The resolved bones (table order) and their offsets in the parent's rest frame.
    const std::vector<int>& bones() const { return bones_; }
    const std::vector<glm::quat>& offsets() const { return offsets_; }

protected:
    void setup(Skeleton3D* skeleton) override;
    void process_modification(PoseBuffer& pose, double delta) override;

private:
    std::vector<int> bones_;
    std::vector<glm::quat> offsets_;
};

// The relaxed arms of a standing or walking kitten.
inline const PostureFix::Rotations RELAXED_ARMS{
    {"LeftUpperArm", {0.0f, 0.0f, 18.0f}},
    {"RightUpperArm", {0.0f, 0.0f, -18.0f}},
    {"LeftLowerArm", {15.0f, 0.0f, 0.0f}},
    {"RightLowerArm", {15.0f, 0.0f, 0.0f}},
};

// Holds the left arm in a fixed pose (the shield's guard), replacing the
// animated rotations of its bones.
class ShieldArm : public SkeletonModifier3D {
public:
    static inline const std::vector<std::string> BONES{"LeftShoulder", "LeftUpperArm", "LeftLowerArm", "LeftHand"};

    explicit ShieldArm(std::string name = "ShieldArm") : SkeletonModifier3D(std::move(name)) {}

    // Takes the clip's rotation at time 0 of every bone of BONES that both the
    // skeleton and the clip have; the others are left out.
    void set_pose(const Skeleton3D& skeleton, const Clip& clip);

    // Held bone index and rotation relative to the parent.
    const std::vector<std::pair<int, glm::quat>>& pose() const { return pose_; }

protected:
    void process_modification(PoseBuffer& pose, double delta) override;

private:
    std::vector<std::pair<int, glm::quat>> pose_;
};

// Euler angles in degrees to a rotation, composed Ry·Rx·Rz (z applied first).
glm::quat euler_yxz_degrees(const glm::vec3& degrees);

}  // namespace virla
