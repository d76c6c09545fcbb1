/*
 * Paints a 512 by 512 atlas of action slot icons from distance functions and offers it to the art
 * registry. A distance function takes a point in cell pixels, with y pointing down, and returns
 * how far it lies from a shape's edge, negative inside. Small shape helpers are combined into
 * closures, glyph picks the coloured layers for one cell index, and paint evaluates them at each
 * pixel centre and blends outline and fill. The texture call registers the painter before asking
 * the registry for the picture. Distances must stay in pixels, since the edge blending relies on
 * that scale.
 */
#include "art/icons/skill_icons.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <glm/geometric.hpp>

#include "art/art_registry.h"
#include "art/icons/icon_shapes.h"

namespace virla::art {

namespace {

using V = glm::vec2;
using Sdf = std::function<float(V)>;

// One shape and its colour. Just the red, green and blue reach the atlas, because paint builds an
// opaque fill from them; a translucent colour here would come out solid.
struct Layer {
    Sdf d;
    Color color;
};

using icon_shapes::circle;
using icon_shapes::ring;
// Capsule from a to b with half thickness w. Clamping the projection h to 0..1 makes points past
// an end measure to that end, which rounds the tips. The two ends must differ, because the
// projection divides by the squared length.
float segment(V p, V a, V b, float w) {
    const V pa = p - a, ba = b - a;
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - w;
}
float cross2(V a, V b) { return a.x * b.y - a.y * b.x; }
// A filled convex polygon (points in either winding).
float polygon(V p, const std::vector<V>& pts) {
    // The distance is that of the nearest edge, taken from segment at zero thickness. A point is
    // inside when it lies on the same side of each edge. A concave outline would fail that test
    // for some points within it, so stars and the lightning bolt are assembled from triangles.
    float d = 1e9f;
    bool inside = true;
    float sign = 0.0f;
    for (size_t i = 0; i < pts.size(); ++i) {
        const V a = pts[i], b = pts[(i + 1) % pts.size()];
        d = std::min(d, segment(p, a, b, 0.0f));
        const float s = cross2(b - a, p - a);
        // The first non-zero cross product fixes which side is the inner one, so either winding
        // works. A point exactly on an edge's line gives 0, which neither fixes the side nor
        // breaks the test.
        if (sign == 0.0f) sign = s;
        if (s * sign < 0.0f) inside = false;
    }
    return inside ? -d : d;
}
float box(V p, V c, V half, float angle = 0.0f) { return icon_shapes::box(p, c, half, 0.0f, angle); }
// Fans triangles around c: for each point, one from a tip to the following notch and one from that
// notch to the next tip. The notch radius is inner times r, so 25 and 0.45 give 11.25. Angles
// start at -1.5708, which is straight up with y down; five points put the tips 72 degrees apart
// and each notch 36 degrees after its tip.
float star(V p, V c, float r, int points, float inner) {
    std::vector<V> pts;
    float best = 1e9f;
    for (int i = 0; i < points; ++i) {
        const float a0 = -1.5708f + 6.28318f * static_cast<float>(i) / static_cast<float>(points);
        const float a1 = a0 + 3.14159f / static_cast<float>(points);
        const float a2 = a0 + 6.28318f / static_cast<float>(points);
        const V o(c + r * V(std::cos(a0), std::sin(a0)));
        const V m(c + r * inner * V(std::cos(a1), std::sin(a1)));
        const V n(c + r * V(std::cos(a2), std::sin(a2)));
        best = std::min(best, polygon(p, {c, o, m}));
        best = std::min(best, polygon(p, {c, m, n}));
    }
    return best;
}
// Curved stroke of half thickness w between two angles in radians, growing clockwise on screen.
// The point's angle is raised by full turns until it reaches from: for an arc from 3.3 to 6.1, a
// point straight above c has -1.5708, becomes 4.7124 and falls within the span. Angles are not
// lowered, so from should not be below -π. Outside the span the nearer end point counts, which
// gives round caps.
float arc(V p, V c, float r, float w, float from, float to) {
    const V q = p - c;
    float a = std::atan2(q.y, q.x);
    while (a < from) a += 6.28318f;
    if (a <= to) return std::abs(glm::length(q) - r) - w;
    const V e0 = c + r * V(std::cos(from), std::sin(from));
    const V e1 = c + r * V(std::cos(to), std::sin(to));
    return std::min(glm::length(p - e0), glm::length(p - e1)) - w;
}
// The shaft stops where the head begins, so head must be shorter than the whole arrow. The barbs
// reach 0.7 of the head length to each side: from (18, 32) to (54, 32) with head 14, the base is
// (40, 32) and the barbs sit at y 22.2 and 41.8.
float arrow(V p, V from, V to, float w, float head) {
    const V dir = glm::normalize(to - from);
    const V side(-dir.y, dir.x);
    const V base = to - dir * head;
    const float shaft = segment(p, from, base, w);
    const float tip = polygon(p, {to, base + side * head * 0.7f, base - side * head * 0.7f});
    return std::min(shaft, tip);
}
// Union of shapes: the smallest distance wins. The closure keeps its own copy of the parts,
// because it is called long after the argument list is gone. An empty list yields 1e9, which
// paints nothing.
Sdf un(std::vector<Sdf> parts) {
    return [parts](V p) {
        float d = 1e9f;
        for (const auto& f : parts) d = std::min(d, f(p));
        return d;
    };
}

const Color RED{0.93f, 0.3f, 0.26f, 1.0f};
const Color ORANGE{1.0f, 0.6f, 0.22f, 1.0f};
const Color GOLD{1.0f, 0.84f, 0.36f, 1.0f};
const Color STEEL{0.86f, 0.9f, 0.96f, 1.0f};
const Color ICE{0.6f, 0.88f, 1.0f, 1.0f};
const Color BLUE{0.36f, 0.56f, 1.0f, 1.0f};
const Color GREEN{0.46f, 0.86f, 0.4f, 1.0f};
const Color LEAF{0.3f, 0.66f, 0.3f, 1.0f};
const Color VIOLET{0.76f, 0.56f, 1.0f, 1.0f};
const Color BROWN{0.7f, 0.47f, 0.26f, 1.0f};
const Color PINK{1.0f, 0.56f, 0.66f, 1.0f};
const Color WHITE{1.0f, 0.98f, 0.92f, 1.0f};

// Glyph layers of a cell, in cell pixels (0..64), bottom layer first.
std::vector<Layer> glyph(int index) {
    // The lambdas below capture c by value because they run in paint, after this function has
    // returned.
    const V c(32.0f, 32.0f);
    switch (index) {
    case 1:  // whirl: three sweeping arcs
        // Each arc spans 1.6 radians and the next starts 2.1 later, about a third of a turn,
        // leaving gaps of roughly 0.5 between the blades.
        return {{un({[c](V p) { return arc(p, c, 20, 3.2f, 0.0f, 1.6f); },
                     [c](V p) { return arc(p, c, 20, 3.2f, 2.1f, 3.7f); },
                     [c](V p) { return arc(p, c, 20, 3.2f, 4.2f, 5.8f); },
                     [c](V p) { return circle(p, c, 5); }}),
                 STEEL}};
    case 2:  // dash strike: arrow with speed lines
        return {{un({[](V p) { return arrow(p, V(18, 32), V(54, 32), 4, 14); },
                     [](V p) { return segment(p, V(8, 20), V(24, 20), 2); },
                     [](V p) { return segment(p, V(6, 44), V(22, 44), 2); }}),
                 STEEL}};
    case 3:  // multi shot: three arrows in a fan
        return {{un({[](V p) { return arrow(p, V(12, 52), V(32, 10), 2.2f, 10); },
                     [](V p) { return arrow(p, V(12, 52), V(54, 24), 2.2f, 10); },
                     [](V p) { return arrow(p, V(12, 52), V(50, 50), 2.2f, 10); }}),
                 BROWN}};
    case 4:  // piercing arrow through a ring
        return {{[c](V p) { return ring(p, c, 14, 3); }, RED},
                {[](V p) { return arrow(p, V(6, 58), V(58, 6), 2.6f, 13); }, STEEL}};
    case 5:  // astral bolt: a star
        return {{[c](V p) { return star(p, c, 25, 5, 0.45f); }, VIOLET},
                {[c](V p) { return circle(p, c, 5); }, WHITE}};
    case 6:  // frost nova: a snowflake
        return {{un({[c](V p) { return segment(p, c + V(0, -24), c + V(0, 24), 3); },
                     [c](V p) { return segment(p, c + V(-21, -12), c + V(21, 12), 3); },
                     [c](V p) { return segment(p, c + V(-21, 12), c + V(21, -12), 3); },
                     [c](V p) { return segment(p, c + V(-6, -18), c + V(0, -12), 2); },
                     [c](V p) { return segment(p, c + V(6, -18), c + V(0, -12), 2); },
                     [c](V p) { return segment(p, c + V(-6, 18), c + V(0, 12), 2); },
                     [c](V p) { return segment(p, c + V(6, 18), c + V(0, 12), 2); }}),
                 ICE}};
    case 7:
    case 8: {  // potions: a round flask with a cork
        const Color liquid = index == 7 ? RED : BLUE;
        // The liquid is the inner disc cut off at y 34: max keeps a point only if it is inside
        // both shapes. At (32, 30) the disc gives -4 but 34 - 30 gives 4, so the glass shows
        // there. The cork comes after the glass because it overlaps the top of the neck.
        return {{un({[](V p) { return circle(p, V(32, 40), 17); },
                     [](V p) { return box(p, V(32, 18), V(6, 8)); }}),
                 Color(0.86f, 0.9f, 0.94f, 1.0f)},
                {[](V p) { return std::max(circle(p, V(32, 40), 14), 34.0f - p.y); }, liquid},
                {[](V p) { return box(p, V(32, 11), V(7, 4)); }, BROWN},
                {[](V p) { return circle(p, V(25, 34), 3.5f); }, WHITE}};
    }
    case 9:  // drop strike: arrow down onto the ground
        return {{[](V p) { return arrow(p, V(32, 6), V(32, 44), 4, 14); }, STEEL},
                {[](V p) { return box(p, V(32, 52), V(24, 3)); }, BROWN},
                {un({[](V p) { return segment(p, V(12, 44), V(6, 38), 2); },
                     [](V p) { return segment(p, V(52, 44), V(58, 38), 2); }}),
                 GOLD}};
    case 10:  // ember cross
        return {{un({[](V p) { return segment(p, V(14, 14), V(50, 50), 5); },
                     [](V p) { return segment(p, V(50, 14), V(14, 50), 5); }}),
                 ORANGE},
                {[c](V p) { return circle(p, c, 5); }, GOLD}};
    case 11:  // cat leap: a jump arc and a paw
        return {{[](V p) { return arc(p, V(32, 50), 22, 2.5f, 3.3f, 6.1f); }, WHITE},
                {un({[](V p) { return circle(p, V(50, 44), 7); },
                     [](V p) { return circle(p, V(43, 34), 3); },
                     [](V p) { return circle(p, V(50, 31), 3); },
                     [](V p) { return circle(p, V(57, 34), 3); }}),
                 PINK}};
    case 12:  // ember arrow
        return {{[](V p) { return arrow(p, V(8, 56), V(52, 12), 2.6f, 13); }, BROWN},
                {[](V p) { return circle(p, V(48, 16), 9); }, ORANGE},
                {[](V p) { return circle(p, V(49, 15), 4); }, GOLD}};
    case 13:  // light seeds: three glowing dots
        return {{un({[](V p) { return circle(p, V(20, 40), 8); },
                     [](V p) { return circle(p, V(44, 40), 8); },
                     [](V p) { return circle(p, V(32, 20), 8); }}),
                 GOLD},
                {un({[](V p) { return circle(p, V(20, 40), 3); },
                     [](V p) { return circle(p, V(44, 40), 3); },
                     [](V p) { return circle(p, V(32, 20), 3); }}),
                 WHITE}};
    case 14:  // bramble knot: a thorny ring
        return {{un({[c](V p) { return ring(p, c, 17, 4); },
                     [c](V p) { return polygon(p, {c + V(0, -30), c + V(-4, -20), c + V(4, -20)}); },
                     [c](V p) { return polygon(p, {c + V(30, 0), c + V(20, -4), c + V(20, 4)}); },
                     [c](V p) { return polygon(p, {c + V(0, 30), c + V(-4, 20), c + V(4, 20)}); },
                     [c](V p) { return polygon(p, {c + V(-30, 0), c + V(-20, -4), c + V(-20, 4)}); }}),
                 LEAF}};
    case SkillIcons::EMPTY:
        // No layers: paint draws the dashed ring of the empty slot itself.
        return {};
    case 16:  // roar: sound waves
        return {{un({[](V p) { return circle(p, V(16, 32), 6); },
                     [](V p) { return arc(p, V(16, 32), 14, 2.5f, -0.9f, 0.9f); },
                     [](V p) { return arc(p, V(16, 32), 24, 2.5f, -0.9f, 0.9f); },
                     [](V p) { return arc(p, V(16, 32), 34, 2.5f, -0.8f, 0.8f); }}),
                 ORANGE}};
    case 17:  // mist edge: a blade in mist
        return {{un({[](V p) { return arc(p, V(32, 50), 16, 2, 3.4f, 6.0f); },
                     [](V p) { return arc(p, V(32, 58), 22, 2, 3.6f, 5.8f); }}),
                 ICE},
                {[](V p) { return polygon(p, {V(30, 6), V(36, 10), V(36, 40), V(30, 44)}); }, STEEL},
                {[](V p) { return box(p, V(33, 44), V(9, 2.5f)); }, GOLD}};
    case 18:  // kestrel eye
        // The larger of two circle distances keeps just their overlap, a lens. With radius 26 and
        // centres 16 above and below the middle, it is 20 pixels high and about 41 wide, so the
        // iris of radius 8 fits inside.
        return {{[c](V p) { return std::max(circle(p, c + V(0, 16), 26), circle(p, c + V(0, -16), 26)); }, WHITE},
                {[c](V p) { return circle(p, c, 8); }, Color(0.9f, 0.66f, 0.16f, 1.0f)},
                {[c](V p) { return circle(p, c, 3.5f); }, Color(0.1f, 0.07f, 0.05f, 1.0f)}};
    case 19:  // seed arrow: arrow with a leaf
        return {{[](V p) { return arrow(p, V(8, 56), V(56, 8), 2.4f, 12); }, BROWN},
                {[](V p) { return std::max(circle(p, V(18, 34), 12), circle(p, V(30, 46), 12)); }, GREEN}};
    case 20:  // moon lance: crescent and spear
        // The negated second circle turns its inside into outside, so max cuts it from the first
        // disc and leaves a crescent.
        return {{[](V p) { return std::max(circle(p, V(24, 24), 16), -circle(p, V(31, 19), 13)); }, ICE},
                {[](V p) { return arrow(p, V(10, 58), V(56, 12), 2.4f, 11); }, STEEL}};
    case 21:  // heart
        return {{un({[](V p) { return circle(p, V(23, 25), 11); }, [](V p) { return circle(p, V(41, 25), 11); },
                     [](V p) { return polygon(p, {V(13, 30), V(51, 30), V(32, 54)}); }}),
                 RED},
                {[](V p) { return circle(p, V(21, 22), 3.5f); }, PINK}};
    case 22:  // blessing: rising chevrons
        return {{un({[](V p) { return segment(p, V(14, 30), V(32, 14), 4); },
                     [](V p) { return segment(p, V(50, 30), V(32, 14), 4); },
                     [](V p) { return segment(p, V(14, 48), V(32, 32), 4); },
                     [](V p) { return segment(p, V(50, 48), V(32, 32), 4); }}),
                 GOLD}};
    case 23:  // mend: a plus
        return {{un({[c](V p) { return box(p, c, V(6, 20)); }, [c](V p) { return box(p, c, V(20, 6)); }}), GREEN},
                {[c](V p) { return box(p, c, V(2, 14)); }, WHITE}};
    case 24:  // spring: a droplet
        // The triangle's lower corners are about 13.9 from the circle's centre, just within its
        // radius of 14, so the tip runs into the round part without a visible step.
        return {{un({[](V p) { return circle(p, V(32, 40), 14); },
                     [](V p) { return polygon(p, {V(32, 8), V(19.5f, 34), V(44.5f, 34)}); }}),
                 BLUE},
                {[](V p) { return circle(p, V(27, 38), 4); }, ICE}};
    case 25:  // shield
        // Box and triangle overlap by 2 pixels, from y 34 to 36. If they merely touched, the
        // distance at the joint would be near 0 and the blend would show a faint line across the
        // shield.
        return {{[](V p) { return std::min(box(p, V(32, 24), V(18, 12)), polygon(p, {V(14, 34), V(50, 34), V(32, 58)})); },
                 STEEL},
                {[](V p) { return std::min(box(p, V(32, 24), V(12, 7)), polygon(p, {V(20, 30), V(44, 30), V(32, 48)})); },
                 BLUE}};
    case 26:  // dawn spear: sun behind a vertical spear
        return {{[](V p) { return circle(p, V(32, 42), 14); }, ORANGE},
                {[](V p) { return arrow(p, V(32, 60), V(32, 4), 2.6f, 12); }, STEEL}};
    case 27:  // halo burst: ring with rays
        return {{[c](V p) {
                     float d = ring(p, c, 12, 3);
                     // Steps of 0.785 radians, an eighth of a turn, place the rays evenly around
                     // the ring.
                     for (int i = 0; i < 8; ++i) {
                         const float a = 0.785f * static_cast<float>(i);
                         const V dir(std::cos(a), std::sin(a));
                         d = std::min(d, segment(p, c + dir * 19.0f, c + dir * 28.0f, 2.4f));
                     }
                     return d;
                 },
                 GOLD}};
    case 28:  // star rain: small falling stars
        return {{un({[](V p) { return star(p, V(18, 18), 11, 5, 0.45f); },
                     [](V p) { return star(p, V(44, 28), 9, 5, 0.45f); },
                     [](V p) { return star(p, V(24, 46), 8, 5, 0.45f); },
                     [](V p) { return segment(p, V(50, 44), V(58, 56), 1.6f); },
                     [](V p) { return segment(p, V(38, 48), V(44, 58), 1.6f); }}),
                 GOLD}};
    case 29:  // steel whirl: blades around a hub
        return {{[c](V p) {
                     float d = circle(p, c, 6);
                     for (int i = 0; i < 4; ++i) {
                         // Quarter turns, with 0.4 radians added so the blades are tilted away
                         // from the axes.
                         const float a = 1.5708f * static_cast<float>(i) + 0.4f;
                         const V dir(std::cos(a), std::sin(a));
                         const V side(-dir.y, dir.x);
                         d = std::min(d, polygon(p, {c + dir * 6.0f - side * 5.0f, c + dir * 28.0f + side * 4.0f,
                                                     c + dir * 8.0f + side * 6.0f}));
                     }
                     return d;
                 },
                 STEEL}};
    case 30:  // thunder: lightning bolt
        return {{un({[](V p) { return polygon(p, {V(36, 4), V(16, 36), V(32, 36)}); },
                     [](V p) { return polygon(p, {V(32, 28), V(48, 28), V(26, 60)}); }}),
                 GOLD}};
    case 31:  // bear paw
        return {{un({[](V p) { return circle(p, V(32, 40), 13); },
                     [](V p) { return circle(p, V(15, 24), 6); }, [](V p) { return circle(p, V(26, 15), 6); },
                     [](V p) { return circle(p, V(38, 15), 6); }, [](V p) { return circle(p, V(49, 24), 6); }}),
                 BROWN}};
    case 32:  // falling trunk
        // Subtracting 2 from the distance grows the box by 2 pixels on each side and rounds its
        // corners.
        return {{[](V p) { return box(p, V(32, 30), V(24, 8), -0.6f) - 2.0f; }, BROWN},
                {[](V p) { return circle(p, V(51, 16), 6); }, Color(0.9f, 0.74f, 0.5f, 1.0f)},
                {[](V p) { return box(p, V(32, 56), V(26, 2.5f)); }, LEAF}};
    // Reached by index 0, and by the cells above LAST, for which paint passes 0.
    default:  // generic: a cut gem
        return {{[c](V p) { return polygon(p, {c + V(0, -22), c + V(20, 0), c + V(0, 22), c + V(-20, 0)}); }, VIOLET},
                {[c](V p) { return polygon(p, {c + V(0, -22), c + V(9, 0), c + V(0, 22), c + V(-9, 0)}); },
                 Color(0.88f, 0.78f, 1.0f, 1.0f)}};
    }
}

// Blends by coverage a and ignores the alpha of src. A plain mix is enough because paint starts
// each pixel opaque; over a transparent pixel it would pull in the colour stored there.
Color over(const Color& dst, const Color& src, float a) {
    return Color(glm::mix(glm::vec3(dst), glm::vec3(src), a), std::max(dst.a, a));
}

}  // namespace

void SkillIcons::install() {
    // An entry already under PATH stays in place, whoever added it.
    if (ArtRegistry::has(PATH)) return;
    // Hands over a function instead of a finished texture, so the registry decides when the
    // painting runs.
    ArtRegistry::add_texture(PATH, [] { return paint(); });
}

TexturePtr SkillIcons::texture() {
    // Registers first so that the lookup finds the path even when no one has called install
    // before.
    install();
    return ArtRegistry::texture(PATH);
}

TexturePtr SkillIcons::paint() {
    const int side = CELL * GRID;
    auto tex = Texture::create(side, side, Color(0.0f));
    const Color outline(0.09f, 0.06f, 0.04f, 1.0f);
    for (int index = 0; index < GRID * GRID; ++index) {
        // Cells run row by row: index 10 is column 2, row 1, so its corner is at (128, 64). Code
        // that cuts icons out of the atlas has to use the same order.
        const int ox = (index % GRID) * CELL, oy = (index / GRID) * CELL;
        // Built once per cell, since the closures are the same for all of its pixels.
        const auto layers = glyph(index <= LAST ? index : 0);
        for (int y = 0; y < CELL; ++y) {
            for (int x = 0; x < CELL; ++x) {
                // Sampling at the pixel's centre keeps shapes placed around (32, 32) symmetric, as
                // the samples run from 0.5 to 63.5.
                const V p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                // A dark well with a soft light from the top left.
                const float r = glm::length(p - V(26.0f, 24.0f)) / 44.0f;
                Color px(glm::mix(glm::vec3(0.3f, 0.23f, 0.17f), glm::vec3(0.13f, 0.09f, 0.07f), std::min(r, 1.0f)), 1.0f);
                if (index == EMPTY) {
                    const float d = ring(p, V(32.0f, 32.0f), 16.0f, 1.2f);
                    // Eight sine periods around the circle give eight dashes and eight gaps, each
                    // 22.5 degrees wide.
                    const float dash = std::sin(std::atan2(p.y - 32.0f, p.x - 32.0f) * 8.0f) > 0.0f ? 1.0f : 0.0f;
                    px = over(px, Color(0.55f, 0.46f, 0.34f, 1.0f), std::clamp(0.5f - d, 0.0f, 1.0f) * dash);
                }
                for (const Layer& l : layers) {
                    const float d = l.d(p);
                    // The outline is solid up to 1.8 pixels outside the shape and fades out at
                    // 2.8. It is drawn for each layer before its fill, so an upper layer also gets
                    // a dark edge against the one below.
                    px = over(px, outline, std::clamp(2.8f - d, 0.0f, 1.0f));
                    // A little shading: lighter toward the top.
                    const float shade = 1.08f - 0.2f * (p.y / 64.0f);
                    // The factor runs from about 1.08 at the top to 0.88 at the bottom; the limit
                    // of 1 holds back bright colours that the factor would push past full.
                    const Color fill(glm::min(glm::vec3(l.color) * shade, glm::vec3(1.0f)), 1.0f);
                    // Smooths the edge over one pixel: distance -0.5 is fully covered, 0 is half
                    // covered and 0.5 is left out.
                    px = over(px, fill, std::clamp(0.5f - d, 0.0f, 1.0f));
                }
                tex->set_pixel(ox + x, oy + y, px);
            }
        }
    }
    tex->mark_changed();
    return tex;
}

}  // namespace virla::art
