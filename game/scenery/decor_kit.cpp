/*
 * Makes quads, shader materials and instanced mesh children for small scenery. The two upright
 * squares are built once and shared, while flat_square builds a new mesh per call because its side
 * can vary. The child made by instances gets no bounds of its own there; set_bounds gives it a
 * box, such as one worked out by span.
 */
#include "game/scenery/decor_kit.h"

#include <algorithm>
#include <cmath>

#include "engine/render/particles.h"

namespace virla::decor {

std::string shader_path(const std::string& name) { return "assets/game/shaders/" + name; }

std::shared_ptr<ShaderMaterial> material(const std::string& shader_name) {
    auto m = ShaderMaterial::make(Shader::load(shader_path(shader_name)));
    m->name = shader_name;
    return m;
}

MeshPtr upright_square() {
    // Made on the first call and shared by every later one, so changing the returned mesh changes
    // it for all its users.
    static const MeshPtr mesh = [] {
        Surface s;
        s.positions = {{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}};
        s.uvs = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        s.normals.assign(4, glm::vec3(0, 0, 1));
        s.indices = {0, 1, 2, 0, 2, 3};
        return Mesh::from_surface(std::move(s));
    }();
    return mesh;
}

MeshPtr upright_square_hinged() {
    static const MeshPtr mesh = [] {
        Surface s;
        s.positions = {{-0.5f, -0.5f, 0.0f}, {0.0f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f},
                       {-0.5f, 0.5f, 0.0f},  {0.0f, 0.5f, 0.0f},  {0.5f, 0.5f, 0.0f}};
        s.uvs = {{0, 1}, {0.5f, 1}, {1, 1}, {0, 0}, {0.5f, 0}, {1, 0}};
        s.normals.assign(6, glm::vec3(0, 0, 1));
        // Both columns use vertices 1 and 4 on the seam, so turning the outer vertices about x = 0
        // opens no gap.
        s.indices = {0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4};
        return Mesh::from_surface(std::move(s));
    }();
    return mesh;
}

MeshPtr flat_square(float side) {
    const float h = side * 0.5f;
    Surface s;
    s.positions = {{-h, 0.0f, -h}, {-h, 0.0f, h}, {h, 0.0f, h}, {h, 0.0f, -h}};
    s.uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    s.normals.assign(4, glm::vec3(0, 1, 0));
    s.indices = {0, 1, 2, 0, 2, 3};
    return Mesh::from_surface(std::move(s));
}

MultiMeshInstance3D* instances(Node3D* parent, const std::string& name, MeshPtr mesh, MaterialPtr material, int count) {
    auto mm = std::make_shared<MultiMesh>();
    mm->mesh = std::move(mesh);
    mm->set_instance_count(std::max(0, count));
    auto* mi = parent->make_child<MultiMeshInstance3D>(name);
    mi->multimesh = mm;
    mi->material_override = std::move(material);
    mi->cast_shadow = false;
    return mi;
}

void set_bounds(MultiMeshInstance3D* mi, const glm::vec3& corner, const glm::vec3& size) {
    const Aabb box{corner, size};
    mi->multimesh->set_custom_aabb(box);
    mi->custom_aabb = box;
}

Aabb span(const std::vector<glm::vec3>& points, float grow) {
    if (points.empty()) return Aabb{};
    glm::vec3 lo = points[0], hi = points[0];
    for (const auto& p : points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // The corner has already moved out by grow, so the size gains twice that: x from 0 to 4 with
    // grow 1 gives corner -1 and size 6.
    return Aabb{lo - glm::vec3(grow), hi - lo + glm::vec3(2.0f * grow)};
}

glm::vec3 ring_point(EffectRandom& rng, float r0, float r1, float y) {
    const float heading = rng.unit() * 6.28318530718f;
    // Drawing the squared radius spreads points evenly by area: for 0 to 2, a middle draw gives
    // sqrt(2), about 1.41, which halves the disc.
    const float radius = std::sqrt(rng.range(r0 * r0, r1 * r1));
    return {std::sin(heading) * radius, y, std::cos(heading) * radius};
}

}  // namespace virla::decor
