/*
 * Welds a triangle surface into an editable topology, then repeatedly moves one point onto a
 * neighbour, cheapest move first, and writes out a snapshot each time enough triangles have gone.
 * The simplifier's set-up step builds points, welded vertices, error sums and locks, and fills a
 * heap with one best move per free point; the later steps rely on all of it. The levels share this
 * state, so each one continues from the triangles the previous one left. The mesh-level function
 * runs this on each surface, pads surfaces that have fewer levels, and turns errors into switching
 * distances that rise from level to level.
 */
#include "engine/render/mesh_lod.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <queue>
#include <unordered_map>

namespace virla {

namespace {

constexpr float PI = 3.14159265358979f;
// Vertices at one spot weld only when their colour channels are this close (alpha must match
// closer still): apart, they make a seam that stays.
constexpr float COLOR_TOLERANCE = 1.0f / 64.0f;
// The alpha limit is one step of an 8-bit channel, and it applies whatever colour tolerance the
// caller passes.
constexpr float ALPHA_TOLERANCE = 1.0f / 255.0f;
// A vertex may collapse into a neighbour of a shade this close (a gentle gradient), never of
// another alpha.
constexpr float SHADE_TOLERANCE = 0.1f;

// Sum of squared distances to planes: the symmetric 4x4 matrix's upper half.
struct Quadric {
    // Order of the ten terms for a plane (a, b, c, d): aa, ab, ac, ad, bb, bc, bd, cc, cd, dd.
    // Both the plane sum and the evaluation depend on it.
    double q[10] = {};
    // The normal must have unit length and d must be minus its dot product with a point on the
    // plane; otherwise the sum is not in squared distance units.
    void add_plane(const glm::dvec3& n, double d, double w) {
        const double a = n.x, b = n.y, c = n.z;
        q[0] += w * a * a, q[1] += w * a * b, q[2] += w * a * c, q[3] += w * a * d;
        q[4] += w * b * b, q[5] += w * b * c, q[6] += w * b * d;
        q[7] += w * c * c, q[8] += w * c * d, q[9] += w * d * d;
    }
    void add(const Quadric& o) {
        for (int i = 0; i < 10; ++i) q[i] += o.q[i];
    }
    // Off-diagonal terms stand for two equal matrix entries, hence the factor 2. Rounding can push
    // a sum that should be zero slightly below it, which is why the caller clamps before taking
    // the root.
    double eval(const glm::dvec3& p) const {
        const double x = p.x, y = p.y, z = p.z;
        return q[0] * x * x + 2 * q[1] * x * y + 2 * q[2] * x * z + 2 * q[3] * x + q[4] * y * y + 2 * q[5] * y * z +
               2 * q[6] * y + q[7] * z * z + 2 * q[8] * z + q[9];
    }
};

bool same_color(const Color& a, const Color& b, float tolerance = COLOR_TOLERANCE) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= ALPHA_TOLERANCE;
}

// Not normalised: the length is twice the triangle's area and the direction follows the winding.
// Callers use the length to detect flat faces and to weight sums by area.
glm::vec3 face_normal(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    return glm::cross(b - a, c - a);
}

// The working state of one surface's simplification. Positions ("spots") are the vertices of
// the topology; welded vertices ("wedges") carry the attributes, one or more per spot.
class Simplifier {
public:
    // Both arguments are kept as references, so they must outlive the object.
    Simplifier(const Surface& in, const LodOptions& o) : in_(in), o_(o) {}

