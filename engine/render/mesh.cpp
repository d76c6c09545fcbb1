/*
 * Builds triangle geometry in memory and tracks its changes. A Surface keeps parallel vertex
 * arrays plus an index list; a Mesh owns surfaces, their joint bounds and a version that rises
 * when surfaces are added, handed out for editing or cleared. A destroyed Mesh leaves its id in a
 * shared list, which take_released() empties. The primitives return plain Surfaces, with triangles
 * counter-clockwise seen from the side their normals point to, ready for Mesh::from_surface().
 */
#include "engine/render/mesh.h"

#include <cmath>

namespace virla {

namespace {
// Never destroyed, so that one freed during static teardown (a class-wide cache) still
// has somewhere to write.
std::vector<uint64_t>& released() {
    static auto* r = new std::vector<uint64_t>();
    return *r;
}
constexpr float PI = 3.14159265358979f;
}  // namespace

// Replaces the normals with smooth ones: each vertex sums the normals of the triangles that use
// it. The indices must lie within positions.
void Surface::generate_normals() {
    normals.assign(positions.size(), glm::vec3(0.0f));
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // Left unnormalized on purpose: the length is twice the triangle's area, so larger
        // triangles weigh more in the sum.
        glm::vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (auto& n : normals) {
        // Vertices in no triangle, or only in zero-area ones, sum to zero; they get straight up
        // instead of a division by zero.
        float l = glm::length(n);
        n = l > 0.0f ? n / l : glm::vec3(0.0f, 1.0f, 0.0f);
    }
}

// `o` must be another Surface, since these arrays grow while its own are walked. Both should fill
// the same optional arrays, or uvs, colors, bones and weights no longer line up with positions.
void Surface::append(const Surface& o, const glm::mat4& m) {
    // Taken before any vertex is added: with 4 vertices here, index 2 of `o` becomes 6.
    uint32_t base = static_cast<uint32_t>(positions.size());
    // The inverse transpose keeps normals perpendicular under uneven scale: scaling x by 2 turns
    // (1, 1, 0) into (0.5, 1, 0) before normalizing. It needs an invertible `m`.
    glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
    for (auto& p : o.positions) positions.push_back(glm::vec3(m * glm::vec4(p, 1.0f)));
    for (auto& n : o.normals) normals.push_back(glm::normalize(nm * n));
    uvs.insert(uvs.end(), o.uvs.begin(), o.uvs.end());
    colors.insert(colors.end(), o.colors.begin(), o.colors.end());
    bones.insert(bones.end(), o.bones.begin(), o.bones.end());
    weights.insert(weights.end(), o.weights.begin(), o.weights.end());
    for (uint32_t i : o.indices) indices.push_back(base + i);
}

// The material is kept, so the surface can be refilled under the same look.
void Surface::clear_geometry() {
    positions.clear();
    normals.clear();
    uvs.clear();
    colors.clear();
    bones.clear();
    weights.clear();
    indices.clear();
}

Mesh::Mesh() : id_(next_render_id()) {}
Mesh::~Mesh() { released().push_back(id_); }

// Swaps the list out, so each id is handed over once and the shared list starts again empty.
std::vector<uint64_t> Mesh::take_released() {
    std::vector<uint64_t> out;
    out.swap(released());
    return out;
}

std::shared_ptr<Mesh> Mesh::from_surface(Surface s) {
    auto m = std::make_shared<Mesh>();
    m->add_surface(std::move(s));
    return m;
}

// Returns the new surface's index. Growing the vector may move the surfaces, which ends references
// from edit_surface().
int Mesh::add_surface(Surface s) {
    surfaces_.push_back(std::move(s));
    recompute_aabb();
    ++version_;
    return static_cast<int>(surfaces_.size()) - 1;
}

// The version rises when the reference is handed out, because writes through it go unnoticed;
// fetch it again for each later round of edits. `i` is not checked, and the bounds are not
// recomputed here.
Surface& Mesh::edit_surface(int i) {
    ++version_;
    return surfaces_[i];
}

// An index out of range is ignored. The version stays as it is, since no geometry changes.
void Mesh::set_surface_material(int i, MaterialPtr m) {
    if (i >= 0 && i < surface_count()) surfaces_[i].material = std::move(m);
}

void Mesh::clear() {
    surfaces_.clear();
    lods_.clear();
    aabb_ = Aabb{};
    ++version_;
}

void Mesh::recompute_aabb() {
    bool first = true;
    for (auto& s : surfaces_) {
        // Skipped so that a surface without vertices does not pull its box into the union.
        if (s.positions.empty()) continue;
        Aabb b = s.compute_aabb();
        aabb_ = first ? b : aabb_.merged(b);
        first = false;
    }
    // With no vertices at all, the old bounds give way to the default box.
    if (first) aabb_ = Aabb{};
}

namespace primitives {

namespace {
// Fills four arrays together so they keep equal lengths; bones and weights stay empty.
void add_vertex(Surface& s, glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    s.positions.push_back(p);
    s.normals.push_back(n);
    s.uvs.push_back(uv);
    s.colors.push_back(Color(1.0f));
}
}  // namespace

// Centred on the origin and facing +Z. The v coordinate runs downward, so uv (0, 0) is the top
// left corner.
Surface quad(float width, float height) {
    Surface s;
    float hw = width * 0.5f, hh = height * 0.5f;
    glm::vec3 n(0.0f, 0.0f, 1.0f);
    add_vertex(s, {-hw, -hh, 0.0f}, n, {0.0f, 1.0f});
    add_vertex(s, {hw, -hh, 0.0f}, n, {1.0f, 1.0f});
    add_vertex(s, {hw, hh, 0.0f}, n, {1.0f, 0.0f});
    add_vertex(s, {-hw, hh, 0.0f}, n, {0.0f, 0.0f});
    s.indices = {0, 1, 2, 0, 2, 3};
    return s;
}

Surface plane(float width, float depth, int subdivisions) {
    Surface s;
    // At least one cell per side; n cells need n + 1 vertices per side, so n = 2 makes 9.
    int n = std::max(1, subdivisions);
    for (int z = 0; z <= n; ++z) {
        for (int x = 0; x <= n; ++x) {
            float u = static_cast<float>(x) / n, v = static_cast<float>(z) / n;
            add_vertex(s, {(u - 0.5f) * width, 0.0f, (v - 0.5f) * depth}, {0.0f, 1.0f, 0.0f}, {u, v});
        }
    }
    for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n; ++x) {
            // Corners of one cell, c and d lying one row further along +Z. For n = 2, x = 0, z = 1
            // they are a = 3, b = 4, c = 6, d = 7.
            uint32_t a = z * (n + 1) + x, b = a + 1, c = a + (n + 1), d = c + 1;
            s.indices.insert(s.indices.end(), {a, c, b, b, c, d});
        }
    }
    return s;
}

