#pragma once
// Procedural wildness laid over a goose's clip after every animation pass: a waddle of
// hips and spine, a nodding neck, a shaking head, hops and flapping wings, all scaled by
// `crazy` (0 calm .. 1 wild), which the body follows within a third of a second.
#include <array>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/anim/skeleton.h"
#include "engine/scene/weak_ref.h"

namespace virla {

class Mob;

class GooseFrenzy : public SkeletonModifier3D {
public:
    enum BoneRole { HIPS, SPINE, NECK, HEAD, LEFT_WING, RIGHT_WING, LEFT_TIP, RIGHT_TIP, ROLE_COUNT };
    static constexpr std::array<const char*, ROLE_COUNT> BONES = {
        "rolvexrig_Hips",    "rolvexrig_Spine1",   "rolvexrig_Neck",         "rolvexrig_Head",
        "rolvexrig_LeftArm", "rolvexrig_RightArm", "rolvexrig_LeftForeArm", "rolvexrig_RightForeArm"};

    explicit GooseFrenzy(std::string name = "GooseFrenzy");

    float crazy = 0.0f;
    float waddle = 0.22f;
    float waddle_hz = 2.2f;
    float bob = 0.2f;
    float head_shake = 0.45f;
    float wing_rest = 0.3f;
    float wing_calm = 0.22f;
    float wing_lift = 0.2f;
    float wing_crazy = 0.75f;
    float flap_hz = 1.6f;
    float flap_crazy_hz = 6.0f;
    float hop = 0.3f;
    float hop_hz = 2.4f;

    // What its users look for among a model's modifiers.
    void _turn() {}

    // The first frenzy anywhere below `node`, or null.
    static GooseFrenzy* find(Node* node);
    // The mob's frenzy, placed on its model's skeleton when it has none yet; null without a skeleton.
    static GooseFrenzy* attach(Mob* mob);

    // --- Reading ---
    float level() const { return level_; }
    float skeleton_height() const { return height_; }
    int bone(BoneRole role) const { return bones_[role]; }
    double time() const { return time_; }
    float walk() const { return walk_; }
    float last_roll() const { return roll_; }
    float last_hop() const { return up_; }

protected:
    void enter_tree() override;
    void setup(Skeleton3D* skeleton) override;
    void process_modification(PoseBuffer& pose, double delta) override;

private:
    void turn_(PoseBuffer& pose, int bone, const glm::vec3& axis, float angle);
    void spread_(PoseBuffer& pose, int bone, float angle, float weight);
    bool found_ = false;
    std::array<int, ROLE_COUNT> bones_{};
    std::array<glm::quat, ROLE_COUNT> rest_{};
    double time_ = 0.0;
    float level_ = 0.0f;
    float height_ = 0.0f;
    double offset_ = 0.0;
    glm::vec3 last_pos_{0.0f};
    bool has_last_ = false;
    float speed_ = 0.0f;
    float walk_ = 0.35f;
    float roll_ = 0.0f;
    float up_ = 0.0f;
    WeakRef<Mob> owner_;
    bool owned_ = false;
};

}  // namespace virla
