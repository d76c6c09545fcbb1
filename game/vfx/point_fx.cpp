/*
 * Implements five pooled effects on one pattern. A constructor builds the child nodes and
 * materials once; play then moves the effect, resets its age, rewrites whatever the last play left
 * in materials and emitters, restarts the particles and calls start last. While active, the base
 * class advances the age and calls tick, which turns age into shader parameters and calls finish
 * at the end time. Anything that varies between plays has to be set in play, because the same
 * instance is reused.
 */
#include "game/vfx/point_fx.h"

#include <algorithm>
#include <cmath>

#include "game/services/world_clock.h"

namespace virla {

namespace {
constexpr float PI = 3.14159265358979f;
}

float fx_day_amount() { return WorldClock::instance ? static_cast<float>(WorldClock::instance->day_amount()) : 1.0f; }

// --- ImpactBurst ---

ImpactBurst::ImpactBurst() : PooledFx("ImpactBurst") {
    flash_mat_ = FxKit::shader_material(FxKit::BURST);
    flash_ = add_child(FxKit::quad(flash_mat_));
    sparks_ = add_child(FxKit::sparks(10, END, Color(1.0f), 0.09f));
    auto& s = sparks_->system;
    s.one_shot = true;
    s.explosiveness = 0.95f;
    s.shape = ParticleSystem::Shape::POINT;
    s.direction = glm::vec3(0, 1, 0);
    s.spread = 80.0f;
    s.velocity_min = 1.5f;
    s.velocity_max = 3.5f;
    s.gravity = glm::vec3(0, -6.0f, 0);
}

void ImpactBurst::play(const glm::vec3& at, const Color& color, float size) {
    set_global_position(at);
    reset_age();
    flash_->set_scale(glm::vec3(1.1f * size));
    flash_mat_->set_param("color", color);
    flash_mat_->set_param("progress", 0.0);
    // The colour ramp is replaced before the restart so that the new sparks do not take the
    // previous play's colour.
    fx::set_ramp(sparks_, fx::lightened(color, 0.3f), color);
    sparks_->restart();
    start();
}

void ImpactBurst::tick(double) {
    // Sent unclamped: it passes 1 at 0.35 s and reaches about 1.29 by END, while the sparks are
    // still flying.
    flash_mat_->set_param("progress", age() / FLASH_LIFE);
    if (age() >= END) finish();
}

// --- Shockwave ---

Shockwave::Shockwave() : PooledFx("Shockwave") {
    ring_mat_ = FxKit::shader_material(FxKit::SHOCKWAVE);
    ring_ = add_child(FxKit::ground(ring_mat_));
    ring_->set_position(glm::vec3(0.0f, 0.06f, 0.0f));
    motes_ = add_child(FxKit::sparks(24, MOTE_LIFE, Color(1.0f), 0.14f));
    motes_->set_position(glm::vec3(0.0f, 0.3f, 0.0f));
    auto& s = motes_->system;
    s.one_shot = true;
    s.explosiveness = 0.9f;
    s.shape = ParticleSystem::Shape::RING;
    s.ring_axis = glm::vec3(0, 1, 0);
    s.ring_height = 0.1f;
    s.direction = glm::vec3(0, 1, 0);
    s.spread = 25.0f;
    s.velocity_min = 1.0f;
    s.velocity_max = 2.5f;
    s.gravity = glm::vec3(0, -1.5f, 0);
}

void Shockwave::play(const glm::vec3& at, float radius, const Color& color, float duration, float shards) {
    set_global_position(at);
    reset_age();
    // The floor keeps the division in tick finite for a zero or negative duration.
    duration_ = std::max(duration, 0.01f);
    // A quick ring waits for its motes: duration 0.3 still ends at 0.7, while duration 1.2 ends at
    // 1.2.
    end_ = std::max(duration_, MOTE_LIFE);
    FxKit::size_ground(ring_, radius);
    ring_mat_->set_param("color", color);
    ring_mat_->set_param("shards", shards);
    ring_mat_->set_param("progress", 0.0);
    // The motes start in a band between half and 0.8 of the blast radius.
    motes_->system.ring_radius = 0.8f * radius;
    motes_->system.ring_inner_radius = 0.5f * radius;
    fx::set_ramp(motes_, fx::lightened(color, 0.4f), color);
    motes_->restart();
    start();
}

void Shockwave::tick(double) {
    ring_mat_->set_param("progress", age() / duration_);
    if (age() >= end_) finish();
}

// --- GroundSlam ---

GroundSlam::GroundSlam() : PooledFx("GroundSlam") {
    // The decal is drawn GROUND_MARGIN times larger than the slam, so `reach` = 1 / 1.2, about
    // 0.83, tells the shader where the true radius lies within it.
    decal_mat_ = FxKit::shader_material(FxKit::GROUND_SLAM, {{"duration", DURATION}, {"reach", 1.0f / GROUND_MARGIN}});
    decal_ = add_child(FxKit::ground(decal_mat_));
    decal_->set_position(glm::vec3(0.0f, 0.04f, 0.0f));
    debris_ = add_child(FxKit::debris(12, 0.9f));
    dust_ = add_child(FxKit::dust(12, 1.0f, DUST));
    dust_->set_position(glm::vec3(0.0f, 0.45f, 0.0f));
}

void GroundSlam::play(const glm::vec3& at, float radius) {
    ++plays_;
    set_global_position(at);
    reset_age();
    FxKit::size_ground(decal_, radius * GROUND_MARGIN);
    decal_mat_->set_param("elapsed", 0.0);
    // The fractional part of a multiple of 0.618 gives neighbouring plays well-separated seeds:
    // 0.618, 0.236, 0.854 for the first three.
    double seed = plays_ * 0.618;
    decal_mat_->set_param("seed", seed - std::floor(seed));
    debris_->system.sphere_radius = 0.25f * radius;
    debris_->restart();
    dust_->system.ring_radius = 0.3f * radius;
    dust_->system.ring_inner_radius = 0.15f * radius;
    // Daylight is sampled once per play, so dust already raised keeps its tint. Alpha is set after
    // the blend, since both blended colours are opaque.
    Color tint = color_lerp(DUST_NIGHT, Color(1.0f), fx::clamp01(fx_day_amount()));
    tint.a = DUST_OPACITY;
    dust_->system.color = tint;
    dust_->restart();
    start();
}

void GroundSlam::tick(double) {
    decal_mat_->set_param("elapsed", age());
    if (age() >= DURATION) finish();
}

// --- BrambleBurst ---

const MeshPtr& BrambleBurst::thorn_mesh() {
    static MeshPtr& mesh = *new MeshPtr([] {
        Surface s;
        // Appends one five-sided cone without a base, as 15 unindexed vertices, so each face has
        // its own flat normal. The tip is pushed away from the centre by `lean` times the foot's
        // distance: a foot at 0.42 with lean 0.147 puts it at about 0.48.
        auto thorn = [&](glm::vec2 foot, float foot_r, float height, float lean) {
            glm::vec3 tip(foot.x + lean * foot.x, height, foot.y + lean * foot.y);
            for (int j = 0; j < 5; ++j) {
                float a0 = 2.0f * PI * j / 5.0f, a1 = 2.0f * PI * (j + 1) / 5.0f;
                glm::vec3 c0(foot.x + foot_r * std::cos(a0), 0.0f, foot.y + foot_r * std::sin(a0));
                glm::vec3 c1(foot.x + foot_r * std::cos(a1), 0.0f, foot.y + foot_r * std::sin(a1));
                glm::vec3 n = glm::cross(tip - c0, c1 - c0);
                // The cross product's sign depends on winding, so a normal that points towards the
                // cone's axis is flipped outwards.
                if (glm::dot(n, glm::vec3(c0.x - foot.x, 0.0f, c0.z - foot.y)) < 0.0f) n = -n;
                n = glm::length(n) > 0.0f ? glm::normalize(n) : glm::vec3(0, 1, 0);
                for (const glm::vec3& p : {c0, tip, c1}) {
                    // Exact comparison works because p is an unchanged copy of tip. The v
                    // coordinate thus runs from 0 at the foot to 1 at the point.
                    bool is_tip = p == tip;
                    s.positions.push_back(p);
                    s.normals.push_back(n);
                    s.uvs.push_back(glm::vec2(0.0f, is_tip ? 1.0f : 0.0f));
                    s.colors.push_back(is_tip ? TIP_COLOR : BASE_COLOR);
                }
            }
        };
        thorn(glm::vec2(0.0f), 0.16f, 1.15f, 0.0f);
        struct Ring {
            int n;
            float radius, foot, height;
        };
        for (const Ring& r : {Ring{6, 0.42f, 0.12f, 0.85f}, Ring{10, 0.82f, 0.1f, 0.6f}}) {
            for (int k = 0; k < r.n; ++k) {
                // The offset is 0.21 of a step for the inner ring and 0.41 for the outer, which
                // keeps the rings from starting at the same angle.
                float a = 2.0f * PI * (k + 0.5f * r.radius) / r.n;
                // A repeatable pseudo-random value in [0, 1) from the index, so the mesh is the
                // same on each run. It varies height between 0.8 and 1.2 times the ring's own; k =
                // 0 gives 0.8.
                double x = std::sin(12.9898 * k) * 43758.5453;
                float h = static_cast<float>(x - std::floor(x));
                glm::vec2 foot(r.radius * std::cos(a), r.radius * std::sin(a));
                thorn(foot, r.foot, r.height * (0.8f + 0.4f * h), 0.35f * r.radius);
            }
        }
        return Mesh::from_surface(std::move(s));
    }());
    return mesh;
}

float BrambleBurst::grow_at(float t) {
    // Rises linearly, holds at 1, then sinks; the branches meet at 1 when t = 0.55. The next line
    // eases the result, so t = 0.05 gives raw 0.5 and growth 0.75.
    float raw = t < RISE + HOLD ? fx::clamp01(t / RISE) : fx::clamp01(1.0f - (t - (RISE + HOLD)) / SINK);
    return 1.0f - (1.0f - raw) * (1.0f - raw);
}

BrambleBurst::BrambleBurst() : PooledFx("BrambleBurst") {
    mat_ = FxKit::shader_material(SHADER);
    auto mi = std::make_unique<MeshInstance3D>("Thorns");
    mi->mesh = thorn_mesh();
    mi->material_override = mat_;
    mi->cast_shadow = false;
    thorns_ = add_child(std::move(mi));
}

void BrambleBurst::play(const glm::vec3& at, float radius, const Color& color, float height) {
    set_global_position(at);
    reset_age();
    // 1.15 is the centre thorn, the tallest in the mesh, so a given height is the height of its
    // tip: 2.3 yields scale 2. A negative height means 0.9 * radius.
    float vertical = height >= 0.0f ? height / 1.15f : 0.9f * radius;
    thorns_->set_scale(glm::vec3(radius, vertical, radius));
    mat_->set_param("color", color);
    mat_->set_param("grow", 0.0);
    start();
}

void BrambleBurst::tick(double) {
    mat_->set_param("grow", grow_at(static_cast<float>(age())));
    if (age() >= RISE + HOLD + SINK) finish();
}

// --- SpellZone ---

SpellZone::SpellZone() : PooledFx("SpellZone") {
    circle_mat_ = FxKit::shader_material(FxKit::MAGIC_SEAL, {{"outer_spin", 0.7f}, {"inner_spin", -1.3f}});
    circle_ = add_child(FxKit::ground(circle_mat_));
    circle_->set_position(glm::vec3(0.0f, 0.05f, 0.0f));
    wall_mat_ = FxKit::shader_material(FxKit::PILLAR,
                                       {{"rim", 1.0f}, {"rise", 2.5f}, {"whiten", 0.3f}, {"pulse", 1.2f}});
    wall_ = add_child(FxKit::tube(wall_mat_));
    motes_ = add_child(FxKit::sparks(40, 1.0f, Color(1.0f), 0.14f));
    motes_->set_position(glm::vec3(0.0f, 0.1f, 0.0f));
    auto& s = motes_->system;
    s.shape = ParticleSystem::Shape::RING;
    s.ring_axis = glm::vec3(0, 1, 0);
    s.ring_height = 0.1f;
    s.direction = glm::vec3(0, 1, 0);
    s.spread = 8.0f;
    s.velocity_min = 0.6f;
    s.velocity_max = 2.2f;
    s.gravity = glm::vec3(0, 2.5f, 0);
}

void SpellZone::play(const glm::vec3& at, float radius, float seconds, const Color& color) {
    set_global_position(at);
    reset_age();
    radius_ = radius;
    seconds_ = std::max(seconds, 0.05f);
    FxKit::size_ground(circle_, radius);
    circle_mat_->set_param("color", color);
    wall_mat_->set_param("color", color);
    motes_->system.ring_radius = radius;
    motes_->system.ring_inner_radius = 0.94f * radius;
    fx::set_ramp(motes_, fx::lightened(color, 0.5f), color);
    motes_->restart();
    // Sizes the wall and sets zero intensity for age 0 before the effect becomes visible; it reads
    // radius_, seconds_ and the reset age.
    apply_();
    start();
}

void SpellZone::apply_() {
    float a = static_cast<float>(age());
    float charge = fx::clamp01(a / seconds_);
    float pop = fx::clamp01((a - seconds_) / POP);
    float fade = fx::smoothstep(0.0f, 0.15f, a) * (1.0f - pop);
    // Charge is squared so the wall climbs slowly at first: halfway it is 1.8 * 0.3625, about
    // 0.65, and at full charge 1.8. During the pop it stretches to 4.5 while `fade` takes it to
    // zero.
    float height = WALL * (0.15f + 0.85f * charge * charge) * (1.0f + 1.5f * pop);
    FxKit::size_tube(wall_, radius_, height);
    wall_mat_->set_param("intensity", (0.45f + 0.9f * charge + pop) * fade);
    circle_mat_->set_param("intensity", (0.5f + 0.5f * charge) * fade);
    // The motes are not one-shot, so they must be stopped when the charge completes; those in the
    // air can last through the pop.
    if (a >= seconds_ && motes_->emitting()) motes_->set_emitting(false);
}

void SpellZone::tick(double) {
    apply_();
    if (age() >= end_time()) finish();
}

}  // namespace virla
