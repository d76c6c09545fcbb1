#pragma once
// The ring on the ground under the selected target, and the short ribbon a
// weapon leaves behind while its bearer strikes.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/nodes.h"
#include "engine/scene/weak_ref.h"
#include "game/vfx/fx_bodies.h"

namespace virla {

class TargetRing : public MeshInstance3D {
public:
    static constexpr float MIN_RADIUS = 0.85f;
    static constexpr float MARGIN = 1.1f;
    TargetRing();
    // Follows `target`, or hides for none.
    void follow(Node3D* target);
    Node3D* target() const { return target_.get(); }
    float radius() const { return radius_; }
    float pop_in() const { return pop_; }
    ShaderMaterial* ring_material() const { return mat_.get(); }
    // How far a target's meshes reach from its origin along its own ground axes.
    static float model_radius(Node3D* target);

protected:
    void process(double delta) override;

private:
    void update_(double delta);
    WeakRef<Node3D> target_;
    std::shared_ptr<ShaderMaterial> mat_;
    float radius_ = MIN_RADIUS;
    float pop_ = 0.0f;
};

class WeaponTrail : public MeshInstance3D {
public:
    static constexpr float LIFETIME = 0.15f;
    static inline const Color COLOR{1.0f, 0.93f, 0.8f, 0.6f};
    static inline const std::vector<std::string> SKILL_ACTIONS{"dash_strike"};

    WeaponTrail();
    // A trail for `model` with the blade's two points in the weapon's space; add it under the weapon.
    static std::unique_ptr<WeaponTrail> create(FxModel* model, const glm::vec3& base, const glm::vec3& tip);

    // May be set directly: the trail picks up a new model on its next frame.
    FxModel* model = nullptr;
    glm::vec3 base{0.0f};
    glm::vec3 tip{0.0f, 1.0f, 0.0f};

    int sample_count() const { return ribbon_.sample_count(); }
    const Ribbon::Sample& sample(int i) const { return ribbon_.sample(i); }
    float clock() const { return clock_; }
    bool strikes() const;

protected:
    void process(double delta) override;

private:
    void track_model_();
    FxModel* tracked_ = nullptr;
    WeakRef<Node3D> model_node_;
    Ribbon ribbon_;
    float clock_ = 0.0f;
};

}  // namespace virla