    // Meant for one call per object, because preparation appends to the member arrays. With 1000
    // triangles and a min_saving of 0.3 the target is 500 and the limit 700: stalling at 650 still
    // gives a level and then stops, while stalling at 750 gives none.
    std::vector<LodSurface> run() {
        if (!prepare()) return {};
        std::vector<LodSurface> out;
        size_t previous = live_;
        for (int level = 0; level < o_.max_levels; ++level) {
            const size_t target = std::max<size_t>(1, previous / 2);
            const bool more = collapse_until(target);
            const float keep = (1.0f - o_.min_saving) * static_cast<float>(previous);
            if (static_cast<float>(live_) > keep || live_ == 0) break;
            // The error is the running maximum over all collapses so far, so a coarser level never
            // reports less than a finer one.
            out.push_back(LodSurface{emit(), max_error_});
            previous = live_;
            if (!more) break;
        }
        return out;
    }

private:
    // Corners are wedge indices. Removed triangles are flagged, not erased, so the triangle ids
    // held in the per-spot lists stay correct.
    struct Tri {
        uint32_t w[3];
        bool dead = false;
    };
    // A proposed move of spot u onto spot v. The stamp is u's counter at queueing time; a mismatch
    // later means the entry is out of date. The reversed comparison makes the priority queue yield
    // the smallest error first.
    struct Candidate {
        float error;
        uint32_t u, v, stamp;
        bool operator>(const Candidate& o) const { return error > o.error; }
    };

