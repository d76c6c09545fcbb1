#include "game/scenery/grass_field.h"

#include <cmath>

#include "engine/render/particles.h"

namespace virla {

namespace {
constexpr float TAU = 6.28318530718f;
}

GrassField::GrassField(std::string name) : Node3D(std::move(name)) { add_to_group(GROUP); }

std::string GrassField::keep_out_param(int i) { return "keep_out_" + std::to_string(i); }

int GrassField::grid_side(float tile, float gap) {
    if (gap <= 0.0f) return 1;
    return std::max(1, static_cast<int>(std::lround(tile / gap)));
}

MeshPtr GrassField::tuft_mesh(uint64_t seed, int blades) {
    EffectRandom rng(seed);
    Surface s;
    for (int b = 0; b < blades; ++b) {
        const float heading = rng.unit() * TAU;
        const glm::vec2 out(std::cos(heading), std::sin(heading));
        const glm::vec2 foot = out * std::sqrt(rng.unit()) * 0.2f;
        const glm::vec2 lean = out * rng.range(0.04f, 0.18f);
        const float turn = rng.range(-0.6f, 0.6f);
        const glm::vec2 across(-out.y, out.x);
        const glm::vec2 side = glm::vec2(across.x * std::cos(turn) - across.y * std::sin(turn),
                                         across.x * std::sin(turn) + across.y * std::cos(turn)) *
                               rng.range(0.022f, 0.032f);
        const float height = rng.range(0.55f, 1.0f);
        s.positions.push_back({foot.x - side.x, 0.0f, foot.y - side.y});
        s.positions.push_back({foot.x + side.x, 0.0f, foot.y + side.y});
        s.positions.push_back({foot.x + lean.x, height, foot.y + lean.y});
        s.colors.push_back(Color(0, 0, 0, 1));
        s.colors.push_back(Color(0, 0, 0, 1));
        s.colors.push_back(Color(1, 0, 0, 1));
    }
    s.normals.assign(s.positions.size(), glm::vec3(0, 1, 0));
    return Mesh::from_surface(std::move(s));
}

MeshPtr GrassField::flower_mesh() {
    Surface s;
    s.positions = {{-0.015f, 0, 0}, {0.015f, 0, 0}, {0, 1, 0}};
    s.colors = {Color(0, 0, 0, 1), Color(0, 0, 0, 1), Color(1, 0, 0, 1)};
    auto rim = [](int k) {
        const float a = TAU * static_cast<float>(k) / 8.0f;
        const float r = k % 2 == 0 ? 0.12f : 0.05f;
        return glm::vec3(std::cos(a) * r, 1.0f, std::sin(a) * r);
    };
    for (int k = 0; k < 8; ++k) {
        s.positions.push_back({0, 1, 0});
        s.positions.push_back(rim(k));
        s.positions.push_back(rim(k + 1));
        s.colors.push_back(Color(1, 0, 0.5f, 1));
        s.colors.push_back(Color(1, 0, 1, 1));
        s.colors.push_back(Color(1, 0, 1, 1));
    }
    s.normals.assign(s.positions.size(), glm::vec3(0, 1, 0));
    return Mesh::from_surface(std::move(s));
}

void GrassField::enter_tree() {
    if (built_) return;
    built_ = true;
    grass_ = add_layer_("Grass", tuft_mesh(random_seed, blades), spacing, false);
    flowers_ = add_layer_("Flowers", flower_mesh(), flower_spacing, true);
}

MultiMeshInstance3D* GrassField::add_layer_(const std::string& name, MeshPtr mesh, float gap, bool flowers) {
    const int side = grid_side(tile, gap);
    auto mm = std::make_shared<MultiMesh>();
    mm->mesh = std::move(mesh);
    mm->set_instance_count(side * side);
    mm->set_custom_aabb(Aabb{glm::vec3(-120, -1, -120), glm::vec3(240, 4, 240)});

    auto mat = ShaderMaterial::make(Shader::load(SHADER));
    mat->name = "grass_field";
    if (ground_material)
        for (const char* key : LAYOUT)
            if (auto it = ground_material->params().find(key); it != ground_material->params().end())
                mat->set_param(key, it->second);
    mat->set_param("grid_side", static_cast<float>(side));
    mat->set_param("spacing", tile / static_cast<float>(side));
    mat->set_param("heights", heights);
    mat->set_param("density", density);
    mat->set_param("flowers", flowers ? 1.0f : 0.0f);
    const int count = std::min<int>(static_cast<int>(keep_out.size()), MAX_KEEP_OUT);
    for (int i = 0; i < MAX_KEEP_OUT; ++i) {
        const glm::vec4 v = i < count ? glm::vec4(keep_out[i].x, keep_out[i].z, keep_out[i].radius, 0.0f) : glm::vec4(0.0f);
        mat->set_param(keep_out_param(i), v);
    }
    mat->set_param("keep_out_count", static_cast<float>(count));

    auto* mi = make_child<MultiMeshInstance3D>(name);
    mi->multimesh = mm;
    mi->material_override = mat;
    mi->cast_shadow = false;
    mi->custom_aabb = Aabb{glm::vec3(-120, -1, -120), glm::vec3(240, 4, 240)};
    return mi;
}

}  // namespace virla
