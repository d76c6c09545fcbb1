// The lagoon's lighthouse and its moving lights and life: lanterns on the lake with their
// halos, the sky lanterns of the lake show, the ring of birds, the fireflies over the water and
// the fireflies and petals over the lawn.
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/particles.h"
#include "game/scenery/decor_kit.h"
#include "game/scenery/pond.h"
#include "game/vfx/character_select_stage_fx.h"
#include "game/world/lagoon_scenery.h"

namespace virla {

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float TAU = 2.0f * PI;
constexpr float LAMP_ABOVE = 0.65f;  // the lamp's centre above the tower's top
// Top of the tower. The four drums of 1.8 stacked in build_lighthouse_ end at 4 * 1.8 = 7.2, so a
// change to their number or height has to be made here too.
constexpr float TOWER = 7.2f;
constexpr float BEAM_LENGTH = 26.0f;
const Color FIREFLY(0.92f, 1.0f, 0.55f, 1.0f);
constexpr const char* FIREFLY_SHADER = "assets/game/shaders/water_fireflies";

float smooth(float a, float b, float x) {
    const float k = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return k * k * (3.0f - 2.0f * k);
}

float fmod_pos(float a, float b) {
    const float r = std::fmod(a, b);
    return r < 0.0f ? r + b : r;
}

std::shared_ptr<StandardMaterial> paint(const Color& c) {
    auto m = StandardMaterial::make(c);
    m->roughness = 0.7f;
    return m;
}

MeshInstance3D* piece(Node3D* parent, const std::string& name, Surface s, MaterialPtr m, float y) {
    s.material = std::move(m);
    auto* mi = parent->make_child<MeshInstance3D>(name);
    mi->mesh = Mesh::from_surface(std::move(s));
    mi->cast_shadow = false;
    mi->set_position(glm::vec3(0.0f, y, 0.0f));
    return mi;
}

MeshPtr lantern_mesh() {
    Surface s = primitives::cylinder(0.36f, 0.46f, 0.6f, 8);
    s.colors.assign(s.positions.size(), Color(1.0f));
    return Mesh::from_surface(std::move(s));
}

MeshPtr halo_mesh() {
    Surface s = primitives::quad(2.2f, 2.2f);
    s.colors.assign(s.positions.size(), Color(1.0f));
    return Mesh::from_surface(std::move(s));
}

// Colours go round LANTERN_COLORS by index, so lantern i and halo i, made in two separate calls,
// get the same hue and differ only in alpha (1 and 0.45).
MultiMeshInstance3D* colored(Node3D* parent, const std::string& name, MeshPtr mesh, MaterialPtr m, int count, float alpha) {
    MultiMeshInstance3D* mi = decor::instances(parent, name, std::move(mesh), std::move(m), count);
    mi->multimesh->use_colors = true;
    for (int i = 0; i < count; ++i) {
        Color c = BirthdayScenery::LANTERN_COLORS[i % 4];
        c.a = alpha;
        mi->multimesh->set_instance_color(i, c);
    }
    return mi;
}

// A CPU particle effect on a square carrying the material, casting no shadow.
CpuParticles3D* particles(Node3D* parent, const std::string& name, int amount, float lifetime, MaterialPtr m,
                          glm::vec2 quad = glm::vec2(1.0f)) {
    auto* p = parent->make_child<CpuParticles3D>(name);
    Surface s = primitives::quad(quad.x, quad.y);
    s.material = std::move(m);
    p->mesh = Mesh::from_surface(std::move(s));
    p->cast_shadow = false;
    auto& sys = p->system;
    sys.amount = amount;
    sys.lifetime = lifetime;
    sys.preprocess = lifetime;
    sys.gravity = glm::vec3(0.0f);
    // Particles already out stay where they are when the emitter moves, as it does in follow_boat.
    sys.local_coords = false;
    sys.shape = ParticleSystem::Shape::BOX;
    return p;
}

}  // namespace

const std::array<Color, 4> BirthdayScenery::LANTERN_COLORS = {Color(1.0f, 0.62f, 0.3f, 1.0f), Color(1.0f, 0.5f, 0.62f, 1.0f),
                                                             Color(1.0f, 0.82f, 0.4f, 1.0f), Color(0.95f, 0.55f, 0.85f, 1.0f)};

// ---------------------------------------------------------------- pure motion