    bool prepare() {
        if (in_.primitive != Surface::Primitive::TRIANGLES) return false;
        if (!in_.bones.empty() || !in_.weights.empty()) return false;
        const size_t n = in_.positions.size();
        if (n == 0) return false;
        // An attribute array whose size differs from the position count is treated as absent, so
        // later indexing by vertex stays in range.
        has_normals_ = in_.normals.size() == n;
        has_colors_ = in_.colors.size() == n;
        std::vector<uint32_t> indices = in_.indices;
        if (indices.empty())
            for (uint32_t i = 0; i + 2 < n; i += 3) indices.insert(indices.end(), {i, i + 1, i + 2});
        // Drops an incomplete last triangle: 100 indices become 99.
        indices.resize(indices.size() / 3 * 3);
        if (static_cast<int>(indices.size() / 3) < std::max(1, o_.min_triangles)) return false;
        for (uint32_t i : indices)
            if (i >= n) return false;
        // Must come before the box and the grid cells, since a NaN or infinity would spoil the
        // diagonal and the conversion to integers.
        for (const auto& p : in_.positions)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
        const Aabb box = in_.compute_aabb();
        diagonal_ = glm::length(box.size);
        // Written as a negation so that a NaN is refused as well as zero; the diagonal is a
        // divisor further on.
        if (!(diagonal_ > 0.0f)) return false;
        max_error_allowed_ = o_.max_error * diagonal_;
        // Angles are compared as cosines, where a larger angle gives a smaller value: 25 degrees
        // is about 0.906 and 60 degrees is 0.5.
        cos_merge_ = std::cos(o_.merge_angle * PI / 180.0f);
        cos_split_ = std::cos(o_.split_angle * PI / 180.0f);

        // Spots: positions equal to a hundred-thousandth of the diagonal.
        const float cell = diagonal_ * 1e-5f;
        std::unordered_map<uint64_t, std::vector<uint32_t>> cells;
        std::vector<uint32_t> spot_of_vertex(n);
        for (size_t v = 0; v < n; ++v) {
            // No box side is longer than the diagonal, so each cell coordinate lies between 0 and
            // about 100000. That fits the 21 bits each axis gets in the key, and the three parts
            // do not overlap.
            const glm::vec3 q = glm::round((in_.positions[v] - box.position) / cell);
            const uint64_t key = (static_cast<uint64_t>(q.x) & 0x1FFFFF) | (static_cast<uint64_t>(q.y) & 0x1FFFFF) << 21 |
                                 (static_cast<uint64_t>(q.z) & 0x1FFFFF) << 42;
            auto& bucket = cells[key];
            uint32_t spot = UINT32_MAX;
            // Points in one cell can be up to about 1.7 cell widths apart, so sharing a cell is
            // not enough and the real distance is tested.
            for (uint32_t s : bucket)
                if (glm::length(spot_pos_[s] - in_.positions[v]) <= cell) spot = s;
            if (spot == UINT32_MAX) {
                spot = static_cast<uint32_t>(spot_pos_.size());
                spot_pos_.push_back(in_.positions[v]);
                bucket.push_back(spot);
            }
            spot_of_vertex[v] = spot;
        }
        const size_t spots = spot_pos_.size();
        wedges_of_.assign(spots, {});
        // Wedges: a spot's vertices of one colour whose normals agree
        // within the merge angle, measured from the wedge's first normal.
        std::vector<uint32_t> wedge_of_vertex(n);
        std::vector<glm::vec3> normal_sum;
        for (size_t v = 0; v < n; ++v) {
            const uint32_t s = spot_of_vertex[v];
            uint32_t found = UINT32_MAX;
            for (uint32_t w : wedges_of_[s]) {
                // Comparing with the first vertex, not a running average, keeps a chain of small
                // differences from drifting into one wide wedge.
                const uint32_t f = wedge_first_[w];
                if (has_colors_ && !same_color(in_.colors[f], in_.colors[v])) continue;
                if (has_normals_ && glm::dot(safe_normal(in_.normals[f]), safe_normal(in_.normals[v])) < cos_merge_)
                    continue;
                found = w;
                break;
            }
            if (found == UINT32_MAX) {
                found = static_cast<uint32_t>(wedge_first_.size());
                wedge_first_.push_back(static_cast<uint32_t>(v));
                wedge_spot_.push_back(s);
                normal_sum.push_back(glm::vec3(0.0f));
                wedges_of_[s].push_back(found);
            }
            if (has_normals_) normal_sum[found] += safe_normal(in_.normals[v]);
            wedge_of_vertex[v] = found;
        }
        wedge_normal_.resize(wedge_first_.size());
        for (size_t w = 0; w < wedge_first_.size(); ++w) {
            const float l = glm::length(normal_sum[w]);
            // A sum near zero has no usable direction. The first vertex's normal stands in for it,
            // or straight up when the surface has no normals.
            wedge_normal_[w] = l > 1e-6f ? normal_sum[w] / l
                                         : (has_normals_ ? safe_normal(in_.normals[wedge_first_[w]]) : glm::vec3(0, 1, 0));
        }

        // Triangles over wedges; those with two corners on one spot have no area and go.
        tris_of_.assign(spots, {});
        quadric_.assign(spots, Quadric{});
        std::unordered_map<uint64_t, int> edge_uses;
        for (size_t i = 0; i < indices.size(); i += 3) {
            Tri t{{wedge_of_vertex[indices[i]], wedge_of_vertex[indices[i + 1]], wedge_of_vertex[indices[i + 2]]}};
            const uint32_t a = wedge_spot_[t.w[0]], b = wedge_spot_[t.w[1]], c = wedge_spot_[t.w[2]];
            if (a == b || b == c || a == c) continue;
            const uint32_t id = static_cast<uint32_t>(tris_.size());
            tris_.push_back(t);
            for (uint32_t s : {a, b, c}) tris_of_[s].push_back(id);
            // Counts triangles per undirected edge; the locks below read these counts.
            for (auto [x, y] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) ++edge_uses[edge_key(x, y)];
            const glm::dvec3 pa(spot_pos_[a]), pb(spot_pos_[b]), pc(spot_pos_[c]);
            const glm::dvec3 cr = glm::cross(pb - pa, pc - pa);
            const double len = glm::length(cr);
            // A triangle whose corners lie on one line has no plane to add, yet it stays in the
            // topology and in the edge counts.
            if (len <= 0.0) continue;
            // Each face counts once whatever its size, so the error bounds the farthest face.
            const glm::dvec3 nrm = cr / len;
            for (uint32_t s : {a, b, c}) quadric_[s].add_plane(nrm, -glm::dot(nrm, pa), 1.0);
        }
        live_ = tris_.size();
        // Tested again because welding may have removed triangles since the first test.
        if (static_cast<int>(live_) < std::max(1, o_.min_triangles)) return false;

        // Spots that never move: where wedges meet (colour seams, hard edges), on open or
        // shared-by-more-than-two edges, and on the bounds.
        locked_.assign(spots, false);
        alive_.assign(spots, true);
        stamp_.assign(spots, 0);
        // Each spot came from a vertex and so has at least one wedge; anything but one means a
        // seam. Unlocked spots therefore have exactly one wedge, which the validity test and the
        // collapse rely on when they take entry 0.
        for (size_t s = 0; s < spots; ++s) locked_[s] = wedges_of_[s].size() != 1;
        // One use is an open border, three or more a branching edge. The key holds one spot in
        // each half, and both ends are locked.
        for (const auto& [key, uses] : edge_uses)
            if (uses != 2) {
                locked_[static_cast<uint32_t>(key >> 32)] = true;
                locked_[static_cast<uint32_t>(key & 0xFFFFFFFFu)] = true;
            }
        // Which sides of the box each spot lies on: a move may not take a spot off one.
        const glm::vec3 lo = box.position, hi = box.end();
        // Bits 0 to 2 mark the low x, y and z sides, bits 3 to 5 the high ones. A spot at lowest x
        // and highest z gets 1 + 32 = 33; on a flat model a spot has both bits of the flat axis.
        sides_.assign(spots, 0);
        for (size_t s = 0; s < spots; ++s)
            for (int k = 0; k < 3; ++k) {
                if (spot_pos_[s][k] <= lo[k] + cell) sides_[s] |= 1u << k;
                if (spot_pos_[s][k] >= hi[k] - cell) sides_[s] |= 8u << k;
            }
        // Has to come last: finding a move reads the quadrics, locks, side masks and triangle
        // lists filled above.
        for (uint32_t s = 0; s < spots; ++s) push_best(s);
        return true;
    }

