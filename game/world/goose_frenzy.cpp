/*
 * Adds a goose's waddle, hop, neck bob, head shake and wing beats on top of whatever pose the
 * animation gives. attach puts one modifier under a mob's skeleton, and entering the tree links it
 * to that mob. From then on the level in crazy, set from outside, is followed smoothly and scales
 * the movements. Bones and rest poses are looked up on the first pass after setup, and turn_ and
 * spread_ write the results into the pose.
 */
#include "game/world/goose_frenzy.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <glm/gtc/matrix_transform.hpp>

#include "game/mobs/mob.h"

namespace virla {

namespace {

constexpr float PI = 3.14159265f;
const glm::vec3 FORWARD(0, 0, 1), SIDE(1, 0, 0), UP(0, 1, 0);

}  // namespace

// An index of -1 marks a missing bone, which turn_ and spread_ skip.
GooseFrenzy::GooseFrenzy(std::string name) : SkeletonModifier3D(std::move(name)) { bones_.fill(-1); }

GooseFrenzy* GooseFrenzy::find(Node* node) {
    if (!node) return nullptr;
    std::vector<Node*> todo = {node};
    while (!todo.empty()) {
        Node* n = todo.front();
        todo.erase(todo.begin());
        if (auto* f = dynamic_cast<GooseFrenzy*>(n)) return f;
        for (const auto& c : n->children()) todo.push_back(c.get());
    }
    return nullptr;
}

GooseFrenzy* GooseFrenzy::attach(Mob* mob) {
    if (!mob) return nullptr;
    // Attaching again returns the existing modifier, so movements do not stack.
    if (GooseFrenzy* f = find(mob)) return f;
    std::vector<Node*> todo = {mob};
    while (!todo.empty()) {
        Node* n = todo.front();
        todo.erase(todo.begin());
        if (auto* sk = dynamic_cast<Skeleton3D*>(n)) {
            // Only a goose skeleton takes it.
            if (sk->find_bone(BONES[HIPS]) < 0 && sk->find_bone(BONES[NECK]) < 0) return nullptr;
            return sk->make_child<GooseFrenzy>();
        }
        for (const auto& c : n->children()) todo.push_back(c.get());
    }
    return nullptr;
}

void GooseFrenzy::enter_tree() {
    SkeletonModifier3D::enter_tree();
    // Shifts the clock by 0 to about 368 s depending on the object's address, so geese that appear
    // together do not move in step.
    offset_ = static_cast<double>(reinterpret_cast<std::uintptr_t>(this) / 16 % 997) * 0.37;
    for (Node* p = parent(); p; p = p->parent())
        if (auto* m = dynamic_cast<Mob*>(p)) {
            owner_ = m;
            // Tells a skeleton that had no mob above it, which keeps moving, from one whose mob is
            // gone, which stops.
            owned_ = true;
            break;
        }
}

void GooseFrenzy::setup(Skeleton3D*) { found_ = false; }

void GooseFrenzy::turn_(PoseBuffer& pose, int bone, const glm::vec3& axis, float angle) {
    if (bone < 0 || angle == 0.0f) return;
    const glm::quat p = glm::quat_cast(glm::mat3(pose.parent_global(bone)));
    const glm::quat r = glm::angleAxis(angle, axis);
    // The axis is given in skeleton space; wrapping the turn in the parent's rotation converts it
    // to the bone's own space.
    pose.set_rotation(bone, glm::normalize(glm::inverse(p) * r * p * pose.local(bone).rotation));
}

void GooseFrenzy::spread_(PoseBuffer& pose, int bone_role, float angle, float weight) {
    const int bone = bones_[bone_role];
    if (bone < 0) return;
    const glm::quat p = glm::quat_cast(glm::mat3(pose.parent_global(bone)));
    // Unlike turn_, this aims at a fixed angle from the rest pose, so at full weight the
    // animation's wing rotation is replaced.
    const glm::quat want = glm::normalize(glm::inverse(p) * glm::angleAxis(angle, FORWARD) * rest_[bone_role]);
    pose.set_rotation(bone, glm::normalize(glm::slerp(pose.local(bone).rotation, want, std::clamp(weight, 0.0f, 1.0f))));
}

void GooseFrenzy::process_modification(PoseBuffer& pose, double delta) {
    Skeleton3D* sk = skeleton();
    if (!sk) return;
    if (owned_) {
        Mob* m = owner_.get();
        if (!m || m->is_dead()) return;
    }
    if (!found_) {
        found_ = true;
        height_ = 0.0f;
        for (int b = 0; b < sk->bone_count(); ++b) height_ = std::max(height_, sk->bone_global_rest(b)[3].y);
        for (int r = 0; r < ROLE_COUNT; ++r) {
            bones_[r] = sk->find_bone(BONES[r]);
            if (bones_[r] >= 0) rest_[r] = glm::normalize(glm::quat_cast(glm::mat3(sk->bone_global_rest(bones_[r]))));
        }
    }
    const float d = static_cast<float>(delta);
    time_ += delta;
    // Changes by at most 3 per second, so going from calm to wild takes a third of a second.
    level_ += std::clamp(crazy - level_, -3.0f * d, 3.0f * d);
    // Ground speed of the skeleton.
    const glm::vec3 here = sk->global_position();
    float raw = 0.0f;
    // The first pass has no earlier position, and the cap of 8 keeps a teleport from counting as a
    // sprint.
    if (has_last_) raw = std::min(8.0f, glm::length(glm::vec2(here.x - last_pos_.x, here.z - last_pos_.z)) / std::max(d, 0.001f));
    last_pos_ = here;
    has_last_ = true;
    speed_ += (raw - speed_) * std::min(1.0f, 6.0f * d);
    // Standing still keeps 0.35 of the waddle, 1.25 m/s gives 0.5, and 2.5 m/s or more the full
    // swing.
    walk_ = std::clamp(speed_ / 2.5f, 0.35f, 1.0f);
    const float t = static_cast<float>(time_ + offset_);
    const float step = 2.0f * PI * waddle_hz * t;
    roll_ = std::sin(step) * waddle * walk_ * (1.0f + level_);
    up_ = std::abs(std::sin(PI * hop_hz * t)) * hop * height_ * level_;
    if (up_ > 0.0f && bones_[HIPS] >= 0) {
        const int h = bones_[HIPS];
        const glm::mat3 pinv = glm::inverse(glm::mat3(pose.parent_global(h)));
        pose.set_position(h, pose.local(h).position + pinv * (UP * up_));
    }
    turn_(pose, bones_[HIPS], FORWARD, roll_);
    // The spine leans back against the hips: a roll of 10 degrees is countered by 6, so the upper
    // body stays steadier.
    turn_(pose, bones_[SPINE], FORWARD, -0.6f * roll_);
    turn_(pose, bones_[NECK], SIDE, std::sin(2.0f * step) * bob * (1.0f + level_));
    turn_(pose, bones_[HEAD], UP, std::sin(11.0f * t) * std::sin(4.3f * t) * head_shake * level_);
    const float calm = (wing_rest + wing_calm * (0.5f + 0.5f * std::sin(2.0f * PI * flap_hz * t))) * (1.0f - level_);
    const float beat = 2.0f * PI * flap_crazy_hz * t;
    for (int s = 0; s < 2; ++s) {
        const float side = s == 0 ? 1.0f : -1.0f;
        const BoneRole wing = s == 0 ? LEFT_WING : RIGHT_WING;
        const BoneRole tip = s == 0 ? LEFT_TIP : RIGHT_TIP;
        turn_(pose, bones_[wing], FORWARD, calm * side);
        if (level_ > 0.01f) {
            spread_(pose, wing, side * (wing_lift + wing_crazy * std::sin(beat)), level_);
            // The tip trails the wing by one radian, which makes the beat look like a whip.
            spread_(pose, tip, side * (wing_lift + wing_crazy * std::sin(beat - 1.0f)), level_);
        }
    }
}

}  // namespace virla
