/*
 * Builds a worn cape from formulas and hangs it on the chest bone. The create method measures the
 * body, takes a mesh from the cache or builds one, makes a small skeleton whose bones match the
 * skin's binds, and hands the joints to the flutter that moves them. The sheet, its bones and the
 * spark positions all come from the same surface function, so a change there moves them together.
 * Fits, meshes, emblems and materials live in caches shared by all capes. Sparks are added once
 * the cape is inside the tree.
 */
#include "game/character/cape_model.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>

#include "art/art_registry.h"
#include "core/defs/item_def.h"
#include "core/util/format.h"
#include "game/character/armor_meshes.h"
#include "game/character/mesh_tools.h"
#include "game/vfx/fx_kit.h"
#include "game/vfx/upgrade_glow.h"

namespace virla {

namespace {

constexpr float PI = 3.14159265358979f;

Color to_color(const DataColor& c) { return Color(c.r, c.g, c.b, 1.0f); }

float smoothstep(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// The joints are kept with the mesh because the bones made for a new cape must rest exactly where
// the skin's binds expect them.
struct CachedMesh {
    MeshPtr mesh;
    SkinPtr skin;
    std::vector<std::vector<glm::vec3>> joints;
};

// Allocated once and not destroyed, so it stays usable while other statics are torn down at exit.
// References to its elements survive later insertions, which fit() relies on when it returns one.
std::unordered_map<std::string, CapeModel::Fit>& fit_cache() {
    static auto& c = *new std::unordered_map<std::string, CapeModel::Fit>();
    return c;
}
std::unordered_map<std::string, CachedMesh>& mesh_cache() {
    static auto& c = *new std::unordered_map<std::string, CachedMesh>();
    return c;
}
std::map<std::string, TexturePtr>& emblem_cache() {
    static auto& c = *new std::map<std::string, TexturePtr>();
    return c;
}
// The base energy is stored apart because the flutter overwrites the material's own emission
// energy on every step.
struct CachedMaterial {
    std::shared_ptr<StandardMaterial> material;
    float energy = 0.0f;
};
std::unordered_map<std::string, CachedMaterial>& material_cache() {
    static auto& c = *new std::unordered_map<std::string, CachedMaterial>();
    return c;
}

// --- Signed distances (negative inside) ---
float circle(const glm::vec2& p, const glm::vec2& c, float r) { return glm::length(p - c) - r; }
// With a half size of 1 by 1 at the origin, the point (2, 0) gives 1 and the point (0.5, 0) gives
// -0.5, the distance to the nearest edge.
float box(const glm::vec2& p, const glm::vec2& c, const glm::vec2& h) {
    const glm::vec2 q = glm::abs(p - c) - h;
    return glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f);
}
// Removes the hole from a shape: a point inside the hole gets a positive value and so counts as
// outside.
float cut(float d, float hole) { return std::max(d, -hole); }
glm::vec2 turned(const glm::vec2& p, float ccw) {
    // The point in the frame of a figure turned `ccw` radians counter-clockwise.
    const float c = std::cos(-ccw), s = std::sin(-ccw);
    return glm::vec2(c * p.x - s * p.y, s * p.x + c * p.y);
}
float star(const glm::vec2& p, const glm::vec2& c, float R) {
    const glm::vec2 d = p - c;
    const float a = std::atan2(d.x, d.y);  // from the up axis
    // The cosine peaks every 72 degrees, which makes five points with the first one straight up.
    // The radius runs from 0.45 R in the valleys to R at the tips, so R = 0.24 gives 0.108 to
    // 0.24.
    const float k = std::pow(std::abs(std::cos(2.5f * a)), 4.0f);
    return glm::length(d) - R * (0.45f + 0.55f * k);
}

// Y points up here. Parts are joined with min, intersected with max and pierced with cut. An
// unknown or empty style falls through to the plain ring and dot at the end.
float figure(const std::string& style, const glm::vec2& p) {
    if (style == "leaf") {
        const glm::vec2 q = turned(p, 0.5f);
        // The overlap of two circles of radius 0.85, set 0.45 to either side, leaves a pointed
        // lens 0.8 wide. The slot cut on the next line is its vein.
        const float lens = std::max(circle(q, {-0.45f, 0}, 0.85f), circle(q, {0.45f, 0}, 0.85f));
        return cut(lens, box(q, {0, 0}, {0.03f, 0.75f}));
    }
    if (style == "crown") {
        float d = box(p, {0, -0.42f}, {0.62f, 0.16f});
        for (float x0 : {-0.55f, 0.0f, 0.55f}) {
            const float side = std::abs(p.x - x0);
            // The divisor turns the value of the slanted edge into a true distance, so the soft
            // edge of the texture is as wide there as on straight sides.
            const float spike = std::max({-0.3f - p.y, (p.y - 0.6f + 2.1f * side) / std::sqrt(1.0f + 2.1f * 2.1f), side - 0.3f});
            d = std::min({d, spike, circle(p, {x0, 0.66f}, 0.09f)});
        }
        return d;
    }
    if (style == "flame") {
        float d = circle(p, {0, -0.42f}, 0.4f);
        const glm::vec3 tongues[] = {{0, 1.0f, 0.3f}, {-0.3f, 0.78f, 0.2f}, {0.32f, 0.82f, 0.2f}, {-0.6f, 0.42f, 0.16f}, {0.62f, 0.46f, 0.16f}};
        for (const auto& t : tongues) {
            const float top = t.y;
            // Runs from 0 at the foot of the tongue to 1 at its tip. The centre line leans out
            // with it while the half width shrinks to nothing.
            const float f = std::clamp((p.y + 0.42f) / (top + 0.42f), 0.0f, 1.0f);
            const float cx = t.x * std::pow(f, 0.8f);
            const float hw = t.z * std::pow(1.0f - f, 0.75f);
            const float tongue = std::max({std::abs(p.x - cx) - hw, -0.42f - p.y, p.y - top});
            d = std::min(d, tongue);
        }
        return d;
    }
    if (style == "diamond") {
        // The length of the gradient of the expression below. Dividing by it gives a distance in
        // the figure's units and not a plain ratio.
        const float k = std::sqrt(1.0f / (0.62f * 0.62f) + 1.0f / (0.81f));
        float d = (std::abs(p.x) / 0.62f + std::abs(p.y) / 0.9f - 1.0f) / k;
        d = cut(d, std::abs(p.y - 0.25f) - 0.025f);
        d = cut(d, std::abs(p.x) - 0.025f);
        return d;
    }
    if (style == "shield") {
        const float top = box(p, {0, 0.35f}, {0.62f, 0.38f});
        // Two large circles meet to form the tip. At y = 0.35 their overlap is 0.6 to either side,
        // close to the 0.62 of the box above, so the outline runs on almost without a step.
        const float point = std::max({p.y - 0.35f, circle(p, {-0.55f, 0.35f}, 1.15f), circle(p, {0.55f, 0.35f}, 1.15f)});
        return cut(std::min(top, point), box(p, {0, 0.15f}, {0.04f, 0.5f}));
    }
    if (style == "feather") {
        const glm::vec2 q = turned(p, -0.6f);
        const float y = std::clamp(q.y / 0.95f, -1.0f, 1.0f);
        // The outline is an ellipse, widest in the middle. The max keeps rounding from handing the
        // root a negative number.
        const float hw = 0.3f * std::sqrt(std::max(0.0f, 1.0f - y * y));
        const float vane = std::max(std::abs(q.x) - hw, std::abs(q.y) - 0.95f);
        return cut(vane, box(q, {0, 0}, {0.025f, 1.0f}));
    }
    if (style == "moon") {
        const float crescent = cut(circle(p, {0, 0}, 0.75f), circle(p, {0.32f, 0.2f}, 0.62f));
        return std::min(crescent, star(p, {0.38f, -0.28f}, 0.24f));
    }
    // plain
    return std::min(std::abs(glm::length(p) - 0.5f) - 0.09f, circle(p, {0, 0}, 0.16f));
}

// Pushes to all five arrays at once, so one index means the same vertex in each of them.
void add_vertex(Surface& s, const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv, const CapeModel::Weights& w) {
    s.positions.push_back(p);
    s.normals.push_back(n);
    s.uvs.push_back(uv);
    s.bones.push_back(w.bones);
    s.weights.push_back(w.weights);
}

// A rectangular patch of the cape, given in its u (side to side) and v (collar to hem)
// coordinates. The lift runs along the outward normal and may be negative. Zero cells mean that
// the count follows from the patch size.
struct Sheet {
    glm::vec2 at{0.0f};
    glm::vec2 size{1.0f};
    float lift = 0.0f;
    bool outside = true;
    glm::ivec2 cells{0};
    bool local_uv = false;
    bool mantle = false;
    bool wavy = false;
};

void add_sheet(const CapeModel::Fit& fit, const Sheet& sh, Surface& s) {
    // At least one cell, or a narrow trim strip would round down to no faces.
    const int cx = sh.cells.x > 0 ? sh.cells.x : std::max(1, static_cast<int>(std::lround(CapeModel::GRID_X * sh.size.x)));
    const int cy = sh.cells.y > 0 ? sh.cells.y : std::max(1, static_cast<int>(std::lround(CapeModel::GRID_Y * sh.size.y)));
    const uint32_t base = static_cast<uint32_t>(s.positions.size());
    for (int j = 0; j <= cy; ++j) {
        for (int i = 0; i <= cx; ++i) {
            const float a = static_cast<float>(i) / cx, b = static_cast<float>(j) / cy;
            // Patches may reach past the edge of the cape. Their outer vertices then collapse onto
            // the border instead of hanging beyond it.
            const float u = std::clamp(sh.at.x + sh.size.x * a, 0.0f, 1.0f);
            const float v = std::clamp(sh.at.y + sh.size.y * b, 0.0f, 1.0f);
            // A mantle vertex is translated to the height on the cape that it hangs over. Normal
            // and weights use that height, so the mantle moves with the cloth beneath it.
            const float hang = sh.mantle ? CapeModel::mantle_hang(u, v, sh.wavy) : v;
            const glm::vec3 n = CapeModel::normal(fit, u, hang);
            const glm::vec3 p = (sh.mantle ? CapeModel::mantle_point(fit, u, v, sh.wavy) : CapeModel::point(fit, u, v)) + n * sh.lift;
            add_vertex(s, p, sh.outside ? n : -n, sh.local_uv ? glm::vec2(a, b) : glm::vec2(u, hang), CapeModel::weights(u, hang));
        }
    }
    const uint32_t row = static_cast<uint32_t>(cx + 1);
    for (int j = 0; j < cy; ++j) {
        for (int i = 0; i < cx; ++i) {
            const uint32_t a = base + static_cast<uint32_t>(j) * row + static_cast<uint32_t>(i);
            // Counter-clockwise seen from the face's own side.
            if (sh.outside) {
                s.indices.insert(s.indices.end(), {a, a + 1, a + row, a + 1, a + row + 1, a + row});
            } else {
                s.indices.insert(s.indices.end(), {a, a + row, a + 1, a + 1, a + row, a + row + 1});
            }
        }
    }
}

// Copies a small solid onto the cape. All its vertices get the same weights, so it rides along
// rigidly where the cloth around it bends.
void add_shape(Surface& s, const Surface& shape, const glm::vec3& at, const glm::quat& turn, const glm::vec3& stretch,
               const CapeModel::Weights& w) {
    const uint32_t base = static_cast<uint32_t>(s.positions.size());
    const glm::mat3 R = glm::mat3_cast(turn);
    const glm::mat3 S(glm::vec3(stretch.x, 0, 0), glm::vec3(0, stretch.y, 0), glm::vec3(0, 0, stretch.z));
    // The inverse transpose keeps normals perpendicular under an uneven stretch. No component of
    // the stretch may be zero, or the matrix has no inverse.
    const glm::mat3 N = glm::transpose(glm::inverse(R * S));
    for (size_t v = 0; v < shape.positions.size(); ++v) {
        const glm::vec3 n = v < shape.normals.size() ? glm::normalize(N * shape.normals[v]) : glm::vec3(0, 1, 0);
        add_vertex(s, at + R * (S * shape.positions[v]), n, v < shape.uvs.size() ? shape.uvs[v] : glm::vec2(0.0f), w);
    }
    for (uint32_t i : shape.indices) s.indices.push_back(base + i);
}

void add_brooches(const CapeModel::Fit& fit, const std::string& rarity, Surface& discs, Surface& gems) {
    const bool rare = CapeModel::is_rare(rarity);
    const float r = CapeModel::brooch_radius(rarity);
    const Surface disc = primitives::cylinder(r, 1.08f * r, 0.35f * r, 16, 1, true, true);
    const Surface gem = primitives::sphere(0.5f * r, 0.7f * r, 12, 6);
    for (float u : {0.06f, 0.94f}) {
        glm::vec3 place;
        float hang;
        // On rare and legendary capes the mantle covers the collar, so the brooch has to sit on
        // the mantle to be seen.
        if (rare) {
            hang = CapeModel::mantle_hang(u, 0.12f, false);
            place = CapeModel::mantle_point(CapeModel::Fit(fit), u, 0.12f, false);
        } else {
            hang = 0.02f;
            place = CapeModel::point(fit, u, 0.02f);
        }
        const glm::vec3 n = CapeModel::normal(fit, u, hang);
        const CapeModel::Weights w = CapeModel::weights(u, hang);
        const glm::quat turn = MeshTools::shortest_arc(glm::vec3(0, 1, 0), n);
        add_shape(discs, disc, place + n * (0.012f + 0.2f * r), turn, glm::vec3(1.0f), w);
        // The gem is lifted further than the disc: for r = 0.05 the offsets are 0.0345 and 0.022.
        if (rare) add_shape(gems, gem, place + n * (0.012f + 0.45f * r), turn, glm::vec3(1.0f), w);
    }
}

}  // namespace

CapeModel::CapeModel() : BoneAttachment3D(BONE, "Cape") {}

bool CapeModel::is_rare(const std::string& rarity) { return rarity == "rare" || rarity == "legendary"; }

float CapeModel::brooch_radius(const std::string& rarity) {
    if (rarity == "magic") return 0.03f;
    if (rarity == "rare") return 0.05f;
    if (rarity == "legendary") return 0.062f;
    return 0.028f;
}

CapeModel::StyleFx CapeModel::style_fx(const std::string& style) {
    // The second value is the vertical gravity of the sparks: flame sparks rise at 1.1, diamond
    // sparks sink at -0.35. The plain entry must stay, as unknown styles fall back on it.
    static const std::map<std::string, StyleFx> table = {
        {"plain", {Color(1.0f, 0.85f, 0.5f, 1.0f), -0.25f}},   {"leaf", {Color(0.62f, 1.0f, 0.55f, 1.0f), 0.12f}},
        {"crown", {Color(1.0f, 0.82f, 0.35f, 1.0f), 0.2f}},    {"flame", {Color(1.0f, 0.45f, 0.15f, 1.0f), 1.1f}},
        {"diamond", {Color(0.6f, 0.95f, 1.0f, 1.0f), -0.35f}}, {"shield", {Color(1.0f, 0.6f, 0.25f, 1.0f), 0.35f}},
        {"feather", {Color(1.0f, 0.8f, 0.4f, 1.0f), 0.18f}},   {"moon", {Color(1.0f, 0.95f, 0.75f, 1.0f), 0.06f}},
    };
    auto it = table.find(style);
    return it == table.end() ? table.at("plain") : it->second;
}

Color CapeModel::shine_color(const ItemDef& def, int forge) {
    // From forge level 7 the tier colour replaces the item's own glow.
    if (forge >= 7) return UpgradeGlow::_tier_color(forge, UpgradeGlow::DEFAULT_COLOR);
    return to_color(def.model_glow);
}

// The skin's binds, the cape's bones and the hem sparks all use this name, so its format must be
// the same for all three.
std::string CapeModel::bone_name(int chain, int bone) { return strf("Cape_%d_%d", {chain, bone}); }

// Measured once per body key. A skeleton without the chest bone keeps the default basis, and the
// hem is then measured from the origin.
const CapeModel::Fit& CapeModel::fit(Skeleton3D& skeleton) {
    const std::string key = ArmorPieces::body_key(skeleton);
    auto& cache = fit_cache();
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    Fit f;
    const auto& pose = ArmorPieces::reference_pose(skeleton);
    const int chest = skeleton.find_bone(BONE);
    glm::vec3 chest_at(0.0f);
    if (chest >= 0) {
        f.basis = MeshTools::orthonormalized(glm::mat3(pose[chest]));
        chest_at = glm::vec3(pose[chest][3]);
    }
    const int foot = skeleton.find_bone("LeftFoot");
    // The hem height is taken relative to the chest, since the whole cape is laid out from that
    // bone.
    if (foot >= 0) f.bottom = pose[foot][3].y + HEM_LIFT - chest_at.y;
    const int la = skeleton.find_bone("LeftUpperArm"), ra = skeleton.find_bone("RightUpperArm");
    const float shoulders = la >= 0 && ra >= 0 ? 0.5f * std::abs(pose[la][3].x - pose[ra][3].x) : 0.0f;
    if (const art::MeshAsset* ref = art::ArtRegistry::mesh(FIT_MESH); ref && ref->mesh && ref->mesh->surface_count() > 0) {
        const auto& positions = ref->mesh->surface(0).positions;
        std::vector<glm::vec3> pts;
        for (const auto& p : positions) pts.push_back(p);  // modelled in the upper chest's frame
        float top = -1e30f, low = 1e30f;
        // Only the strip near the spine counts for the height, so shoulders and sleeves cannot
        // raise the top.
        for (const auto& p : pts)
            if (std::abs(p.x) < 0.1f) {
                top = std::max(top, p.y);
                low = std::min(low, p.y);
            }
        // Also false when no vertex lay in the strip, as top is then far below low. The defaults
        // for the back stay in that case.
        if (top > low + 0.1f) {
            float su = 0, sl = 0;
            int nu = 0, nl = 0;
            float half = 0.0f;
            for (const auto& p : pts) {
                if (std::abs(p.x) < 0.1f) {
                    if (p.y >= top - 0.03f && p.y <= top + 1.0f) su += p.z, ++nu;
                    if (p.y >= low - 1.0f && p.y <= low + 0.03f) sl += p.z, ++nl;
                }
                if (p.y > top - 0.06f) half = std::max(half, std::abs(p.x));
            }
            const float upper = nu ? su / nu : -0.13f;
            const float lower = nl ? sl / nl : -0.13f;
            f.top = top;
            f.back = upper;
            // How far the back recedes per unit of descent. With z = -0.10 above, -0.16 below and
            // 0.4 between them the slope is 0.15. The minimum lets the cape lean away even from an
            // upright back.
            f.slope = std::max((upper - lower) / (top - low), 0.04f);
            f.half = half;
            f.drop = top - low;
        }
    }
    // Arms set wider than the reference mesh still get covered.
    f.half = std::max(f.half, shoulders);
    return cache.emplace(key, f).first->second;
}

// The surface all else is built on: u runs from side to side, v from collar to hem, and the result
// is relative to the chest. Smaller z means further behind the body.
glm::vec3 CapeModel::point(const Fit& fit, float u, float v) {
    const float s = 2.0f * u - 1.0f;
    const float y = fit.top + (fit.bottom - fit.top) * v;
    // The exponent below 1 widens the cape quickly under the collar and then more slowly. The max
    // keeps a negative v out of the power, where the result would not be a number.
    const float h = glm::mix(1.15f * fit.half, FLARE * fit.half, std::pow(std::max(v, 0.0f), 0.7f));
    const float drop = fit.top - y;
    // Follows the measured back as far as it reaches, then falls away at a gentler 0.05, with a
    // slight curve that grows towards the hem.
    float z = fit.back - fit.slope * std::min(drop, fit.drop) - 0.05f * std::max(drop - fit.drop, 0.0f) - 0.05f * v * v;
    // The square brings both side edges forward around the body and leaves the middle alone. At
    // the hem 45% of the effect remains.
    z += WRAP * s * s * (1.0f - 0.55f * v);
    // The folds fade in below the collar, which stays smooth up to v = 0.04.
    z += FOLD * std::sin(4.5f * PI * s + 0.6f) * smoothstep(0.04f, 1.0f, v);
    return glm::vec3(s * h, y, z);
}

glm::vec3 CapeModel::normal(const Fit& fit, float u, float v) {
    auto c = [](float x) { return std::clamp(x, 0.0f, 1.0f); };
    // Clamping makes the difference one-sided at the borders, so the normal there still comes from
    // points on the cape.
    const glm::vec3 du = point(fit, c(u + 0.01f), v) - point(fit, c(u - 0.01f), v);
    const glm::vec3 dv = point(fit, u, c(v + 0.01f)) - point(fit, u, c(v - 0.01f));
    glm::vec3 n = glm::cross(du, dv);
    if (glm::length(n) < 1e-12f) return glm::vec3(0, 0, -1);
    n = glm::normalize(n);
    // The outside of a cape faces backwards, so a normal pointing forward is turned round,
    // whichever way the cross product came out.
    return n.z > 0.0f ? -n : n;
}

// Shares a vertex between two neighbouring chains and up to two bones along them. For u = 0.3 and
// v = 0.2 chains 1 and 2 get 0.8 and 0.2, and bones 1 and 0 get 0.7 and 0.3. That makes 0.56,
// 0.24, 0.14 and 0.06 on bones 7, 6, 13 and 12, with a sum of 1.
CapeModel::Weights CapeModel::weights(float u, float v) {
    const float cu = 4.0f * u;
    // At u = 1 this gives chain 3 with a fraction of 1, so the full weight lands on the last chain
    // and no sixth one is addressed.
    const int c0 = std::min(static_cast<int>(cu), 3);
    const float fc = cu - c0;
    const float sv = 6.0f * v;
    const int k = std::min(static_cast<int>(sv), 5);
    const float fk = sv - k;
    std::vector<std::pair<int, float>> along;
    // Just below a joint the bone above helps out: half the weight at the joint itself, none from
    // the middle of the bone on. The top bone has none above it.
    if (fk < 0.5f && k > 0) {
        along = {{k, 0.5f + fk}, {k - 1, 0.5f - fk}};
    } else {
        along = {{k, 1.0f}};
    }
    Weights w;
    int n = 0;
    for (const auto& [chain, cw] : {std::pair<int, float>{c0, 1.0f - fc}, std::pair<int, float>{c0 + 1, fc}}) {
        for (const auto& [bone, bw] : along) {
            if (n >= 4) break;
            // The flat index must follow the order in which build_mesh adds the binds, chain by
            // chain and from the top down.
            w.bones[n] = static_cast<uint16_t>(6 * chain + bone);
            w.weights[n] = cw * bw;
            ++n;
        }
    }
    return w;
}

float CapeModel::mantle_hang(float u, float v, bool wavy) {
    float h = MANTLE * v;
    // The wave grows with v, so the upper edge stays straight and the lower one swings by up to
    // 16%.
    if (wavy) h *= 1.0f + 0.16f * std::sin(9.0f * PI * u) * v;
    return h;
}

glm::vec3 CapeModel::mantle_point(const Fit& fit, float u, float v, bool wavy) {
    const float hang = mantle_hang(u, v, wavy);
    const float s = 2.0f * u - 1.0f;
    glm::vec3 p = point(fit, u, hang);
    // Wider than the cape and bent further forward at the sides, so that it lies over the
    // shoulders. The lift on the next line grows from 0.018 to 0.03 and keeps it off the cloth.
    p = glm::vec3(MANTLE_WIDTH * p.x, p.y, p.z + 0.045f * s * s);
    return p + normal(fit, u, hang) * (0.018f + 0.012f * v);
}

// The order in which surfaces are added matters: create passes the surface index to
// surface_material, which picks the material by it. The emblem and gems come last because lesser
// capes lack them.
CapeModel::Built CapeModel::build_mesh(const Fit& fit, const std::string& rarity) {
    const bool rare = is_rare(rarity);
    const bool wavy = rarity == "legendary";
    Surface cloth, lining, trims, emblem, gems;
    // Cloth and lining lie a little apart on either side of the surface, and the trims at 0.0045
    // lie outside both. Sheets at the same depth would flicker.
    add_sheet(fit, Sheet{{0, 0}, {1, 1}, 0.0015f, true}, cloth);
    add_sheet(fit, Sheet{{0, 0}, {1, 1}, -0.0015f, false}, lining);
    // Turns a trim width in length units into a fraction of u, taking 2.6 times the half width as
    // the cape's breadth. The next line does the same for the height.
    const float tu = TRIM / (2.6f * fit.half);
    const float tv = TRIM / std::abs(fit.top - fit.bottom);
    for (bool outside : {true, false}) {
        const float lift = outside ? 0.0045f : -0.0045f;
        add_sheet(fit, Sheet{{0, 1 - tv}, {1, tv + 0.012f}, lift, outside}, trims);
        add_sheet(fit, Sheet{{0, 0}, {tu, 1}, lift, outside}, trims);
        add_sheet(fit, Sheet{{1 - tu, 0}, {tu, 1}, lift, outside}, trims);
    }
    if (rare) {
        add_sheet(fit, Sheet{{0, 0}, {1, 1}, 0.003f, true, {16, 6}, false, true, wavy}, cloth);
        add_sheet(fit, Sheet{{0, 0}, {1, 1}, -0.0015f, false, {16, 6}, false, true, wavy}, lining);
        add_sheet(fit, Sheet{{0, 0.8f}, {1, 0.22f}, 0.0075f, true, {16, 2}, false, true, wavy}, trims);
        add_sheet(fit, Sheet{{0, 0.8f}, {1, 0.22f}, -0.0006f, false, {16, 2}, false, true, wavy}, trims);
    }
    add_brooches(fit, rarity, trims, gems);
    auto mesh = std::make_shared<Mesh>();
    cloth.name = "cloth";
    lining.name = "lining";
    trims.name = "trim";
    mesh->add_surface(std::move(cloth));
    mesh->add_surface(std::move(lining));
    mesh->add_surface(std::move(trims));
    if (rare) {
        const float du = EMBLEM_SIZE / (2.4f * fit.half);
        const float dv = EMBLEM_SIZE / std::abs(fit.top - fit.bottom);
        // Local texture coordinates run from 0 to 1 over this patch alone, so the emblem fills it
        // once.
        add_sheet(fit, Sheet{{EMBLEM_AT.x - du / 2, EMBLEM_AT.y - dv / 2}, {du, dv}, 0.009f, true, {10, 10}, true}, emblem);
        emblem.name = "emblem";
        gems.name = "gems";
        mesh->add_surface(std::move(emblem));
        mesh->add_surface(std::move(gems));
    }
    Built out;
    out.mesh = mesh;
    out.skin = std::make_shared<Skin>();
    out.joints.resize(COLUMNS);
    // A chain has one joint more than it has bones: the last one marks the hem and gives the
    // flutter the end of the lowest segment. The bones rest without rotation, so a bind pose just
    // moves the joint to the origin.
    for (int c = 0; c < COLUMNS; ++c) {
        for (int k = 0; k <= SEGMENTS; ++k)
            out.joints[c].push_back(point(fit, static_cast<float>(c) / (COLUMNS - 1), static_cast<float>(k) / SEGMENTS));
        for (int k = 0; k < SEGMENTS; ++k)
            out.skin->add_bind(bone_name(c, k), glm::translate(glm::mat4(1.0f), -out.joints[c][k]));
    }
    return out;
}

float CapeModel::emblem_distance(const std::string& style, const glm::vec2& p) {
    const float ring = std::abs(glm::length(p) - 0.9f) - 0.045f;
    // The factor shrinks the figure: what reaches 1.0 in its own units ends at 0.8, inside the
    // ring that starts at 0.855.
    return std::min(figure(style, p * 1.25f), ring);
}

// Draws white with the shape in the alpha channel, so one texture per style serves every colour;
// the material does the tinting.
TexturePtr CapeModel::emblem_texture(const std::string& style) {
    auto& cache = emblem_cache();
    auto it = cache.find(style);
    if (it != cache.end()) return it->second;
    const int n = EMBLEM_PIXELS;
    auto tex = Texture::create(n, n, Color(1, 1, 1, 0));
    const float half = n / 2.0f;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Samples at pixel centres and flips y, since rows count downwards and the figures
            // point up.
            const glm::vec2 p((x + 0.5f) / half - 1.0f, 1.0f - (y + 0.5f) / half);
            // Multiplying by half turns the distance into pixels. The outline itself gets an alpha
            // of 0.5 and fades out over half a pixel to either side.
            const float a = std::clamp(0.5f - half * emblem_distance(style, p), 0.0f, 1.0f);
            tex->set_pixel(x, y, Color(1, 1, 1, a));
        }
    tex->mipmaps = true;
    return cache.emplace(style, tex).first->second;
}