    static glm::vec3 safe_normal(const glm::vec3& n) {
        const float l = glm::length(n);
        return l > 1e-12f && std::isfinite(l) ? n / l : glm::vec3(0, 1, 0);
    }
    static uint64_t edge_key(uint32_t a, uint32_t b) {
        // Putting the smaller spot first gives both directions one key, so 7-3 and 3-7 count as
        // the same edge.
        if (a > b) std::swap(a, b);
        return static_cast<uint64_t>(a) << 32 | b;
    }
    uint32_t spot(uint32_t tri, int corner) const { return wedge_spot_[tris_[tri].w[corner]]; }
    bool has_spot(uint32_t tri, uint32_t s) const {
        return spot(tri, 0) == s || spot(tri, 1) == s || spot(tri, 2) == s;
    }

    // Drops dead triangles from a spot's list and returns it.
    std::vector<uint32_t>& live_tris(uint32_t s) {
        // Pruning happens on access, as a collapse flags triangles without removing them from the
        // neighbours' lists. The returned reference is to the stored list itself.
        auto& list = tris_of_[s];
        list.erase(std::remove_if(list.begin(), list.end(), [&](uint32_t t) { return tris_[t].dead; }), list.end());
        return list;
    }
    void neighbours(uint32_t s, std::vector<uint32_t>* out) {
        out->clear();
        for (uint32_t t : live_tris(s))
            for (int k = 0; k < 3; ++k)
                if (spot(t, k) != s) out->push_back(spot(t, k));
        // The sorted, duplicate-free result is what lets the validity test compare two
        // neighbourhoods in a single pass.
        std::sort(out->begin(), out->end());
        out->erase(std::unique(out->begin(), out->end()), out->end());
    }

    float error_of(uint32_t u, uint32_t v) const {
        // Measures u's planes at v's position, so u to v and v to u usually cost different
        // amounts. Distances of 3 and 4 to two planes give an error of 5.
        const double e = quadric_[u].eval(glm::dvec3(spot_pos_[v]));
        return static_cast<float>(std::sqrt(std::max(e, 0.0)));
    }

