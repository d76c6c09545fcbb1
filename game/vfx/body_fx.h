/*
 * Gives a body its visual effects, each started through play() and advanced by a protected tick()
 * until it finishes. Plain bodies are held by weak reference, so they may be destroyed while an
 * effect runs. Effects for mobs also keep a raw FxMob pointer, which tick() uses only after
 * checking the weak reference to the mob's node. The constructors build the child nodes and
 * materials once, and each play() sets them up again.
 */
#pragma once
// Pooled effects that belong to a body and move with it while they play.
#include <algorithm>
#include <memory>

#include "engine/render/nodes.h"
#include "engine/scene/weak_ref.h"
#include "game/vfx/fx_bodies.h"
#include "game/vfx/fx_kit.h"
#include "game/vfx/pooled_fx.h"

namespace virla {

// A column of light for a fixed time, growing, holding and fading above the followed body.
class LevelPillar : public PooledFx {
public:
    static constexpr float DURATION = 2.4f;
    static constexpr float HEIGHT = 7.0f;
    static constexpr float RADIUS = 0.9f;
    LevelPillar();
    void play(Node3D* follow, const Color& color = FxKit::GOLD);
    ShaderMaterial* column_material() const { return column_mat_.get(); }
    CpuParticles3D* motes() const { return motes_; }

protected:
    void tick(double delta) override;

private:
    void apply_();
    WeakRef<Node3D> follow_;
    std::shared_ptr<ShaderMaterial> column_mat_, core_mat_;
    MeshInstance3D* column_ = nullptr;
    MeshInstance3D* core_ = nullptr;
    CpuParticles3D* motes_ = nullptr;
};

// A lasting beam above a mob. It ends by itself, FADE seconds after the mob dies or its node is
// gone.
class BossBeam : public PooledFx {
public:
    static constexpr float GROW = 0.9f;
    static constexpr float FADE = 1.2f;
    // A factor, not a length: a hit radius of 1.5 gives a beam radius of 0.6.
    static constexpr float RADIUS = 0.4f;
    static constexpr float CORE = 0.15f;
    // Share of the model's top height at which the beam begins.
    static constexpr float BASE = 0.55f;
    // Near and far limits of the camera dimming, both counted from the beam's edge, since its
    // radius is added to them.
    static constexpr float CAMERA_NEAR = 3.0f;
    static constexpr float CAMERA_FAR = 9.0f;
    // The share of the light that remains however close the camera comes.
    static constexpr float CAMERA_FLOOR = 0.12f;
    static constexpr int MOTES = 48;
    static constexpr float MOTE_LIFE = 2.6f;
    static constexpr float MOTE_SIZE = 0.16f;
    BossBeam();
    void play(FxMob* mob, const Color& color, float height);
    // The mob's size factor: hit radius / 0.5 (at least 1) for a boss, else 1.
    static float boss_size(FxMob* mob);
    // How much of the beam shows at a horizontal camera distance.
    static float seen_at(float radius, float distance);
    ShaderMaterial* column_material() const { return column_mat_.get(); }
    bool going() const { return going_; }

protected:
    void tick(double delta) override;

private:
    void apply_();
    // Not owning. Check mob_node_ before using it, since the pointer does not turn null when the
    // mob is destroyed.
    FxMob* mob_ = nullptr;
    WeakRef<Node3D> mob_node_;
    CurrentCamera camera_;
    std::shared_ptr<ShaderMaterial> column_mat_, core_mat_;
    MeshInstance3D* column_ = nullptr;
    MeshInstance3D* core_ = nullptr;
    CpuParticles3D* motes_ = nullptr;
    float height_ = 1.0f, radius_ = 0.4f, foot_ = 0.0f;
    // Seconds since the fade began, at most FADE; 0 while the mob lives.
    float fade_timer_ = 0.0f;
    // Once set it stays set until the next play().
    bool going_ = false;
};

// A glow at a mob's casting point that charges for the given seconds and then bursts. If the mob
// dies while charging, the burst comes at once.
class CastGlow : public PooledFx {
public:
    static constexpr float POP = 0.16f;
    CastGlow();
    void play(FxMob* mob, float seconds, const Color& color, bool big = false, float size = 1.0f);
    // Charging time plus burst: 1.16 s for a charge of 1 s.
    float end_time() const { return seconds_ + POP; }
    ShaderMaterial* orb_material() const { return orb_mat_.get(); }
    MeshInstance3D* orb() const { return orb_; }

protected:
    void tick(double delta) override;

private:
    void apply_();
    FxMob* mob_ = nullptr;
    WeakRef<Node3D> mob_node_;
    std::shared_ptr<ShaderMaterial> orb_mat_;
    MeshInstance3D* orb_ = nullptr;
    CpuParticles3D* motes_ = nullptr;
    // At least 0.05, as it is used as a divisor.
    float seconds_ = 0.05f;
    float base_ = 0.5f;
};

// A turning seal under a body. FADE comes on top of the duration, so one second lasts 1.4 s in
// total.
class MagicSeal : public PooledFx {
public:
    static constexpr float APPEAR = 0.2f;
    static constexpr float FADE = 0.4f;
    MagicSeal();
    // Without a body the caller places the seal right after the play.
    void play(Node3D* follow, const Color& color, float duration, float radius = 1.6f);
    ShaderMaterial* floor_material() const { return floor_mat_.get(); }

protected:
    void tick(double delta) override;

private:
    void apply_();
    WeakRef<Node3D> follow_;
    std::shared_ptr<ShaderMaterial> floor_mat_, echo_mat_;
    MeshInstance3D* floor_ = nullptr;
    MeshInstance3D* echo_ = nullptr;
    float duration_ = 1.0f, radius_ = 1.6f;
};

// A round slash whose sparks burst at the hit, not at the start.
class MoonSlash : public PooledFx {
public:
    static constexpr float DURATION = 0.7f;
    static constexpr float HEIGHT = 0.9f;
    MoonSlash();
    void play(Node3D* follow, float radius, float hit_delay);
    // A late hit extends the effect so that the sparks, which live 0.55 s, can burn out: a hit at
    // 0.3 s gives 0.85 s instead of 0.7.
    float end_time() const { return std::max(DURATION, hit_ + 0.55f); }
    bool burst_done() const { return burst_; }
    ShaderMaterial* runes_material() const { return runes_mat_.get(); }
    MeshInstance3D* runes() const { return runes_; }

protected:
    void tick(double delta) override;

private:
    void apply_();
    WeakRef<Node3D> follow_;
    std::shared_ptr<ShaderMaterial> moon_mat_, runes_mat_;
    MeshInstance3D* moons_ = nullptr;
    MeshInstance3D* runes_ = nullptr;
    CpuParticles3D* sparks_ = nullptr;
    float radius_ = 1.0f, hit_ = 0.05f;
    // True once this play's sparks have been released.
    bool burst_ = false;
};

// A sweeping arc that moves and turns with its model, then fades for half its duration.
class SlashArc : public PooledFx {
public:
    SlashArc();
    void play(Node3D* model, const Color& color, float arc, float reach, float duration, float tilt = 0.0f,
              float height = 1.0f, bool mirror = false);
    ShaderMaterial* material() const { return mat_.get(); }

protected:
    void tick(double delta) override;

private:
    void apply_();
    WeakRef<Node3D> model_;
    std::shared_ptr<ShaderMaterial> mat_;
    MeshInstance3D* arc_ = nullptr;
    float duration_ = 0.2f, height_ = 1.0f;
};

// A mesh object whose culling box is fixed (its vertices are placed by the shader).
class FixedBoxMesh : public MeshInstance3D {
public:
    using MeshInstance3D::MeshInstance3D;
    // Set by the owner. A box computed from vertices that all lie at the origin would have no
    // extent, and the mesh could be culled while its streaks are in view.
    Aabb box;
    Aabb local_aabb() const override { return box; }
};

// Streaks along a dash path plus leaves around the runner. The streaks stay where the dash began
// and are cut to the distance really covered.
class WindDash : public PooledFx {
public:
    static constexpr int SEGMENTS = 48;
    static constexpr int STRIPS = 6;
    static constexpr float LEAF_TIME = 0.8f;
    static constexpr float TRAIL_LIFE = 0.45f;
    WindDash();
    void play(Node3D* follow, const glm::vec3& direction, float distance, float duration);
    static const MeshPtr& strip_mesh();
    float reach() const { return reach_; }
    ShaderMaterial* material() const { return mat_.get(); }
    CpuParticles3D* leaves() const { return leaves_; }

protected:
    void tick(double delta) override;

private:
    WeakRef<Node3D> follow_;
    std::shared_ptr<ShaderMaterial> mat_;
    FixedBoxMesh* strips_ = nullptr;
    CpuParticles3D* leaves_ = nullptr;
    glm::vec3 start_{0.0f}, dir_{0.0f, 0.0f, 1.0f};
    // reach_ begins as the planned distance and is then corrected by measuring the body; if no
    // body can be measured, the plan stands.
    float distance_ = 1.0f, duration_ = 0.2f, reach_ = 0.0f;
    // Tells a reach_ that was measured from one that is still only planned.
    bool measured_ = false;
};


}  // namespace virla