// Capes with the same item id, rarity and forge level share these materials, so changing one
// changes it for all of them. The item must have a definition. The energy handed back is the
// steady base and not the pulsing value of the moment.
std::shared_ptr<StandardMaterial> CapeModel::surface_material(const ItemPtr& item, int surface, float* energy) {
    const ItemDef& def = *item->def;
    const int forge = static_cast<int>(item->upgrade);
    const std::string key = strf("%s|%s|%d|%d", {def.id, item->rarity, surface, forge});
    auto& cache = material_cache();
    auto it = cache.find(key);
    if (it == cache.end()) {
        CachedMaterial cm;
        auto m = std::make_shared<StandardMaterial>();
        m->roughness = ROUGHNESS;
        const Color shine = shine_color(def, forge);
        switch (surface) {
            case CLOTH:
                m->albedo = to_color(def.model_cloth);
                break;
            case LINING:
                m->albedo = to_color(def.model_plate);
                break;
            case TRIMS:
                m->albedo = to_color(def.model_trim);
                // A common cape that was not forged keeps dull trims. At forge level 4 the energy
                // is 0.55 + 0.2 = 0.75.
                if (item->rarity != "common" || forge > 0) {
                    m->emission_enabled = true;
                    m->emission = shine;
                    cm.energy = 0.55f + 0.05f * forge;
                }
                break;
            case EMBLEM:
                m->albedo = shine;
                m->albedo_texture = emblem_texture(def.model_style.empty() ? "plain" : def.model_style);
                m->transparency = StandardMaterial::Transparency::ALPHA;
                m->emission_enabled = true;
                m->emission = shine;
                m->emission_texture = m->albedo_texture;
                m->emission_op = StandardMaterial::EmissionOp::ADD;
                cm.energy = 0.4f + 0.04f * forge;
                break;
            default:
                m->albedo = shine;
                m->roughness = GEM_ROUGHNESS;
                m->emission_enabled = true;
                m->emission = shine;
                cm.energy = 0.7f + 0.05f * forge;
                break;
        }
        // Surfaces without a glow have a base energy of zero and get the neutral 1 here; the
        // stored value stays zero.
        m->emission_energy = cm.energy > 0.0f ? cm.energy : 1.0f;
        m->name = "cape_" + key;
        cm.material = m;
        it = cache.emplace(key, cm).first;
    }
    if (energy) *energy = it->second.energy;
    return it->second.material;
}

