/*
 * Converts bone transforms to and from matrices and mixes them, for one bone or a whole pose. In a
 * pose the mask decides which channels count; values behind a cleared bit are leftovers and must
 * not be read.
 */
#include "engine/anim/pose.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace virla {

glm::mat4 BonePose::matrix() const {
    glm::mat4 m = glm::mat4_cast(rotation);
    // Scaling the rotation's columns equals rotation * scale, without a full matrix product.
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = glm::vec4(position, 1.0f);
    return m;
}

BonePose BonePose::from_matrix(const glm::mat4& m) {
    BonePose p;
    p.position = glm::vec3(m[3]);
    glm::vec3 c0(m[0]), c1(m[1]), c2(m[2]);
    p.scale = glm::vec3(glm::length(c0), glm::length(c1), glm::length(c2));
    // A negative determinant means mirroring, which no rotation can express. For a diagonal of
    // (-2, 1, 1) the lengths give scale (2, 1, 1); flipping x gives -2, and dividing by it leaves
    // the identity rotation.
    if (glm::dot(glm::cross(c0, c1), c2) < 0.0f) p.scale.x = -p.scale.x;
    // A column scaled to zero has lost its direction, so a unit axis stands in and avoids a
    // division by zero.
    glm::mat3 r(p.scale.x != 0.0f ? c0 / p.scale.x : glm::vec3(1, 0, 0),
                p.scale.y != 0.0f ? c1 / p.scale.y : glm::vec3(0, 1, 0),
                p.scale.z != 0.0f ? c2 / p.scale.z : glm::vec3(0, 0, 1));
    p.rotation = glm::normalize(glm::quat_cast(r));
    return p;
}

BonePose mix_bone_pose(const BonePose& a, const BonePose& b, float t) {
    BonePose o;
    o.position = glm::mix(a.position, b.position, t);
    o.rotation = glm::slerp(a.rotation, b.rotation, t);
    o.scale = glm::mix(a.scale, b.scale, t);
    return o;
}

void Pose::reset(int bone_count) {
    const auto n = static_cast<size_t>(std::max(0, bone_count));
    // At an unchanged size the old values stay and only the mask is cleared, which spares
    // refilling three arrays when a pose is reused every frame.
    if (position.size() != n) {
        position.assign(n, glm::vec3(0.0f));
        rotation.assign(n, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        scale.assign(n, glm::vec3(1.0f));
    }
    mask.assign(n, 0);
}

bool Pose::empty_of_channels() const {
    return std::all_of(mask.begin(), mask.end(), [](uint8_t m) { return m == 0; });
}

void blend_poses(const Pose& a, const Pose& b, float t, const std::vector<BonePose>& rest, Pose* out) {
    const int n = std::min(a.size(), b.size());
    // Resetting an aliased output would wipe the mask of an input before it is read.
    if (out != &a && out != &b) out->reset(n);
    for (int i = 0; i < n; ++i) {
        // Copied before anything is written, since out may share these masks.
        const uint8_t ma = a.mask[i], mb = b.mask[i];
        const uint8_t m = ma | mb;
        if (!m) {
            out->mask[i] = 0;
            continue;
        }
        const BonePose& r = rest[i];
        if (m & Pose::HAS_POSITION) {
            glm::vec3 pa = (ma & Pose::HAS_POSITION) ? a.position[i] : r.position;
            glm::vec3 pb = (mb & Pose::HAS_POSITION) ? b.position[i] : r.position;
            // If only a has a position, with x = 4 against a rest of 0, t = 0.25 gives 3.
            out->position[i] = glm::mix(pa, pb, t);
        }
        if (m & Pose::HAS_ROTATION) {
            glm::quat qa = (ma & Pose::HAS_ROTATION) ? a.rotation[i] : r.rotation;
            glm::quat qb = (mb & Pose::HAS_ROTATION) ? b.rotation[i] : r.rotation;
            out->rotation[i] = glm::slerp(qa, qb, t);
        }
        if (m & Pose::HAS_SCALE) {
            glm::vec3 sa = (ma & Pose::HAS_SCALE) ? a.scale[i] : r.scale;
            glm::vec3 sb = (mb & Pose::HAS_SCALE) ? b.scale[i] : r.scale;
            out->scale[i] = glm::mix(sa, sb, t);
        }
        out->mask[i] = m;
    }
}

}  // namespace virla