Surface box(const glm::vec3& size) {
    Surface s;
    glm::vec3 h = size * 0.5f;
    const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& n : normals) {
        // The top and bottom faces need another up vector, as Y is parallel to their normal and
        // the cross product would be zero.
        glm::vec3 up = std::abs(n.y) > 0.5f ? glm::vec3(0, 0, -n.y) : glm::vec3(0, 1, 0);
        glm::vec3 right = glm::cross(up, n);
        // Each face has its own 4 vertices, 24 in all, because the corners need a different normal
        // per face.
        uint32_t base = static_cast<uint32_t>(s.positions.size());
        const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            // The sum has only components of -1 or 1, so multiplying by the half size lands on a
            // corner of the box.
            glm::vec3 p = (n + right * c.x + up * c.y) * h;
            add_vertex(s, p, n, {(c.x + 1) * 0.5f, (1 - c.y) * 0.5f});
        }
        s.indices.insert(s.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return s;
}

Surface cylinder(float top_radius, float bottom_radius, float height, int radial_segments, int rings, bool cap_top,
                 bool cap_bottom) {
    Surface s;
    int seg = std::max(3, radial_segments);
    int rg = std::max(1, rings);
    float hh = height * 0.5f;
    // The normal's upward tilt. A cone with radii 0 and 1 and height 2 has slope 0.5, so its
    // normals lean up by half their outward part. The floor avoids dividing by zero at height 0.
    float slope = (bottom_radius - top_radius) / std::max(height, 1e-6f);
    for (int r = 0; r <= rg; ++r) {
        float t = static_cast<float>(r) / rg;
        float y = hh - t * height;
        float rad = top_radius + (bottom_radius - top_radius) * t;
        // One vertex more than segments: the last repeats the first position with u = 1, so the
        // texture does not run backwards across the seam.
        for (int i = 0; i <= seg; ++i) {
            float a = 2.0f * PI * i / seg;
            glm::vec3 dir(std::sin(a), 0.0f, std::cos(a));
            glm::vec3 n = glm::normalize(glm::vec3(dir.x, slope, dir.z));
            add_vertex(s, dir * rad + glm::vec3(0, y, 0), n, {static_cast<float>(i) / seg, t});
        }
    }
    for (int r = 0; r < rg; ++r) {
        for (int i = 0; i < seg; ++i) {
            uint32_t a = r * (seg + 1) + i, b = a + 1, c = a + (seg + 1), d = c + 1;
            s.indices.insert(s.indices.end(), {a, c, b, b, c, d});
        }
    }
    // Caps have their own vertices, as the side's normals would shade the rim wrongly. A radius of
    // 0, such as a cone's tip, gets no cap.
    auto cap = [&](float y, float rad, float ny) {
        if (rad <= 0.0f) return;
        uint32_t center = static_cast<uint32_t>(s.positions.size());
        add_vertex(s, {0, y, 0}, {0, ny, 0}, {0.5f, 0.5f});
        for (int i = 0; i <= seg; ++i) {
            float a = 2.0f * PI * i / seg;
            add_vertex(s, {std::sin(a) * rad, y, std::cos(a) * rad}, {0, ny, 0},
                       {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
        }
        for (int i = 0; i < seg; ++i) {
            uint32_t a = center + 1 + i, b = a + 1;
            // The rim runs counter-clockwise seen from above, so the bottom cap swaps two indices
            // to face down.
            if (ny > 0) {
                s.indices.insert(s.indices.end(), {center, a, b});
            } else {
                s.indices.insert(s.indices.end(), {center, b, a});
            }
        }
    };
    if (cap_top) cap(hh, top_radius, 1.0f);
    if (cap_bottom) cap(-hh, bottom_radius, -1.0f);
    return s;
}

Surface sphere(float radius, float height, int radial_segments, int rings) {
    Surface s;
    int seg = std::max(3, radial_segments);
    // Two rings at least: with one, both skips below would apply and no triangle would be left.
    int rg = std::max(2, rings);
    float hh = height * 0.5f;
    for (int r = 0; r <= rg; ++r) {
        float v = static_cast<float>(r) / rg;
        float phi = v * PI;
        float y = std::cos(phi);
        float ring = std::sin(phi);
        for (int i = 0; i <= seg; ++i) {
            float a = 2.0f * PI * i / seg;
            glm::vec3 unit(std::sin(a) * ring, y, std::cos(a) * ring);
            glm::vec3 p(unit.x * radius, unit.y * hh, unit.z * radius);
            // Dividing by the radii gives the true ellipsoid normal when height differs from twice
            // the radius; the floors cover zero sizes.
            glm::vec3 n = glm::normalize(glm::vec3(unit.x / std::max(radius, 1e-6f), unit.y / std::max(hh, 1e-6f),
                                                   unit.z / std::max(radius, 1e-6f)));
            add_vertex(s, p, n, {static_cast<float>(i) / seg, v});
        }
    }
    for (int r = 0; r < rg; ++r) {
        for (int i = 0; i < seg; ++i) {
            uint32_t a = r * (seg + 1) + i, b = a + 1, c = a + (seg + 1), d = c + 1;
            // At the poles a whole ring shares one point, so one triangle of each cell there has
            // no area and is left out. Four segments and 2 rings leave 8 triangles, an octahedron.
            if (r != 0) s.indices.insert(s.indices.end(), {a, c, b});
            if (r != rg - 1) s.indices.insert(s.indices.end(), {b, c, d});
        }
    }
    return s;
}

}  // namespace primitives

}  // namespace virla