// Returns null without an item, a definition or the chest bone. The skeleton owns the finished
// cape, so the returned pointer is a mere handle that must not be deleted.
CapeModel* CapeModel::create(const ItemPtr& item, Skeleton3D& skeleton) {
    if (!item || !item->def || skeleton.find_bone(BONE) < 0) return nullptr;
    const Fit& f = fit(skeleton);
    const int forge = static_cast<int>(item->upgrade);
    // The forge level is left out because it changes the materials but not the geometry.
    const std::string key = ArmorPieces::body_key(skeleton) + "|" + item->def->id + "|" + item->rarity;
    auto& cache = mesh_cache();
    auto it = cache.find(key);
    if (it == cache.end()) {
        Built b = build_mesh(f, item->rarity);
        it = cache.emplace(key, CachedMesh{b.mesh, b.skin, b.joints}).first;
    }
    const CachedMesh& cm = it->second;

    auto owned = std::make_unique<CapeModel>();
    CapeModel* cape = owned.get();
    cape->fit_ = f;
    auto* frame = cape->make_child<Node3D>("Frame");
    // Undoes the chest's rotation in the reference pose, so that the cape's vertical axis is the
    // body's and the formulas above hold.
    frame->set_basis(glm::inverse(f.basis));
    auto* bones = frame->make_child<Skeleton3D>("CapeBones");
    cape->bones_ = bones;
    for (int c = 0; c < COLUMNS; ++c)
        for (int k = 0; k < SEGMENTS; ++k) {
            const int b = bones->add_bone(bone_name(c, k));
            // A chain's bones are added one after another from the top down, so the parent is
            // simply the index before.
            if (k > 0) bones->set_bone_parent(b, b - 1);
            // Rests are relative to the parent, while the joints share one frame, hence the
            // difference for all but the top bone.
            const glm::vec3 offset = k == 0 ? cm.joints[c][0] : cm.joints[c][k] - cm.joints[c][k - 1];
            bones->set_bone_rest(b, glm::translate(glm::mat4(1.0f), offset));
        }
    bones->reset_bone_poses();

    auto flutter = std::make_unique<Flutter>();
    flutter->body = &skeleton;
    for (int c = 0; c < COLUMNS; ++c) {
        std::vector<int> chain;
        for (int k = 0; k < SEGMENTS; ++k) chain.push_back(SEGMENTS * c + k);
        flutter->bones.push_back(chain);
        flutter->rest.push_back(cm.joints[c]);
    }

    auto cloth = std::make_unique<SkinnedMesh3D>("Cloth");
    cloth->mesh = cm.mesh;
    cloth->set_skin(cm.skin);
    cloth->cast_shadow = false;
    for (int s = 0; s < cm.mesh->surface_count(); ++s) {
        float energy = 0.0f;
        auto m = surface_material(item, s, &energy);
        cloth->set_surface_override_material(s, m);
        // Materials and base energies are added in pairs, because the flutter matches them by
        // index.
        if (m->emission_enabled) {
            flutter->glow.push_back(m);
            flutter->glow_energy.push_back(energy);
        }
    }
    cape->meshes.push_back(bones->add_child(std::move(cloth)));
    cape->flutter = bones->add_child(std::move(flutter));

    if (item->rarity == "legendary" || forge >= 9) {
        const StyleFx fx = style_fx(item->def->model_style);
        cape->sparks_due_ = true;
        // From forge level 9 the sparks take the tier colour; below that a legendary cape uses the
        // colour of its style.
        cape->spark_color_ = forge >= 9 ? shine_color(*item->def, forge) : fx.color;
        cape->spark_gravity_ = fx.gravity;
        cape->_pending_fx = true;
    }
    skeleton.add_child(std::move(owned));
    // Entering the tree may already have added the sparks and cleared the flag. Outside the tree
    // they wait for enter_tree.
    if (cape->_pending_fx && cape->is_inside_tree()) cape->add_sparks_();
    return cape;
}

