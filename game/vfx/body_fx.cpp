/*
 * Plays effects tied to a body: a level pillar, a boss beam, a casting glow, a floor seal and
 * three kinds of strike or dash trail. In each, play() stores the target, resets the age and sets
 * colours and sizes before calling start(); tick() then derives the look from the age and calls
 * finish() when the effect is over. Objects are reused, so play() has to reset any state left by
 * the previous run. When the followed body disappears, an effect stays at its last position or
 * moves on to its ending.
 */
#include "game/vfx/body_fx.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/scene_tree.h"

namespace virla {

namespace {
constexpr float PI = 3.14159265358979f;
}

// --- LevelPillar ---

LevelPillar::LevelPillar() : PooledFx("LevelPillar") {
    // Two nested tubes share one shader: the wide column has a rim, while the thin core has none
    // and a faster rise.
    column_mat_ = FxKit::shader_material(FxKit::PILLAR, {{"rim", 0.55f}, {"rise", 1.2f}});
    column_ = add_child(FxKit::tube(column_mat_));
    core_mat_ = FxKit::shader_material(FxKit::PILLAR, {{"rim", 0.0f}, {"rise", 2.0f}});
    core_ = add_child(FxKit::tube(core_mat_));
    motes_ = add_child(FxKit::sparks(40, 1.6f, Color(1.0f), 0.12f));
    motes_->set_position(glm::vec3(0.0f, 0.3f, 0.0f));
    auto& s = motes_->system;
    s.shape = ParticleSystem::Shape::RING;
    s.ring_axis = glm::vec3(0, 1, 0);
    s.ring_height = 0.4f;
    s.ring_radius = 0.99f;
    s.ring_inner_radius = 0.36f;
    s.direction = glm::vec3(0, 1, 0);
    s.spread = 10.0f;
    s.velocity_min = 1.5f;
    s.velocity_max = 3.5f;
    // Gravity points up here, so the motes speed up as they climb.
    s.gravity = glm::vec3(0, 1.5f, 0);
}

// Without a body the pillar stays where it is. The move comes before the motes restart, so they
// begin at the new place.
void LevelPillar::play(Node3D* follow, const Color& color) {
    follow_ = follow;
    reset_age();
    if (follow) set_global_position(follow->global_position());
    column_mat_->set_param("color", color);
    core_mat_->set_param("color", fx::lightened(color, 0.5f));
    fx::set_ramp(motes_, fx::lightened(color, 0.5f), color);
    motes_->restart();
    apply_();
    start();
}

// Computes the whole look from the age, so play() can call it for a correct first frame. The
// height grows from 2.1 to the full 7.0 in 0.25 s.
void LevelPillar::apply_() {
    float a = static_cast<float>(age());
    float grow = std::min(1.0f, a / 0.25f);
    // Stays at 1 until 1.32 s and reaches 0 at 2.4 s, which is DURATION; at 1.86 s it is 0.5.
    // Change these numbers together with DURATION, or the pillar is cut off while still visible.
    float fade = fx::clamp01(1.0f - (a - 1.32f) / 1.08f);
    float h = HEIGHT * (0.3f + 0.7f * grow);
    column_->set_scale(glm::vec3(2.0f * RADIUS, h, 2.0f * RADIUS));
    // Half the height, so the foot stays on the ground while the tube grows upwards. The core does
    // the same with its 1.05 times greater height.
    column_->set_position(glm::vec3(0.0f, h * 0.5f, 0.0f));
    core_->set_scale(glm::vec3(0.81f, 1.05f * h, 0.81f));
    core_->set_position(glm::vec3(0.0f, 0.525f * h, 0.0f));
    column_mat_->set_param("intensity", grow * fade);
    core_mat_->set_param("intensity", grow * fade * 0.8f);
    if (Node3D* f = follow_.get()) set_global_position(f->global_position());
    // New motes stop shortly after the fade begins, so their number thins out with the column.
    if (a > 1.4f && motes_->emitting()) motes_->set_emitting(false);
}

void LevelPillar::tick(double) {
    apply_();
    if (age() >= DURATION) finish();
}

// --- BossBeam ---

BossBeam::BossBeam() : PooledFx("BossBeam") {
    column_mat_ =
        FxKit::shader_material(FxKit::PILLAR, {{"rim", 0.45f}, {"rise", 1.1f}, {"pulse", 1.6f}, {"whiten", 0.05f}});
    column_ = add_child(FxKit::tube(column_mat_));
    core_mat_ = FxKit::shader_material(FxKit::PILLAR, {{"rim", 0.0f}, {"rise", 2.2f}, {"pulse", 1.4f}, {"whiten", 0.1f}});
    core_ = add_child(FxKit::tube(core_mat_));
    motes_ = add_child(FxKit::sparks(MOTES, MOTE_LIFE, Color(1.0f), MOTE_SIZE));
    auto& s = motes_->system;
    s.shape = ParticleSystem::Shape::RING;
    s.ring_axis = glm::vec3(0, 1, 0);
    s.ring_height = 0.5f;
    s.direction = glm::vec3(0, 1, 0);
    s.spread = 8.0f;
}

// A boss with hit radius 0.9 gives 1.8, one with 0.3 gives 1. Null and ordinary mobs give 1.
float BossBeam::boss_size(FxMob* mob) {
    if (!mob || !mob->is_boss()) return 1.0f;
    return std::max(1.0f, mob->hit_radius() / 0.5f);
}

// Dims the beam when the camera is close, so that it does not fill the view. With radius 0.4 the
// result is 0.12 up to distance 3.4, 0.56 at 6.4 and 1 from 9.4 on.
float BossBeam::seen_at(float radius, float distance) {
    return CAMERA_FLOOR + (1.0f - CAMERA_FLOOR) * fx::smoothstep(radius + CAMERA_NEAR, radius + CAMERA_FAR, distance);
}

void BossBeam::play(FxMob* mob, const Color& color, float height) {
    mob_ = mob;
    mob_node_ = mob ? mob->fx_node() : nullptr;
    reset_age();
    height_ = height;
    fade_timer_ = 0.0f;
    going_ = false;
    float hit = mob ? mob->hit_radius() : 0.5f;
    float k = boss_size(mob);
    radius_ = RADIUS * hit;
    // The beam starts part way up the model: a top of 2.0 puts the foot at 1.1.
    foot_ = BASE * (mob ? mob->model_top() : 1.0f);
    if (Node3D* n = mob_node_.get()) set_global_position(n->global_position());
    column_mat_->set_param("color", color);
    core_mat_->set_param("color", fx::lightened(color, 0.3f));
    fx::set_ramp(motes_, fx::lightened(color, 0.5f), color);
    auto& s = motes_->system;
    // The ring of motes follows the hit radius, while speed and mote size follow the boss factor:
    // k = 2 gives speeds from 3.2 to 6.4.
    s.ring_radius = 1.1f * hit;
    s.ring_inner_radius = 0.5f * hit;
    s.velocity_min = 2.0f + 0.6f * k;
    s.velocity_max = 4.0f + 1.2f * k;
    s.gravity = glm::vec3(0, 1.5f, 0);
    s.scale_min = 0.8f * k;
    s.scale_max = 1.4f * k;
    motes_->restart();
    apply_();
    start();
}

// Growth comes from the age, fading from fade_timer_, because the time at which the mob dies is
// not known in advance.
void BossBeam::apply_() {
    float grow = std::min(1.0f, static_cast<float>(age()) / GROW);
    float fade = 1.0f - fade_timer_ / FADE;
    float h = height_ * (0.1f + 0.9f * grow);
    // The lower bound keeps the scale above zero even for a zero height; a scale of zero has no
    // inverse transform.
    column_->set_scale(glm::vec3(2.0f * radius_, std::max(h, 0.0001f), 2.0f * radius_));
    column_->set_position(glm::vec3(0.0f, foot_ + h * 0.5f, 0.0f));
    core_->set_scale(glm::vec3(0.75f * radius_, std::max(h, 0.0001f), 0.75f * radius_));
    core_->set_position(glm::vec3(0.0f, foot_ + h * 0.5f, 0.0f));
    // Must come before the camera distance is measured, so that the distance belongs to this
    // frame's position.
    if (Node3D* n = mob_node_.get()) set_global_position(n->global_position());
    float seen = 1.0f;
    if (Camera3D* cam = camera_.of(this)) {
        glm::vec3 d = cam->global_position() - global_position();
        // Only the horizontal distance counts, so a camera high above the beam is treated as near.
        seen = seen_at(radius_, std::sqrt(d.x * d.x + d.z * d.z));
    }
    column_mat_->set_param("intensity", grow * fade * seen);
    core_mat_->set_param("intensity", grow * fade * seen);
}

// The beam has no fixed length; it lasts until its mob is dead or gone. The node is tested before
// mob_ is dereferenced, because the raw pointer cannot tell that its mob was destroyed. Once
// going_ is set the mob is not asked again, so the fade cannot be reversed.
void BossBeam::tick(double delta) {
    if (!going_ && (!mob_node_.valid() || !mob_ || mob_->is_dead())) {
        going_ = true;
        motes_->set_emitting(false);
    }
    if (going_) {
        fade_timer_ = std::min(FADE, fade_timer_ + static_cast<float>(delta));
        // The timer is capped at FADE, so this last apply_() sets both intensities to exactly 0
        // before the beam is finished. The references are dropped first, so that a finished beam
        // holds no mob.
        if (fade_timer_ >= FADE) {
            mob_ = nullptr;
            mob_node_.reset();
            apply_();
            finish();
            return;
        }
    }
    apply_();
}

// --- CastGlow ---

CastGlow::CastGlow() : PooledFx("CastGlow") {
    orb_mat_ = FxKit::shader_material(FxKit::ORB, {{"star", 1.0f}, {"spin", 7.0f}});
    orb_ = add_child(FxKit::quad(orb_mat_));
    motes_ = add_child(FxKit::sparks(14, 0.45f, Color(1.0f), 0.09f));
    auto& s = motes_->system;
    // Local coordinates make the motes travel with the glow when the casting point moves.
    s.local_coords = true;
    s.shape = ParticleSystem::Shape::SPHERE;
    s.sphere_radius = 0.45f;
    s.velocity_min = s.velocity_max = 0.0f;
    s.gravity = glm::vec3(0.0f);
    // With no starting speed and no gravity, the negative radial acceleration alone moves the
    // motes, drawing them inwards from the sphere.
    s.radial_accel_min = -3.0f;
    s.radial_accel_max = -2.0f;
}

// seconds is the charging time; it is held at 0.05 or more because apply_() divides by it. size
// scales the whole node, on top of the base size chosen by big.
void CastGlow::play(FxMob* mob, float seconds, const Color& color, bool big, float size) {
    mob_ = mob;
    mob_node_ = mob ? mob->fx_node() : nullptr;
    reset_age();
    seconds_ = std::max(seconds, 0.05f);
    base_ = big ? 0.75f : 0.5f;
    set_scale(glm::vec3(size));
    orb_mat_->set_param("glow_color", color);
    orb_mat_->set_param("core_color", color_lerp(color, Color(1.0f), 0.55f));
    fx::set_ramp(motes_, fx::lightened(color, 0.5f), color);
    if (mob_node_.valid() && mob_) set_global_position(mob_->cast_point());
    motes_->restart();
    apply_();
    start();
}

void CastGlow::apply_() {
    float a = static_cast<float>(age());
    float grow = fx::clamp01(a / seconds_);
    float pop = fx::clamp01((a - seconds_) / POP);
    orb_->set_scale(glm::vec3(base_ * (0.25f + 0.75f * grow) * (1.0f + 0.9f * pop)));
    orb_mat_->set_param("intensity", (0.55f + 0.45f * grow) * (1.0f - pop));
    if (a >= seconds_ && motes_->emitting()) motes_->set_emitting(false);
}

void CastGlow::tick(double) {
    if (mob_ && mob_node_.valid() && !mob_->is_dead()) {
        set_global_position(mob_->cast_point());
    } else {
        mob_ = nullptr;
        mob_node_.reset();
        // A lost or dead mob ends the charge early: the age jumps to the start of the pop, which
        // plays at the last position. If the pop has already begun, the age is left alone so that
        // it does not start over.
        if (age() < seconds_) set_age(seconds_);
    }
    apply_();
    if (age() >= end_time()) finish();
}

// --- MagicSeal ---

MagicSeal::MagicSeal() : PooledFx("MagicSeal") {
    floor_mat_ = FxKit::shader_material(FxKit::MAGIC_SEAL);
    floor_ = add_child(FxKit::ground(floor_mat_));
    // The echo is a second seal, floating 0.9 above the floor one, with its own spin values.
    echo_mat_ = FxKit::shader_material(FxKit::MAGIC_SEAL, {{"outer_spin", -0.9f}, {"inner_spin", 1.1f}});
    echo_ = add_child(FxKit::ground(echo_mat_));
    echo_->set_position(glm::vec3(0.0f, 0.9f, 0.0f));
}

// A negative duration counts as 0, which leaves just the appearing and fading.
void MagicSeal::play(Node3D* follow, const Color& color, float duration, float radius) {
    follow_ = follow;
    reset_age();
    duration_ = std::max(0.0f, duration);
    radius_ = radius;
    floor_mat_->set_param("color", color);
    echo_mat_->set_param("color", color);
    apply_();
    start();
}

// With radius 1.6 the seal widens from 1.92 to 3.2 in 0.2 s, and the beat varies that by up to 4
// percent. The fade begins at duration_ and takes FADE seconds. The echo keeps 60 percent of the
// width and 35 percent of the light.
void MagicSeal::apply_() {
    float a = static_cast<float>(age());
    float appear = std::min(1.0f, a / APPEAR);
    float fade = fx::clamp01(1.0f - (a - duration_) / FADE);
    float beat = 1.0f + 0.04f * std::sin(10.0f * a);
    float size = 2.0f * radius_ * (0.6f + 0.4f * appear) * beat;
    floor_->set_scale(glm::vec3(size, 1.0f, size));
    echo_->set_scale(glm::vec3(0.6f * size, 1.0f, 0.6f * size));
    floor_mat_->set_param("intensity", appear * fade);
    echo_mat_->set_param("intensity", appear * fade * 0.35f);
    // The small lift keeps the flat seal from coinciding with the ground at the body's feet.
    if (Node3D* f = follow_.get()) set_global_position(f->global_position() + glm::vec3(0.0f, 0.05f, 0.0f));
}

void MagicSeal::tick(double) {
    apply_();
    if (age() >= duration_ + FADE) finish();
}

// --- MoonSlash ---

MoonSlash::MoonSlash() : PooledFx("MoonSlash") {
    moon_mat_ = FxKit::shader_material(FxKit::MOON_SLASH);
    moons_ = add_child(FxKit::ground(moon_mat_));
    moons_->set_position(glm::vec3(0.0f, HEIGHT, 0.0f));
    runes_mat_ = FxKit::shader_material(FxKit::MAGIC_SEAL,
                                        {{"inner_layer", 0.0f}, {"outer_spin", 1.8f}, {"color", FxKit::GOLD}});
    runes_ = add_child(FxKit::ground(runes_mat_));
    runes_->set_position(glm::vec3(0.0f, 0.05f, 0.0f));
    sparks_ = add_child(FxKit::sparks(20, 0.55f, FxKit::GOLD, 0.13f));
    sparks_->set_position(glm::vec3(0.0f, HEIGHT, 0.0f));
    auto& s = sparks_->system;
    s.one_shot = true;
    s.explosiveness = 0.9f;
    s.shape = ParticleSystem::Shape::RING;
    s.ring_axis = glm::vec3(0, 1, 0);
    s.ring_height = 0.3f;
    s.direction = glm::vec3(0, 1, 0);
    s.spread = 50.0f;
    s.velocity_min = 1.5f;
    s.velocity_max = 3.2f;
    s.gravity = glm::vec3(0, -4.0f, 0);
}

// hit_delay is held at 0.05 or more because apply_() divides by it. The sparks are switched off
// here and wait for the moment of the hit in tick().
void MoonSlash::play(Node3D* follow, float radius, float hit_delay) {
    follow_ = follow;
    reset_age();
    radius_ = radius;
    hit_ = std::max(hit_delay, 0.05f);
    burst_ = false;
    FxKit::size_ground(moons_, radius);
    // The shader gets the hit as a share of DURATION, the same scale as progress: a hit at 0.35 s
    // becomes 0.5.
    moon_mat_->set_param("hit_at", hit_ / DURATION);
    // The facing is read once, so the slash follows the body's later steps but not its turns.
    moon_mat_->set_param("start_angle", (follow ? fx::world_yaw(follow) : 0.0f) + PI / 2.0f);
    sparks_->system.ring_radius = 0.95f * radius;
    sparks_->system.ring_inner_radius = 0.7f * radius;
    sparks_->set_emitting(false);
    apply_();
    start();
}

void MoonSlash::apply_() {
    float a = static_cast<float>(age());
    float t = std::min(1.0f, a / DURATION);
    if (Node3D* f = follow_.get()) set_global_position(f->global_position());
    moon_mat_->set_param("progress", t);
    float r = fx::clamp01(a / hit_);
    // A cubic ease-out: the rune ring opens fast and slows towards the hit, with 0.875 of the way
    // done at half the time. For radius 1.91 its width goes from 2 through 3.75 to 4.
    float opened = 1.0f - (1.0f - r) * (1.0f - r) * (1.0f - r);
    float across = 2.0f * (1.0f + (radius_ / 0.955f - 1.0f) * opened);
    runes_->set_scale(glm::vec3(across, 1.0f, across));
    // Fades in over 0.08 s, begins to fade out at 55 percent of DURATION (0.385 s) and is gone at
    // its end.
    runes_mat_->set_param("intensity", std::min(1.0f, a / 0.08f) * (1.0f - fx::smoothstep(0.55f, 1.0f, t)) * 0.9f);
}

void MoonSlash::tick(double) {
    apply_();
    // The flag allows a single burst per play; without it every tick after the hit would restart
    // the sparks.
    if (!burst_ && age() >= hit_) {
        burst_ = true;
        sparks_->restart();
    }
    if (age() >= end_time()) finish();
}

// --- SlashArc ---

SlashArc::SlashArc() : PooledFx("SlashArc") {
    mat_ = FxKit::shader_material(FxKit::SLASH_ARC);
    arc_ = add_child(FxKit::ground(mat_));
}

// The tilt goes on the child and the facing on the root, so apply_() can replace the root's
// transform without losing the tilt. The scale is twice the reach because reach is measured from
// the centre.
void SlashArc::play(Node3D* model, const Color& color, float arc, float reach, float duration, float tilt,
                    float height, bool mirror) {
    model_ = model;
    reset_age();
    duration_ = std::max(duration, 0.01f);
    height_ = height;
    arc_->set_scale(glm::vec3(2.0f * reach, 1.0f, 2.0f * reach));
    arc_->set_rotation(glm::vec3(0.0f, 0.0f, glm::radians(tilt)));
    mat_->set_param("color", color);
    mat_->set_param("arc", arc);
    mat_->set_param("progress", 0.0);
    mat_->set_param("intensity", 1.0);
    mat_->set_param("mirror", mirror ? -1.0 : 1.0);
    apply_();
    start();
}

void SlashArc::apply_() {
    float a = static_cast<float>(age());
    mat_->set_param("progress", std::min(1.0f, a / duration_));
    mat_->set_param("intensity", fx::clamp01(1.0f - (a - duration_) / (0.5f * duration_)));
    if (Node3D* m = model_.get()) {
        // The transform is rebuilt from the model's position and yaw each time, so the arc also
        // turns with the model. Translating before rotating makes it spin about the model's own
        // vertical axis.
        glm::mat4 xf = glm::translate(glm::mat4(1.0f), m->global_position() + glm::vec3(0.0f, height_, 0.0f));
        xf = glm::rotate(xf, fx::world_yaw(m), glm::vec3(0, 1, 0));
        set_global_transform(xf);
    }
}

void SlashArc::tick(double) {
    apply_();
    if (age() >= 1.5 * duration_) finish();
}

// --- WindDash ---

const MeshPtr& WindDash::strip_mesh() {
    // Built on the first call and shared by all dashes. The pointer itself is on the heap and is
    // not deleted, so no static destructor releases the mesh at exit.
    static MeshPtr& mesh = *new MeshPtr([] {
        Surface s;
        for (int strip = 0; strip < STRIPS; ++strip) {
            uint32_t base = static_cast<uint32_t>(s.positions.size());
            for (int i = 0; i <= SEGMENTS; ++i) {
                for (int side = 0; side < 2; ++side) {
                    // All vertices sit at the origin; what tells them apart is the data beside
                    // them: u runs along the strip, v names the side and red carries the strip
                    // number, 0.625 for strip 5.
                    s.positions.push_back(glm::vec3(0.0f));
                    s.normals.push_back(glm::vec3(0, 1, 0));
                    s.uvs.push_back(glm::vec2(static_cast<float>(i) / SEGMENTS, static_cast<float>(side)));
                    s.colors.push_back(Color(strip / 8.0f, 0.0f, 0.0f, 1.0f));
                }
            }
            for (int i = 0; i < SEGMENTS; ++i) {
                // Two triangles per segment share the edge from a + 1 to a + 2. Segment 1 of the
                // first strip has a = 2 and gives 2, 3, 4 and 3, 5, 4.
                uint32_t a = base + 2u * i;
                for (uint32_t v : {a, a + 1, a + 2, a + 1, a + 3, a + 2}) s.indices.push_back(v);
            }
        }
        return Mesh::from_surface(std::move(s));
    }());
    return mesh;
}

WindDash::WindDash() : PooledFx("WindDash") {
    mat_ = FxKit::shader_material(FxKit::WIND_DASH, {{"life", TRAIL_LIFE}});
    auto mi = std::make_unique<FixedBoxMesh>("Streaks");
    mi->mesh = strip_mesh();
    mi->material_override = mat_;
    mi->cast_shadow = false;
    strips_ = add_child(std::move(mi));
    leaves_ = add_child(FxKit::leaves(20, LEAF_TIME));
}

// The height of the direction is dropped, and one too short to normalize becomes +Z, which avoids
// a division by zero. The node is placed once, at the start of the dash; afterwards only the
// leaves follow the body.
void WindDash::play(Node3D* follow, const glm::vec3& direction, float distance, float duration) {
    follow_ = follow;
    reset_age();
    glm::vec3 d(direction.x, 0.0f, direction.z);
    dir_ = glm::length(d) > 1e-5f ? glm::normalize(d) : glm::vec3(0.0f, 0.0f, 1.0f);
    distance_ = std::max(0.0f, distance);
    duration_ = std::max(duration, 0.01f);
    start_ = follow ? follow->global_position() : global_position();
    glm::mat4 xf = glm::translate(glm::mat4(1.0f), start_);
    // Turns local +Z onto the dash direction: (1, 0, 0) gives 90 degrees.
    xf = glm::rotate(xf, std::atan2(dir_.x, dir_.z), glm::vec3(0, 1, 0));
    set_global_transform(xf);
    // Given as corner and size: a dash of 4 covers z from -1 to 5, one unit beyond each end.
    strips_->box = Aabb{glm::vec3(-1.5f, -0.5f, -1.0f), glm::vec3(3.0f, 3.0f, distance_ + 2.0f)};
    mat_->set_param("dash_length", distance_);
    mat_->set_param("dash_time", duration_);
    mat_->set_param("elapsed", 0.0);
    mat_->set_param("reach", distance_);
    reach_ = distance_;
    measured_ = false;
    // The shorter the dash, the more the leaves come out together: 0.2 s gives 0.75, and 0.8 s or
    // more gives 0.
    leaves_->system.explosiveness = std::clamp(1.0f - duration_ / LEAF_TIME, 0.0f, 0.95f);
    leaves_->set_global_position(start_ + glm::vec3(0.0f, 0.7f, 0.0f));
    leaves_->restart();
    start();
}

void WindDash::tick(double) {
    float a = static_cast<float>(age());
    mat_->set_param("elapsed", a);
    Node3D* body = follow_.get();
    if (body && a <= duration_) leaves_->set_global_position(body->global_position() + glm::vec3(0.0f, 0.7f, 0.0f));
    // Measures how far the body really got, with 0.1 s of grace after the dash. If a dash of 5 is
    // stopped at 3, the trail ends at 3.
    if (a <= duration_ + 0.1f) {
        if (body) {
            float along = std::max(0.0f, glm::dot(body->global_position() - start_, dir_));
            // The first measurement replaces the planned distance, which would otherwise win every
            // max(). Later ones can only lengthen the trail, so a body pushed back does not
            // shorten it.
            reach_ = measured_ ? std::max(reach_, along) : along;
            measured_ = true;
        } else if (!measured_) {
            reach_ = distance_;
        }
        mat_->set_param("reach", reach_);
    }
    if (a >= duration_ + LEAF_TIME) finish();
}

}  // namespace virla
