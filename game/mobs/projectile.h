#pragma once
// A mob's bolt: a glowing orb with a spark trail that flies straight for a fixed
// reach and hurts the first body it meets (mobs excepted), and remote players it
// passes close to.
#include <cstdint>
#include <memory>

#include "engine/physics/collision_object.h"
#include "engine/render/nodes.h"
#include "engine/scene/weak_ref.h"

namespace virla {

class Mob;
class ShaderMaterial;

class Projectile : public Area3D {
public:
    static constexpr const char* SCENE = "game/mobs/projectile";
    static constexpr double TRAIL_LIFE = 0.45;
    static constexpr float REMOTE_RADIUS = 0.5f;
    static constexpr float REMOTE_CENTER = 0.9f;
    static constexpr float ORB_SIZE = 0.7f;
    static constexpr float HIT_BURST = 1.1f;
    static constexpr float MISS_BURST = 0.6f;
    static constexpr float BODY_RADIUS = 0.2f;

    explicit Projectile(std::string name = "Projectile");

    bool remote_hits = true;
    bool harmless = false;

    void launch(const glm::vec3& from, const glm::vec3& to, int64_t damage, Mob* owner, float speed, float reach,
                const Color& color);
    void as_feather(float length);

    // --- Reading ---
    bool done() const { return done_; }
    bool hit() const { return hit_; }
    const glm::vec3& velocity() const { return velocity_; }
    double flown() const { return flown_; }
    MeshInstance3D* orb() const { return orb_; }
    CpuParticles3D* trail() const { return trail_; }
    const std::shared_ptr<ShaderMaterial>& orb_material() const { return orb_mat_; }

protected:
    void physics_process(double delta) override;

private:
    void on_body_(PhysicsBody3D* body);
    void end_(bool hit);

    glm::vec3 velocity_{0.0f};
    int64_t damage_ = 0;
    WeakRef<Mob> owner_;
    const Mob* owner_raw_ = nullptr;  // identity only
    float reach_left_ = 0.0f;
    float speed_ = 0.0f;
    Color color_{1.0f};
    bool done_ = false;
    bool hit_ = false;
    bool launched_ = false;
    double flown_ = 0.0;
    MeshInstance3D* orb_ = nullptr;
    CpuParticles3D* trail_ = nullptr;
    std::shared_ptr<ShaderMaterial> orb_mat_;
};

}  // namespace virla