    // Whether spot u may move onto spot v; `wedge` gets the wedge of v that u's corners take.
    bool valid(uint32_t u, uint32_t v, uint32_t* wedge) {
        // Cheap tests come first and the per-face geometry last. v may be locked, since it stays
        // where it is; u may not.
        if (!alive_[u] || !alive_[v] || locked_[u] || u == v) return false;
        // Every side u lies on must also be a side of v. A spot with mask 1 may move to one with
        // mask 3, but not the other way round.
        if ((sides_[u] & ~sides_[v]) != 0) return false;
        const uint32_t wu = wedges_of_[u][0];
        uint32_t wv = UINT32_MAX;
        int shared = 0;
        for (uint32_t t : live_tris(u)) {
            if (!has_spot(t, v)) continue;
            ++shared;
            for (int k = 0; k < 3; ++k)
                if (spot(t, k) == v) {
                    // The triangles on the edge must agree on v's wedge. If they use different
                    // ones, a seam passes through v there and u's corners would have no single
                    // wedge to take.
                    if (wv != UINT32_MAX && wv != tris_[t].w[k]) return false;
                    wv = tris_[t].w[k];
                }
        }
        if (shared != 2 || wv == UINT32_MAX) return false;
        if (has_colors_ && !same_color(in_.colors[wedge_first_[wu]], in_.colors[wedge_first_[wv]], SHADE_TOLERANCE))
            return false;
        // The two spots may share only the two corners across their edge.
        neighbours(u, &nu_);
        neighbours(v, &nv_);
        int common = 0;
        // Merge walk over two sorted lists, counting equal entries. A third common neighbour would
        // leave surplus faces on one edge after the move, breaking the two-faces-per-edge
        // topology.
        for (size_t i = 0, j = 0; i < nu_.size() && j < nv_.size();) {
            if (nu_[i] < nv_[j]) ++i;
            else if (nu_[i] > nv_[j]) ++j;
            else ++common, ++i, ++j;
        }
        if (common != 2) return false;
        // No face folds over, flattens or turns by more than the split angle.
        const glm::vec3 to = spot_pos_[v];
        // The list was already pruned above, so it holds no dead triangles. Faces containing v are
        // skipped because the collapse removes them.
        for (uint32_t t : tris_of_[u]) {
            if (has_spot(t, v)) continue;
            glm::vec3 p[3], q[3];
            for (int k = 0; k < 3; ++k) {
                p[k] = spot_pos_[spot(t, k)];
                q[k] = spot(t, k) == u ? to : p[k];
            }
            const glm::vec3 before = face_normal(p[0], p[1], p[2]), after = face_normal(q[0], q[1], q[2]);
            const float lb = glm::length(before), la = glm::length(after);
            // The limit scales with the squared diagonal, as areas do, and the negated form also
            // refuses NaN.
            if (!(la > 1e-12f * diagonal_ * diagonal_)) return false;
            // Compares the cosine of the turn without dividing by the lengths. A face that had no
            // area before has no direction to keep, so it skips this test.
            if (lb > 0.0f && glm::dot(before, after) < cos_split_ * lb * la) return false;
        }
        *wedge = wv;
        return true;
    }

    // Queues spot s's cheapest valid move.
    void push_best(uint32_t s) {
        // Raised before the early return, so entries already queued for this spot become stale
        // even when no new move is found.
        ++stamp_[s];
        if (!alive_[s] || locked_[s]) return;
        std::vector<uint32_t> around;
        neighbours(s, &around);
        std::vector<std::pair<float, uint32_t>> moves;
        for (uint32_t v : around) moves.emplace_back(error_of(s, v), v);
        // Equal errors are ordered by spot index, which keeps the choice repeatable. The validity
        // test is costlier than the error, so it runs from the cheapest move up and stops at the
        // first that passes.
        std::sort(moves.begin(), moves.end());
        uint32_t wedge = 0;
        for (const auto& [e, v] : moves)
            if (valid(s, v, &wedge)) {
                heap_.push(Candidate{e, s, v, stamp_[s]});
                return;
            }
    }

    // Collapses until `target` triangles are left; false when nothing more can go.
    bool collapse_until(size_t target) {
        // Each collapse removes two triangles, so the count can end one below the target: from
        // 1001 with a target of 500 it stops at 499.
        while (live_ > target) {
            if (heap_.empty()) return false;
            const Candidate c = heap_.top();
            // The top has the smallest error, so all other entries are over the limit too. It is
            // left in the heap.
            if (c.error > max_error_allowed_) return false;
            heap_.pop();
            // A newer evaluation of this spot has replaced the entry, or the spot itself is gone.
            if (c.stamp != stamp_[c.u]) continue;
            uint32_t wedge = 0;
            // The stamp covers changes around u, but v's neighbourhood may have changed through a
            // collapse that did not touch u. The move is therefore checked again, with slight
            // slack for rounding, and u gets a fresh candidate if it fails.
            if (!valid(c.u, c.v, &wedge) || error_of(c.u, c.v) > c.error * 1.0001f + 1e-30f) {
                push_best(c.u);
                continue;
            }
            collapse(c.u, c.v, wedge);
            max_error_ = std::max(max_error_, c.error);
        }
        return true;
    }

