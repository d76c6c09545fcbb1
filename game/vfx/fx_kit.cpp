/*
 * Supplies effects with shared unit meshes, drawn textures, materials and preconfigured particle
 * systems. Callers get an owned node to place and start themselves, while the meshes and materials
 * from the accessor functions are built on first use and shared, so changing one changes it for
 * its other users. Unit meshes are sized through the node's scale, and particles are coloured
 * through vertex colours, which is what lets differently coloured effects share a mesh. Motes are
 * the exception among the particle systems: they come back already emitting.
 */
#include "game/vfx/fx_kit.h"

#include <algorithm>
#include <cmath>

namespace virla {

namespace {
constexpr float PI = 3.14159265358979f;

MeshPtr mesh_of(Surface s) { return Mesh::from_surface(std::move(s)); }

std::unique_ptr<MeshInstance3D> mesh_object(const MeshPtr& mesh, MaterialPtr material) {
    auto mi = std::make_unique<MeshInstance3D>();
    mi->mesh = mesh;
    // The material goes on the node and not on the mesh, because the mesh is shared with other
    // effects.
    mi->material_override = std::move(material);
    mi->cast_shadow = false;
    return mi;
}

std::unique_ptr<CpuParticles3D> particles(int amount, float lifetime) {
    auto p = std::make_unique<CpuParticles3D>();
    // A computed amount of zero or less still yields a working system with one particle.
    p->system.amount = std::max(1, amount);
    p->system.lifetime = lifetime;
    // World-space particles stay where they were born when the emitter moves on.
    p->system.local_coords = false;
    p->cast_shadow = false;
    // Emission starts off so that the caller can place and adjust the system before the first
    // particle appears.
    p->set_emitting(false);
    return p;
}

std::shared_ptr<StandardMaterial> particle_material(TexturePtr tex, bool additive, bool keep_scale) {
    auto m = std::make_shared<StandardMaterial>();
    m->unshaded = true;
    m->billboard = StandardMaterial::Billboard::PARTICLES;
    m->billboard_keep_scale = keep_scale;
    m->transparency = StandardMaterial::Transparency::ALPHA;
    m->blend = additive ? StandardMaterial::Blend::ADD : StandardMaterial::Blend::MIX;
    // Particle colours reach the screen through the vertex colour; without this flag the colour
    // ramps would have no effect on the textures.
    m->vertex_color_use_as_albedo = true;
    // Overlapping transparent quads would cut holes into each other if they wrote depth.
    m->no_depth_write = true;
    m->albedo_texture = std::move(tex);
    return m;
}
}  // namespace

// --- Maths ---

float fx::smoothstep(float a, float b, float x) {
    // Equal edges would divide by zero, so they act as a hard step at a. Reversed edges work and
    // fall instead of rise: a = 1, b = 0, x = 0.25 gives t = 0.75 and about 0.84.
    if (a == b) return x < a ? 0.0f : 1.0f;
    float t = clamp01((x - a) / (b - a));
    return t * t * (3.0f - 2.0f * t);
}

Color fx::lightened(const Color& c, float amount) {
    Color out = color_lightened(c, amount);
    out.a = 1.0f;
    return out;
}

float fx::world_yaw(const Node3D* node) {
    glm::mat3 b = node->global_basis();
    glm::vec3 fwd = b[2];  // local +Z in world
    // Putting x first measures the angle from +Z towards +X: a node facing +Z gives 0, one facing
    // +X gives pi / 2.
    return std::atan2(fwd.x, fwd.z);
}

void fx::set_ramp(CpuParticles3D* p, const Color& birth, const Color& death) {
    Color b = birth;
    b.a = 1.0f;
    Color d = death;
    d.a = 0.0f;
    // Only points 0 and 1 are recoloured and their positions stay, so the ramp needs two points
    // already, as sparks() sets it up. The birth colour is used as passed, apart from its alpha.
    p->system.color_ramp.set_color(0, b);
    p->system.color_ramp.set_color(1, d);
}

// --- Materials and meshes ---

std::shared_ptr<ShaderMaterial> FxKit::shader_material(const std::string& shader, const Params& params) {
    // Each call makes its own material, so parameters animated by one effect do not leak into
    // another.
    auto m = ShaderMaterial::make(Shader::load(shader));
    for (const auto& [k, v] : params) m->set_param(k, v);
    return m;
}

const MeshPtr& FxKit::quad_mesh() {
    // Built on the first call and deliberately never deleted, so no mesh is released during static
    // destruction. The other shared resources here follow the same pattern.
    static MeshPtr& m = *new MeshPtr(mesh_of(primitives::quad(1.0f, 1.0f)));
    return m;
}

const MeshPtr& FxKit::ground_mesh() {
    static MeshPtr& m = *new MeshPtr(mesh_of(primitives::plane(1.0f, 1.0f, 1)));
    return m;
}

const MeshPtr& FxKit::tube_mesh() {
    static MeshPtr& m = *new MeshPtr(mesh_of(primitives::cylinder(0.5f, 0.5f, 1.0f, 16, 1, false, false)));
    return m;
}

std::unique_ptr<MeshInstance3D> FxKit::quad(MaterialPtr material) { return mesh_object(quad_mesh(), std::move(material)); }
std::unique_ptr<MeshInstance3D> FxKit::ground(MaterialPtr material) {
    return mesh_object(ground_mesh(), std::move(material));
}
std::unique_ptr<MeshInstance3D> FxKit::tube(MaterialPtr material) { return mesh_object(tube_mesh(), std::move(material)); }

void FxKit::size_ground(Node3D* node, float radius) {
    // The plane is 1 wide, so the scale is the diameter: radius 3 gives 6 by 6.
    node->set_scale(glm::vec3(2.0f * radius, 1.0f, 2.0f * radius));
}

void FxKit::size_tube(Node3D* node, float radius, float height, float base_y) {
    // The shared tube has radius 0.5 and height 1. The floor on height avoids a zero scale, which
    // would make the node's transform impossible to invert.
    node->set_scale(glm::vec3(2.0f * radius, std::max(height, 0.0001f), 2.0f * radius));
    glm::vec3 p = node->position();
    // The tube is centred on its origin, so it is raised by half its height to stand on base_y:
    // height 4 on base 0.5 puts the node at y = 2.5.
    node->set_position(glm::vec3(p.x, base_y + height * 0.5f, p.z));
}

// --- Textures ---

TexturePtr FxKit::make_dot_texture(int size) {
    return Texture::generate(size, size, [](float u, float v) {
        float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
        return Color(1.0f, 1.0f, 1.0f, fx::clamp01(1.0f - d / 0.5f));
    });
}

TexturePtr FxKit::make_leaf_texture() {
    return Texture::generate(32, 16, [](float along, float v) {
        float across = std::abs(v - 0.5f) * 2.0f;
        // Half the leaf's width at this point of its length: 0.95 in the middle, tapering to 0 at
        // the tips. The max is needed because the sine can round to just below 0 at the far tip,
        // and pow of a negative base with exponent 0.8 is NaN.
        float half = 0.95f * std::pow(std::max(0.0f, std::sin(PI * along)), 0.8f);
        // The factor 8 turns the outline into a narrow soft edge: mid-leaf at across = 0.9, alpha
        // is 0.05 * 8 = 0.4.
        float a = fx::clamp01((half - across) * 8.0f);
        // A darker strip along the middle forms the leaf's rib.
        float g = across < 0.12f ? 0.82f : 1.0f;
        return Color(g, g, g, a);
    });
}

TexturePtr FxKit::make_puff_texture() {
    // Each lobe is a circle given as centre x, centre y and radius in texture coordinates.
    static const float LOBES[6][3] = {{0.5f, 0.56f, 0.3f},  {0.28f, 0.6f, 0.2f}, {0.72f, 0.6f, 0.2f},
                                      {0.38f, 0.38f, 0.2f}, {0.63f, 0.36f, 0.22f}, {0.5f, 0.74f, 0.18f}};
    // Takes the best value over the circles, which merges them into one shape: 1 at a lobe's
    // centre, 0 on the outline, negative outside.
    auto inside = [](float x, float y) {
        float best = -1e9f;
        for (const auto& l : LOBES) {
            float d = std::sqrt((x - l[0]) * (x - l[0]) + (y - l[1]) * (y - l[1]));
            best = std::max(best, 1.0f - d / l[2]);
        }
        return best;
    };
    return Texture::generate(32, 32, [&](float u, float v) {
        float a = fx::clamp01(inside(u, v) * 6.0f);
        // Samples a little further along u and v; where that point has left the shape, the texel
        // is shaded. At (0.5, 0.9) the last lobe gives about 0.11, so alpha is 0.67, and the
        // shifted point (0.55, 0.97) lies outside, so the grey is 0.78.
        float g = inside(u + 0.05f, v + 0.07f) > 0.0f ? 1.0f : 0.78f;
        return Color(g, g, g, a);
    });
}

const std::shared_ptr<StandardMaterial>& FxKit::spark_material() {
    static std::shared_ptr<StandardMaterial>& m = *new std::shared_ptr<StandardMaterial>([] {
        auto s = particle_material(make_dot_texture(32), true, false);
        s->no_fog = true;
        return s;
    }());
    return m;
}

const MeshPtr& FxKit::leaf_mesh() {
    static MeshPtr& m = *new MeshPtr([] {
        auto mat = particle_material(make_leaf_texture(), false, true);
        mat->no_fog = true;
        mat->two_sided = true;
        Surface s = primitives::quad(0.28f, 0.14f);
        s.material = mat;
        return mesh_of(std::move(s));
    }());
    return m;
}

const MeshPtr& FxKit::puff_mesh() {
    static MeshPtr& m = *new MeshPtr([] {
        auto mat = particle_material(make_puff_texture(), false, true);
        Surface s = primitives::quad(1.2f, 1.2f);
        s.material = mat;
        return mesh_of(std::move(s));
    }());
    return m;
}

// --- Particle systems ---

std::unique_ptr<CpuParticles3D> FxKit::sparks(int amount, float lifetime, const Color& color, float size) {
    // One mesh per exact size is kept for the whole run, so callers should stick to a few fixed
    // sizes; a continuously varying size would keep adding entries.
    static auto& by_size = *new std::map<float, MeshPtr>();
    auto p = particles(amount, lifetime);
    MeshPtr& mesh = by_size[size];
    if (!mesh) {
        Surface s = primitives::quad(size, size);
        s.material = spark_material();
        mesh = mesh_of(std::move(s));
    }
    p->mesh = mesh;
    p->system.scale_curve.add_point(0.0f, 1.0f);
    p->system.scale_curve.add_point(1.0f, 0.35f);
    Color birth = color, death = color;
    birth.a = 1.0f;
    death.a = 0.0f;
    // The fade keeps the hue and drops only alpha. set_ramp relies on these two points being
    // present.
    p->system.color_ramp = Gradient{{0.0f, birth}, {1.0f, death}};
    return p;
}

std::unique_ptr<CpuParticles3D> FxKit::leaves(int amount, float lifetime) {
    auto p = particles(amount, lifetime);
    auto& s = p->system;
    p->mesh = leaf_mesh();
    s.one_shot = true;
    s.shape = ParticleSystem::Shape::SPHERE;
    s.sphere_radius = 0.45f;
    s.direction = glm::vec3(0, 1, 0);
    s.spread = 85.0f;
    s.velocity_min = 1.6f;
    s.velocity_max = 3.6f;
    s.gravity = glm::vec3(0, -2.2f, 0);
    s.damping_min = 1.5f;
    s.damping_max = 3.0f;
    s.angle_min = 0.0f;
    s.angle_max = 360.0f;
    s.angular_velocity_min = -420.0f;
    s.angular_velocity_max = 420.0f;
    s.scale_min = 0.7f;
    s.scale_max = 1.25f;
    s.color_initial = Gradient{{0.0f, rgb(0.62f, 0.88f, 0.38f)},
                               {0.35f, rgb(0.36f, 0.72f, 0.32f)},
                               {0.7f, rgb(0.98f, 0.86f, 0.36f)},
                               {1.0f, rgb(1.0f, 0.6f, 0.26f)}};
    // White leaves the hue to color_initial, so this ramp only fades the leaf over the last 30
    // percent of its life; with a lifetime of 2 s that starts at 1.4 s.
    s.color_ramp = Gradient{{0.0f, Color(1.0f)}, {0.7f, Color(1.0f)}, {1.0f, Color(1.0f, 1.0f, 1.0f, 0.0f)}};
    return p;
}

std::unique_ptr<CpuParticles3D> FxKit::debris(int amount, float lifetime) {
    auto p = particles(amount, lifetime);
    auto& s = p->system;
    // Unlike the leaves and dust, each debris system gets a material and mesh of its own.
    auto mat = StandardMaterial::make(Color(1.0f));
    mat->vertex_color_use_as_albedo = true;
    mat->diffuse_mode = StandardMaterial::Diffuse::TOON;
    mat->specular_mode = StandardMaterial::Specular::DISABLED;
    Surface cube = primitives::box(glm::vec3(0.13f));
    cube.material = mat;
    p->mesh = mesh_of(std::move(cube));
    s.one_shot = true;
    s.explosiveness = 0.95f;
    s.shape = ParticleSystem::Shape::SPHERE;
    s.sphere_radius = 0.8f;
    s.direction = glm::vec3(0, 1, 0);
    s.spread = 38.0f;
    s.velocity_min = 3.5f;
    s.velocity_max = 6.5f;
    // Strong gravity keeps the arc short: a piece thrown straight up at 6.5 peaks after about 0.43
    // s, some 1.4 m up.
    s.gravity = glm::vec3(0, -15.0f, 0);
    s.rotation_axis = glm::vec3(0, 1, 0);
    s.angular_velocity_min = -540.0f;
    s.angular_velocity_max = 540.0f;
    s.scale_min = 0.6f;
    s.scale_max = 1.5f;
    // The cubes' material sets no transparency, so they vanish by shrinking over the last quarter
    // of their life instead of fading.
    s.scale_curve.add_point(0.0f, 1.0f);
    s.scale_curve.add_point(0.75f, 1.0f);
    s.scale_curve.add_point(1.0f, 0.0f);
    s.color_initial = Gradient{{0.0f, rgb(0.48f, 0.33f, 0.2f)}, {0.5f, rgb(0.72f, 0.55f, 0.32f)},
                               {1.0f, rgb(0.6f, 0.6f, 0.62f)}};
    return p;
}

std::unique_ptr<CpuParticles3D> FxKit::dust(int amount, float lifetime, const Color& color) {
    auto p = particles(amount, lifetime);
    auto& s = p->system;
    p->mesh = puff_mesh();
    s.one_shot = true;
    s.explosiveness = 0.9f;
    s.shape = ParticleSystem::Shape::RING;
    s.ring_axis = glm::vec3(0, 1, 0);
    s.ring_radius = 0.8f;
    s.ring_inner_radius = 0.4f;
    s.ring_height = 0.1f;
    s.direction = glm::vec3(0, 1, 0);
    s.spread = 15.0f;
    s.velocity_min = 1.0f;
    s.velocity_max = 2.0f;
    s.gravity = glm::vec3(0, 0.4f, 0);
    s.damping_min = 7.0f;
    s.damping_max = 9.0f;
    // The outward push works against the strong damping set above, so the puffs spread from the
    // ring and do not simply stop.
    s.radial_accel_min = 16.0f;
    s.radial_accel_max = 22.0f;
    s.angle_min = 0.0f;
    s.angle_max = 360.0f;
    s.scale_min = 0.85f;
    s.scale_max = 1.3f;
    s.scale_curve.add_point(0.0f, 0.5f);
    s.scale_curve.add_point(0.4f, 1.0f);
    s.scale_curve.add_point(1.0f, 1.0f);
    // The ramp sets its own alpha values, so the alpha of the passed colour is ignored.
    auto with_alpha = [&](float a) { return Color(color.r, color.g, color.b, a); };
    s.color_ramp = Gradient{{0.0f, with_alpha(0.95f)}, {0.5f, with_alpha(0.8f)}, {1.0f, with_alpha(0.0f)}};
    return p;
}

std::unique_ptr<CpuParticles3D> Motes::make(const Color& tint) {
    auto p = particles(10, 2.6f);
    auto& s = p->system;
    auto mat = particle_material(FxKit::make_dot_texture(16), true, false);
    mat->no_fog = true;
    Surface q = primitives::quad(0.11f, 0.11f);
    q.material = mat;
    p->mesh = Mesh::from_surface(std::move(q));
    // Lifts the cloud 0.75 above its parent's origin; a caller that sets the position again must
    // include this height.
    p->set_position(glm::vec3(0.0f, 0.75f, 0.0f));
    s.shape = ParticleSystem::Shape::BOX;
    s.box_extents = glm::vec3(0.45f, 0.08f, 0.3f);
    s.direction = glm::vec3(0, 1, 0);
    s.spread = 20.0f;
    s.velocity_min = 0.1f;
    s.velocity_max = 0.25f;
    s.gravity = glm::vec3(0, 0.1f, 0);
    auto with_alpha = [&](float a) { return Color(tint.r, tint.g, tint.b, a); };
    // Motes are born continuously, so they fade in as well as out to avoid popping: with a life of
    // 2.6 s they are brightest at 0.78 s.
    s.color_ramp = Gradient{{0.0f, with_alpha(0.0f)}, {0.3f, with_alpha(0.9f)}, {1.0f, with_alpha(0.0f)}};
    p->set_emitting(true);
    return p;
}

}  // namespace virla
