/*
 * Builds either end of the valley portal, with `to_valley` telling the two apart. On first
 * entering the tree the node makes its click box, one merged stone mesh with foot colliders, the
 * runes, the vortex, the motes and the label. Many sizes are plain numbers worked out from the
 * ring's radii and height, so a change to those constants means reworking the numbers too. Using
 * the portal only passes the direction to SnowLand, which does the carrying.
 */
#include "game/world/snow_portal.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "art/mesh_kit.h"
#include "engine/physics/collision_object.h"
#include "game/services/i18n.h"
#include "game/vfx/fx_kit.h"
#include "game/world/snow_land.h"

namespace virla {

namespace {
constexpr float PI = 3.14159265f;
constexpr float TAU = 6.28318530718f;

// Every vertex stream as long as the positions, so pieces can be merged.
Surface& filled(Surface& s) {
    // The streams a piece already has are kept; missing entries become white and zero, which
    // leaves the vertex colour neutral when multiplied.
    s.colors.resize(s.positions.size(), Color(1.0f));
    s.uvs.resize(s.positions.size(), glm::vec2(0.0f));
    return s;
}

std::shared_ptr<StandardMaterial> stone() {
    auto m = StandardMaterial::make(SnowPortal::STONE);
    m->diffuse_mode = StandardMaterial::Diffuse::TOON;
    m->specular_mode = StandardMaterial::Specular::DISABLED;
    m->rim_enabled = true;
    m->rim = 0.3f;
    return m;
}
}  // namespace

SnowPortal::SnowPortal(std::string name) : Node3D(std::move(name)) { add_to_group(GROUP); }

std::string SnowPortal::label_text() const {
    return I18n::t(to_valley ? "Portal al Valle de la Escarcha" : "Portal a la Aldea");
}

void SnowPortal::interact() { SnowLand::travel(to_valley); }

Surface SnowPortal::torus(float inner, float outer, int rings, int sides) {
    Surface s;
    const float tube = (outer - inner) * 0.5f, mid = (outer + inner) * 0.5f;
    for (int i = 0; i <= rings; ++i) {
        const float a = TAU * i / rings;
        const glm::vec3 c(std::cos(a) * mid, std::sin(a) * mid, 0.0f);
        const glm::vec3 out(std::cos(a), std::sin(a), 0.0f);
        for (int j = 0; j <= sides; ++j) {
            const float b = TAU * j / sides;
            const glm::vec3 n = out * std::cos(b) + glm::vec3(0, 0, std::sin(b));
            s.positions.push_back(c + n * tube);
            s.normals.push_back(n);
            s.uvs.push_back({float(i) / rings, float(j) / sides});
            s.colors.push_back(Color(1.0f));
        }
    }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j) {
            // A row holds sides + 1 vertices, so `a` and `b` are the same tube point on
            // neighbouring rings.
            const uint32_t a = i * (sides + 1) + j, b = (i + 1) * (sides + 1) + j;
            for (uint32_t v : {a, b, b + 1, a, b + 1, a + 1}) s.indices.push_back(v);
        }
    return s;
}