    void collapse(uint32_t u, uint32_t v, uint32_t wedge) {
        // The validity test must have just accepted this move and supplied the wedge: u then has a
        // single wedge, and two triangles lie on the edge.
        const uint32_t wu = wedges_of_[u][0];
        std::vector<uint32_t> touched;
        for (uint32_t t : live_tris(u)) {
            for (int k = 0; k < 3; ++k) touched.push_back(spot(t, k));
            if (has_spot(t, v)) {
                tris_[t].dead = true;
                --live_;
                continue;
            }
            for (auto& w : tris_[t].w)
                if (w == wu) w = wedge;
            // Surviving faces of u now belong to v. This appends to v's list while u's is being
            // walked, which works because they are separate vectors.
            tris_of_[v].push_back(t);
        }
        tris_of_[u].clear();
        alive_[u] = false;
        // v inherits u's planes, so later errors are still measured against the original faces and
        // not the already simplified ones.
        quadric_[v].add(quadric_[u]);
        // Holds the corners of all u's former faces, v included. Their surroundings changed, so
        // each one is evaluated again, once.
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
        for (uint32_t s : touched)
            if (s != u) push_best(s);
    }

    // The live triangles as a surface; corners whose face leans past the split angle from
    // their wedge's normal get a normal of their own from the faces near that lean.
    Surface emit() {
        // Reads the working state without changing it, so collapsing can resume afterwards for the
        // next level.
        Surface out;
        out.primitive = Surface::Primitive::TRIANGLES;
        out.material = in_.material;
        out.name = in_.name;
        std::vector<uint32_t> index_of(wedge_first_.size(), UINT32_MAX);
        // Split vertices are shared by wedge and normal rounded to thousandths: corners of one
        // wedge with x components 0.7071 and 0.7072 both round to 707 and can use the same vertex.
        std::map<std::pair<uint32_t, std::array<int, 3>>, uint32_t> split;
        auto add_vertex = [&](uint32_t w, const glm::vec3& normal) {
            const uint32_t f = wedge_first_[w];
            // Welded vertices all take their spot's position, which closes the tiny gaps that
            // welding accepted.
            out.positions.push_back(spot_pos_[wedge_spot_[w]]);
            if (has_normals_) out.normals.push_back(normal);
            if (has_colors_) out.colors.push_back(in_.colors[f]);
            return static_cast<uint32_t>(out.positions.size() - 1);
        };
        for (uint32_t t = 0; t < tris_.size(); ++t) {
            if (tris_[t].dead) continue;
            const glm::vec3 fn = safe_normal(face_normal(spot_pos_[spot(t, 0)], spot_pos_[spot(t, 1)], spot_pos_[spot(t, 2)]));
            for (uint32_t w : tris_[t].w) {
                if (has_normals_ && glm::dot(fn, wedge_normal_[w]) < cos_split_) {
                    glm::vec3 sum(0.0f);
                    for (uint32_t o : tris_of_[wedge_spot_[w]]) {
                        if (tris_[o].dead) continue;
                        if (tris_[o].w[0] != w && tris_[o].w[1] != w && tris_[o].w[2] != w) continue;
                        const glm::vec3 on = face_normal(spot_pos_[spot(o, 0)], spot_pos_[spot(o, 1)], spot_pos_[spot(o, 2)]);
                        // The cross product is added unnormalised, so larger faces weigh more. A
                        // face with area passes this test against itself; the fallback to its own
                        // normal covers a sum that comes out as zero.
                        if (glm::dot(safe_normal(on), fn) >= cos_split_) sum += on;
                    }
                    const glm::vec3 n = glm::length(sum) > 0.0f ? glm::normalize(sum) : fn;
                    const std::array<int, 3> key{int(std::lround(n.x * 1000)), int(std::lround(n.y * 1000)),
                                                 int(std::lround(n.z * 1000))};
                    auto it = split.find({w, key});
                    if (it == split.end()) it = split.emplace(std::pair{w, key}, add_vertex(w, n)).first;
                    out.indices.push_back(it->second);
                    continue;
                }
                // Vertices are created at first use, so wedges no longer used by a live triangle
                // leave none behind.
                if (index_of[w] == UINT32_MAX) index_of[w] = add_vertex(w, wedge_normal_[w]);
                out.indices.push_back(index_of[w]);
            }
        }
        return out;
    }

