/*
 * Builds weapons, staffs and ground items as meshes in code and hands their makers to the art
 * registry under asset paths. A scene call first checks the name against the name lists, then a
 * builder fills a Model with coloured parts; the Model becomes one mesh, which is cached by name
 * and wrapped in fresh nodes for every caller. The lists, the name tests in the builders and the
 * paths put together in install() therefore have to agree. Weapons and staffs are enlarged by
 * WEAPON_AUTHORED_SCALE when they are meshed, while items keep the sizes written here.
 */
#include "art/gear/gear_meshes.h"

#include <cmath>
#include <map>

#include <glm/gtc/matrix_transform.hpp>

#include "art/mesh_kit.h"
#include "engine/render/nodes.h"

namespace virla::art {

namespace {

constexpr float PI = 3.14159265f;

// GLM matrices act from right to left, so in T(...) * Rz(...) the part is turned about its own
// centre first and moved afterwards. The other order would swing the moved part round the origin.
glm::mat4 T(float x, float y, float z) { return glm::translate(glm::mat4(1.0f), {x, y, z}); }
// Takes degrees, unlike the glm::angleAxis calls in staff(), which are given radians.
glm::mat4 Rz(float deg) { return glm::rotate(glm::mat4(1.0f), glm::radians(deg), {0, 0, 1}); }
glm::mat4 Rx(float deg) { return glm::rotate(glm::mat4(1.0f), glm::radians(deg), {1, 0, 0}); }

// One model: named parts, each a surface of one flat colour. All parts share metallic and
// roughness, so the game can bake them into one vertex-coloured surface.
struct Model {
    float metallic = 0.0f;
    float roughness = 0.6f;
    std::vector<std::pair<Color, Surface>> parts;
    // The keys are positions in parts, so they hold only as long as parts are appended and never
    // reordered.
    std::map<int, Color> glow;  // part index -> emission

