#pragma once
// The cloth of a cape: five hanging chains of seven points simulated by Verlet
// steps in world space, turned every frame into rotations of the cape's 30 bones.
#include <array>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/anim/skeleton.h"
#include "engine/render/material.h"
#include "engine/render/nodes.h"
#include "engine/scene/weak_ref.h"

namespace virla {

class CapeFlutter : public SkeletonModifier3D {
public:
    static constexpr float GRAVITY = 6.5f;
    static constexpr float DRAG = 2.4f;
    static constexpr int ITERATIONS = 4;
    static constexpr float BODY_GAP = 0.02f;
    static constexpr float SHAPE = 16.0f;
    static constexpr float TAIL_GAP = 0.11f;
    static constexpr float FULL_SPEED = 7.0f;
    static constexpr float TRAIL_SPEED = 2.5f;
    static constexpr float JUMP = 3.0f;

    CapeFlutter();

    // Given by the cape.
    WeakRef<Skeleton3D> body;                        // the character's skeleton
    std::vector<std::vector<int>> bones;             // per chain, its bones top to hem
    std::vector<std::vector<glm::vec3>> rest;        // per chain, its joints in the cape skeleton's frame
    std::vector<std::shared_ptr<StandardMaterial>> glow;
    std::vector<float> glow_energy;
    WeakRef<CpuParticles3D> trail;

    // State, read by tests.
    const std::vector<std::vector<glm::vec3>>& points() const { return points_; }
    float speed() const { return speed_; }
    float time() const { return time_; }
    void set_time(float t) { time_ = t; }
    const std::vector<int>& feet() const { return feet_; }
    const std::vector<int>& tail() const { return tail_; }

    // One step of the simulation on a pose of the cape skeleton (the frame pass calls it).
    void step(PoseBuffer& pose, double delta);
    // Ground height under the body: the lowest foot bone minus its sole, plus 0.02.
    float floor_height();
    // The tail segments in world space (pairs of ends).
    std::vector<std::pair<glm::vec3, glm::vec3>> tail_segments();

protected:
    void process_modification(PoseBuffer& pose, double delta) override { step(pose, delta); }

private:
    std::vector<std::vector<glm::vec3>> points_;
    std::vector<std::vector<glm::vec3>> previous_;
    glm::vec3 last_{0.0f};
    float speed_ = 0.0f;
    float time_ = 0.0f;
    std::vector<int> feet_;
    std::vector<int> tail_;
    bool tail_found_ = false;
};

}  // namespace virla