    const Surface& in_;
    const LodOptions& o_;
    bool has_normals_ = false, has_colors_ = false;
    float diagonal_ = 0.0f, max_error_allowed_ = 0.0f, max_error_ = 0.0f;
    float cos_merge_ = 1.0f, cos_split_ = 0.5f;
    std::vector<glm::vec3> spot_pos_;
    std::vector<std::vector<uint32_t>> wedges_of_;
    // Both are indexed by wedge: the input vertex that founded it, which supplies its colour, and
    // the spot it sits on.
    std::vector<uint32_t> wedge_first_, wedge_spot_;
    std::vector<glm::vec3> wedge_normal_;
    std::vector<Tri> tris_;
    std::vector<std::vector<uint32_t>> tris_of_;
    std::vector<Quadric> quadric_;
    std::vector<bool> locked_, alive_;
    std::vector<uint8_t> sides_;
    std::vector<uint32_t> stamp_;
    std::priority_queue<Candidate, std::vector<Candidate>, std::greater<Candidate>> heap_;
    size_t live_ = 0;
    // Scratch lists for the validity test, kept as members so their memory is reused between
    // calls.
    std::vector<uint32_t> nu_, nv_;
};

}  // namespace

std::vector<LodSurface> simplify_surface(const Surface& s, const LodOptions& options) {
    return Simplifier(s, options).run();
}

int generate_lods(Mesh& mesh, const LodOptions& options) {
    std::vector<std::vector<LodSurface>> per_surface;
    size_t levels = 0;
    for (int i = 0; i < mesh.surface_count(); ++i) {
        per_surface.push_back(simplify_surface(mesh.surface(i), options));
        levels = std::max(levels, per_surface.back().size());
    }
    std::vector<MeshLod> lods;
    // Taken from the mesh's stored box, so that has to be up to date before this call.
    const float diagonal = glm::length(mesh.aabb().size);
    float distance = 0.0f;
    for (size_t k = 0; k < levels; ++k) {
        auto level = std::make_shared<Mesh>();
        float error = 0.0f;
        for (int i = 0; i < mesh.surface_count(); ++i) {
            const auto& own = per_surface[i];
            if (own.empty()) {
                // The full surface adds no error, so it does not push the level's distance out.
                level->add_surface(mesh.surface(i));
                continue;
            }
            // A surface with two levels supplies its second one for every deeper level of the
            // mesh.
            const LodSurface& l = own[std::min(k, own.size() - 1)];
            level->add_surface(l.surface);
            error = std::max(error, l.error);
        }
        // With a diagonal of 10, errors of 0.03, 0.15 and 0.18 ask for distances 10, 50 and 60.
        // The first is raised to 20 by the minimum, the second stays 50, and the third becomes 75
        // by the step. The rising order matters because the level lookup stops at the first
        // distance not yet reached.
        distance = std::max({error / LOD_ERROR_PER_DISTANCE, LOD_MIN_DIAGONALS * diagonal, distance * LOD_DISTANCE_STEP});
        lods.push_back(MeshLod{level, distance});
    }
    // Also runs when no level was made, which empties any earlier list.
    mesh.set_lods(std::move(lods));
    return static_cast<int>(levels);
}

}  // namespace virla
