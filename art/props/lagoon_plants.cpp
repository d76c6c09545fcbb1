/*
 * Models a small set of plants from cylinders and spheres and registers each as a scene under a
 * model-file path. The table in makers() maps a path to its builder, and both install() and
 * paths() walk that table. A registered factory asks plant_mesh() for the geometry, which is built
 * on the first request, set down on y = 0 and cached. Scenes of one path therefore share a mesh,
 * and the whole set shares one material.
 */
#include "art/props/lagoon_plants.h"

#include <cmath>
#include <functional>
#include <map>

#include <glm/gtc/matrix_transform.hpp>

#include "art/art_registry.h"
#include "art/mesh_kit.h"
#include "engine/render/nodes.h"

namespace virla::art {

namespace {

namespace P = primitives;

Color rgb(float r, float g, float b) { return Color(r, g, b, 1.0f); }
// The helpers below are multiplied so that the rightmost matrix acts first: T * Rz tilts a piece
// about its own origin and then moves it into place.
glm::mat4 T(float x, float y, float z) { return glm::translate(glm::mat4(1.0f), {x, y, z}); }
glm::mat4 Rz(float deg) { return glm::rotate(glm::mat4(1.0f), glm::radians(deg), {0, 0, 1}); }
glm::mat4 Rx(float deg) { return glm::rotate(glm::mat4(1.0f), glm::radians(deg), {1, 0, 0}); }
glm::mat4 Ry(float deg) { return glm::rotate(glm::mat4(1.0f), glm::radians(deg), {0, 1, 0}); }

const Color BIRCH_BARK = rgb(0.93f, 0.91f, 0.86f), BIRCH_MARK = rgb(0.2f, 0.19f, 0.18f), BARK = rgb(0.45f, 0.31f, 0.2f),
            BIRCH_LEAF = rgb(0.72f, 0.8f, 0.32f), BIRCH_LEAF_DEEP = rgb(0.55f, 0.7f, 0.28f),
            MAPLE_RED = rgb(0.86f, 0.36f, 0.22f), MAPLE_ORANGE = rgb(0.95f, 0.58f, 0.24f), GRASS = rgb(0.45f, 0.72f, 0.3f),
            GRASS_LIGHT = rgb(0.62f, 0.82f, 0.38f), CLOVER = rgb(0.32f, 0.62f, 0.3f), PEBBLE = rgb(0.7f, 0.68f, 0.64f),
            PEBBLE_DARK = rgb(0.56f, 0.55f, 0.54f), BLOSSOM = rgb(1.0f, 0.74f, 0.84f), BLOSSOM_DEEP = rgb(0.94f, 0.56f, 0.72f),
            OAK_LEAF = rgb(0.36f, 0.6f, 0.26f), OAK_LEAF_DEEP = rgb(0.26f, 0.48f, 0.22f), WHITE = rgb(0.98f, 0.97f, 0.94f);

// Vertex-coloured pieces merged into one surface: one draw per plant.
struct Build {
    Surface out;
    void add(Surface s, const Color& c, const glm::mat4& m = glm::mat4(1.0f)) {
        transform_surface(&s, m);
        // The whole piece takes one flat colour, replacing any colours it came with; lump() sets a
        // gradient instead.
        s.colors.assign(s.positions.size(), c);
        if (s.uvs.size() != s.positions.size()) s.uvs.assign(s.positions.size(), glm::vec2(0.0f));
        out.append(s);
    }
    // A round clump shaded lighter toward its top.
    void lump(const glm::vec3& at, const glm::vec3& r, const Color& c, int seg = 10) {
        Surface s = P::sphere(1.0f, 2.0f, seg, seg / 2 + 2);
        // Scaling comes first, so the unit sphere becomes an ellipsoid with radii r centred at the
        // given point. The shading below relies on that, as it measures height from at.y in units
        // of r.y.
        transform_surface(&s, glm::translate(glm::mat4(1.0f), at) * glm::scale(glm::mat4(1.0f), r));
        s.colors.resize(s.positions.size());
        for (size_t i = 0; i < s.positions.size(); ++i) {
            // The factor goes from 0.82 at the foot to 1.12 at the top. A leaf green of 0.8
            // reaches 0.896, while a red of 1.0 would reach 1.12 and is capped at 1.
            const float k = 0.82f + 0.3f * glm::clamp((s.positions[i].y - at.y) / (2.0f * r.y) + 0.5f, 0.0f, 1.0f);
            s.colors[i] = Color(std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), 1.0f);
        }
        if (s.uvs.size() != s.positions.size()) s.uvs.assign(s.positions.size(), glm::vec2(0.0f));
        out.append(s);
    }
};

// A slim white trunk with dark marks and airy yellow-green crowns.
Build birch(int v) {
    Build b;
    // The variants 1, 4 and 5 in use give trunks 4.6, 5.8 and 6.2 high.
    const float h = 4.2f + 0.4f * v;
    b.add(P::cylinder(0.1f, 0.16f, h, 8), BIRCH_BARK, T(0, h * 0.5f, 0));
    for (int i = 0; i < 5; ++i)
        b.add(P::cylinder(0.165f - 0.012f * i, 0.168f - 0.012f * i, 0.08f, 8), BIRCH_MARK, T(0, 0.6f + 0.75f * i, 0));
    // Odd variants get five clumps, even ones four. Each clump sits a tenth of the height above
    // the last and is a little smaller, and adding v to the angle turns the arrangement so that
    // variants differ.
    for (int i = 0; i < 4 + v % 2; ++i) {
        const float a = i * 2.3f + v, y = h * (0.62f + 0.1f * i), r = 0.9f - 0.08f * i;
        b.lump({std::sin(a) * 0.45f, y, std::cos(a) * 0.45f}, {r, r * 1.25f, r}, i % 2 ? BIRCH_LEAF : BIRCH_LEAF_DEEP, 9);
    }
    b.lump({0, h + 0.5f, 0}, {0.6f, 0.8f, 0.6f}, BIRCH_LEAF, 9);
    return b;
}

// A sturdy trunk under a broad round crown in autumn reds and oranges.
Build maple(int v) {
    Build b;
    const float h = 2.4f + 0.2f * v;
    b.add(P::cylinder(0.2f, 0.32f, h, 8), BARK, T(0, h * 0.5f, 0));
    // A positive turn about z leans the top toward -x, the side the branch stands on, so it points
    // away from the trunk.
    b.add(P::cylinder(0.07f, 0.11f, 1.3f, 5), BARK, T(-0.4f, h * 0.85f, 0) * Rz(40));
    const float r = 1.7f + 0.1f * v;
    b.lump({0, h + r * 0.6f, 0}, {r * 1.2f, r * 0.9f, r * 1.2f}, v % 2 ? MAPLE_RED : MAPLE_ORANGE, 12);
    for (int i = 0; i < 4; ++i) {
        // 1.6 radians is close to a quarter turn, which spreads the four side lumps around the
        // crown; v shifts where the ring starts.
        const float a = i * 1.6f + v;
        b.lump({std::sin(a) * r * 0.8f, h + r * 0.4f, std::cos(a) * r * 0.8f}, glm::vec3(r * 0.7f), i % 2 ? MAPLE_ORANGE : MAPLE_RED,
               9);
    }
    return b;
}

Build short_grass() {
    Build b;
    for (int i = 0; i < 11; ++i) {
        // Steps of 2.4 radians, near the golden angle, keep the blades from lining up. The radius
        // cycles through 0, 0.04, 0.08 and 0.12, so the tuft is filled from the middle outward.
        const float a = i * 2.4f, r = 0.04f * (i % 4);
        b.add(P::cylinder(0.0f, 0.025f, 0.3f + 0.05f * (i % 3), 3), i % 2 ? GRASS : GRASS_LIGHT,
              T(std::sin(a) * r, 0.16f, std::cos(a) * r) * Rz(18.0f * std::sin(a * 3.0f)) * Rx(14.0f * std::cos(a)));
    }
    return b;
}

Build clover() {
    Build b;
    for (int i = 0; i < 5; ++i) {
        const float a = i * 2.5f, r = 0.08f * (i % 3);
        const glm::vec3 at(std::sin(a) * r, 0.0f, std::cos(a) * r);
        const float h = 0.1f + 0.02f * (i % 2);
        b.add(P::cylinder(0.008f, 0.01f, h, 3), CLOVER, T(at.x, h * 0.5f, at.z));
        for (int k = 0; k < 3; ++k) {
            // Three leaflets stand 120 degrees apart around the stalk's tip, turned by the stalk's
            // own angle so that the leaves do not all face alike.
            const float l = glm::radians(120.0f * k) + a;
            b.lump(at + glm::vec3(std::sin(l) * 0.035f, h, std::cos(l) * 0.035f), {0.035f, 0.008f, 0.035f}, CLOVER, 6);
        }
        // Only the third stalk carries a white flower.
        if (i == 2) b.lump(at + glm::vec3(0, h + 0.05f, 0), glm::vec3(0.025f), WHITE, 6);
    }
    return b;
}

Build pebbles(int v) {
    Build b;
    // Variant 1 is a single stone at the origin; any other value gives three, shrinking from 0.2
    // through 0.16 to 0.12.
    const int n = v == 1 ? 1 : 3;
    for (int i = 0; i < n; ++i) {
        const float a = i * 2.1f, d = n == 1 ? 0.0f : 0.18f;
        const float k = 0.2f - 0.04f * i;
        b.lump({std::sin(a) * d, k * 0.45f, std::cos(a) * d}, {k, k * 0.55f, k * 0.85f}, i % 2 ? PEBBLE_DARK : PEBBLE, 8);
    }
    return b;
}

// A stylised cherry tree: a leaning trunk that forks into soft pink clouds.
Build cherry() {
    Build b;
    b.add(P::cylinder(0.16f, 0.3f, 2.4f, 8), BARK, T(0.1f, 1.2f, 0) * Rz(-5));
    for (int s : {-1, 1}) b.add(P::cylinder(0.07f, 0.12f, 1.6f, 6), BARK, T(0.45f * s, 2.7f, 0.1f * s) * Rz(-35.0f * s));
    const glm::vec3 crowns[] = {{0, 3.6f, 0}, {1.2f, 3.2f, 0.3f}, {-1.1f, 3.3f, -0.2f}, {0.3f, 3.3f, 1.0f}, {-0.2f, 3.2f, -1.0f}};
    // The first crown is the large middle one and the other four are smaller. The loop bound must
    // match the length of crowns.
    for (int i = 0; i < 5; ++i)
        b.lump(crowns[i], glm::vec3(i == 0 ? 1.5f : 1.05f, i == 0 ? 1.1f : 0.85f, i == 0 ? 1.5f : 1.05f), i % 2 ? BLOSSOM_DEEP : BLOSSOM,
               11);
    return b;
}

// A stylised oak: a thick short trunk and a wide, layered crown.
Build oak() {
    Build b;
    b.add(P::cylinder(0.3f, 0.45f, 2.2f, 9), BARK, T(0, 1.1f, 0));
    // Read from the right: the stick is raised along its own axis, tilted by 50 degrees, turned to
    // its third of the circle and lifted to the fork at 2.3. Swapping the two turns would lose the
    // even spread.
    for (int i = 0; i < 3; ++i) b.add(P::cylinder(0.08f, 0.14f, 1.5f, 6), BARK, T(0, 2.3f, 0) * Ry(120.0f * i) * Rz(50) * T(0, 0.6f, 0));
    b.lump({0, 3.5f, 0}, {2.1f, 1.3f, 2.1f}, OAK_LEAF_DEEP, 12);
    for (int i = 0; i < 5; ++i) {
        const float a = i * 1.25f;
        b.lump({std::sin(a) * 1.5f, 3.2f + 0.3f * (i % 2), std::cos(a) * 1.5f}, glm::vec3(1.05f), i % 2 ? OAK_LEAF : OAK_LEAF_DEEP, 9);
    }
    b.lump({0.2f, 4.5f, -0.1f}, glm::vec3(1.1f, 0.8f, 1.1f), OAK_LEAF, 10);
    return b;
}

const std::map<std::string, std::function<Build()>>& makers() {
    // The table is built once, on first use, and is never deleted, so references to it stay valid
    // until the program ends. The loops capture v by value because the lambdas outlive them.
    static const auto& m = *new std::map<std::string, std::function<Build()>>([] {
        std::map<std::string, std::function<Build()>> t;
        for (int v : {1, 4, 5}) t[std::string(LagoonPlants::ULTIMATE_DIR) + "BirchTree_" + std::to_string(v) + ".gltf"] = [v] { return birch(v); };
        for (int v : {1, 2, 4}) t[std::string(LagoonPlants::ULTIMATE_DIR) + "MapleTree_" + std::to_string(v) + ".gltf"] = [v] { return maple(v); };
        t[std::string(LagoonPlants::NATURE_DIR) + "Grass_Common_Short.gltf"] = short_grass;
        t[std::string(LagoonPlants::NATURE_DIR) + "Clover_1.gltf"] = clover;
        t[std::string(LagoonPlants::NATURE_DIR) + "Pebble_Round_1.gltf"] = [] { return pebbles(1); };
        t[std::string(LagoonPlants::NATURE_DIR) + "Pebble_Round_3.gltf"] = [] { return pebbles(3); };
        t[LagoonPlants::CHERRY_TREE] = cherry;
        t[LagoonPlants::OAK_TREE] = oak;
        return t;
    }());
    return m;
}

std::shared_ptr<StandardMaterial> plant_material() {
    // One material instance serves the whole set, so changing it at run time changes every plant
    // made here. White albedo leaves the vertex colours as they are.
    static auto mat = [] {
        auto m = toon_material(Color(1, 1, 1, 1), 0.0f, 0.8f);
        m->vertex_color_use_as_albedo = true;
        return m;
    }();
    return mat;
}

MeshPtr plant_mesh(const std::string& path) {
    static auto& cache = *new std::map<std::string, MeshPtr>();
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    Build b = makers().at(path)();
    // Builders need not place their lowest vertex exactly at zero: a blade that dips to -0.04
    // lifts the whole plant by 0.04.
    const float low = b.out.compute_aabb().position.y;
    for (auto& p : b.out.positions) p.y -= low;
    b.out.material = plant_material();
    const size_t slash = path.find_last_of('/');
    // Cuts the folder and the five characters of ".gltf": "Clover_1.gltf" after the slash becomes
    // "Clover_1". Keys must keep an ending of that length.
    b.out.name = path.substr(slash + 1, path.size() - slash - 6);
    auto mesh = std::make_shared<Mesh>();
    mesh->add_surface(std::move(b.out));
    return cache.emplace(path, mesh).first->second;
}

}  // namespace

