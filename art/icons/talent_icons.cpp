/*
 * Paints one emblem per talent icon name and registers each under a PNG path in the art registry.
 * Shapes are distance functions on a square from -1 to 1 with y pointing down, built as closures
 * that own copies of their parameters. The glyph function turns a name into layers ordered bottom
 * to top. For each pixel, paint then blends the shadows first and after them the outline and fill
 * of layer after layer, over a transparent background. Registration walks the list of names, so a
 * new icon needs both an entry there and a branch in glyph.
 */
#include "art/icons/talent_icons.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "art/art_registry.h"
#include "art/icons/icon_shapes.h"

namespace virla::art {

namespace {

using V = glm::vec2;
using Sdf = std::function<float(V)>;

// One shape with its colour. Unlike in the skill atlas, the colour's alpha counts here, so
// highlights can be translucent.
struct Layer {
    Sdf sdf;
    Color color;
    // Also decides whether the layer casts a shadow. Details that lie within a larger shape pass
    // false, which keeps dark rims off small marks; layers that leave it out get true.
    bool outline = true;
};

// ---- distance functions on [-1, 1]², y down

Sdf circle(V c, float r) {
    // Copies c and r into the closure, as the other shape builders do, because it is evaluated
    // after the builder has returned.
    return [=](V p) { return icon_shapes::circle(p, c, r); };
}
Sdf ring(V c, float r, float w) {
    return [=](V p) { return icon_shapes::ring(p, c, r, w); };
}
// Capsule with half thickness r. The points a and b must differ, since the projection divides by
// their squared distance.
Sdf seg(V a, V b, float r) {
    return [=](V p) {
        const V ab = b - a;
        const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
        return glm::length(p - (a + ab * t)) - r;
    };
}
Sdf box(V c, V half, float radius = 0.05f, float angle = 0.0f) {
    return [=](V p) { return icon_shapes::box(p, c, half, radius, angle); };
}
// Signed distance to a polygon of either winding, concave ones included, which the crown, the star
// and the armour need. It keeps the squared distance to the nearest edge and takes one root at the
// end. The list must not be empty, as the first point seeds the distance, and neighbouring points
// must differ, as each edge's squared length is a divisor.
Sdf poly(std::vector<V> pts) {
    return [pts](V p) {
        float d = glm::dot(p - pts[0], p - pts[0]);
        float s = 1.0f;
        // The index j trails i by one and starts at the last point, which closes the outline. The
        // update has to copy i into j before i moves on.
        for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i, ++i) {
            const V e = pts[j] - pts[i], w = p - pts[i];
            const V b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
            d = std::min(d, glm::dot(b, b));
            // Counts edges crossed by a sideways ray from p; each crossing flips the sign, so an
            // odd count means inside. One end of the height test is inclusive and the other is
            // not, so a corner shared by two edges is not counted twice. For a square with corners
            // at ±1 and p at the origin, just one upright side flips the sign, and the result is
            // -1.
            const bool c1 = p.y >= pts[i].y, c2 = p.y < pts[j].y, c3 = e.x * w.y > e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
        }
        return s * std::sqrt(d);
    };
}
// Union, not intersection: the smaller distance wins, so a point inside either shape is inside the
// result.
Sdf both(Sdf a, Sdf b) {
    return [=](V p) { return std::min(a(p), b(p)); };
}
// Cuts b out of a: negating b makes its inside count as outside, and max then demands both
// conditions.
Sdf minus(Sdf a, Sdf b) {
    return [=](V p) { return std::max(a(p), -b(p)); };
}

// ---- colours

const Color STEEL{0.78f, 0.82f, 0.88f, 1};
const Color IRON{0.55f, 0.58f, 0.64f, 1};
const Color GOLDEN{0.98f, 0.78f, 0.26f, 1};
const Color WOODC{0.62f, 0.42f, 0.24f, 1};
const Color LEATHER{0.56f, 0.36f, 0.2f, 1};
const Color RED{0.88f, 0.26f, 0.24f, 1};
const Color BLUE{0.3f, 0.52f, 0.95f, 1};
const Color GREEN{0.4f, 0.72f, 0.32f, 1};
const Color PAPER{0.96f, 0.9f, 0.74f, 1};
const Color BONE{0.95f, 0.92f, 0.84f, 1};
const Color FLAME{1.0f, 0.55f, 0.16f, 1};
const Color VIOLET{0.62f, 0.44f, 0.9f, 1};
const Color STONE{0.6f, 0.58f, 0.55f, 1};

std::vector<Layer> sword(Color blade, float len, float angle) {
    const V dir(std::cos(angle), std::sin(angle));
    const V tip = dir * len, base = -dir * 0.35f;
    const V side(-dir.y, dir.x);
    return {
        {poly({tip, base + side * 0.13f, base - side * 0.13f}), blade},
        {seg(base + side * 0.32f, base - side * 0.32f, 0.07f), GOLDEN},
        {seg(base, base - dir * 0.42f, 0.07f), LEATHER},
        {circle(base - dir * 0.5f, 0.1f), GOLDEN},
    };
}

// The face is a smaller copy of the outline laid over it, and what stays uncovered forms the rim,
// 0.16 wide at the sides. The centre stripe reuses the rim colour.
std::vector<Layer> shield(Color face, Color rim) {
    Sdf shape = poly({{-0.62f, -0.72f}, {0.62f, -0.72f}, {0.62f, 0.0f}, {0.0f, 0.8f}, {-0.62f, 0.0f}});
    return {{shape, rim},
            {poly({{-0.46f, -0.56f}, {0.46f, -0.56f}, {0.46f, -0.04f}, {0.0f, 0.58f}, {-0.46f, -0.04f}}), face, false},
            {seg({0.0f, -0.5f}, {0.0f, 0.45f}, 0.06f), rim, false}};
}

// The box cut from the liquid reaches from y -0.6 to 0, so the surface of the liquid is level at
// the centre line while the glass bulb continues above it.
std::vector<Layer> potion(Color liquid) {
    return {{both(circle({0.0f, 0.22f}, 0.55f), box({0.0f, -0.45f}, {0.18f, 0.3f}, 0.06f)), Color(0.86f, 0.93f, 0.98f, 1)},
            {minus(circle({0.0f, 0.22f}, 0.45f), box({0.0f, -0.3f}, {0.6f, 0.3f}, 0.0f)), liquid, false},
            {box({0.0f, -0.78f}, {0.22f, 0.1f}, 0.04f), WOODC},
            {circle({-0.18f, 0.28f}, 0.08f), Color(1, 1, 1, 0.8f), false}};
}

// A flame is a disc with a triangle on top. The scale applies to the shape but not to its offset,
// so the inner flame, at 0.55 of the size, is placed by its own offset low in the outer one. At
// scale 1 the outer tip is at y -0.75 and the inner one near -0.17.
std::vector<Layer> fire(float scale) {
    auto flame = [](float s, V off) {
        return both(circle(off + V(0.0f, 0.3f) * s, 0.42f * s),
                    poly({off + V(-0.4f, 0.25f) * s, off + V(0.0f, -0.85f) * s, off + V(0.4f, 0.25f) * s}));
    };
    return {{flame(scale, {0.0f, 0.1f}), FLAME}, {flame(scale * 0.55f, {0.0f, 0.3f}), Color(1.0f, 0.9f, 0.4f, 1), false}};
}

std::vector<Layer> paw(Color c) {
    return {{circle({0.0f, 0.25f}, 0.36f), c},     {circle({-0.48f, -0.2f}, 0.17f), c},
            {circle({-0.17f, -0.5f}, 0.17f), c},  {circle({0.17f, -0.5f}, 0.17f), c},
            {circle({0.48f, -0.2f}, 0.17f), c}};
}

std::vector<Layer> crown() {
    return {{poly({{-0.7f, 0.45f}, {-0.78f, -0.45f}, {-0.38f, -0.05f}, {0.0f, -0.6f}, {0.38f, -0.05f}, {0.78f, -0.45f},
                   {0.7f, 0.45f}}),
             GOLDEN},
            {circle({0.0f, 0.2f}, 0.12f), RED, false},
            {circle({-0.42f, 0.22f}, 0.08f), BLUE, false},
            {circle({0.42f, 0.22f}, 0.08f), BLUE, false}};
}

// The seam lines are darkened from c itself, so they suit whichever material colour is passed.
std::vector<Layer> armor(Color c) {
    return {{poly({{-0.35f, -0.7f}, {0.35f, -0.7f}, {0.75f, -0.45f}, {0.6f, 0.0f}, {0.45f, -0.12f}, {0.45f, 0.72f},
                   {-0.45f, 0.72f}, {-0.45f, -0.12f}, {-0.6f, 0.0f}, {-0.75f, -0.45f}}),
             c},
            {seg({0.0f, -0.55f}, {0.0f, 0.6f}, 0.04f), color_darkened(c, 0.3f), false},
            {seg({-0.3f, 0.25f}, {0.3f, 0.25f}, 0.04f), color_darkened(c, 0.3f), false}};
}

// Names are matched exactly, including case and underscores, and the first match returns.
std::vector<Layer> glyph(const std::string& n) {
    const float pi = 3.14159265f;
    if (n == "Sword") return sword(STEEL, 0.8f, -pi / 4.0f);
    if (n == "Sword_Big") return sword(STEEL, 0.95f, -pi / 2.0f);
    if (n == "Sword_Golden") return sword(GOLDEN, 0.85f, -pi / 4.0f);
    if (n == "Sword_Crossed") {
        auto a = sword(STEEL, 0.78f, -pi / 4.0f), b = sword(IRON, 0.78f, -3.0f * pi / 4.0f);
        // The iron sword's layers go in front of the list, hence underneath, so the steel sword
        // crosses over it as a whole.
        a.insert(a.begin(), b.begin(), b.end());
        return a;
    }
    if (n == "Shield") return shield(Color(0.35f, 0.5f, 0.85f, 1), IRON);
    if (n == "Shield_Golden") return shield(RED, GOLDEN);
    if (n == "Shield_Magic") return shield(VIOLET, Color(0.6f, 0.85f, 1.0f, 1));
    if (n == "Shield_Round")
        return {{circle({0, 0}, 0.78f), WOODC}, {ring({0, 0}, 0.62f, 0.06f), IRON, false}, {circle({0, 0}, 0.2f), IRON}};
    if (n == "Armor") return armor(STEEL);
    if (n == "Armor_Leather") return armor(LEATHER);
    if (n == "Hammer")
        return {{seg({-0.45f, 0.7f}, {0.25f, -0.2f}, 0.08f), WOODC}, {box({0.3f, -0.35f}, {0.45f, 0.24f}, 0.06f, -0.9f), IRON}};
    if (n == "Axe" || n == "Axe_Great") {
        // The factor enlarges just the round part of the blade, from radius 0.38 to 0.475; haft
        // and socket stay the same.
        const float s = n == "Axe" ? 1.0f : 1.25f;
        return {{seg({-0.5f, 0.75f}, {0.3f, -0.7f}, 0.08f), WOODC},
                {both(circle({0.42f, -0.35f}, 0.38f * s), box({0.15f, -0.4f}, {0.2f, 0.18f}, 0.0f, 0.5f)), STEEL}};
    }
    if (n == "Heart")
        return {{both(both(circle({-0.3f, -0.2f}, 0.38f), circle({0.3f, -0.2f}, 0.38f)),
                      poly({{-0.66f, -0.05f}, {0.66f, -0.05f}, {0.0f, 0.72f}})),
                 RED}};
    if (n == "Crown") return crown();
    if (n == "Glove")
        return {{both(box({0.0f, 0.15f}, {0.42f, 0.45f}, 0.2f), circle({0.52f, 0.0f}, 0.2f)), LEATHER},
                {box({0.0f, -0.48f}, {0.44f, 0.14f}, 0.06f), color_darkened(LEATHER, 0.2f)}};
    if (n == "Potion_Red") return potion(RED);
    if (n == "Potion_Blue") return potion(BLUE);
    if (n == "Boots")
        return {{both(box({-0.12f, -0.15f}, {0.28f, 0.5f}, 0.1f), box({0.15f, 0.48f}, {0.55f, 0.2f}, 0.14f)), LEATHER},
                {box({-0.12f, -0.55f}, {0.32f, 0.1f}, 0.04f), color_darkened(LEATHER, 0.25f)}};
    // The box removes the part of the ring left of x -0.35, leaving the right half as the bow. The
    // string at x 0.06 ends at y ±0.76, close to where the ring's middle line passes, at about
    // ±0.745.
    if (n == "Bow")
        return {{minus(ring({-0.35f, 0.0f}, 0.85f, 0.08f), box({-0.9f, 0.0f}, {0.55f, 1.0f}, 0.0f)), WOODC},
                {seg({0.06f, -0.76f}, {0.06f, 0.76f}, 0.025f), BONE, false}};
    if (n == "Arrow" || n == "Arrow_Iron") {
        const Color head = n == "Arrow" ? STEEL : IRON;
        return {{seg({-0.6f, 0.6f}, {0.45f, -0.45f}, 0.05f), WOODC},
                {poly({{0.72f, -0.72f}, {0.25f, -0.5f}, {0.5f, -0.25f}}), head},
                {poly({{-0.6f, 0.6f}, {-0.75f, 0.3f}, {-0.45f, 0.45f}}), RED},
                {poly({{-0.6f, 0.6f}, {-0.3f, 0.75f}, {-0.45f, 0.45f}}), RED}};
    }
    if (n == "Eye")
        return {{both(circle({0.0f, 0.45f}, 0.72f), circle({0.0f, -0.45f}, 0.72f)), BONE},
                {circle({0, 0}, 0.3f), Color(0.3f, 0.6f, 0.4f, 1), false},
                {circle({0, 0}, 0.13f), Color(0.1f, 0.08f, 0.06f, 1), false}};
    if (n == "Target")
        return {{circle({0, 0}, 0.78f), BONE}, {ring({0, 0}, 0.5f, 0.12f), RED, false}, {circle({0, 0}, 0.18f), RED, false}};
    if (n == "Feather")
        return {{both(circle({0.1f, -0.1f}, 0.5f), poly({{-0.65f, 0.7f}, {-0.3f, 0.1f}, {0.2f, 0.4f}})), Color(0.6f, 0.8f, 0.95f, 1)},
                {seg({-0.65f, 0.7f}, {0.4f, -0.45f}, 0.035f), WOODC, false}};
    if (n == "Paw") return paw(Color(0.85f, 0.6f, 0.42f, 1));
    if (n == "Paw_Gold") return paw(GOLDEN);
    if (n == "Horn")
        return {{poly({{-0.7f, 0.1f}, {0.55f, -0.5f}, {0.7f, -0.2f}, {0.65f, 0.2f}, {0.5f, 0.45f}, {-0.65f, 0.35f}}), BONE},
                {box({0.62f, -0.05f}, {0.1f, 0.45f}, 0.05f), GOLDEN}};
    if (n == "Bone")
        return {{both(seg({-0.45f, 0.45f}, {0.45f, -0.45f}, 0.14f),
                      both(both(circle({-0.55f, 0.35f}, 0.16f), circle({-0.35f, 0.55f}, 0.16f)),
                           both(circle({0.55f, -0.35f}, 0.16f), circle({0.35f, -0.55f}, 0.16f)))),
                 BONE}};
    if (n == "Leaf")
        return {{both(circle({0.18f, 0.18f}, 0.62f), circle({-0.18f, -0.18f}, 0.62f)), GREEN},
                {seg({-0.6f, 0.6f}, {0.45f, -0.45f}, 0.035f), color_darkened(GREEN, 0.35f), false}};
    // The smaller disc is shifted right and up before it is cut out, so the crescent opens toward
    // the upper right.
    if (n == "Moon") return {{minus(circle({0, 0}, 0.72f), circle({0.35f, -0.22f}, 0.6f)), Color(0.98f, 0.92f, 0.6f, 1)}};
    if (n == "Star") {
        std::vector<V> pts;
        for (int i = 0; i < 10; ++i) {
            // Ten corners, 36 degrees apart, starting straight up; even ones are tips and odd ones
            // notches. The shift of 0.06 balances the star in height: its top tip is at y -0.76
            // and its lowest tips are at about 0.72.
            const float a = -pi / 2.0f + pi * static_cast<float>(i) / 5.0f;
            const float r = i % 2 == 0 ? 0.82f : 0.36f;
            pts.push_back({std::cos(a) * r, std::sin(a) * r + 0.06f});
        }
        return {{poly(pts), GOLDEN}};
    }
    if (n == "Scroll")
        return {{box({0.0f, 0.0f}, {0.5f, 0.6f}, 0.04f), PAPER},
                {seg({-0.62f, -0.62f}, {0.62f, -0.62f}, 0.12f), color_darkened(PAPER, 0.15f)},
                {seg({-0.62f, 0.62f}, {0.62f, 0.62f}, 0.12f), color_darkened(PAPER, 0.15f)},
                {seg({-0.3f, -0.22f}, {0.3f, -0.22f}, 0.03f), LEATHER, false},
                {seg({-0.3f, 0.02f}, {0.3f, 0.02f}, 0.03f), LEATHER, false},
                {seg({-0.3f, 0.26f}, {0.15f, 0.26f}, 0.03f), LEATHER, false}};
    if (n == "Ring")
        return {{ring({0.0f, 0.15f}, 0.5f, 0.12f), GOLDEN}, {poly({{-0.22f, -0.45f}, {0.0f, -0.8f}, {0.22f, -0.45f}, {0.0f, -0.3f}}), BLUE}};
    if (n == "Fire") return fire(1.0f);
    if (n == "Fire_Big") return fire(1.25f);
    if (n == "Torch") {
        auto f = fire(0.7f);
        for (auto& l : f) {
            // The old function is copied out first, because the new closure that replaces it has
            // to call it.
            Sdf inner = l.sdf;
            // Sampling 0.38 further down moves the flame up by 0.38, onto the end of the handle.
            l.sdf = [inner](V p) { return inner(p + V(0.0f, 0.38f)); };
        }
        // Inserted at the front so that the flame covers the top of the handle.
        f.insert(f.begin(), {seg({0.0f, -0.1f}, {0.0f, 0.8f}, 0.1f), WOODC});
        return f;
    }
    if (n == "Book_Red" || n == "Book1_Open") {
        if (n == "Book_Red")
            return {{box({0.0f, 0.0f}, {0.55f, 0.7f}, 0.08f), RED},
                    {box({0.08f, 0.0f}, {0.4f, 0.6f}, 0.04f), PAPER, false},
                    {box({-0.45f, 0.0f}, {0.1f, 0.7f}, 0.04f), color_darkened(RED, 0.3f), false}};
        // The cover is the larger outline below, and the two pages leave a gap of 0.08 around the
        // middle that shows it as the spine.
        return {{poly({{-0.85f, -0.45f}, {0.0f, -0.3f}, {0.85f, -0.45f}, {0.85f, 0.55f}, {0.0f, 0.7f}, {-0.85f, 0.55f}}), LEATHER},
                {poly({{-0.75f, -0.5f}, {-0.04f, -0.36f}, {-0.04f, 0.58f}, {-0.75f, 0.44f}}), PAPER, false},
                {poly({{0.75f, -0.5f}, {0.04f, -0.36f}, {0.04f, 0.58f}, {0.75f, 0.44f}}), PAPER, false},
                {seg({-0.6f, -0.2f}, {-0.2f, -0.12f}, 0.025f), LEATHER, false},
                {seg({-0.6f, 0.05f}, {-0.2f, 0.13f}, 0.025f), LEATHER, false},
                {seg({0.2f, -0.12f}, {0.6f, -0.2f}, 0.025f), LEATHER, false}};
    }
    if (n == "Crystal")
        return {{poly({{0.0f, -0.85f}, {0.42f, -0.2f}, {0.25f, 0.75f}, {-0.25f, 0.75f}, {-0.42f, -0.2f}}), Color(0.55f, 0.85f, 0.95f, 1)},
                {poly({{0.0f, -0.85f}, {0.12f, -0.2f}, {0.0f, 0.75f}, {-0.12f, -0.2f}}), Color(0.85f, 0.97f, 1.0f, 1), false}};
    if (n == "Skull")
        return {{both(circle({0.0f, -0.12f}, 0.6f), box({0.0f, 0.45f}, {0.32f, 0.25f}, 0.08f)), BONE},
                {circle({-0.24f, -0.08f}, 0.16f), Color(0.2f, 0.14f, 0.1f, 1), false},
                {circle({0.24f, -0.08f}, 0.16f), Color(0.2f, 0.14f, 0.1f, 1), false},
                {poly({{0.0f, 0.1f}, {-0.08f, 0.26f}, {0.08f, 0.26f}}), Color(0.2f, 0.14f, 0.1f, 1), false}};
    if (n == "Wood" || n == "Log") {
        if (n == "Wood")
            return {{box({0.0f, 0.0f}, {0.72f, 0.22f}, 0.06f, -0.35f), WOODC},
                    {seg({-0.5f, 0.1f}, {0.45f, -0.25f}, 0.025f), color_darkened(WOODC, 0.3f), false}};
        return {{box({-0.1f, 0.05f}, {0.62f, 0.32f}, 0.3f), WOODC},
                {circle({0.5f, 0.05f}, 0.3f), Color(0.85f, 0.68f, 0.45f, 1)},
                {ring({0.5f, 0.05f}, 0.15f, 0.025f), color_darkened(WOODC, 0.2f), false}};
    }
    if (n == "Rock")
        return {{poly({{-0.75f, 0.55f}, {-0.55f, -0.2f}, {-0.1f, -0.6f}, {0.45f, -0.45f}, {0.78f, 0.1f}, {0.6f, 0.55f}}), STONE},
                {seg({-0.1f, -0.35f}, {0.1f, 0.15f}, 0.03f), color_darkened(STONE, 0.3f), false}};
    if (n == "Staff")
        return {{seg({-0.55f, 0.75f}, {0.3f, -0.35f}, 0.08f), WOODC},
                {circle({0.42f, -0.5f}, 0.28f), Color(0.6f, 0.8f, 1.0f, 1)},
                {circle({0.35f, -0.58f}, 0.08f), Color(1, 1, 1, 0.9f), false}};
    if (n == "Backpack")
        return {{box({0.0f, 0.1f}, {0.55f, 0.62f}, 0.22f), LEATHER},
                {box({0.0f, -0.2f}, {0.55f, 0.25f}, 0.18f), color_darkened(LEATHER, 0.15f)},
                {ring({0.0f, -0.72f}, 0.2f, 0.05f), color_darkened(LEATHER, 0.3f)},
                {box({0.0f, 0.35f}, {0.25f, 0.18f}, 0.05f), color_lightened(LEATHER, 0.15f)}};
    if (n == "Chest_Closed")
        return {{box({0.0f, 0.2f}, {0.75f, 0.45f}, 0.06f), WOODC},
                {box({0.0f, -0.35f}, {0.75f, 0.22f}, 0.2f), color_lightened(WOODC, 0.1f)},
                {box({0.0f, -0.05f}, {0.78f, 0.06f}, 0.02f), GOLDEN},
                {box({0.0f, 0.05f}, {0.12f, 0.15f}, 0.04f), GOLDEN}};
    if (n == "Key1")
        return {{ring({-0.4f, -0.3f}, 0.25f, 0.09f), GOLDEN},
                {seg({-0.22f, -0.12f}, {0.6f, 0.65f}, 0.07f), GOLDEN},
                {seg({0.35f, 0.42f}, {0.5f, 0.27f}, 0.06f), GOLDEN},
                {seg({0.5f, 0.56f}, {0.65f, 0.41f}, 0.06f), GOLDEN}};
    // Fallback for a name without a branch: a gold disc with a wooden centre, so a mistyped name
    // still yields a picture.
    return {{circle({0, 0}, 0.7f), GOLDEN}, {circle({0, 0}, 0.35f), WOODC}};
}

const Color OUTLINE{0.22f, 0.15f, 0.09f, 1.0f};

// Blends src over dst where both may be translucent, with a as extra coverage on src. The colour
// is divided by the resulting alpha, so it does not darken on an empty background: an opaque
// colour at half coverage over nothing keeps its red, green and blue and gets alpha 0.5.
Color over(const Color& dst, const Color& src, float a) {
    const float sa = src.a * a;
    const float oa = sa + dst.a * (1.0f - sa);
    // Both sides fully transparent; returning here avoids dividing zero by zero below.
    if (oa <= 0.0f) return Color(0.0f);
    const auto mixc = [&](float s, float d) { return (s * sa + d * dst.a * (1.0f - sa)) / oa; };
    return Color(mixc(src.r, dst.r), mixc(src.g, dst.g), mixc(src.b, dst.b), oa);
}

}  // namespace

