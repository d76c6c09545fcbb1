#pragma once
// Rigs of the mob and companion bodies: named bones at skeleton-space rest positions, every
// rest unrotated, so a clip's turn of a bone is its local rotation as it stands.
// Skeleton axes: x to the creature's left, y up, z forward.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/anim/skeleton.h"
#include "engine/anim/skin.h"

namespace virla::art {

struct RigBone {
    std::string name;
    std::string parent;  // "" for the root
    glm::vec3 at{0.0f};  // skeleton space at rest
};

class MobRig {
public:
    MobRig() = default;
    explicit MobRig(std::vector<RigBone> bones);

    // Appends a bone (its parent must come first); returns *this for chaining.
    MobRig& add(const std::string& name, const std::string& parent, const glm::vec3& at);
    // Both sides of a limb: "Left"/"Right" + name, x mirrored (the given point is the left one).
    MobRig& add_pair(const std::string& name, const std::string& parent, const glm::vec3& left_at);

    const std::vector<RigBone>& bones() const { return bones_; }
    int index(std::string_view name) const;
    bool has(std::string_view name) const { return index(name) >= 0; }
    glm::vec3 at(std::string_view name) const;
    // Rest position relative to the parent.
    glm::vec3 local_at(int bone) const;

    std::unique_ptr<Skeleton3D> make_skeleton(const std::string& name = "Skeleton") const;
    // One bind per bone in bone order, each the inverse of its rest.
    SkinPtr make_skin() const;

private:
    std::vector<RigBone> bones_;
};

}  // namespace virla::art
