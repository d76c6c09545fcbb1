/*
 * Builds triangle surfaces from shape functions, then transforms, skins and simplifies them.
 * ellipsoid(), tube() and lathe() each return a function from (a, s), around and along, to a
 * point; add_patch() samples such a function on a grid and appends the result to a surface.
 * segment_weights() computes bone weights from distances to bone segments. clustered_lod() merges
 * the vertices of a surface that share a grid cell, and coarse_mesh() runs it over a whole mesh
 * and caches the result.
 */
#include "art/mesh_kit.h"

#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <unordered_map>

#include <algorithm>
#include <array>
#include <cmath>

namespace virla::art {

namespace {
constexpr float PI = 3.14159265358979f;
}

float smooth01(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);
}

glm::quat shortest_arc(const glm::vec3& from, const glm::vec3& to) {
    glm::vec3 f = glm::normalize(from), t = glm::normalize(to);
    float d = glm::dot(f, t);
    // For nearly opposite directions the cross product vanishes and gives no axis. Any
    // perpendicular axis serves for a half turn; the second try covers a from that lies along x.
    if (d < -0.9999f) {
        glm::vec3 axis = glm::cross(f, glm::vec3(1, 0, 0));
        if (glm::length(axis) < 1e-3f) axis = glm::cross(f, glm::vec3(0, 0, 1));
        return glm::angleAxis(PI, glm::normalize(axis));
    }
    glm::vec3 c = glm::cross(f, t);
    // Adding 1 to the cosine halves the angle once normalised. For a right angle, (0 + 1, axis of
    // length 1) becomes (0.707, 0.707 * axis), which is the quaternion of 90 degrees.
    return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

// Appends to the surface, so several patches can share one. Bones and weights are written only
// when style.skin is set, so patches in one surface should all have it or all lack it; otherwise
// those arrays no longer match the positions.
void add_patch(Surface* out, const PatchFn& fn, const PatchStyle& style) {
    const int cols = std::max(3, style.cols);
    const int rows = std::max(1, style.rows);
    const uint32_t base = static_cast<uint32_t>(out->positions.size());
    const bool skinned = static_cast<bool>(style.skin);
    const float e = 1e-3f;
    for (int r = 0; r <= rows; ++r) {
        const float s = static_cast<float>(r) / rows;
        glm::vec3 centre(0.0f);
        for (int i = 0; i < cols; ++i) centre += fn(static_cast<float>(i) / cols, s);
        centre /= static_cast<float>(cols);
        // The first column is repeated at a = 1, so that texture coordinates can run to 1 there
        // instead of jumping back to 0. The ring centre above leaves the repeat out, as it would
        // pull the mean to one side.
        for (int i = 0; i <= cols; ++i) {
            const float a = static_cast<float>(i) / cols;
            const glm::vec3 p = fn(a, s);
            // Normal from the neighbourhood; near a pole step inward along s.
            float s0 = std::clamp(s, 2 * e, 1.0f - 2 * e);
            // At the seam this samples a slightly below 0 or above 1, so the shape function must
            // accept that and continue around.
            glm::vec3 da = fn(a + e, s0) - fn(a - e, s0);
            glm::vec3 ds = fn(a, std::min(1.0f, s0 + e)) - fn(a, std::max(0.0f, s0 - e));
            glm::vec3 n = glm::cross(ds, da);
            if (glm::length(n) < 1e-12f) n = p - centre;
            if (glm::length(n) < 1e-12f) n = glm::vec3(0, 1, 0);
            n = glm::normalize(n);
            glm::vec3 out_dir = p - centre;
            // An end ring may have shrunk to a point, where p - centre says nothing. The direction
            // from a point 5 percent further in stands in for outward there.
            if (r == 0 || r == rows) out_dir = p - fn(a, r == 0 ? 0.05f : 0.95f);
            if (glm::dot(n, out_dir) < 0.0f) n = -n;
            out->positions.push_back(p);
            out->normals.push_back(n);
            out->uvs.push_back(style.uv ? style.uv(a, s, p) : glm::vec2(a, s));
            out->colors.push_back(style.color ? style.color(a, s, p) : Color(1.0f));
            if (skinned) {
                glm::u16vec4 b(0);
                glm::vec4 w(1, 0, 0, 0);
                style.skin(p, a, s, &b, &w);
                out->bones.push_back(b);
                out->weights.push_back(w);
            }
        }
    }
    for (int r = 0; r < rows; ++r) {
        for (int i = 0; i < cols; ++i) {
            // Each ring has cols + 1 vertices. With 8 columns the first quad uses base + 0, 1, 9
            // and 10.
            uint32_t a = base + r * (cols + 1) + i, b = a + 1, c = a + (cols + 1), d = c + 1;
            std::array<std::array<uint32_t, 3>, 2> tris = {{{a, c, b}, {b, c, d}}};
            for (auto t : tris) {
                const glm::vec3& p0 = out->positions[t[0]];
                const glm::vec3& p1 = out->positions[t[1]];
                const glm::vec3& p2 = out->positions[t[2]];
                glm::vec3 fn_ = glm::cross(p1 - p0, p2 - p0);
                if (glm::length(fn_) < 1e-14f) continue;  // collapsed at a pole
                // The winding is made to agree with the vertex normals, so it comes out right
                // whichever way the shape function runs around.
                glm::vec3 avg = out->normals[t[0]] + out->normals[t[1]] + out->normals[t[2]];
                if (glm::dot(fn_, avg) < 0.0f) std::swap(t[1], t[2]);
                out->indices.insert(out->indices.end(), {t[0], t[1], t[2]});
            }
        }
    }
}

// s runs from the bottom pole to the top, and a = 0 faces +z, a = 0.25 faces +x. The radii scale
// before the turn, so they follow the ellipsoid's own axes.
PatchFn ellipsoid(const glm::vec3& center, const glm::vec3& radii, const glm::quat& turn) {
    return [=](float a, float s) {
        float phi = s * PI;  // 0 bottom .. pi top
        float th = a * 2.0f * PI;
        glm::vec3 unit(std::sin(th) * std::sin(phi), -std::cos(phi), std::cos(th) * std::sin(phi));
        return center + turn * (unit * radii);
    };
}

// Needs at least two points, and neighbours must not coincide, or a segment has no direction. s is
// spread over the length including the caps: for two points 1 apart with radius 0.1 and both caps,
// s = 0 is 0.1 before the start and s = 0.5 is the middle. The returned function holds its own
// copy of the points.
PatchFn tube(std::vector<TubePoint> pts, bool cap_start, bool cap_end, const glm::vec3& width_axis) {
    // Arc length table.
    std::vector<float> len(pts.size(), 0.0f);
    for (size_t i = 1; i < pts.size(); ++i) len[i] = len[i - 1] + glm::length(pts[i].at - pts[i - 1].at);
    const float total = std::max(len.back(), 1e-6f);
    const float cap0 = cap_start ? pts.front().radius : 0.0f;
    const float cap1 = cap_end ? pts.back().radius : 0.0f;
    return [=](float a, float s) {
        s = std::clamp(s, 0.0f, 1.0f);
        // Extended length: caps stick out past the ends.
        float d = -cap0 + s * (total + cap0 + cap1);
        float dc = std::clamp(d, 0.0f, total);
        size_t k = 0;
        while (k + 2 < pts.size() && len[k + 1] < dc) ++k;
        float seg = std::max(len[k + 1] - len[k], 1e-6f);
        float t = std::clamp((dc - len[k]) / seg, 0.0f, 1.0f);
        glm::vec3 c = glm::mix(pts[k].at, pts[k + 1].at, t);
        float r = glm::mix(pts[k].radius, pts[k + 1].radius, smooth01(t));
        float fl = glm::mix(pts[k].flatten, pts[k + 1].flatten, t);
        // Smoothed direction: blend the neighbouring segments near a joint.
        glm::vec3 dir = glm::normalize(pts[k + 1].at - pts[k].at);
        // At a joint both sides reach an even blend of the two directions: the weight is 0.5 at t
        // = 0 and at t = 1. So the rings don't jump in tilt from one segment to the next.
        if (t < 0.3f && k > 0) {
            glm::vec3 prev = glm::normalize(pts[k].at - pts[k - 1].at);
            dir = glm::normalize(glm::mix(prev, dir, 0.5f + t / 0.6f));
        } else if (t > 0.7f && k + 2 < pts.size()) {
            glm::vec3 next = glm::normalize(pts[k + 2].at - pts[k + 1].at);
            dir = glm::normalize(glm::mix(dir, next, (t - 0.7f) / 0.6f));
        }
        // over runs from 0 at the end point to 1 at the cap's tip, and sqrt(1 - over * over)
        // rounds the cap into a half sphere. Without a cap d never leaves 0..total, so the end
        // stays open at full radius.
        float over = d < 0.0f ? -d / std::max(cap0, 1e-6f) : d > total ? (d - total) / std::max(cap1, 1e-6f) : 0.0f;
        over = std::clamp(over, 0.0f, 1.0f);
        float shrink = std::sqrt(std::max(0.0f, 1.0f - over * over));
        if (d < 0.0f) c += dir * d;
        if (d > total) c += dir * (d - total);
        // Takes out the part of width_axis along the tube, leaving the direction that keeps the
        // full radius; flatten scales only the direction across it.
        glm::vec3 side = width_axis - dir * glm::dot(width_axis, dir);
        if (glm::length(side) < 1e-4f) side = glm::cross(dir, glm::vec3(0, 0, 1));
        side = glm::normalize(side);
        glm::vec3 up = glm::normalize(glm::cross(dir, side));
        float th = a * 2.0f * PI;
        return c + (side * std::cos(th) + up * std::sin(th) * fl) * r * shrink;
    };
}

// The profile gives radius in x and height in y for each s. depth_scale stretches z only, turning
// round rings into ovals.
PatchFn lathe(const glm::vec3& base, const std::function<glm::vec2(float s)>& profile, float depth_scale) {
    return [=](float a, float s) {
        glm::vec2 rh = profile(s);
        float th = a * 2.0f * PI;
        return base + glm::vec3(std::sin(th) * rh.x, rh.y, std::cos(th) * rh.x * depth_scale);
    };
}

// Weight falls with the fourth power of distance. The 0.02 keeps it finite on a bone: distances 0
// and 0.02 weigh 16 to 1, or 0.94 and 0.06 after scaling. The sum is taken after cutting to four
// bones, so the kept weights add up to 1. With no segments they are all 0.
void segment_weights(const glm::vec3& p, const std::vector<BoneSegment>& segs, glm::u16vec4* bones, glm::vec4* weights) {
    std::vector<std::pair<float, int>> w;
    for (const auto& sg : segs) {
        glm::vec3 ab = sg.b - sg.a;
        float t = glm::dot(ab, ab) > 1e-12f ? std::clamp(glm::dot(p - sg.a, ab) / glm::dot(ab, ab), 0.0f, 1.0f) : 0.0f;
        float d = glm::length(p - (sg.a + ab * t));
        float x = d + 0.02f;
        w.push_back({1.0f / (x * x * x * x), sg.index});
    }
    std::sort(w.begin(), w.end(), [](auto& l, auto& r) { return l.first > r.first; });
    w.resize(std::min<size_t>(4, w.size()));
    float sum = 0.0f;
    for (auto& e : w) sum += e.first;
    *bones = glm::u16vec4(0);
    *weights = glm::vec4(0.0f);
    for (size_t i = 0; i < w.size(); ++i) {
        (*bones)[i] = static_cast<uint16_t>(w[i].second);
        (*weights)[i] = w[i].first / sum;
    }
}

std::shared_ptr<StandardMaterial> toon_material(const Color& albedo, float metallic, float roughness) {
    auto m = StandardMaterial::make(albedo);
    m->metallic = metallic;
    m->roughness = roughness;
    m->diffuse_mode = StandardMaterial::Diffuse::TOON;
    m->specular_mode = metallic >= 0.5f ? StandardMaterial::Specular::TOON : StandardMaterial::Specular::DISABLED;
    m->rim_enabled = true;
    m->rim = 0.3f;
    m->rim_tint = 0.6f;
    return m;
}

void transform_surface(Surface* s, const glm::mat4& m) {
    // The inverse transpose keeps normals perpendicular to the surface under uneven scaling. The
    // matrix must be invertible, so a zero scale on an axis won't do.
    glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
    for (auto& p : s->positions) p = glm::vec3(m * glm::vec4(p, 1.0f));
    for (auto& n : s->normals) n = glm::normalize(nm * n);
    // A mirroring matrix turns triangles inside out; swapping two corners of each restores the
    // facing.
    if (glm::determinant(glm::mat3(m)) < 0.0f)
        for (size_t i = 0; i + 2 < s->indices.size(); i += 3) std::swap(s->indices[i + 1], s->indices[i + 2]);
}

Surface placed(Surface s, const glm::mat4& m) {
    transform_surface(&s, m);
    return s;
}

Surface clustered_lod(const Surface& in, float cell) {
    Surface out;
    out.primitive = in.primitive;
    out.material = in.material;
    out.name = in.name;
    const size_t n = in.positions.size();
    if (in.primitive != Surface::Primitive::TRIANGLES || n == 0 || cell <= 0.0f) return in;
    auto cell_of = [&](const glm::vec3& p) { return glm::ivec3(glm::floor(p / cell)); };
    auto cell_key = [](const glm::ivec3& c) {
        // Each coordinate gets 21 bits, so cells from -1048576 to 1048575 have distinct keys;
        // beyond that they wrap around and could merge with distant cells.
        return (static_cast<uint64_t>(c.x & 0x1FFFFF) << 42) | (static_cast<uint64_t>(c.y & 0x1FFFFF) << 21) |
               static_cast<uint64_t>(c.z & 0x1FFFFF);
    };
    // Mean position of each cell.
    std::unordered_map<uint64_t, std::pair<glm::vec3, int>> cells;
    std::vector<uint64_t> vcell(n);
    for (size_t i = 0; i < n; ++i) {
        vcell[i] = cell_key(cell_of(in.positions[i]));
        auto& c = cells[vcell[i]];
        c.first += in.positions[i];
        ++c.second;
    }
    // One output vertex per cell and texture coordinate (quantised, so seams stay apart).
    const bool has_uv = in.uvs.size() == n, has_n = in.normals.size() == n, has_c = in.colors.size() == n;
    const bool has_skin = in.bones.size() == n && in.weights.size() == n;
    std::map<std::tuple<uint64_t, int, int>, uint32_t> clusters;
    std::vector<uint32_t> remap(n);
    std::vector<float> best;
    for (size_t i = 0; i < n; ++i) {
        const auto& c = cells[vcell[i]];
        const glm::vec3 mean = c.first / static_cast<float>(c.second);
        glm::ivec2 q(0);
        // A seam's two vertices, at u = 0 and u = 1, become 0 and 256 and stay separate. Both
        // still take the mean position of their cell, so no gap opens.
        if (has_uv) q = glm::ivec2(glm::round(in.uvs[i] * 256.0f));
        auto [it, fresh] = clusters.try_emplace({vcell[i], q.x, q.y}, static_cast<uint32_t>(out.positions.size()));
        const uint32_t v = it->second;
        remap[i] = v;
        const float d = glm::length(in.positions[i] - mean);
        if (fresh) {
            out.positions.push_back(mean);
            if (has_n) out.normals.push_back(glm::vec3(0.0f));
            if (has_uv) out.uvs.push_back(in.uvs[i]);
            if (has_c) out.colors.push_back(in.colors[i]);
            if (has_skin) {
                out.bones.push_back(in.bones[i]);
                out.weights.push_back(in.weights[i]);
            }
            best.push_back(d);
        } else if (d < best[v]) {
            // Colour, texture coordinate and skinning come from the source vertex nearest the
            // mean. Bone indices can't be averaged, and copying them together with their weights
            // keeps the pairs matched.
            best[v] = d;
            if (has_uv) out.uvs[v] = in.uvs[i];
            if (has_c) out.colors[v] = in.colors[i];
            if (has_skin) {
                out.bones[v] = in.bones[i];
                out.weights[v] = in.weights[i];
            }
        }
        if (has_n) out.normals[v] += in.normals[i];
    }
    for (glm::vec3& nrm : out.normals) nrm = glm::length(nrm) > 1e-6f ? glm::normalize(nrm) : glm::vec3(0, 1, 0);
    // Triangles whose corners stay in three different cells, once each.
    const size_t elements = in.element_count();
    // The key starts at the smallest index but keeps the cyclic order: (5, 2, 9) is stored as (2,
    // 9, 5). A triangle facing the other way gets a different key, so both sides of a thin sheet
    // survive.
    std::set<std::tuple<uint32_t, uint32_t, uint32_t>> seen;
    for (size_t t = 0; t + 2 < elements; t += 3) {
        uint32_t src[3];
        for (int k = 0; k < 3; ++k) src[k] = in.indices.empty() ? static_cast<uint32_t>(t + k) : in.indices[t + k];
        // Compares cells, not output vertices: two corners split only by texture coordinate still
        // share one position and would leave a triangle without area.
        if (vcell[src[0]] == vcell[src[1]] || vcell[src[1]] == vcell[src[2]] || vcell[src[0]] == vcell[src[2]]) continue;
        uint32_t a = remap[src[0]], b = remap[src[1]], c = remap[src[2]];
        // The same triangle whichever corner it starts from.
        std::tuple<uint32_t, uint32_t, uint32_t> key = a < b && a < c ? std::make_tuple(a, b, c)
                                                       : b < c        ? std::make_tuple(b, c, a)
                                                                      : std::make_tuple(c, a, b);
        if (!seen.insert(key).second) continue;
        out.indices.insert(out.indices.end(), {a, b, c});
    }
    return out;
}

// Keeps one result per mesh and cell count, reused while the same mesh object has the same
// version. The source is held weakly, so the cache doesn't keep it alive. The lock covers the
// build too, so callers on other threads wait for it.
MeshPtr coarse_mesh(const MeshPtr& mesh, int cells) {
    if (!mesh) return nullptr;
    struct Made {
        std::weak_ptr<Mesh> of;
        uint64_t version = 0;
        MeshPtr lod;
    };
    static std::mutex lock;
    // By mesh and cells.
    static auto* made = new std::map<std::pair<uint64_t, int>, Made>;
    std::lock_guard<std::mutex> hold(lock);
    // A new entry has an empty weak pointer, which counts as expired. The sweep below therefore
    // spares entries with this mesh's id; erasing this one would leave m dangling.
    Made& m = (*made)[{mesh->id(), cells}];
    if (m.of.lock() == mesh && m.version == mesh->version() && m.lod) return m.lod;
    // Copies of meshes gone since are dropped here, so the map stays as small as the living set.
    for (auto it = made->begin(); it != made->end();)
        it = it->second.of.expired() && it->first.first != mesh->id() ? made->erase(it) : std::next(it);
    const glm::vec3 size = mesh->aabb().size;
    // The longest side is divided into the given number of cells: a side of 1.1 with 22 cells
    // gives 0.05. A mesh with no extent gives 0, and clustered_lod() then returns its surfaces
    // unchanged.
    const float cell = std::max({size.x, size.y, size.z}) / static_cast<float>(std::max(cells, 1));
    auto lod = std::make_shared<Mesh>();
    for (int s = 0; s < mesh->surface_count(); ++s) lod->add_surface(clustered_lod(mesh->surface(s), cell));
    m = Made{mesh, mesh->version(), lod};
    return lod;
}

}  // namespace virla::art
