/*
 * Each chain of bones is simulated as a row of world-space tail points, whose motion is turned
 * back into bone rotations. Chains are resolved to bone indices on setup or when the skeleton's
 * bones change, then seeded from the current pose and advanced in short steps. Within a step the
 * joints run from root to end, because each rotation written to the pose moves the heads of the
 * joints after it. Tail positions persist between frames in the chain's state.
 */
#include "engine/anim/spring_bones.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

namespace virla {

namespace {

// Gives the shortest turn between two directions, which must not have zero length. Normalising (1
// + dot, cross) halves the angle as a quaternion needs: at 90 degrees it is (1, axis), which
// becomes 0.707 and 0.707 times the axis.
glm::quat rotation_between(const glm::vec3& from, const glm::vec3& to) {
    glm::vec3 f = glm::normalize(from), t = glm::normalize(to);
    float d = glm::dot(f, t);
    if (d > 0.999999f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    // Opposite directions would give a quaternion near zero, so this makes a half turn about a
    // perpendicular axis, using Y when the direction lies along X.
    if (d < -0.999999f) {
        glm::vec3 axis = glm::cross(glm::vec3(1, 0, 0), f);
        if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(glm::vec3(0, 1, 0), f);
        return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
    }
    glm::vec3 c = glm::cross(f, t);
    return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

glm::quat rotation_of(const glm::mat4& m) {
    // The columns are normalised to remove scale, since quat_cast expects a pure rotation.
    glm::mat3 r(glm::normalize(glm::vec3(m[0])), glm::normalize(glm::vec3(m[1])), glm::normalize(glm::vec3(m[2])));
    return glm::normalize(glm::quat_cast(r));
}

glm::vec3 closest_on_segment(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b) {
    glm::vec3 ab = b - a;
    float len2 = glm::dot(ab, ab);
    // A sphere has both ends equal; returning here avoids dividing by zero.
    if (len2 <= 1e-12f) return a;
    float t = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
    return a + ab * t;
}

}  // namespace

int SpringBoneSimulator3D::add_chain(SpringChain chain) {
    ChainState c;
    c.settings = std::move(chain);
    chains_.push_back(std::move(c));
    return chain_count() - 1;
}

std::vector<int> SpringBoneSimulator3D::chain_bones(int i) const {
    std::vector<int> out;
    for (const auto& j : chains_[i].joints) out.push_back(j.bone);
    return out;
}

void SpringBoneSimulator3D::reset() {
    for (auto& c : chains_) c.initialised = false;
}

void SpringBoneSimulator3D::setup(Skeleton3D* skeleton) {
    for (auto& c : chains_) {
        c.resolved = false;
        c.initialised = false;
        if (skeleton) resolve_(c, *skeleton);
    }
}

void SpringBoneSimulator3D::resolve_(ChainState& c, const Skeleton3D& sk) {
    c.joints.clear();
    // Set before the lookups, so a chain that fails stays empty and is not searched for every
    // frame; a new bones_version or a setup call tries again.
    c.resolved = true;
    c.initialised = false;
    c.bones_version = sk.bones_version();
    int root = sk.find_bone(c.settings.root_bone);
    int end = sk.find_bone(c.settings.end_bone);
    if (root < 0 || end < 0) return;
    std::vector<int> bones;
    // Walks upwards because a bone has one parent but may have many children. The end bone is
    // always pushed, so bones.back() below is valid.
    for (int b = end; b >= 0; b = sk.bone_parent(b)) {
        bones.push_back(b);
        if (b == root) break;
    }
    if (bones.back() != root) return;  // the end does not hang from the root
    std::reverse(bones.begin(), bones.end());
    for (size_t i = 0; i < bones.size(); ++i) {
        Joint j;
        j.bone = bones[i];
        // A joint's tail is the head of the next bone; the last joint has none and uses
        // end_length.
        if (i + 1 < bones.size())
            j.tail_local = sk.bone_pose(bones[i + 1]).position;
        else
            j.tail_local = glm::vec3(0.0f, c.settings.end_length, 0.0f);
        j.length = glm::length(j.tail_local);
        c.joints.push_back(j);
    }
}

void SpringBoneSimulator3D::process_modification(PoseBuffer& pose, double delta) {
    const Skeleton3D& sk = pose.skeleton();
    const glm::mat4 world = sk.global_transform();
    for (auto& c : chains_) {
        if (!c.resolved || c.bones_version != sk.bones_version()) resolve_(c, sk);
        if (c.joints.empty()) continue;
        if (!c.initialised) {
            for (auto& j : c.joints) {
                glm::vec3 tail = glm::vec3(world * pose.global(j.bone) * glm::vec4(j.tail_local, 1.0f));
                // Equal positions mean no velocity, so the first step starts without a jerk.
                j.current = j.previous = tail;
            }
            c.initialised = true;
        }
        double left = std::max(0.0, delta);
        // Zero-length frames (pose queries) keep the simulated state and only re-apply it.
        if (left <= 0.0) {
            step_(c, pose, world, 0.0f);
            continue;
        }
        // A delta of 0.04 with a max_step of 1/60 runs as about 0.0167, 0.0167 and 0.0067. The
        // 1e-9 limit keeps a rounding remainder from costing another step. max_step must be
        // positive, as dt is what shrinks left.
        while (left > 1e-9) {
            double dt = std::min(left, max_step);
            step_(c, pose, world, static_cast<float>(dt));
            left -= dt;
        }
    }
}

void SpringBoneSimulator3D::step_(ChainState& c, PoseBuffer& pose, const glm::mat4& world, float dt) {
    const SpringChain& s = c.settings;
    const Skeleton3D& sk = pose.skeleton();
    const glm::mat4 world_inv = glm::inverse(world);
    // Collider shapes in world space for this step.
    struct Shape {
        glm::vec3 a, b;
        float r;
    };
    std::vector<Shape> shapes;
    shapes.reserve(colliders.size());
    // Shapes are placed before any joint turns, so a collider on a bone of this chain keeps its
    // position from the start of the step. The matrix moves the ends only; the radius is used
    // unscaled.
    for (const auto& col : colliders) {
        glm::mat4 m = world;
        if (!col.bone.empty()) {
            int b = sk.find_bone(col.bone);
            if (b < 0) continue;
            m = world * pose.global(b);
        }
        shapes.push_back({glm::vec3(m * glm::vec4(col.a, 1.0f)), glm::vec3(m * glm::vec4(col.b, 1.0f)), col.radius});
    }
    const int n = static_cast<int>(c.joints.size());
    for (int i = 0; i < n; ++i) {
        Joint& j = c.joints[i];
        if (j.length <= 0.0f) continue;
        const glm::mat4 g = world * pose.global(j.bone);  // with the parents already swung
        const glm::vec3 head(g[3]);
        const glm::vec3 goal = glm::vec3(g * glm::vec4(j.tail_local, 1.0f));
        // Measured in world space, so scale counts: a tail of 0.5 under a scale of 2 gives 1.0.
        const float len = glm::length(goal - head);
        if (len <= 1e-6f) continue;
        glm::vec3 next = j.current;
        if (dt > 0.0f) {
            // Four joints sample the curve at 0, 1/3, 2/3 and 1; a lone joint uses 0, which avoids
            // 0/0.
            const float offset = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
            const float stiff = s.stiffness * (s.stiffness_curve.empty() ? 1.0f : s.stiffness_curve.sample(offset));
            // The last displacement stands in for velocity: a move of 0.10 with a drag of 0.4
            // carries 0.06 into this step.
            const glm::vec3 inertia = (j.current - j.previous) * (1.0f - std::clamp(s.drag, 0.0f, 1.0f));
            const glm::vec3 toward = (goal - head) * (stiff * dt);
            const glm::vec3 gravity = s.gravity_direction * (s.gravity * dt);
            const glm::vec3 force = s.external_force * dt;
            next = j.current + inertia + toward + gravity + force;
        }
        // Keep the bone's length.
        glm::vec3 dir = next - head;
        float dl = glm::length(dir);
        // A point that lands on the head has no direction, so the tail falls back to the goal.
        next = dl > 1e-9f ? head + dir * (len / dl) : goal;
        // Pushing out and keeping the length can disagree; a few rounds settle it.
        for (int round = 0; round < 8; ++round)
        for (const auto& sh : shapes) {
            glm::vec3 p = closest_on_segment(next, sh.a, sh.b);
            glm::vec3 away = next - p;
            float r = sh.r + s.radius;
            float d = glm::length(away);
            if (d < r) {
                // A tail exactly on the shape's centre line has no way out of its own, so it is
                // pushed along world +Y.
                glm::vec3 push = d > 1e-9f ? away / d : glm::vec3(0, 1, 0);
                next = p + push * r;
                glm::vec3 d2 = next - head;
                float l2 = glm::length(d2);
                if (l2 > 1e-9f) next = head + d2 * (len / l2);
            }
        }
        // A zero-length step leaves the history alone. Otherwise the corrected position is stored,
        // so collision and length limits also shape the next step's inertia.
        if (dt > 0.0f) {
            j.previous = j.current;
            j.current = next;
        }
        // Turn the bone so its tail points at the simulated position.
        const glm::vec3 want = glm::vec3(world_inv * glm::vec4(next, 1.0f));
        const glm::vec3 have = glm::vec3(world_inv * glm::vec4(goal, 1.0f));
        const glm::mat4 gl = pose.global(j.bone);
        const glm::vec3 head_s(gl[3]);
        // Both directions are in the skeleton's space, like the pose's globals, so the turn goes
        // on the left of the bone's global rotation.
        glm::quat turn = rotation_between(have - head_s, want - head_s);
        glm::quat global_rot = turn * rotation_of(gl);
        glm::quat parent_rot = rotation_of(pose.parent_global(j.bone));
        // A global rotation is the parent's times the local one, so the parent's inverse leaves
        // the local rotation to store.
        pose.set_rotation(j.bone, glm::normalize(glm::inverse(parent_rot) * global_rot));
    }
}

}  // namespace virla
