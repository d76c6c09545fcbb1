/*
 * Declares the five effects and the timings that drive them. Callers set one off with its play
 * method, which may be called again on the same instance; the protected tick is left to the base
 * class. Each class shares ownership of its materials, while its node pointers refer to children
 * owned by the scene tree. The accessors expose these parts without handing over ownership.
 */
#pragma once
// Pooled effects that stay at one place in the world: a hit, a blast ring, a
// stomp, thorns and the charging circle of an area spell.
#include <memory>

#include "engine/render/nodes.h"
#include "game/vfx/fx_kit.h"
#include "game/vfx/pooled_fx.h"

namespace virla {

class ImpactBurst : public PooledFx {
public:
    // The flash finishes before END, leaving 0.1 s in which only the sparks matter.
    static constexpr float FLASH_LIFE = 0.35f;
    static constexpr float END = 0.45f;
    ImpactBurst();
    void play(const glm::vec3& at, const Color& color, float size = 1.0f);
    ShaderMaterial* flash_material() const { return flash_mat_.get(); }
    CpuParticles3D* sparks() const { return sparks_; }

protected:
    void tick(double delta) override;

private:
    std::shared_ptr<ShaderMaterial> flash_mat_;
    MeshInstance3D* flash_ = nullptr;
    CpuParticles3D* sparks_ = nullptr;
};

class Shockwave : public PooledFx {
public:
    static constexpr float MOTE_LIFE = 0.7f;
    Shockwave();
    void play(const glm::vec3& at, float radius, const Color& color, float duration = 0.6f, float shards = 0.0f);
    // Depends on the latest play: the longer of its duration and MOTE_LIFE.
    float end_time() const { return end_; }
    ShaderMaterial* ring_material() const { return ring_mat_.get(); }

protected:
    void tick(double delta) override;

private:
    std::shared_ptr<ShaderMaterial> ring_mat_;
    MeshInstance3D* ring_ = nullptr;
    CpuParticles3D* motes_ = nullptr;
    // Both times are overwritten by play; these defaults match its default duration.
    float duration_ = 0.6f;
    float end_ = 0.7f;
};

class GroundSlam : public PooledFx {
public:
    static constexpr float DURATION = 1.3f;
    // Extra decal size beyond the slam radius: radius 5 gives a decal sized for 6.
    static constexpr float GROUND_MARGIN = 1.2f;
    static inline const Color DUST{0.82f, 0.69f, 0.5f, 1.0f};
    // Tint at full night; by day the tint is white, so DUST shows as it is.
    static inline const Color DUST_NIGHT{0.43f, 0.47f, 0.61f, 1.0f};
    // The dust is a thin veil: the cracks stay in sight through it.
    static constexpr float DUST_OPACITY = 0.5f;
    GroundSlam();
    void play(const glm::vec3& at, float radius);
    int play_count() const { return plays_; }
    ShaderMaterial* decal_material() const { return decal_mat_.get(); }
    MeshInstance3D* decal() const { return decal_; }
    CpuParticles3D* dust_particles() const { return dust_; }

protected:
    void tick(double delta) override;

private:
    std::shared_ptr<ShaderMaterial> decal_mat_;
    MeshInstance3D* decal_ = nullptr;
    CpuParticles3D* debris_ = nullptr;
    CpuParticles3D* dust_ = nullptr;
    // Counts plays of this instance and feeds the crack seed, so it is not reset between plays.
    int plays_ = 0;
};

class BrambleBurst : public PooledFx {
public:
    static constexpr const char* SHADER = "game/vfx/bramble";
    // Rise, hold and sink follow one another, 0.9 s in all; tick ends the play at their sum.
    static constexpr float RISE = 0.1f;
    static constexpr float HOLD = 0.45f;
    static constexpr float SINK = 0.35f;
    static inline const Color BASE_COLOR{0.13f, 0.19f, 0.1f, 1.0f};
    static inline const Color TIP_COLOR{0.42f, 0.62f, 0.28f, 1.0f};
    BrambleBurst();
    // Radius scales the thorns sideways; a negative height derives the vertical scale from it.
    void play(const glm::vec3& at, float radius, const Color& color, float height = -1.0f);
    // The shared thorn mesh (17 thorns).
    static const MeshPtr& thorn_mesh();
    // The eased growth at an age.
    static float grow_at(float t);
    MeshInstance3D* thorns() const { return thorns_; }
    ShaderMaterial* material() const { return mat_.get(); }

protected:
    void tick(double delta) override;

private:
    std::shared_ptr<ShaderMaterial> mat_;
    MeshInstance3D* thorns_ = nullptr;
};

class SpellZone : public PooledFx {
public:
    static constexpr float WALL = 1.8f;
    static constexpr float POP = 0.35f;
    SpellZone();
    void play(const glm::vec3& at, float radius, float seconds, const Color& color);
    // The charge lasts seconds_, then the pop follows: a 2 s spell ends at 2.35.
    float end_time() const { return seconds_ + POP; }
    ShaderMaterial* wall_material() const { return wall_mat_.get(); }
    ShaderMaterial* circle_material() const { return circle_mat_.get(); }
    MeshInstance3D* wall() const { return wall_; }

protected:
    void tick(double delta) override;

private:
    // Derives the whole look from the age alone, so play and tick can share it.
    void apply_();
    std::shared_ptr<ShaderMaterial> circle_mat_, wall_mat_;
    MeshInstance3D* circle_ = nullptr;
    MeshInstance3D* wall_ = nullptr;
    CpuParticles3D* motes_ = nullptr;
    float radius_ = 1.0f;
    // Divisor for the charge, held at 0.05 or more by play.
    float seconds_ = 0.05f;
};

// The world clock's daylight (1 without a clock).
float fx_day_amount();

}  // namespace virla