std::vector<BirthdayScenery::LanternSeed> BirthdayScenery::lantern_seeds(const glm::vec3& lake, const glm::vec2& radii,
                                                                         const Pond* pond) {
    // The fixed seed gives the same lanterns in each run. The draws go angle, share of the way to
    // the shore, phase, drift; adding or reordering one changes the whole scatter.
    EffectRandom rng(61);
    std::vector<LanternSeed> out;
    out.reserve(LANTERNS);
    for (int i = 0; i < LANTERNS; ++i) {
        const float a = rng.unit() * TAU;
        const glm::vec2 e = (pond ? pond->edge(a) : Pond::edge_of(radii, a)) * rng.range(0.15f, 0.8f);
        const float phase = rng.unit() * TAU;
        const float drift = rng.range(1.5f, 4.0f);
        out.push_back({lake.x + e.x, lake.z + e.y, phase, drift});
    }
    return out;
}

std::vector<BirthdayScenery::SkySeed> BirthdayScenery::sky_seeds(const glm::vec3& around, const glm::vec3& ahead) {
    EffectRandom rng(113);
    // The angle runs from +x toward +z, matching the cos for x and sin for z below. A zero ahead
    // gives atan2(0, 0) = 0, so the fan then opens toward +x.
    const float heading = std::atan2(ahead.z, ahead.x);
    std::vector<SkySeed> out;
    out.reserve(SKY_LANTERNS);
    for (int i = 0; i < SKY_LANTERNS; ++i) {
        const float angle = heading + rng.range(-1.9f, 1.9f);
        const float d = rng.range(12.0f, 65.0f);
        const float delay = rng.range(0.0f, 10.0f);
        const float speed = rng.range(0.8f, 1.5f);
        out.push_back({around.x + std::cos(angle) * d, around.z + std::sin(angle) * d, delay, speed});
    }
    return out;
}

// Offset of a lantern, since seconds after the release. A negative since gives none, and the
// height stays 0 until the lantern's own delay is over. With since 12, delay 2 and speed 1.5, up
// is 10: the lantern is 15 higher, 2 further along z and 3.5 along x, plus a sway of at most 0.6.
glm::vec3 BirthdayScenery::rise(double since, float delay, float speed) {
    if (since < 0.0) return glm::vec3(0.0f);
    const float up = std::max(0.0f, static_cast<float>(since) - delay);
    return glm::vec3(0.35f * up + 0.6f * std::sin(0.7f * up + delay), speed * up, 0.2f * up);
}

glm::mat4 BirthdayScenery::lantern_transform(const LanternSeed& s, double t, double release_time) {
    const float tf = static_cast<float>(t), p = s.phase;
    // The different rates for x and z (0.11 and 0.09) make the lantern wander up to drift to each
    // side of its seed instead of going round a fixed circle. The height bobs by 0.06 round 0.26.
    glm::vec3 point(s.x + s.drift * std::cos(0.11f * tf + p), 0.26f + 0.06f * std::sin(1.3f * tf + p),
                    s.z + s.drift * std::sin(0.09f * tf + p));
    // A negative release_time means not released yet. Delay and speed are worked out from the
    // phase, not stored: phase 2.3 gives a delay of 5 * 0.3 = 1.5 s and a speed of 0.8 + (16.1 mod
    // 0.6 = 0.5) = 1.3.
    if (release_time >= 0.0) point += rise(t - release_time, 5.0f * fmod_pos(p, 1.0f), 0.8f + fmod_pos(7.0f * p, 0.6f));
    glm::mat4 m = glm::translate(glm::mat4(1.0f), point);
    m = glm::rotate(m, p, glm::vec3(0, 1, 0));
    return glm::rotate(m, 0.08f * std::sin(0.9f * tf + p), glm::vec3(0, 0, 1));
}

glm::vec3 BirthdayScenery::sky_point(const SkySeed& s, double t, double release_time) {
    return glm::vec3(s.x, 0.26f, s.z) + (release_time >= 0.0 ? rise(t - release_time, s.delay, s.speed) : glm::vec3(0.0f));
}

float BirthdayScenery::sky_size(float height) { return std::max(0.001f, 1.5f * (1.0f - smooth(70.0f, 110.0f, height))); }

glm::mat4 BirthdayScenery::bird_transform(int i, double t, const glm::vec3& lake) {
    const float tf = static_cast<float>(t);
    const float angle = tf * (0.16f + 0.03f * (i % 3)) + TAU * i / BIRDS;
    const float radius = 34.0f + 9.0f * (i % 4);
    const glm::vec3 point = lake + glm::vec3(radius * std::cos(angle), 20.0f + 3.0f * (i % 3) + 0.8f * std::sin(tf + i),
                                             radius * std::sin(angle));
    // abs() makes two beats in one period of the sine; the factor squashes the raised wing tips to
    // between 0.35 and 1 of their height.
    const float flap = 0.35f + 0.65f * std::abs(std::sin(6.0f * tf + 1.7f * i));
    glm::mat4 m = glm::translate(glm::mat4(1.0f), point);
    m = glm::scale(m, glm::vec3(1.6f));
    // Points the mesh's -z along the flight path. At angle 0 the bird is on the +x side and moving
    // toward +z, and the half turn takes -z to +z.
    m = glm::rotate(m, PI - angle, glm::vec3(0, 1, 0));
    return glm::scale(m, glm::vec3(1.0f, flap, 1.0f));
}

