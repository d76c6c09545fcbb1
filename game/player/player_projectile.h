#pragma once
// One arrow or magic orb of the local player (or replayed for a remote one): a
// pooled effect that flies, homes, strikes each mob of the group "mobs" once,
// pierces, may strike the duel foe, and returns to its pool once its trail faded.
// The damage of a strike is the shooter's hit callback's.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "core/defs/skill_def.h"
#include "engine/render/mesh.h"
#include "engine/render/types.h"
#include "engine/scene/weak_ref.h"
#include "game/vfx/pooled_fx.h"

namespace virla {

class CpuParticles3D;
class MeshInstance3D;
class Mob;
class ShaderMaterial;

class PlayerProjectile : public PooledFx {
public:
    enum class Kind { ARROW, ORB };
    using Hit = std::function<void(Mob*, int)>;
    using DuelHit = std::function<void(Node3D*)>;

    static constexpr float AIM_HEIGHT = 0.7f;
    static constexpr float MIN_HEIGHT = 0.45f;
    static constexpr double TRAIL_LIFE = 0.5;

    PlayerProjectile();

    // Set by the caller after launching while a duel runs (takes the foe).
    DuelHit on_duel;

    void launch(Kind kind, const glm::vec3& from, const glm::vec3& direction, const SkillDef& skill, Mob* target,
                const Color& color, Hit hit, int64_t extra_pierce = 0, double extra_range = 0.0);

    // The shared arrow mesh (tip toward -z).
    static const MeshPtr& arrow_mesh();

    // --- Read by tests ---
    Kind kind() const { return kind_; }
    bool flying() const { return fading_ < 0.0; }
    glm::vec3 velocity() const { return velocity_; }
    double range_left() const { return range_; }
    int64_t pierces_left() const { return pierces_; }
    const std::vector<WeakRef<Mob>>& hits() const { return hit_list_; }
    Mob* homing_target() const { return target_.get(); }
    MeshInstance3D* arrow() const { return arrow_; }
    MeshInstance3D* streak() const { return streak_; }
    MeshInstance3D* orb() const { return orb_; }
    CpuParticles3D* trail() const { return trail_; }

protected:
    void physics_process(double delta) override;
    void tick(double delta) override;

private:
    bool strike_(Mob* mob);
    void end_flight_();
    void face_velocity_();

    Kind kind_ = Kind::ARROW;
    Color color_{1.0f};
    glm::vec3 velocity_{0.0f};
    float speed_ = 0.0f;
    double range_ = 0.0;
    float radius_ = 0.3f;
    double homing_ = 0.0;
    WeakRef<Mob> target_;
    int64_t pierces_ = 0;
    std::vector<WeakRef<Mob>> hit_list_;
    Hit hit_;
    double fading_ = 0.0;
    MeshInstance3D* arrow_ = nullptr;
    MeshInstance3D* streak_ = nullptr;
    MeshInstance3D* orb_ = nullptr;
    CpuParticles3D* trail_ = nullptr;
    std::shared_ptr<ShaderMaterial> streak_mat_;
    std::shared_ptr<ShaderMaterial> orb_mat_;
};

}  // namespace virla