void CapeModel::enter_tree() {
    BoneAttachment3D::enter_tree();
    if (_pending_fx) add_sparks_();
}

// The flag is cleared first and an existing sparkle ends the call, so entering the tree again does
// not double the emitters.
void CapeModel::add_sparks_() {
    _pending_fx = false;
    if (!bones_ || !sparks_due_ || sparkle_) return;
    auto* hem = bones_->make_child<BoneAttachment3D>(bone_name(2, 5), "HemSparks");
    // The lowest bone starts at v = 5/6, so this is the way from its joint to the middle of the
    // hem. The emitters sit at 0.9 and 0.6 of it.
    const glm::vec3 low = point(fit_, 0.5f, 1.0f) - point(fit_, 0.5f, 5.0f / 6.0f);
    auto setup = [&](CpuParticles3D* p, const glm::vec3& at) {
        p->system.one_shot = false;
        p->system.explosiveness = 0.0f;
        p->system.shape = ParticleSystem::Shape::BOX;
        // Spans 90% of the hem's half width to either side, keeping sparks off the very corners.
        p->system.box_extents = glm::vec3(0.9f * FLARE * fit_.half, 0.04f, 0.03f);
        p->system.direction = glm::vec3(0, 1, 0);
        p->system.spread = 30.0f;
        p->system.velocity_min = 0.05f;
        p->system.velocity_max = 0.35f;
        p->system.gravity = glm::vec3(0.0f, spark_gravity_, 0.0f);
        p->set_position(at);
    };
    sparkle_ = hem->add_child(FxKit::sparks(18, 1.6f, spark_color_, 0.035f));
    sparkle_->set_name("Sparkle");
    setup(sparkle_, 0.9f * low);
    sparkle_->set_emitting(true);
    trail_ = hem->add_child(FxKit::sparks(24, 1.0f, spark_color_, 0.045f));
    trail_->set_name("Trail");
    setup(trail_, 0.6f * low);
    // From here on the flutter switches the trail by speed, while the sparkle keeps running.
    if (flutter) flutter->trail = trail_;
}

}  // namespace virla