// By day 0.4 * 0.06 = 0.024 is left, a faint beam; at full night it is 0.4.
float BirthdayScenery::beam_strength(float night_glow) { return 0.4f * (0.06f + 0.94f * std::clamp(night_glow, 0.0f, 1.0f)); }

// Two triangles, one wing each, that share the body line but no vertices. Mirroring by side
// reverses the winding of one of them, so the material has to be two-sided for both wings to show
// from the same side.
MeshPtr BirthdayScenery::bird_mesh() {
    Surface s;
    for (float side : {-1.0f, 1.0f}) {
        const uint32_t base = static_cast<uint32_t>(s.positions.size());
        s.positions.push_back({0.0f, 0.0f, -0.25f});
        s.positions.push_back({side * 1.0f, 0.35f, 0.1f});
        s.positions.push_back({0.0f, 0.0f, 0.3f});
        for (int k = 0; k < 3; ++k) {
            s.normals.push_back({0.0f, 1.0f, 0.0f});
            s.uvs.push_back({0.0f, 0.0f});
            s.colors.push_back(Color(1.0f));
        }
        s.indices.insert(s.indices.end(), {base, base + 1, base + 2});
    }
    auto m = StandardMaterial::make(Color(0.98f, 0.98f, 1.0f, 1.0f));
    m->unshaded = true;
    m->two_sided = true;
    s.material = m;
    return Mesh::from_surface(std::move(s));
}

// ---------------------------------------------------------------- building

void BirthdayScenery::build_lighthouse_() {
    glm::vec3 base;
    // Without an islet there is no lighthouse and beam_ is not assigned, which is why
    // update_lights_ tests it.
    if (!lighthouse_base(&base)) return;
    auto* faro = make_child<Node3D>("Faro");
    faro->set_position(base);
    const Color white(0.97f, 0.96f, 0.92f, 1.0f), red(0.85f, 0.25f, 0.28f, 1.0f);
    // Drum k is centred at 0.9 + 1.8 * k, and its top radius is the bottom radius of the next
    // drum, narrowing from 1.05 to 0.69, so the tower has no steps.
    for (int k = 0; k < 4; ++k)
        piece(faro, "Torre" + std::to_string(k), primitives::cylinder(1.05f - 0.09f * (k + 1), 1.05f - 0.09f * k, 1.8f, 16),
              paint(k % 2 == 0 ? white : red), 0.9f + 1.8f * k);
    piece(faro, "Galeria", primitives::cylinder(1.0f, 1.0f, 0.15f, 16), paint(Color(0.25f, 0.25f, 0.28f, 1.0f)), TOWER + 0.075f);
    auto lamp = paint(Color(1.0f, 0.92f, 0.6f, 1.0f));
    lamp->emission_enabled = true;
    lamp->emission = Color(1.0f, 0.85f, 0.45f, 1.0f);
    lamp->emission_energy = 2.2f;
    // The lamp, 1 high and centred at 7.85, stands on the gallery's top at 7.35; the roof, 0.9
    // high at 8.8, begins where the lamp ends, at 8.35.
    piece(faro, "Lampara", primitives::cylinder(0.55f, 0.55f, 1.0f, 16), lamp, TOWER + LAMP_ABOVE);
    piece(faro, "Techo", primitives::cylinder(0.05f, 0.8f, 0.9f, 16), paint(red), TOWER + 1.6f);

    beam_ = faro->make_child<Node3D>("Haz");
    beam_->set_position(glm::vec3(0.0f, TOWER + LAMP_ABOVE, 0.0f));
    auto mat = ShaderMaterial::make(Shader::load(BEAM_SHADER));
    mat->name = "lighthouse_beam";
    mat->set_param("beam_length", BEAM_LENGTH);
    for (int side : {1, -1}) {
        // The cone's point (its top) at the lamp, its wide end 26 m out along +x or -x.
        auto* cone = piece(beam_, side > 0 ? "ConoA" : "ConoB", primitives::cylinder(0.0f, 2.2f, BEAM_LENGTH, 10), mat, 0.0f);
        // The quarter turn lays the cone along x, then the shift by half its length brings the
        // point to the lamp. For side 1 the point goes from (0, 13, 0) to (-13, 0, 0) and on to 0,
        // while the wide end lands at 26.
        cone->set_transform(glm::translate(glm::mat4(1.0f), glm::vec3(side * BEAM_LENGTH * 0.5f, 0.0f, 0.0f)) *
                            glm::rotate(glm::mat4(1.0f), side * PI * 0.5f, glm::vec3(0, 0, 1)));
    }
}

