/*
 * Both modifiers resolve bone names to indices ahead of time, so the per-pose step only writes
 * rotations by index. PostureFix adds a turn to the animated rotation, while ShieldArm replaces
 * it.
 */
#include "game/character/skeleton_modifiers.h"

#include <glm/gtc/matrix_transform.hpp>

#include "core/util/log.h"

namespace virla {

glm::quat euler_yxz_degrees(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

void PostureFix::setup(Skeleton3D* skeleton) {
    bones_.clear();
    offsets_.clear();
    if (!skeleton) {
        log::error("[posture] " + name() + " no está bajo un esqueleto");
        return;
    }
    for (const auto& [bone_name, degrees] : rotations) {
        const int bone = skeleton->find_bone(bone_name);
        if (bone < 0) {
            log::warning("[posture] el esqueleto no tiene el hueso '" + bone_name + "'");
            continue;
        }
        const int parent = skeleton->bone_parent(bone);
        glm::quat f(1.0f, 0.0f, 0.0f, 0.0f);
        if (parent >= 0) f = glm::normalize(BonePose::from_matrix(skeleton->bone_global_rest(parent)).rotation);
        const glm::quat q = euler_yxz_degrees(degrees);
        // Both lists grow together, after unknown bones are skipped, so index i means the same
        // bone in each.
        bones_.push_back(bone);
        // Rewrites a turn about skeleton axes as one in the parent's rest frame. With a parent
        // resting at 90 degrees about z, 18 degrees about y becomes 18 degrees about x.
        offsets_.push_back(glm::normalize(glm::inverse(f) * q * f));
    }
}

void PostureFix::process_modification(PoseBuffer& pose, double) {
    for (size_t i = 0; i < bones_.size(); ++i) {
        const int b = bones_[i];
        if (b >= pose.bone_count()) continue;
        pose.set_rotation(b, offsets_[i] * pose.local(b).rotation);
    }
}

void ShieldArm::set_pose(const Skeleton3D& skeleton, const Clip& clip) {
    // Cleared first, so bones the new clip lacks go back to following the animation.
    pose_.clear();
    for (const auto& name : BONES) {
        const int bone = skeleton.find_bone(name);
        const ClipTrack* t = clip.find_track(name, TrackKind::ROTATION);
        if (bone < 0 || !t || t->key_count() == 0) continue;
        pose_.emplace_back(bone, t->sample_rotation(0.0f));
    }
}

void ShieldArm::process_modification(PoseBuffer& pose, double) {
    for (const auto& [bone, q] : pose_)
        if (bone < pose.bone_count()) pose.set_rotation(bone, q);
}

}  // namespace virla