    // Looks a part up by exact colour and appends an empty one when none matches, so adding the
    // same colour twice grows one surface and creates one index. The reference points into the
    // vector and a later new colour may move its storage: use it at once, as both add() overloads
    // do, and don't keep it.
    Surface& part(const Color& c) {
        for (auto& p : parts)
            if (p.first == c) return p.second;
        parts.push_back({c, Surface{}});
        return parts.back().second;
    }
    void add(const Color& c, Surface s) { part(c).append(s); }
    void add(const Color& c, const PatchFn& fn, int cols = 16, int rows = 8) {
        PatchStyle st;
        st.cols = cols;
        st.rows = rows;
        add_patch(&part(c), fn, st);
    }
    // Uniform `scale` about the origin (the grip); normals keep their directions.
    MeshPtr mesh(float scale = 1.0f) const {
        auto m = std::make_shared<Mesh>();
        for (size_t i = 0; i < parts.size(); ++i) {
            // Works on a copy, so the model keeps its written size and could be meshed again at
            // another scale.
            Surface s = parts[i].second;
            for (auto& p : s.positions) p *= scale;
            auto mat = toon_material(parts[i].first, metallic, roughness);
            auto g = glow.find(static_cast<int>(i));
            if (g != glow.end()) {
                mat->emission_enabled = true;
                mat->emission = g->second;
                mat->emission_energy = 0.8f;
            }
            s.material = mat;
            m->add_surface(std::move(s));
        }
        return m;
    }
};

Color rgbf(float r, float g, float b) { return Color(r, g, b, 1.0f); }

const Color SILVER = rgbf(0.82f, 0.86f, 0.92f), GOLD = rgbf(1.0f, 0.78f, 0.3f), LEATHER = rgbf(0.42f, 0.26f, 0.16f),
            WOOD = rgbf(0.62f, 0.42f, 0.24f), DARKWOOD = rgbf(0.4f, 0.26f, 0.15f), CRYSTAL = rgbf(0.45f, 0.8f, 1.0f),
            BONE = rgbf(0.93f, 0.9f, 0.8f), IRON = rgbf(0.55f, 0.58f, 0.64f), RED = rgbf(0.86f, 0.25f, 0.25f),
            STRING = rgbf(0.95f, 0.92f, 0.82f), LEAF = rgbf(0.45f, 0.75f, 0.35f), BLUE = rgbf(0.3f, 0.5f, 0.95f);

// A flat blade along +Y: a flattened tube from the guard to a rounded point.
void blade(Model& m, const Color& c, float base, float len, float width, float thick = 0.22f) {
    // Three rings give the outline: for the plain sword (base 0.08, len 0.55, width 0.05) they lie
    // at y 0.08, 0.4925 and 0.63 with widths 0.05, 0.0475 and 0.004, so nearly all of the
    // narrowing happens in the last quarter.
    m.add(c, tube({{{0, base, 0}, width, thick}, {{0, base + len * 0.75f, 0}, width * 0.95f, thick},
                   {{0, base + len, 0}, width * 0.08f, thick}}, true, true), 10, 14);
}

Model sword(const std::string& kind) {
    Model m;
    m.metallic = 0.6f;
    m.roughness = 0.35f;
    float len = 0.55f, w = 0.05f;
    Color b = SILVER, g = GOLD;
    // The commas keep all the assignments under the one if. A kind that no test matches keeps the
    // defaults above, which is how the plain "Sword" is made.
    if (kind == "Sword_Big") len = 0.68f, w = 0.065f;
    if (kind == "Sword_Great") len = 0.8f, w = 0.075f, g = IRON;
    if (kind == "Sword_Crystal") b = CRYSTAL, g = SILVER;
    if (kind == "Sword_Golden") b = GOLD, g = RED;
    blade(m, b, 0.08f, len, w);
    // The guard follows the blade width: it reaches 0.12 to each side for a width of 0.05 and 0.18
    // for the great sword's 0.075.
    m.add(g, ellipsoid({0, 0.075f, 0}, {w * 2.4f, 0.022f, 0.032f}), 14, 6);
    m.add(LEATHER, primitives::cylinder(0.019f, 0.019f, 0.15f, 12));
    m.add(g, ellipsoid({0, -0.085f, 0}, {0.03f, 0.03f, 0.03f}), 12, 6);
    if (kind == "Sword_Golden" || kind == "Sword_Crystal") {
        m.add(kind == "Sword_Golden" ? RED : BLUE, ellipsoid({0, 0.075f, 0.03f}, {0.018f, 0.018f, 0.012f}), 10, 5);
        m.glow[static_cast<int>(m.parts.size()) - 1] = kind == "Sword_Golden" ? rgbf(0.9f, 0.2f, 0.2f) : CRYSTAL;
    }
    return m;
}

Model axe(const std::string& kind) {
    Model m;
    m.metallic = 0.5f;
    m.roughness = 0.45f;
    float len = 0.62f, head = 1.0f;
    Color metal = SILVER;
    if (kind == "Axe_Small") len = 0.48f, head = 0.8f;
    if (kind == "Axe_Great") len = 0.75f, head = 1.3f, metal = IRON;
    if (kind == "Axe_Crystal") metal = CRYSTAL;
    // The offset keeps the lower end 0.12 below the grip whatever the length: with len 0.62 the
    // haft is 0.74 long and centred at y 0.25, so it runs from -0.12 to 0.62.
    m.add(WOOD, placed(primitives::cylinder(0.021f, 0.024f, len + 0.12f, 12), T(0, len * 0.5f - 0.06f, 0)));
    const float top = len - 0.05f;
    // side is +1 or -1 and mirrors the head across the haft. Only x positions are multiplied by
    // it, never sizes, so the mirrored half keeps positive extents.
    auto head_at = [&](float side) {
        // A rounded half-moon blade, thick at the eye, thin at the edge.
        m.add(metal, ellipsoid({side * 0.1f * head, top, 0}, {0.09f * head, 0.11f * head, 0.02f}), 18, 8);
        // The ellipsoid narrows to nothing near the haft (x 0.01 at head 1), so this block fills
        // the joint between the two.
        m.add(metal, placed(primitives::box({0.09f * head, 0.07f * head, 0.05f}), T(side * 0.035f * head, top, 0)));
    };
    head_at(1.0f);
    if (kind == "Axe_Double" || kind == "Axe_Great") head_at(-1.0f);
    m.add(LEATHER, placed(primitives::cylinder(0.026f, 0.026f, 0.12f, 12), T(0, 0.0f, 0)));
    m.add(DARKWOOD, ellipsoid({0, top + 0.06f * head, 0}, {0.026f, 0.026f, 0.026f}), 10, 5);
    return m;
}

Model bow(const std::string& kind) {
    Model m;
    m.metallic = 0.1f;
    m.roughness = 0.65f;
    float half = 0.42f, bend = 0.1f;
    Color limb = WOOD;
    if (kind == "Bow_Long") half = 0.55f, bend = 0.08f;
    if (kind == "Bow_Bone") limb = BONE;
    if (kind == "Bow_Golden") limb = GOLD;
    if (kind == "Bow_Recurve") bend = 0.12f, limb = DARKWOOD;
    std::vector<TubePoint> pts;
    for (int i = -6; i <= 6; ++i) {
        float t = i / 6.0f;
        // A parabola with the grip at x 0 and the tips at x = bend; t runs from -1 to 1 along the
        // limbs.
        float x = bend * t * t;
        // Past 80% of each limb the curve turns back, by (1 - 0.8) * 0.35 = 0.07 at the very tip.
        // At the second to last point, t = 0.833, it is only about 0.012.
        if (kind == "Bow_Recurve" && std::abs(t) > 0.8f) x -= (std::abs(t) - 0.8f) * 0.35f;
        float r = 0.02f * (1.0f - 0.45f * std::abs(t));
        pts.push_back({{x, t * half, 0}, r, 0.8f});
    }
    m.add(limb, tube(pts), 10, 36);
    // Has to match where the limb ends: the 0.07 is the recurve's pull at t = 1 from the loop
    // above, giving 0.12 - 0.07 = 0.05. Change the two together, or the string leaves the tips.
    const float tip_x = bend - (kind == "Bow_Recurve" ? 0.07f : 0.0f);
    m.add(STRING, tube({{{tip_x, -half * 0.98f, 0}, 0.004f}, {{tip_x, half * 0.98f, 0}, 0.004f}}), 6, 4);
    m.add(LEATHER, primitives::cylinder(0.026f, 0.026f, 0.11f, 12));
    if (kind == "Bow_Golden") m.add(RED, ellipsoid({0.0f, 0.07f, 0}, {0.02f, 0.02f, 0.02f}), 10, 5);
    return m;
}

Model shield(const std::string& kind) {
    Model m;
    m.metallic = 0.45f;
    m.roughness = 0.5f;
    // Face along +Z, top along +Y, the grip at the origin behind it.
    const glm::mat4 face = T(0, 0, 0.035f) * Rx(90);
    if (kind == "Shield_Heater") {
        std::vector<TubePoint> pts = {{{0, 0.2f, 0}, 0.2f, 0.16f}, {{0, 0.05f, 0}, 0.2f, 0.16f}, {{0, -0.14f, 0}, 0.12f, 0.16f},
                                      {{0, -0.24f, 0}, 0.02f, 0.16f}};
        // The tube is built round the origin and each of its points is moved 0.04 forward on the
        // way out. The lambda holds the tube function by value, so it doesn't depend on a
        // temporary.
        m.add(BLUE, [f = tube(pts, true, true, {1, 0, 0})](float a, float s) { return f(a, s) + glm::vec3(0, 0, 0.04f); }, 18, 18);
        m.add(SILVER, tube({{{0, 0.2f, 0.07f}, 0.02f}, {{0, -0.2f, 0.07f}, 0.02f}}), 8, 8);
        m.add(SILVER, tube({{{-0.17f, 0.12f, 0.07f}, 0.018f}, {{0.17f, 0.12f, 0.07f}, 0.018f}}), 8, 8);
        // The heater has its own outline and cross bars, so it leaves before the disc, rim and
        // boss that the round shields share.
        return m;
    }
    // The last colour of each chain belongs to "Shield_Round", which has no test of its own.
    Color face_c = kind == "Shield_Wooden" ? WOOD : kind == "Shield_Golden" ? GOLD : RED;
    Color rim_c = kind == "Shield_Golden" ? SILVER : kind == "Shield_Wooden" ? IRON : GOLD;
    float r = kind == "Shield_Wooden" ? 0.2f : 0.22f;
    m.add(face_c, placed(primitives::cylinder(r, r, 0.035f, 24), face));
    m.add(rim_c, tube([&] {
              std::vector<TubePoint> ring;
              // Runs to 24 inclusive: the last point, at a full turn, repeats the first and closes
              // the rim. Stopping at 23 would leave a gap of 15 degrees.
              for (int i = 0; i <= 24; ++i) {
                  float a = 2.0f * PI * i / 24;
                  ring.push_back({{std::cos(a) * r, std::sin(a) * r, 0.035f}, 0.018f});
              }
              return ring;
          }(), false, false, {0, 0, 1}), 8, 48);
    m.add(rim_c, ellipsoid({0, 0, 0.06f}, {0.06f, 0.06f, 0.035f}), 14, 7);
    // The planks are centred at z 0.055 and 0.01 thick, so they start at 0.05, slightly inside the
    // disc whose front is at 0.0525, and stand out by 0.0075.
    if (kind == "Shield_Wooden")
        for (float x : {-0.1f, 0.1f}) m.add(DARKWOOD, placed(primitives::box({0.012f, 2 * r * 0.9f, 0.01f}), T(x, 0, 0.055f)));
    // The boss ends at z 0.095 and this stone at 0.11, so just its front shows.
    if (kind == "Shield_Golden") m.add(BLUE, ellipsoid({0, 0, 0.09f}, {0.03f, 0.03f, 0.02f}), 10, 5);
    return m;
}

Model staff(const std::string& kind) {
    Model m;
    m.metallic = 0.2f;
    m.roughness = 0.55f;
    Color wood = kind == "willow_staff" ? rgbf(0.55f, 0.45f, 0.3f) : kind == "moon_staff" ? rgbf(0.35f, 0.3f, 0.5f) : WOOD;
    std::vector<TubePoint> shaft;
    for (int i = 0; i <= 8; ++i) {
        float t = i / 8.0f;
        // Only the willow staff sways, by at most 0.012 to either side; the others get a straight
        // shaft from y -0.36 to 0.75.
        float wob = kind == "willow_staff" ? 0.012f * std::sin(t * 14.0f) : 0.0f;
        shaft.push_back({{wob, -0.36f + 1.11f * t, 0}, 0.022f - 0.004f * t});
    }
    m.add(wood, tube(shaft), 10, 24);
    const float top = 0.78f;
    if (kind == "moon_staff") {
        std::vector<TubePoint> arc;
        for (int i = 0; i <= 12; ++i) {
            float a = -0.5f * PI - 1.1f + 2.2f * i / 12.0f + PI;
            // The sine swells the tube from 0.004 at both ends to 0.034 in the middle, which gives
            // the crescent its shape.
            arc.push_back({{std::cos(a) * 0.1f, top + 0.08f + std::sin(a) * 0.1f, 0}, 0.03f * std::sin(PI * i / 12.0f) + 0.004f});
        }
        m.add(rgbf(0.95f, 0.92f, 0.65f), tube(arc), 8, 24);
        // The moon's colour is new to this model, so the last part is the one just added. The
        // index has to be taken here, before the collar at the end of the function appends another
        // part.
        m.glow[static_cast<int>(m.parts.size()) - 1] = rgbf(0.6f, 0.6f, 0.35f);
    } else if (kind == "star_staff") {
        std::vector<TubePoint> star;
        // Even steps give the outer points and odd ones the notches, starting straight up. Step 10
        // is even and a full turn on from step 0, so it lands on the same outer point and closes
        // the outline.
        for (int i = 0; i <= 10; ++i) {
            float a = PI * 0.5f + 2.0f * PI * i / 10.0f;
            float rr = i % 2 ? 0.045f : 0.11f;
            star.push_back({{std::cos(a) * rr, top + 0.09f + std::sin(a) * rr, 0}, 0.018f});
        }
        m.add(GOLD, tube(star, false, false, {0, 0, 1}), 8, 30);
        m.add(rgbf(1.0f, 0.95f, 0.55f), ellipsoid({0, top + 0.09f, 0}, {0.04f, 0.04f, 0.03f}), 12, 6);
        m.glow[static_cast<int>(m.parts.size()) - 1] = rgbf(0.8f, 0.7f, 0.3f);
    } else if (kind == "willow_staff") {
        // The angles here are radians: 0.6 is about 34 degrees, and the opposite signs tilt the
        // two leaves away from each other.
        m.add(LEAF, ellipsoid({0.05f, top, 0}, {0.035f, 0.06f, 0.015f}, glm::angleAxis(-0.6f, glm::vec3(0, 0, 1))), 10, 6);
        m.add(LEAF, ellipsoid({-0.045f, top + 0.05f, 0.01f}, {0.03f, 0.055f, 0.015f}, glm::angleAxis(0.6f, glm::vec3(0, 0, 1))), 10, 6);
        m.add(rgbf(0.75f, 0.95f, 0.6f), ellipsoid({0, top + 0.03f, 0}, {0.035f, 0.035f, 0.035f}), 12, 6);
        m.glow[static_cast<int>(m.parts.size()) - 1] = rgbf(0.3f, 0.6f, 0.2f);
    } else {  // wizard: a curled head holding an orb
        std::vector<TubePoint> curl;
        for (int i = 0; i <= 14; ++i) {
            // Starting at angle PI with radius 0.09 puts the first point at x 0.09 - 0.09 = 0,
            // right over the shaft. The radius then halves over 4.2 radians, which winds the curl
            // inwards.
            float t = i / 14.0f, a = PI + t * 4.2f, rr = 0.09f * (1.0f - 0.5f * t);
            curl.push_back({{0.09f + std::cos(a) * rr, top + std::sin(a) * rr + 0.02f, 0}, 0.022f * (1.0f - 0.5f * t)});
        }
        m.add(wood, tube(curl), 8, 28);
        m.add(rgbf(0.55f, 0.45f, 1.0f), ellipsoid({0.06f, top + 0.03f, 0}, {0.045f, 0.045f, 0.045f}), 14, 8);
        m.glow[static_cast<int>(m.parts.size()) - 1] = rgbf(0.45f, 0.3f, 0.9f);
    }
    // Shared by all heads: it covers y 0.72 to 0.76 and so hides the end of the shaft at 0.75.
    m.add(GOLD, placed(primitives::cylinder(0.028f, 0.028f, 0.04f, 12), T(0, top - 0.04f, 0)));
    return m;
}

Model spear(bool harpoon) {
    Model m;
    m.metallic = 0.4f;
    m.roughness = 0.5f;
    m.add(WOOD, tube({{{0, -0.5f, 0}, 0.02f}, {{0, 0.8f, 0}, 0.018f}}), 10, 12);
    // The blade starts at y 0.78, inside the shaft that ends at 0.8, so there is no gap between
    // wood and metal.
    blade(m, SILVER, 0.78f, 0.2f, 0.045f, 0.35f);
    // The barbs slope back towards the grip, from y 0.84 near the blade to 0.8 further out,
    // thinning as they go. Their colour matches the blade, so they join its surface.
    if (harpoon)
        for (float side : {-1.0f, 1.0f})
            m.add(SILVER, tube({{{side * 0.02f, 0.84f, 0}, 0.012f}, {{side * 0.06f, 0.8f, 0}, 0.004f}}), 6, 4);
    m.add(LEATHER, placed(primitives::cylinder(0.024f, 0.024f, 0.12f, 12), T(0, 0.0f, 0)));
    return m;
}

// Items lying on the ground: chunky and readable.
Model item(const std::string& name) {
    Model m;
    m.roughness = 0.4f;
    if (name.rfind("potion_", 0) == 0) {
        const bool red = name.find("red") != std::string::npos;
        // One factor sizes the whole bottle, so body, neck and stopper stay joined: at k = 1 the
        // body tops out at y 0.2 and the neck spans 0.175 to 0.245; at 1.5 these become 0.3 and
        // 0.2625 to 0.3675.
        float k = name.find("royal") != std::string::npos ? 1.5f : name.find("great") != std::string::npos ? 1.3f
                  : name.find("big") != std::string::npos ? 1.15f : 1.0f;
        Color liquid = red ? rgbf(0.92f, 0.22f, 0.3f) : rgbf(0.25f, 0.5f, 1.0f);
        m.add(liquid, ellipsoid({0, 0.1f * k, 0}, glm::vec3(0.1f * k)), 18, 10);
        // Index 0 is the liquid because it is the first colour added. A part added before it would
        // take over the glow.
        m.glow[0] = liquid * 0.35f;
        m.add(rgbf(0.85f, 0.92f, 0.95f), placed(primitives::cylinder(0.035f * k, 0.04f * k, 0.07f * k, 12), T(0, 0.21f * k, 0)));
        m.add(WOOD, placed(primitives::cylinder(0.03f * k, 0.03f * k, 0.04f * k, 10), T(0, 0.26f * k, 0)));
        if (name.find("royal") != std::string::npos) m.add(GOLD, placed(primitives::cylinder(0.05f * k, 0.05f * k, 0.015f, 14), T(0, 0.18f * k, 0)));
    } else if (name.rfind("jewel_", 0) == 0) {
        // "jewel_star" has no test and takes the last colour.
        Color c = name == "jewel_ember" ? rgbf(1.0f, 0.45f, 0.15f) : name == "jewel_pearl" ? rgbf(0.95f, 0.93f, 0.98f)
                  : name == "jewel_spark" ? rgbf(1.0f, 0.9f, 0.3f) : rgbf(0.6f, 0.75f, 1.0f);
        // The low grid of 6 by 2 leaves the stones angular, while the pearl gets a fine one to
        // look round. Centre height and upright radius are both 0.09, so the lowest point is at y
        // 0.
        m.add(c, ellipsoid({0, 0.09f, 0}, {0.07f, 0.09f, 0.07f}), name == "jewel_pearl" ? 16 : 6, name == "jewel_pearl" ? 10 : 2);
        m.glow[0] = c * 0.5f;
        m.add(GOLD, placed(primitives::cylinder(0.05f, 0.06f, 0.02f, 12), T(0, 0.01f, 0)));
    } else if (name == "clover") {
        for (int i = 0; i < 4; ++i) {
            // Places the leaves at 45, 135, 225 and 315 degrees. They share one colour and so end
            // up in a single surface.
            float a = PI * 0.5f * i + PI * 0.25f;
            m.add(LEAF, ellipsoid({std::cos(a) * 0.05f, 0.12f, std::sin(a) * 0.05f}, {0.045f, 0.015f, 0.045f}), 12, 6);
        }
        m.add(rgbf(0.3f, 0.55f, 0.25f), tube({{{0, 0.0f, 0}, 0.01f}, {{0, 0.12f, 0}, 0.01f}}), 6, 4);
    } else if (name == "manual") {
        m.add(rgbf(0.55f, 0.25f, 0.2f), placed(primitives::box({0.22f, 0.05f, 0.28f}), T(0, 0.025f, 0)));
        // The pages are narrower than the cover but shifted sideways, so they reach x 0.112 where
        // the cover stops at 0.11 and show along that one edge.
        m.add(rgbf(0.96f, 0.93f, 0.84f), placed(primitives::box({0.2f, 0.04f, 0.26f}), T(0.012f, 0.026f, 0)));
        // At 0.052 high it rises 0.002 above the cover; equal heights would put two faces in the
        // same plane and make them flicker.
        m.add(GOLD, placed(primitives::box({0.06f, 0.052f, 0.06f}), T(0, 0.026f, 0)));
    } else if (name == "scroll") {
        // The roll is turned onto its side and lifted by its own radius, so that it rests on y 0.
        m.add(rgbf(0.96f, 0.9f, 0.74f), placed(primitives::cylinder(0.045f, 0.045f, 0.26f, 14), T(0, 0.045f, 0) * Rz(90)));
        m.add(RED, placed(primitives::cylinder(0.05f, 0.05f, 0.03f, 14), T(0, 0.045f, 0) * Rz(90)));
    } else if (name == "tea_cup") {
        m.add(rgbf(0.97f, 0.96f, 0.93f), placed(primitives::cylinder(0.07f, 0.05f, 0.08f, 16), T(0, 0.06f, 0)));
        m.add(rgbf(0.97f, 0.96f, 0.93f), placed(primitives::cylinder(0.11f, 0.1f, 0.015f, 18), T(0, 0.008f, 0)));
        m.add(rgbf(0.55f, 0.35f, 0.2f), placed(primitives::cylinder(0.062f, 0.062f, 0.01f, 14), T(0, 0.095f, 0)));
        m.add(rgbf(0.4f, 0.6f, 0.9f), tube({{{0.07f, 0.08f, 0}, 0.01f}, {{0.1f, 0.065f, 0}, 0.01f}, {{0.07f, 0.04f, 0}, 0.01f}}), 6, 8);
    } else if (name == "harpoon") {
        // Returns the whole spear model, with its own metallic and roughness; the values set on m
        // above don't apply to it.
        return spear(true);
    }
    return m;
}

// Shared meshes per model: scenes are fresh nodes over the same mesh.
std::unique_ptr<Node3D> cached_scene(const std::string& name, const std::function<Model()>& make, float scale = 1.0f) {
    // Allocated once and never freed, so no static destructor can drop the meshes while other
    // objects are still being torn down at exit.
    static auto& cache = *new std::map<std::string, MeshPtr>();
    auto it = cache.find(name);
    // The key is the name alone, without the scale or the maker. A name must therefore always come
    // with the same pair, since later calls get the mesh of the first one. make() runs only on a
    // miss.
    if (it == cache.end()) it = cache.emplace(name, make().mesh(scale)).first;
    auto root = std::make_unique<Node3D>(name);
    auto* mi = root->make_child<MeshInstance3D>("Mesh");
    // Only the node tree is new; the mesh is shared, so a change to it or its materials shows in
    // every scene made under this name.
    mi->mesh = it->second;
    return root;
}

}  // namespace

// Every name serves three ends: the check in weapon_scene(), the choice of builder by its prefix,
// and the registered path. A new name with an unfamiliar prefix would be built as a staff.
const std::vector<std::string>& GearMeshes::weapon_names() {
    static const std::vector<std::string> n = {"Axe",         "Axe_Crystal",   "Axe_Double",    "Axe_Great",    "Axe_Small",
                                               "Bow_Bone",    "Bow_Golden",    "Bow_Long",      "Bow_Recurve",  "Bow_Wooden",
                                               "Shield_Golden", "Shield_Heater", "Shield_Round", "Shield_Wooden", "Spear",
                                               "Sword",       "Sword_Big",     "Sword_Crystal", "Sword_Golden", "Sword_Great"};
    return n;
}

const std::vector<std::string>& GearMeshes::staff_names() {
    static const std::vector<std::string> n = {"moon_staff", "star_staff", "willow_staff", "wizard_staff"};
    return n;
}

const std::vector<std::string>& GearMeshes::item_names() {
    static const std::vector<std::string> n = {
        "clover",     "harpoon",    "jewel_ember",       "jewel_pearl", "jewel_spark",   "jewel_star",
        "manual",     "potion_blue", "potion_blue_big",  "potion_blue_great", "potion_red", "potion_red_big",
        "potion_red_great", "potion_red_royal", "scroll", "tea_cup"};
    return n;
}

std::unique_ptr<Node3D> GearMeshes::weapon_scene(const std::string& name) {
    // Only defines the choice; nothing is built until cached_scene() finds no mesh for the name.
    // staff() is the fallback, which holds because unknown names are turned away below.
    auto make = [name]() -> Model {
        if (name.rfind("Sword", 0) == 0) return sword(name);
        if (name.rfind("Axe", 0) == 0) return axe(name);
        if (name.rfind("Bow", 0) == 0) return bow(name);
        if (name.rfind("Shield", 0) == 0) return shield(name);
        if (name == "Spear") return spear(false);
        return staff(name);
    };
    bool known = false;
    for (const auto* list : {&weapon_names(), &staff_names()})
        for (const auto& n : *list) known = known || n == name;
    if (!known) return nullptr;
    return cached_scene(name, make, WEAPON_AUTHORED_SCALE);
}

std::unique_ptr<Node3D> GearMeshes::item_scene(const std::string& name) {
    bool known = false;
    for (const auto& n : item_names()) known = known || n == name;
    if (!known) return nullptr;
    // The prefix keeps items apart from weapons in the shared cache, and it also becomes part of
    // the root node's name. No scale is passed, so items stay at 1.
    return cached_scene("item_" + name, [name] { return item(name); });
}

// Registers makers, not finished meshes. Each lambda keeps its own copy of the name, so it can run
// long after these loops.
void GearMeshes::install() {
    for (const auto& n : weapon_names())
        ArtRegistry::add_scene(std::string(WEAPON_DIR) + n + ".glb", [n] { return weapon_scene(n); });
    // Staffs go through weapon_scene() too and get the same enlargement, but their paths, like
    // those of the items, carry no file extension.
    for (const auto& n : staff_names())
        ArtRegistry::add_scene(std::string(STAFF_DIR) + n, [n] { return weapon_scene(n); });
    for (const auto& n : item_names()) ArtRegistry::add_scene(std::string(ITEM_DIR) + n, [n] { return item_scene(n); });
    for (const auto& n : piece_names()) ArtRegistry::add_mesh(std::string(PIECE_DIR) + n + ".mesh", [n] { return piece(n); });
    ArtRegistry::add_mesh(CAPE_REFERENCE, [] { return cape_reference(); });
}

}  // namespace virla::art