const std::vector<std::string>& TalentIcons::names() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> list = {
        "Sword", "Sword_Big", "Sword_Golden", "Sword_Crossed", "Shield", "Shield_Round", "Shield_Golden",
        "Shield_Magic", "Armor", "Armor_Leather", "Hammer", "Axe", "Axe_Great", "Heart", "Crown", "Glove",
        "Potion_Red", "Potion_Blue", "Boots", "Bow", "Arrow", "Arrow_Iron", "Eye", "Target", "Feather", "Paw",
        "Paw_Gold", "Horn", "Bone", "Leaf", "Moon", "Star", "Scroll", "Ring", "Fire", "Fire_Big", "Torch",
        "Book_Red", "Book1_Open", "Crystal", "Skull", "Wood", "Log", "Rock", "Staff", "Backpack", "Chest_Closed",
        "Key1"};
    return list;
}

TexturePtr TalentIcons::paint(const std::string& name) {
    const std::vector<Layer> layers = glyph(name);
    // Width of one pixel in shape units. Dividing a distance by it gives pixels, so edges stay one
    // pixel soft whatever SIZE is.
    const float px = 2.0f / static_cast<float>(SIZE);
    // Outline width in shape units, so it grows with the icon: 3.75 percent of SIZE.
    const float line = 0.075f;
    // The callback borrows layers, px and line by reference, so it may run only while this call is
    // active.
    return Texture::generate(SIZE, SIZE, [&](float u, float v) {
        // Maps 0..1 to the shapes' -1..1, so u 0.75 becomes x 0.5.
        const V p(u * 2.0f - 1.0f, v * 2.0f - 1.0f);
        Color out(0.0f);
        // A soft shadow under the emblem keeps it readable on any slot.
        for (const Layer& l : layers) {
            // Sampling up and to the left moves the shadow down and to the right. Shadows get a
            // loop of their own so that no layer's shadow falls on another layer. Where two of
            // them overlap they add up, from alpha 0.25 to about 0.44.
            const float d = l.sdf(p - V(0.04f, 0.06f));
            if (l.outline) out = over(out, Color(0.1f, 0.06f, 0.03f, 0.25f), std::clamp(0.5f - (d - line) / px, 0.0f, 1.0f));
        }
        for (const Layer& l : layers) {
            const float d = l.sdf(p);
            // Fills the shape grown by the outline width; the fill that follows covers the inside,
            // and a rim remains.
            if (l.outline) out = over(out, OUTLINE, std::clamp(0.5f - (d - line) / px, 0.0f, 1.0f));
            // Lit from the top left: a touch lighter up high, darker below.
            Color c = color_lerp(color_lightened(l.color, 0.18f), color_darkened(l.color, 0.18f), (p.y + p.x * 0.3f + 1.0f) * 0.5f);
            // Puts the layer's own alpha back after the colour mixing, so that a highlight of 0.8
            // stays translucent.
            c.a = l.color.a;
            out = over(out, c, std::clamp(0.5f - d / px, 0.0f, 1.0f));
        }
        return out;
    });
}

void TalentIcons::install() {
    for (const auto& n : names()) {
        const std::string path = std::string(DIR) + n + ".png";
        // The name is captured by value, so the stored painter does not depend on the loop
        // variable.
        ArtRegistry::add_texture(path, [n] { return paint(n); });
    }
}

}  // namespace virla::art
