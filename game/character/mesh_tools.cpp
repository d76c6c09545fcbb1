/*
 * Helpers that merge flat-coloured surfaces into one, find bind poses, build rotations and
 * identify nodes. The mesh and rotation helpers keep no state. The node helpers keep tables keyed
 * by address, each entry paired with a weak reference, because an address can be reused after its
 * node dies.
 */
#include "game/character/mesh_tools.h"

#include <cmath>
#include <unordered_map>

#include "art/art_registry.h"
#include "engine/scene/weak_ref.h"

namespace virla {

namespace {

constexpr float TOLERANCE = 1e-3f;

// Texture, vertex colours and emission cannot be reduced to one albedo per surface, so a material
// with any of them blocks the bake.
bool plain(const StandardMaterial* m) {
    return m && !m->albedo_texture && !m->vertex_color_use_as_albedo && !m->emission_enabled;
}

struct Marked {
    WeakRef<Node> node;
    std::string path;
};

std::unordered_map<const Node*, Marked>& marks() {
    static auto& m = *new std::unordered_map<const Node*, Marked>();
    return m;
}

struct Numbered {
    WeakRef<Node> node;
    int64_t number = 0;
};

}  // namespace

// The first pass checks every surface before the second builds anything, so a refusal costs no
// partial mesh. The second appends the surfaces in order and shifts their indices: after a surface
// of 4 vertices, index 2 of the next becomes 6.
MeshPtr MeshTools::bake_flat_colors(const MeshPtr& mesh) {
    if (!mesh || mesh->surface_count() < 2) return nullptr;
    const StandardMaterial* first = nullptr;
    for (int i = 0; i < mesh->surface_count(); ++i) {
        const MaterialPtr& mat = mesh->surface_material(i);
        if (!mat || mat->kind() != Material::Kind::STANDARD) return nullptr;
        const auto* m = static_cast<const StandardMaterial*>(mat.get());
        if (!plain(m)) return nullptr;
        if (!first) {
            first = m;
            continue;
        }
        if (std::abs(m->metallic - first->metallic) > TOLERANCE || std::abs(m->roughness - first->roughness) > TOLERANCE ||
            m->transparency != first->transparency || m->two_sided != first->two_sided)
            return nullptr;
    }
    Surface out;
    for (int i = 0; i < mesh->surface_count(); ++i) {
        const Surface& s = mesh->surface(i);
        const auto* m = static_cast<const StandardMaterial*>(s.material.get());
        // Read before the positions are appended, so it is the index of this surface's first
        // vertex in the merged mesh.
        const uint32_t base = static_cast<uint32_t>(out.positions.size());
        const size_t n = s.positions.size();
        out.positions.insert(out.positions.end(), s.positions.begin(), s.positions.end());
        // Surfaces without a full set of normals get straight-up ones, keeping one normal per
        // vertex.
        for (size_t v = 0; v < n; ++v) out.normals.push_back(s.normals.size() == n ? s.normals[v] : glm::vec3(0, 1, 0));
        out.colors.insert(out.colors.end(), n, m->albedo);
        // The merged surface is indexed as a whole, so an unindexed part needs its vertices listed
        // in order.
        if (s.indices.empty()) {
            for (size_t v = 0; v < n; ++v) out.indices.push_back(base + static_cast<uint32_t>(v));
        } else {
            for (uint32_t idx : s.indices) out.indices.push_back(base + idx);
        }
    }
    auto mat = std::make_shared<StandardMaterial>();
    mat->vertex_color_use_as_albedo = true;
    mat->metallic = first->metallic;
    mat->roughness = first->roughness;
    mat->transparency = first->transparency;
    mat->two_sided = first->two_sided;
    out.material = mat;
    out.name = mesh->surface(0).name;
    return Mesh::from_surface(std::move(out));
}

glm::mat4 MeshTools::bind_pose(const Skin& skin, const Skeleton3D& skeleton, const std::string& bone_name) {
    const int bone = skeleton.find_bone(bone_name);
    for (const auto& b : skin.binds()) {
        // A named bind is matched by name alone, even if its index differs; the index counts only
        // for unnamed binds.
        if (!b.name.empty() ? b.name == bone_name : (bone >= 0 && b.bone == bone)) return b.pose;
    }
    if (bone < 0) return glm::mat4(1.0f);
    return glm::inverse(skeleton.bone_global_rest(bone));
}

glm::mat3 MeshTools::euler_basis(const glm::vec3& d) {
    const glm::quat qx = glm::angleAxis(glm::radians(d.x), glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(glm::radians(d.y), glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(glm::radians(d.z), glm::vec3(0, 0, 1));
    return glm::mat3_cast(qy * qx * qz);
}

glm::quat MeshTools::shortest_arc(const glm::vec3& from, const glm::vec3& to) {
    const float lf = glm::length(from), lt = glm::length(to);
    if (lf < 1e-9f || lt < 1e-9f) return glm::quat(1, 0, 0, 0);
    const glm::vec3 a = from / lf, b = to / lt;
    const float d = glm::dot(a, b);
    // Near a half turn the cross product and 1 + d both approach zero, leaving nothing reliable to
    // normalise. The axis comes from the x axis instead, or from z when `from` lies along x:
    // (1,0,0) to (-1,0,0) turns about (0,1,0).
    if (d < -0.999999f) {
        glm::vec3 axis = glm::cross(glm::vec3(1, 0, 0), a);
        if (glm::length(axis) < 1e-4f) axis = glm::cross(glm::vec3(0, 0, 1), a);
        return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
    }
    const glm::vec3 c = glm::cross(a, b);
    // Normalising (1 + cos, cross) gives the half-angle quaternion without trigonometry. From x to
    // y, d is 0 and c is (0,0,1), which gives 90 degrees about z.
    return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

glm::mat3 MeshTools::orthonormalized(const glm::mat3& m) {
    glm::vec3 x = m[0], y = m[1], z = m[2];
    x = glm::length(x) > 1e-9f ? glm::normalize(x) : glm::vec3(1, 0, 0);
    y = y - x * glm::dot(x, y);
    y = glm::length(y) > 1e-9f ? glm::normalize(y) : glm::normalize(glm::cross(z, x));
    // Only the parts along x and y are removed, so z keeps its side and a mirrored basis stays
    // mirrored.
    z = z - x * glm::dot(x, z) - y * glm::dot(y, z);
    z = glm::length(z) > 1e-9f ? glm::normalize(z) : glm::cross(x, y);
    return glm::mat3(x, y, z);
}

void MeshTools::mark_scene_file(Node* root, const std::string& path) {
    if (!root) return;
    marks()[root] = Marked{root, path};
}

std::string MeshTools::scene_file_of(const Node* node) {
    auto& m = marks();
    // The nearest marked ancestor wins; the art registry is asked only when none on the way up is
    // marked.
    for (const Node* n = node; n; n = n->parent()) {
        auto it = m.find(n);
        if (it == m.end()) continue;
        if (it->second.node.get() == n) return it->second.path;
        m.erase(it);  // a dead object's address, reused
    }
    return art::ArtRegistry::scene_file_of(node);
}

int64_t MeshTools::instance_number(const Node* node) {
    static auto& numbers = *new std::unordered_map<const Node*, Numbered>();
    static int64_t next = 0;
    if (!node) return 0;
    auto it = numbers.find(node);
    // An entry whose node has died does not match, so a new node at the same address gets a fresh
    // number. Zero is kept for null.
    if (it != numbers.end() && it->second.node.get() == node) return it->second.number;
    Numbered& e = numbers[node];
    e.node = const_cast<Node*>(node);
    e.number = ++next;
    return e.number;
}

}  // namespace virla