void SnowPortal::enter_tree() {
    // Re-entering the tree must not add a second set of children. The label text is also set just
    // this once, so `to_valley` has to be chosen before the node first enters.
    if (built_) return;
    built_ = true;
    // The usable box.
    auto* area = make_child<Area3D>("Uso");
    area->set_collision_layer(USABLE_LAYER);
    area->set_collision_mask(0);
    area->set_monitoring(false);
    // Matches the ring's outline: 2 * 1.62 = 3.24 wide and 1.9 + 1.62 = 3.52 high, lifted by half
    // its height to start at the ground.
    area->make_child<CollisionShape3D>("Caja", Shape3D::box({3.24f, 3.52f, 1.0f}))->set_position({0, 1.76f, 0});
    // Ring and feet.
    auto rock = stone();
    auto* ring = make_child<MeshInstance3D>("Anillo");
    // The ring and both feet are one stone mesh.
    Surface stones = torus(RING_INNER, RING_OUTER, 40, 10);
    art::transform_surface(&stones, glm::translate(glm::mat4(1.0f), {0, RING_HEIGHT, 0}));
    filled(stones);
    auto* feet = make_child<StaticBody3D>("Pies");
    for (float side : {-1.0f, 1.0f}) {
        Surface b = primitives::box({0.62f, 0.55f, 0.85f});
        art::transform_surface(&b, glm::translate(glm::mat4(1.0f), {1.46f * side, 0.275f, 0}));
        stones.append(filled(b));
        // The collider reaches 1.6 high although the visible foot ends at 0.55; 2 * (1.46 - 0.31)
        // = 2.3 stays open between the feet.
        feet->make_child<CollisionShape3D>("Bloque", Shape3D::box({0.62f, 1.6f, 0.85f}))->set_position({1.46f * side, 0.8f, 0});
    }
    stones.material = rock;
    ring->mesh = Mesh::from_surface(std::move(stones));
    ring->set_position({0, 0, 0});
    // Runes on the upper arc, one unshaded mesh.
    auto glow = StandardMaterial::make(fx::lightened(ICE, 0.25f));
    glow->unshaded = true;
    Surface runes;
    for (int k = 0; k < RUNES; ++k) {
        // Spreads the runes from 27 degrees (k = 0) over 90 (k = 3) to 153 (k = 6). The divisor is
        // RUNES - 1 and must change with it.
        const float a = PI * (0.15f + 0.7f * k / 6.0f);
        Surface p = primitives::cylinder(0.0f, 0.12f, 0.24f, 3);
        // Applied right to left: scale, turn the rune's y axis outward, then move it onto the
        // ring's middle radius, 1.46. A triangle of circumradius 0.12 is 0.2078 wide and 0.18
        // deep, so the scale makes it 0.16 by 0.08.
        const glm::mat4 m = glm::translate(glm::mat4(1.0f), {std::cos(a) * 1.46f, RING_HEIGHT + std::sin(a) * 1.46f, 0.17f}) *
                            glm::rotate(glm::mat4(1.0f), a - PI * 0.5f, {0, 0, 1}) *
                            glm::scale(glm::mat4(1.0f), {0.16f / 0.2078f, 1.0f, 0.08f / 0.18f});
        art::transform_surface(&p, m);
        runes.append(filled(p));
    }
    runes.material = glow;
    auto* rune = make_child<MeshInstance3D>("Runas");
    rune->mesh = Mesh::from_surface(std::move(runes));
    rune->cast_shadow = false;
    // The vortex.
    auto* vortex = make_child<MeshInstance3D>("Vortice");
    // Slightly wider than the 2.6 opening, so no gap shows where the quad meets the stone at its
    // sides.
    Surface q = primitives::quad(2.665f, 2.665f);
    auto vm = ShaderMaterial::make(Shader::load(SHADER));
    vm->name = "portal_vortex";
    vm->set_param("tint", glm::vec4(ICE.r, ICE.g, ICE.b, 1.0f));
    q.material = vm;
    vortex->mesh = Mesh::from_surface(std::move(q));
    vortex->set_position({0, RING_HEIGHT, 0});
    vortex->cast_shadow = false;
    // Motes and the label.
    auto motes = Motes::make(ICE);
    motes->set_name("Motas");
    motes->system.amount = 16;
    motes->system.shape = ParticleSystem::Shape::BOX;
    motes->system.box_extents = {1.04f, 0.9f, 0.15f};
    motes->set_position({0, 1.3f, 0});
    add_child(std::move(motes));
    auto* label = make_child<Label3D>("Nombre");
    label->set_text(label_text());
    label->set_modulate(ICE);
    label->set_position({0, 3.97f, 0});
}

}  // namespace virla