void BirthdayScenery::build_lights_() {
    auto lantern = ShaderMaterial::make(Shader::load(LANTERN_SHADER));
    lantern->name = "lantern";
    auto halo = ShaderMaterial::make(Shader::load(HALO_SHADER));
    halo->name = "lantern_halo";
    lanterns_ = colored(this, "Faroles", lantern_mesh(), lantern, LANTERNS, 1.0f);
    halos_ = colored(this, "BrilloFaroles", halo_mesh(), halo, LANTERNS, 0.45f);
    birds_ = decor::instances(this, "Pajaros", bird_mesh(), nullptr, BIRDS);
}

void BirthdayScenery::build_air_() {
    // Fireflies over the lawn.
    auto* flies = particles(this, "Luciernagas", 60, 6.0f, CharacterSelectStageFx::_glow_dot(FIREFLY));
    flies->set_position(glm::vec3(0.0f, 1.4f, 0.0f));
    auto& f = flies->system;
    f.box_extents = glm::vec3(30.0f, 1.2f, 30.0f);
    f.direction = glm::vec3(0.0f, 1.0f, 0.0f);
    f.spread = 180.0f;
    f.velocity_min = 0.05f;
    f.velocity_max = 0.22f;
    f.scale_min = 0.06f;
    f.scale_max = 0.11f;
    f.color_ramp = CharacterSelectStageFx::_blink_ramp();

    // Petals drifting down over the lawn.
    auto petal = std::make_shared<StandardMaterial>();
    petal->unshaded = true;
    petal->transparency = StandardMaterial::Transparency::ALPHA;
    petal->billboard = StandardMaterial::Billboard::PARTICLES;
    petal->billboard_keep_scale = true;
    petal->vertex_color_use_as_albedo = true;
    petal->albedo_texture = CharacterSelectStageFx::_soft_dot(0.65f);
    auto* petals = particles(this, "Petalos", 110, 10.0f, petal, glm::vec2(1.0f, 0.7f));
    petals->set_position(glm::vec3(0.0f, 9.0f, 0.0f));
    auto& p = petals->system;
    p.box_extents = glm::vec3(34.0f, 1.0f, 34.0f);
    p.direction = glm::vec3(0.3f, -1.0f, 0.1f);
    p.spread = 25.0f;
    p.velocity_min = 0.3f;
    p.velocity_max = 0.55f;
    // The pull adds up over the 10 s life: downward it gives 0.5 * 0.1 * 10 * 10 = 5 on top of the
    // starting speed, for petals that begin about 9 up.
    p.gravity = glm::vec3(0.12f, -0.1f, 0.04f);
    p.angle_min = 0.0f;
    p.angle_max = 360.0f;
    p.angular_velocity_min = -90.0f;
    p.angular_velocity_max = 90.0f;
    p.scale_min = 0.08f;
    p.scale_max = 0.13f;
    // Alpha is 0 at both ends, so a petal fades in over the first 0.8 s of its 10 and out over the
    // last 1.2 s instead of popping.
    p.color_ramp = Gradient{{0.0f, Color(1.0f, 0.72f, 0.84f, 0.0f)},
                            {0.08f, Color(1.0f, 0.7f, 0.82f, 1.0f)},
                            {0.88f, Color(1.0f, 0.82f, 0.9f, 1.0f)},
                            {1.0f, Color(1.0f, 0.85f, 0.92f, 0.0f)}};
    for (CpuParticles3D* e : {flies, petals}) {
        e->set_emitting(true);
        e->restart();
    }
}

