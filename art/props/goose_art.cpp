/*
 * Builds two trees, a guard scene and a tiling noise texture in code and publishes them under the
 * names scenes load. A tree function fills a Build with coloured pieces, and Build::scene turns
 * the merged surface into a node with one mesh child. The guard instead wraps the registered
 * kitten scene and hangs clip libraries on a player beside it. install() hands the registry
 * factories that do their work when called, but it makes the noise texture at once.
 */
#include "art/props/goose_art.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "art/art_registry.h"
#include "art/kitten/kitten_body.h"
#include "art/kitten/kitten_clips.h"
#include "art/mesh_kit.h"
#include "art/mobs/species.h"
#include "engine/anim/clip_player.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/nodes.h"

namespace virla::art {

namespace {

namespace P = primitives;

// Unsigned arithmetic wraps on overflow, so the large products are well defined, also for negative
// x or y after the cast. The shifts fold high bits into the low 16, the only ones value_noise
// keeps.
uint32_t hash2(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Periodic value noise: `cells` lattice cells across, smoothly interpolated, wrapping.
float value_noise(float u, float v, int cells, uint32_t seed) {
    const float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    auto at = [&](int i, int j) {
        // The double modulo brings any index into 0..cells-1, negative ones too: with 4 cells, -1
        // gives 3 and 4 gives 0. Column 4 therefore equals column 0, which is what makes the noise
        // wrap. cells must not be zero.
        const int a = ((i % cells) + cells) % cells, b = ((j % cells) + cells) % cells;
        return static_cast<float>(hash2(a, b, seed) & 0xffffu) / 65535.0f;
    };
    // Smoothstep weights have zero slope at the lattice points, so cell borders show no crease.
    // For example fx = 0.25 gives 0.0625 * 2.5 = 0.156.
    const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float bot = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bot - top) * sy;
}

float fractal(float u, float v, uint32_t seed) {
    // The weights add up to 1, so the sum stays within 0..1. Whole cell counts let each octave
    // wrap at the same edge; a fractional count would leave a seam.
    return 0.55f * value_noise(u, v, 4, seed) + 0.3f * value_noise(u, v, 8, seed + 7) + 0.15f * value_noise(u, v, 16, seed + 13);
}

// Vertex-coloured pieces merged into one surface.
struct Build {
    Surface out;
    void add(Surface s, const Color& c, const glm::mat4& m) {
        transform_surface(&s, m);
        s.colors.assign(s.positions.size(), c);
        // Pieces without matching uvs get zeros, so the per-vertex arrays keep equal lengths once
        // appended to out.
        if (s.uvs.size() != s.positions.size()) s.uvs.assign(s.positions.size(), glm::vec2(0.0f));
        out.append(s);
    }
    // A round lump, lighter toward its top.
    void lump(const glm::vec3& at, const glm::vec3& r, const Color& c, int seg = 14) {
        Surface s = P::sphere(1.0f, 2.0f, seg, seg / 2 + 2);
        transform_surface(&s, glm::scale(glm::translate(glm::mat4(1.0f), at), r));
        s.colors.resize(s.positions.size());
        for (size_t i = 0; i < s.positions.size(); ++i) {
            // k runs from 0.8 at the bottom through 0.96 at the centre to 1.12 at the top. Above 1
            // it can overshoot, so the channels are capped below. r.y must not be zero.
            const float k = 0.8f + 0.32f * glm::clamp((s.positions[i].y - at.y) / (2.0f * r.y) + 0.5f, 0.0f, 1.0f);
            s.colors[i] = Color(std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), 1.0f);
        }
        if (s.uvs.size() != s.positions.size()) s.uvs.assign(s.positions.size(), glm::vec2(0.0f));
        out.append(s);
    }
    std::unique_ptr<Node3D> scene(const std::string& name) {
        // Normals are computed once, after the last piece is merged. The surface is then moved
        // into the mesh, so scene() ends the use of this Build.
        out.generate_normals();
        out.material = toon_material(Color(1.0f));
        if (auto* sm = dynamic_cast<StandardMaterial*>(out.material.get())) sm->vertex_color_use_as_albedo = true;
        auto root = std::make_unique<Node3D>(name);
        auto* mi = root->make_child<MeshInstance3D>("Mesh");
        mi->mesh = Mesh::from_surface(std::move(out));
        return root;
    }
};

const Color BARK(0.45f, 0.31f, 0.2f, 1.0f);

// A broad oak: a stout trunk with two boughs and a wide crown of lumps.
std::unique_ptr<Node3D> oak() {
    Build b;
    b.add(P::cylinder(0.28f, 0.42f, 2.6f, 12), BARK, glm::translate(glm::mat4(1.0f), {0, 1.3f, 0}));
    for (float s : {-1.0f, 1.0f})
        b.add(P::cylinder(0.1f, 0.16f, 1.6f, 8), BARK,
              glm::rotate(glm::translate(glm::mat4(1.0f), {0.5f * s, 2.6f, 0}), -0.7f * s, glm::vec3(0, 0, 1)));
    const Color leaf(0.36f, 0.6f, 0.26f, 1.0f), deep(0.27f, 0.5f, 0.24f, 1.0f);
    b.lump({0, 3.6f, 0}, {2.0f, 1.4f, 2.0f}, leaf, 16);
    for (int i = 0; i < 5; ++i) {
        // 1.26 radians is about a fifth of a turn, so five lumps close the ring around the crown.
        const float a = 1.26f * static_cast<float>(i);
        b.lump({1.5f * std::sin(a), 3.2f + 0.2f * (i % 2), 1.5f * std::cos(a)}, glm::vec3(1.1f), i % 2 ? leaf : deep, 12);
    }
    b.lump({0.3f, 4.6f, -0.2f}, glm::vec3(1.0f), leaf, 12);
    return b.scene("Oak");
}

// A cherry in blossom: a leaning, forked trunk under soft pink clouds.
std::unique_ptr<Node3D> sakura() {
    Build b;
    const Color bark(0.4f, 0.27f, 0.22f, 1.0f);
    b.add(P::cylinder(0.2f, 0.32f, 2.2f, 10), bark,
          glm::rotate(glm::translate(glm::mat4(1.0f), {0.1f, 1.1f, 0}), -0.12f, glm::vec3(0, 0, 1)));
    for (float s : {-1.0f, 1.0f})
        b.add(P::cylinder(0.08f, 0.14f, 1.5f, 8), bark,
              glm::rotate(glm::translate(glm::mat4(1.0f), {0.2f + 0.45f * s, 2.5f, 0.1f * s}), -0.8f * s, glm::vec3(0, 0, 1)));
    const Color pink(0.98f, 0.72f, 0.82f, 1.0f), pale(1.0f, 0.86f, 0.92f, 1.0f);
    b.lump({0.2f, 3.3f, 0}, {1.8f, 1.1f, 1.7f}, pink, 16);
    for (int i = 0; i < 6; ++i) {
        const float a = 1.05f * static_cast<float>(i) + 0.4f;
        b.lump({0.2f + 1.4f * std::sin(a), 3.0f + 0.25f * (i % 3), 1.3f * std::cos(a)}, glm::vec3(0.85f), i % 2 ? pink : pale, 12);
    }
    return b.scene("Sakura");
}

// A village guard: a kitten with a shield stance, its idle and two chores as libraries.
std::unique_ptr<Node3D> guard() {
    std::unique_ptr<Node3D> body = ArtRegistry::instantiate(KittenBody::SCENE);
    // Without the kitten scene there is no guard: the factory returns null before making any node.
    if (!body) return nullptr;
    auto root = std::make_unique<Node3D>("Guardia");
    root->add_child(std::move(body));
    auto* player = root->make_child<ClipPlayer>("AnimationPlayer");
    // n counts only the libraries found, so names follow load order: idle, chore1, chore2. If the
    // first clip is missing, the second one becomes idle.
    int n = 0;
    for (const char* key : {"shield_idle", "shield_block_idle", "axe_battlecry"})
        if (ClipLibraryPtr lib = ArtRegistry::clips(std::string(KittenClips::MAIN_DIR) + key + ".fbx"))
            player->add_library(n++ == 0 ? "idle" : std::string("chore") + std::to_string(n - 1), lib);
    return root;
}

}  // namespace

std::shared_ptr<Texture> GooseArt::make_noise(int size) {
    auto tex = Texture::generate(size, size, [](float u, float v) {
        return Color(fractal(u, v, 11u), fractal(u, v, 23u), fractal(u, v, 37u), fractal(u, v, 51u));
    });
    // Repeat sampling goes with the wrapping noise; clamping would smear the border texels over
    // larger ground.
    tex->repeat = true;
    tex->filter = true;
    return tex;
}

void GooseArt::install() {
    ArtRegistry::add_scene(OAK, [] { return oak(); });
    ArtRegistry::add_scene(SAKURA, [] { return sakura(); });
    ArtRegistry::add_scene(GUARD, [] { return guard(); });
    ArtRegistry::add_mesh(CHICKEN_MESH, [] {
        // The hen is modelled on the first request and kept, so later requests reuse its body.
        static const CreatureModel hen = species::chicken();
        return hen.body;
    });
    ShaderGlobals::set(NOISE, make_noise());
}

}  // namespace virla::art
