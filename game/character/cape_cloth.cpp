/*
 * Moves a cape's hanging chains as a Verlet simulation in world space and turns the result into
 * bone rotations. A step reads how far the body has moved, integrates the free points, runs the
 * constraints several times, poses the bones, then drives the glow and the trail. The points and
 * their previous positions carry over between steps and hold the velocity implicitly. The owner
 * must fill in the body and the rest joints first, or a step does nothing.
 */
#include "game/character/cape_cloth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <random>
#include <string>

#include "game/character/mesh_tools.h"

namespace virla {

namespace {

float random_start() {
    // The fixed seed repeats the same sequence in every run, while capes made one after another
    // still start at different phases.
    static std::mt19937 gen(0x5eedcafe);
    return std::uniform_real_distribution<float>(0.0f, 10.0f)(gen);
}

glm::vec3 transform_point(const glm::mat4& m, const glm::vec3& p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }

float segment_distance(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b) {
    const glm::vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 1e-12f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t));
}

std::string lower(const std::string& s) {
    std::string out = s;
    for (auto& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

}  // namespace

CapeFlutter::CapeFlutter() : SkeletonModifier3D("Flutter"), time_(random_start()) {}

float CapeFlutter::floor_height() {
    Skeleton3D* b = body.get();
    if (!b) return 0.0f;
    if (feet_.empty()) {
        for (const char* name : {"LeftToes", "RightToes", "LeftFoot", "RightFoot"}) {
            const int i = b->find_bone(name);
            if (i >= 0) feet_.push_back(i);
        }
    }
    if (feet_.empty()) return b->global_position().y;
    float ground = 1e30f;
    for (int i : feet_) {
        const bool toe = b->bone_name(i).find("Toes") != std::string::npos;
        // Toes at 0.05 and a foot at 0.10 give 0.03 and 0.04; the lower one plus 0.02 puts the
        // floor at 0.05.
        ground = std::min(ground, b->bone_world_pose(i)[3].y - (toe ? 0.02f : 0.06f));
    }
    return ground + 0.02f;
}

std::vector<std::pair<glm::vec3, glm::vec3>> CapeFlutter::tail_segments() {
    std::vector<std::pair<glm::vec3, glm::vec3>> out;
    Skeleton3D* b = body.get();
    if (!b) return out;
    if (!tail_found_) {
        // Set before the search, so a body without a tail is not scanned again on every step.
        tail_found_ = true;
        for (int i = 0; i < b->bone_count(); ++i)
            if (lower(b->bone_name(i)).find("tail") != std::string::npos) tail_.push_back(i);
    }
    if (tail_.size() < 2) return out;
    std::vector<glm::mat4> world;
    for (int i : tail_) world.push_back(b->bone_world_pose(i));
    for (size_t i = 0; i + 1 < world.size(); ++i) out.emplace_back(glm::vec3(world[i][3]), glm::vec3(world[i + 1][3]));
    const glm::mat4& last = world.back();
    const float len = glm::length(out.back().second - out.back().first);
    glm::vec3 up(last[1]);
    if (glm::length(up) > 1e-9f) up = glm::normalize(up);
    // The last bone has no successor to mark its end, so the tip runs along its Y axis for the
    // length of the segment before it.
    out.emplace_back(glm::vec3(last[3]), glm::vec3(last[3]) + up * len);
    return out;
}

void CapeFlutter::step(PoseBuffer& pose, double delta) {
    Skeleton3D* cape = skeleton();
    Skeleton3D* b = body.get();
    if (!cape || !b || rest.empty()) return;
    const int chains = static_cast<int>(rest.size());
    // The lower bound keeps the divisions by dt finite. The upper one makes a long frame slow the
    // cloth down: 0.1 s advances it by about 0.033 s.
    const float dt = std::clamp(static_cast<float>(delta), 0.001f, 1.0f / 30.0f);
    time_ += dt;

    const glm::mat4 F = cape->global_transform();
    const glm::mat4 Finv = glm::inverse(F);
    // World length of one unit along the cape's Y axis. Rest lengths are multiplied by it, which
    // relies on the scale being uniform.
    const float sigma = glm::length(glm::vec3(F[1]));
    const glm::mat3 Bb = MeshTools::orthonormalized(b->global_basis());
    const glm::mat3 Fbasis_inv = glm::inverse(glm::mat3(F));

    const glm::vec3 at = b->global_position();
    const glm::vec3 moved = at - last_;
    last_ = at;
    // On the first step, or after a move of more than JUMP, the points restart at rest with equal
    // previous positions. Otherwise a teleport would read as a huge velocity and whip the cloth.
    const bool jump = points_.empty() || glm::length(moved) > JUMP;
    if (jump) {
        points_.assign(chains, {});
        previous_.assign(chains, {});
        for (int c = 0; c < chains; ++c)
            for (const auto& r : rest[c]) {
                points_[c].push_back(transform_point(F, r));
                previous_[c].push_back(points_[c].back());
            }
    }
    const glm::vec3 local_v = jump ? glm::vec3(0.0f) : glm::transpose(Bb) * moved / dt;
    const float horizontal = std::sqrt(local_v.x * local_v.x + local_v.z * local_v.z);
    // Exponential smoothing that hardly depends on the frame rate: at 1/60 s it closes about 9.5%
    // of the gap.
    speed_ += (horizontal - speed_) * (1.0f - std::exp(-6.0f * dt));
    const float g = std::clamp(speed_ / FULL_SPEED, 0.0f, 1.0f);

    const float floor = floor_height();
    const auto segments = tail_segments();

    // Integrate.
    for (int c = 0; c < chains; ++c) {
        auto& x = points_[c];
        auto& xp = previous_[c];
        const int n = static_cast<int>(x.size());
        if (n == 0) continue;
        // The top point is pinned to the body, and setting both positions leaves it without
        // velocity.
        x[0] = transform_point(F, rest[c][0]);
        xp[0] = x[0];
        for (int k = 1; k < n; ++k) {
            const glm::vec3 v = (x[k] - xp[k]) / dt;
            const float d = static_cast<float>(k) / 6.0f;
            // A sideways sway plus a lift, both growing towards the hem. The k term makes the wave
            // travel down a chain and the c term sets neighbours out of phase. At the hem (d = 1)
            // the sway amplitude goes from 0.5 at rest to 7 at full speed, and the lift from 0 to
            // 3.
            const glm::vec3 flutter =
                Bb[0] * (std::sin(time_ * (2.4f + 8.0f * g) - 0.9f * k + 1.7f * c) * (0.5f + 6.5f * g) * d) +
                Bb[1] * (std::sin(time_ * (3.1f + 9.0f * g) - 1.2f * k + 0.8f * c) * 3.0f * g * d);
            const glm::vec3 home = transform_point(F, rest[c][k]);
            // The pull towards the rest shape weakens downwards, from 16.8 at k = 1 to 8.8 at k =
            // 6, so the hem swings more freely than the collar.
            const glm::vec3 a = glm::vec3(0.0f, -GRAVITY, 0.0f) - DRAG * v + flutter + SHAPE * (1.15f - 0.6f * d) * (home - x[k]);
            xp[k] = x[k];
            x[k] = x[k] + v * dt + a * dt * dt;
        }
    }

    // Constraints.
    for (int it = 0; it < ITERATIONS; ++it) {
        for (int c = 0; c < chains; ++c) {
            auto& x = points_[c];
            for (size_t k = 1; k < x.size(); ++k) {
                const float L = glm::length(rest[c][k] - rest[c][k - 1]) * sigma;
                const glm::vec3 D = x[k] - x[k - 1];
                const float len = glm::length(D);
                if (len <= 0.0001f) continue;
                const glm::vec3 f = D * (1.0f - L / len);
                if (k == 1) {
                    // The point above is pinned, so this one takes the whole correction; further
                    // down the two ends share it.
                    x[k] -= f;
                } else {
                    x[k] -= f * 0.5f;
                    x[k - 1] += f * 0.5f;
                }
            }
        }
        for (int c = 1; c < chains; ++c) {
            auto& a = points_[c];
            auto& p = points_[c - 1];
            const size_t n = std::min(a.size(), p.size());
            for (size_t k = 1; k < n; ++k) {
                const float W = glm::length(rest[c][k] - rest[c - 1][k]) * sigma;
                const glm::vec3 D = a[k] - p[k];
                const float d = glm::length(D);
                if (d <= 0.0001f) continue;
                // Neighbouring chains may drift within 85% to 102% of their rest spacing. With W =
                // 0.2 and d = 0.25 the goal is 0.204, and both points move by 0.023.
                float goal = d;
                if (d < 0.85f * W) goal = 0.85f * W;
                if (d > 1.02f * W) goal = 1.02f * W;
                if (std::abs(goal - d) <= 0.0001f) continue;
                const glm::vec3 shift = D / d * ((d - goal) * 0.5f);
                a[k] -= shift;
                p[k] += shift;
            }
        }
        for (int c = 0; c < chains; ++c) {
            auto& x = points_[c];
            for (size_t k = 1; k < x.size(); ++k) {
                glm::vec3 local = transform_point(Finv, x[k]);
                // The body lies towards +Z, so a point may come forward of its rest position by no
                // more than BODY_GAP.
                const float limit = rest[c][k].z + BODY_GAP;
                if (local.z > limit) {
                    local.z = limit;
                    x[k] = transform_point(F, local);
                }
                if (x[k].y < floor) x[k].y = floor;
                for (const auto& [s0, s1] : segments) {
                    // The push goes along the body's -Z and not straight away from the tail, so
                    // one push may not clear the gap. A distance of 0.05 moves the point by 0.065.
                    for (int push = 0; push < 3; ++push) {
                        const float dist = segment_distance(x[k], s0, s1);
                        if (dist >= TAIL_GAP) break;
                        x[k] -= Bb[2] * (TAIL_GAP - dist + 0.005f);
                    }
                }
            }
        }
    }

    // Pose the bones.
    for (int c = 0; c < chains && c < static_cast<int>(bones.size()); ++c) {
        glm::quat parent(1, 0, 0, 0);
        const auto& x = points_[c];
        for (size_t k = 0; k + 1 < x.size() && k < bones[c].size(); ++k) {
            glm::vec3 r = rest[c][k + 1] - rest[c][k];
            glm::vec3 q = Fbasis_inv * (x[k + 1] - x[k]);
            glm::quat turned = parent;
            if (glm::length(r) > 1e-9f && glm::length(q) > 1e-9f) {
                r = glm::normalize(r);
                q = glm::normalize(q);
                // Nearly opposite directions have no definite shortest arc, so such a bone keeps
                // its parent's turn instead of flipping.
                if (glm::dot(r, q) > -0.99f) turned = MeshTools::shortest_arc(r, q);
            }
            const int bone = bones[c][k];
            // Both turns are measured in the cape's frame, while a bone's rotation is relative to
            // its parent, hence the inverse.
            if (bone >= 0 && bone < pose.bone_count()) pose.set_rotation(bone, glm::normalize(glm::inverse(parent) * turned));
            parent = turned;
        }
    }

    // Swings between 0.8 and 1.4 and multiplies the base energy stored for the material.
    const float pulse = 0.8f + 0.6f * (0.5f + 0.5f * std::sin(3.2f * time_));
    for (size_t i = 0; i < glow.size(); ++i)
        if (glow[i]) glow[i]->emission_energy = pulse * (i < glow_energy.size() ? glow_energy[i] : 1.0f);
    if (CpuParticles3D* t = trail.get()) {
        const bool on = speed_ > TRAIL_SPEED;
        if (t->emitting() != on) t->set_emitting(on);
    }
}

}  // namespace virla
