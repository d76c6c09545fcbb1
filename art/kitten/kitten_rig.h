#pragma once
// The kitten rig: the skeleton "GeneralSkeleton" with the humanoid bones, two ear bones
// and a tail chain, in a standing rest pose. Skeleton axes: x to the kitten's left,
// y up, z forward. Bones point +Y along themselves where a grip or a spring reads it
// (hands, tail); every other rest is unrotated.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "engine/anim/skeleton.h"
#include "engine/anim/skin.h"

namespace virla::art {

class KittenRig {
public:
    static constexpr const char* SKELETON = "GeneralSkeleton";
    static constexpr const char* BODY = "Body";
    static constexpr int TAIL_BONES = 6;
    static constexpr float TAIL_SEGMENT = 0.085f;

    struct Bone {
        std::string name;
        std::string parent;  // "" for the root
        int parent_index = -1;
        glm::vec3 global_position{0.0f};
        glm::quat global_rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::mat4 rest{1.0f};  // relative to the parent
    };

    // Every bone, parents before children: the humanoid profile order, then ears, then tail.
    static const std::vector<Bone>& bones();
    static int index(std::string_view name);
    static const Bone& bone(std::string_view name);
    static const std::vector<std::string>& tail_names();
    static const std::vector<std::string>& ear_names();

    // Bones that deform the body, in bind order; the tail's binds follow these.
    static const std::vector<std::string>& body_binds();
    static int bind_base() { return static_cast<int>(body_binds().size()); }
    // Bind index of a bone name in the body skin (tail included); -1 when not bound.
    static int bind_index(std::string_view name);

    static std::unique_ptr<Skeleton3D> make_skeleton();
    // Binds for body_binds() then the tail, each the inverse of the bone's global rest.
    static SkinPtr make_skin();

    // The local rotation that turns a bone by `delta` about axes of the skeleton's space,
    // as seen from its parent at rest (the way clips are authored here).
    static glm::quat local_rotation(int bone, const glm::quat& delta);
    static glm::vec3 rest_position(int bone);
    static glm::quat rest_rotation(int bone);
};

// Rotation from Euler angles in degrees, composed Ry * Rx * Rz (z first).
glm::quat euler_deg(float x, float y, float z);

}  // namespace virla::art