const std::vector<std::string>& LagoonPlants::ultimate_names() {
    // This list and the next are written by hand, apart from the table, so a plant added to
    // makers() must be added here too. The cherry and the oak are in neither list.
    static const std::vector<std::string> n = {"BirchTree_1", "BirchTree_4", "BirchTree_5", "MapleTree_1", "MapleTree_2", "MapleTree_4"};
    return n;
}

const std::vector<std::string>& LagoonPlants::nature_names() {
    static const std::vector<std::string> n = {"Grass_Common_Short", "Clover_1", "Pebble_Round_1", "Pebble_Round_3"};
    return n;
}

std::vector<std::string> LagoonPlants::paths() {
    std::vector<std::string> out;
    // The order is the map's sorted key order, not that of the name lists.
    for (const auto& [path, make] : makers()) out.push_back("res://" + path);
    return out;
}

void LagoonPlants::install() {
    for (const auto& [path, make] : makers()) {
        // The factory outlives this loop, so it captures its own copy of the key.
        const std::string p = path;
        ArtRegistry::add_scene(p, [p] {
            const size_t slash = p.find_last_of('/');
            auto root = std::make_unique<Node3D>(p.substr(slash + 1, p.size() - slash - 6));
            auto* mi = root->make_child<MeshInstance3D>("Mesh");
            mi->mesh = plant_mesh(p);
            return root;
        });
    }
}

}  // namespace virla::art
