#pragma once
// Bone transforms as position, rotation and scale, and whole-skeleton poses
// that animation sources write and blends mix.
#include <cstdint>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace virla {

struct BonePose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};

    // Translation * rotation * scale.
    glm::mat4 matrix() const;
    // Splits an affine matrix without shear (a mirrored one gets a negative x scale).
    static BonePose from_matrix(const glm::mat4& m);
};

// Mixes two bone transforms: linear for position and scale, spherical for rotation.
BonePose mix_bone_pose(const BonePose& a, const BonePose& b, float t);

// A pose for every bone of a skeleton; each bone's channels are present or not.
class Pose {
public:
    static constexpr uint8_t HAS_POSITION = 1;
    static constexpr uint8_t HAS_ROTATION = 2;
    static constexpr uint8_t HAS_SCALE = 4;

    // Sizes for n bones and clears every channel.
    void reset(int bone_count);
    int size() const { return static_cast<int>(mask.size()); }
    bool empty_of_channels() const;

    void set_position(int bone, const glm::vec3& p) {
        position[bone] = p;
        mask[bone] |= HAS_POSITION;
    }
    void set_rotation(int bone, const glm::quat& q) {
        rotation[bone] = q;
        mask[bone] |= HAS_ROTATION;
    }
    void set_scale(int bone, const glm::vec3& s) {
        scale[bone] = s;
        mask[bone] |= HAS_SCALE;
    }

    std::vector<glm::vec3> position;
    std::vector<glm::quat> rotation;
    std::vector<glm::vec3> scale;
    std::vector<uint8_t> mask;
};

// out = a toward b by t. A channel present in only one pose is mixed with the
// bone's rest value in the other; channels absent from both stay absent.
// `rest` holds one entry per bone. `out` may be `a` or `b`.
void blend_poses(const Pose& a, const Pose& b, float t, const std::vector<BonePose>& rest, Pose* out);

}  // namespace virla
