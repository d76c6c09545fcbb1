/*
 * Keeps a creature's bones as a flat list, with parents by name and positions in skeleton space,
 * and derives the skeleton and skin from it. make_skeleton needs positions relative to the parent,
 * while make_skin negates the skeleton-space ones. Both walk the list in order, so bone and bind
 * numbers agree.
 */
#include "art/mobs/mob_rig.h"

#include <glm/gtc/matrix_transform.hpp>

namespace virla::art {

MobRig::MobRig(std::vector<RigBone> bones) {
    for (auto& b : bones) add(b.name, b.parent, b.at);
}

MobRig& MobRig::add(const std::string& name, const std::string& parent, const glm::vec3& at) {
    bones_.push_back({name, parent, at});
    return *this;
}

MobRig& MobRig::add_pair(const std::string& name, const std::string& parent, const glm::vec3& left_at) {
    for (const std::string side : {"Left", "Right"}) {
        const float sx = side == "Left" ? 1.0f : -1.0f;
        // A parent that is itself a pair follows the same side.
        std::string p = parent;
        // An exact name wins: "Head" stays the parent of both ears, while a parent known only as a
        // pair gets the side's prefix.
        if (index(p) < 0 && index(side + p) >= 0) p = side + p;
        add(side + name, p, glm::vec3(left_at.x * sx, left_at.y, left_at.z));
    }
    return *this;
}

int MobRig::index(std::string_view name) const {
    for (size_t i = 0; i < bones_.size(); ++i)
        if (bones_[i].name == name) return static_cast<int>(i);
    return -1;
}

glm::vec3 MobRig::at(std::string_view name) const {
    const int i = index(name);
    return i < 0 ? glm::vec3(0.0f) : bones_[i].at;
}

glm::vec3 MobRig::local_at(int bone) const {
    const RigBone& b = bones_[bone];
    const int p = index(b.parent);
    // Plain subtraction is enough because no rest is rotated. A bone whose parent is not found
    // counts as a root.
    return p < 0 ? b.at : b.at - bones_[p].at;
}

std::unique_ptr<Skeleton3D> MobRig::make_skeleton(const std::string& name) const {
    auto sk = std::make_unique<Skeleton3D>(name);
    for (size_t i = 0; i < bones_.size(); ++i) {
        const int b = sk->add_bone(bones_[i].name);
        const int p = index(bones_[i].parent);
        // The list index serves as the skeleton's bone number, so parents must be added before
        // their children.
        if (p >= 0) sk->set_bone_parent(b, p);
        sk->set_bone_rest(b, glm::translate(glm::mat4(1.0f), local_at(static_cast<int>(i))));
    }
    sk->reset_bone_poses();
    return sk;
}

SkinPtr MobRig::make_skin() const {
    auto skin = std::make_shared<Skin>();
    for (const auto& b : bones_) skin->add_bind(b.name, glm::translate(glm::mat4(1.0f), -b.at));
    return skin;
}

}  // namespace virla::art