void BirthdayScenery::release_lanterns(const glm::vec3& around, const glm::vec3& ahead) {
    // Only the first call does anything: a release time of 0 or more marks the show as started.
    // Setting it also makes lantern_transform lift the lake's own lanterns.
    if (release_time_ >= 0.0) return;
    release_time_ = time_;
    // Has to be filled before sky_ is set, because update_lights_ then reads sky_seeds_[i] without
    // checking the size.
    sky_seeds_ = sky_seeds(around, ahead);
    auto lantern = ShaderMaterial::make(Shader::load(LANTERN_SHADER));
    auto halo = ShaderMaterial::make(Shader::load(HALO_SHADER));
    sky_ = colored(this, "FarolesCielo", lantern_mesh(), lantern, SKY_LANTERNS, 1.0f);
    sky_halos_ = colored(this, "BrilloFarolesCielo", halo_mesh(), halo, SKY_LANTERNS, 0.45f);
    // A valid but almost invisible transform for each new instance; update_lights_ below writes
    // the real ones in this same call, not at the next process().
    const glm::mat4 hidden = glm::scale(glm::translate(glm::mat4(1.0f), lake_center), glm::vec3(0.001f));
    for (int i = 0; i < SKY_LANTERNS; ++i) {
        sky_->multimesh->set_instance_transform(i, hidden);
        sky_halos_->multimesh->set_instance_transform(i, hidden);
    }
    update_lights_();
}

void BirthdayScenery::light_water_fireflies(const glm::vec3& around) {
    if (water_flies_) return;
    auto mat = ShaderMaterial::make(Shader::load(FIREFLY_SHADER));
    mat->name = "water_fireflies";
    mat->set_param("color", glm::vec3(FIREFLY.r, FIREFLY.g, FIREFLY.b));
    water_flies_ = particles(this, "LuciernagasDelAgua", 200, 7.0f, mat);
    auto& s = water_flies_->system;
    s.preprocess = 0.0f;
    s.box_extents = glm::vec3(24.0f, 0.9f, 24.0f);
    s.direction = glm::vec3(0.0f, 1.0f, 0.0f);
    s.spread = 180.0f;
    s.velocity_min = 0.05f;
    s.velocity_max = 0.25f;
    s.scale_min = 0.22f;
    s.scale_max = 0.38f;
    s.color_ramp = CharacterSelectStageFx::_blink_ramp();
    // Works only once water_flies_ is set. With no direction given, the swarm is centred on around
    // itself.
    follow_boat(around, glm::vec3(0.0f));
    water_flies_->set_emitting(true);
    water_flies_->restart();
}

// Puts the fireflies' emitter 12 ahead of the boat at height 1.2, ignoring the heights of both
// arguments. With at (10, 0.4, 20) and ahead (0, 5, 2), dir is (0, 0, 1) and the emitter goes to
// (10, 1.2, 32).
void BirthdayScenery::follow_boat(const glm::vec3& at, const glm::vec3& ahead) {
    if (!water_flies_) return;
    const glm::vec3 flat(ahead.x, 0.0f, ahead.z);
    const float l = glm::length(flat);
    // A zero or vertical direction has no length on the ground; it gives no offset instead of a
    // division by 0.
    const glm::vec3 dir = l > 1e-5f ? flat / l : glm::vec3(0.0f);
    water_flies_->set_position(glm::vec3(at.x, 1.2f, at.z) + dir * 12.0f);
}

// Sets each moving part from time_ alone and adds nothing to the last frame's transform, so an
// extra call does no harm. The parts are tested for null because the lighthouse needs an islet and
// the sky lanterns exist only after release_lanterns.
void BirthdayScenery::update_lights_() {
    if (beam_) beam_->set_rotation(glm::vec3(0.0f, BEAM_SPEED * static_cast<float>(time_), 0.0f));
    if (lanterns_) {
        for (int i = 0; i < LANTERNS && i < static_cast<int>(lantern_seeds_.size()); ++i) {
            const glm::mat4 m = lantern_transform(lantern_seeds_[i], time_, release_time_);
            lanterns_->multimesh->set_instance_transform(i, m);
            // Takes only the lantern's position, the matrix's fourth column, so the halo doesn't
            // turn or rock with it.
            halos_->multimesh->set_instance_transform(i, glm::translate(glm::mat4(1.0f), glm::vec3(m[3]) + glm::vec3(0, 0.35f, 0)));
        }
    }
    if (sky_) {
        for (int i = 0; i < SKY_LANTERNS; ++i) {
            const glm::vec3 p = sky_point(sky_seeds_[i], time_, release_time_);
            const float size = sky_size(p.y);
            sky_->multimesh->set_instance_transform(i, glm::scale(glm::translate(glm::mat4(1.0f), p), glm::vec3(size)));
            sky_halos_->multimesh->set_instance_transform(
                i, glm::scale(glm::translate(glm::mat4(1.0f), p + glm::vec3(0, 0.35f, 0)), glm::vec3(size)));
        }
    }
    if (birds_)
        for (int i = 0; i < BIRDS; ++i) birds_->multimesh->set_instance_transform(i, bird_transform(i, time_, lake_center));
}

void BirthdayScenery::process(double delta) {
    time_ += delta;
    update_lights_();
}

}  // namespace virla
