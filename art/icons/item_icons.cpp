/*
 * Paints item icons pixel by pixel from signed distance shapes. paint() turns an item's tier, tint
 * and accent into colours, picks one drawing function by its family and gives it a Painter, which
 * at the end is copied into a texture. The drawing functions lay shapes over one another, so the
 * order of their calls is the order of depth, last on top. Coordinates are pixels with y pointing
 * down, and they are written out as fixed numbers, so they don't follow a change of
 * ItemIconArt::SIZE.
 */
#include "art/icons/item_icons.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <glm/geometric.hpp>

namespace virla::art {

namespace {

using Sdf = std::function<float(glm::vec2)>;

// Blends all four channels, alpha included: t = 0 gives a and t = 1 gives b. t is not clamped, so
// keep it within that range.
Color mixc(Color a, Color b, float t) {
    return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}
// f runs from -1 (black) through 0 (unchanged) to 1 (white), and the alpha stays as it was. A
// channel of 0.7 becomes 0.745 at 0.15 and 0.49 at -0.3.
Color shade(Color c, float f) { return f >= 0 ? mixc(c, Color(1, 1, 1, c.a), f) : mixc(c, Color(0, 0, 0, c.a), -f); }

const Color OUTLINE{0.16f, 0.1f, 0.06f, 1.0f};

// A small painter: shapes by signed distance, each with a dark outline and a
// top-lit fill, antialiased over one pixel.
struct Painter {
    static constexpr int S = ItemIconArt::SIZE;
    std::vector<Color> px = std::vector<Color>(S * S, Color(0.0f));

    // Lays c over the pixel with coverage a, from 0 to 1. Colours are stored unmultiplied by
    // alpha, hence the division: half coverage over a half opaque pixel gives alpha 0.75 and a mix
    // of two thirds new to one third old. Over an empty pixel the result is c itself, so soft
    // edges don't darken.
    void blend(int i, Color c, float a) {
        if (a <= 0.0f) return;
        Color& d = px[static_cast<std::size_t>(i)];
        const float out_a = a + d.a * (1.0f - a);
        if (out_a <= 0.0f) return;
        d = Color((c.r * a + d.r * d.a * (1 - a)) / out_a, (c.g * a + d.g * d.a * (1 - a)) / out_a,
                  (c.b * a + d.b * d.a * (1 - a)) / out_a, out_a);
    }
    void shape(const Sdf& sdf, Color fill, float outline = 2.0f) {
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x) {
                // Samples the middle of the pixel, which is why the ramps below are centred on the
                // edge.
                glm::vec2 p(x + 0.5f, y + 0.5f);
                float d = sdf(p);
                // Both coverages are already zero this far out, so skipping changes nothing but
                // the time taken.
                if (d > outline + 1.0f) continue;
                const int i = y * S + x;
                // The outline is laid under the whole shape and the fill then covers its inside.
                // With outline 2 it is solid up to 1.5 pixels outside the edge and gone at 2.5;
                // the fill fades from 0.5 inside to 0.5 outside. Passing 0 leaves the outline out,
                // for details within a shape.
                if (outline > 0.0f) blend(i, OUTLINE, std::clamp(outline + 0.5f - d, 0.0f, 1.0f));
                // Depends on the place on the canvas, not on the shape, so all parts of an icon
                // share one light: about +0.20 at the top left corner, falling to about -0.16 at
                // the bottom right.
                const float light = 0.28f * (1.0f - (p.y + p.x * 0.4f) / (S * 1.1f)) - 0.08f;
                blend(i, shade(fill, light), std::clamp(0.5f - d, 0.0f, 1.0f));
            }
    }
    TexturePtr texture() const {
        auto t = Texture::create(S, S);
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x) t->set_pixel(x, y, px[static_cast<std::size_t>(y * S + x)]);
        return t;
    }
};

// Like the other shape makers, captures its arguments by value, because the returned function
// outlives the call.
Sdf circle(glm::vec2 c, float r) {
    return [=](glm::vec2 p) { return glm::length(p - c) - r; };
}
// Measures in units of the radii and scales back by the smaller one. That is exact along the short
// axis and too small along the long one, so outlines widen there: on a 5 by 6.5 toe, 2 pixels
// become 2.6 at the ends. Neither radius may be 0.
Sdf ellipse(glm::vec2 c, glm::vec2 r) {
    return [=](glm::vec2 p) {
        glm::vec2 q = (p - c) / r;
        return (glm::length(q) - 1.0f) * std::min(r.x, r.y);
    };
}
// half is the full half size with the rounding included: the box is shrunk by radius and grown
// again, so {7, 3} with radius 1.5 still measures 14 by 6. Keep radius no larger than the smaller
// half extent.
Sdf box(glm::vec2 c, glm::vec2 half, float radius = 0.0f) {
    return [=](glm::vec2 p) {
        glm::vec2 q = glm::abs(p - c) - half + glm::vec2(radius);
        return glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
    };
}
Sdf capsule(glm::vec2 a, glm::vec2 b, float r) {
    return [=](glm::vec2 p) {
        glm::vec2 ab = b - a;
        // Clamping the projection to the segment is what makes the round ends. a and b must
        // differ, since the squared length divides.
        float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
        return glm::length(p - (a + ab * t)) - r;
    };
}
// Takes the corners in either direction, concave outlines included. The last corner joins the
// first by itself, so don't repeat it: two equal neighbours give an edge of length 0, which
// divides by zero. The list must not be empty.
Sdf polygon(std::vector<glm::vec2> v) {
    return [v](glm::vec2 p) {
        float d = glm::dot(p - v[0], p - v[0]);
        float s = 1.0f;
        for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
            glm::vec2 e = v[j] - v[i], w = p - v[i];
            glm::vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
            d = std::min(d, glm::dot(b, b));
            bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
            // Each edge crossed by a ray from p flips the sign, so an odd count means inside.
            // Testing >= at one end and < at the other counts a corner shared by two edges only
            // once.
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
        }
        // The loop compares squared distances, so a single root at the end is enough.
        return s * std::sqrt(d);
    };
}
Sdf ring(glm::vec2 c, float r, float w) {
    return [=](glm::vec2 p) { return std::abs(glm::length(p - c) - r) - w; };
}
// Keeps what lies in a but outside b. The result is one shape to the painter, so the outline also
// runs along the cut.
Sdf cut(Sdf a, Sdf b) {
    return [=](glm::vec2 p) { return std::max(a(p), -b(p)); };
}

const Color WOOD{0.55f, 0.36f, 0.2f, 1.0f};
const Color LEATHER{0.6f, 0.4f, 0.24f, 1.0f};
const Color GOLD{0.96f, 0.76f, 0.3f, 1.0f};

// The point is at the top left and the hilt at the bottom right. Only tip moves with large, which
// lengthens the blade without widening it at the guard; the guard comes later and covers the
// blade's end.
void sword(Painter& pt, Color metal, bool large) {
    const float tip = large ? 6.0f : 10.0f;
    pt.shape(polygon({{tip, tip}, {tip + 8, tip - 1}, {46, 38}, {38, 46}, {tip - 1, tip + 8}}), shade(metal, 0.15f));
    pt.shape(capsule({tip + 4, tip + 4}, {40, 40}, 0.6f), shade(metal, -0.25f), 0.0f);
    pt.shape(capsule({34, 50}, {50, 34}, 3.2f), GOLD);
    pt.shape(capsule({46, 46}, {56, 56}, 3.0f), WOOD);
    pt.shape(circle({58, 58}, 3.6f), GOLD);
}

void bow(Painter& pt, Color wood, Color tint) {
    pt.shape(cut(ring({8, 56}, 44.0f, 3.6f), box({-10, 70}, {30, 30})), wood);
    // The string's ends are set by hand to lie on the limb, a circle of radius 44 about (8, 56):
    // both are about 43.2 from that centre. Move the limb and these must follow.
    pt.shape(capsule({12, 13}, {51, 52}, 0.9f), Color(0.95f, 0.92f, 0.85f, 1.0f), 0.6f);
    pt.shape(capsule({24, 40}, {50, 14}, 1.6f), shade(tint, -0.1f), 1.2f);
    pt.shape(polygon({{52, 10}, {54, 20}, {44, 12}}), Color(0.8f, 0.82f, 0.85f, 1.0f), 1.5f);
}

void staff(Painter& pt, Color wood, Color gem) {
    pt.shape(capsule({14, 56}, {44, 18}, 3.2f), wood);
    pt.shape(ring({46, 16}, 9.0f, 2.4f), GOLD);
    // The ring's inner edge is at 9 - 2.4 = 6.6, so a gem of radius 7 overlaps it slightly and
    // leaves no gap.
    pt.shape(circle({46, 16}, 7.0f), gem);
    pt.shape(circle({43, 13}, 2.2f), Color(1, 1, 1, 0.85f), 0.0f);
}

void axe(Painter& pt, Color metal, bool large) {
    pt.shape(capsule({16, 58}, {44, 10}, 3.2f), WOOD);
    const float s = large ? 1.2f : 1.0f;
    // Scales the head about (38, 18) while the handle stays put: with s = 1.2 the corner (58, 6)
    // goes to (62, 3.6).
    auto at = [&](float x, float y) { return glm::vec2(38 + (x - 38) * s, 18 + (y - 18) * s); };
    pt.shape(polygon({at(30, 8), at(44, 14), at(58, 6), at(60, 36), at(46, 30), at(36, 30)}), shade(metal, 0.1f));
    pt.shape(capsule(at(57, 9), at(59, 33), 1.0f), shade(metal, 0.5f), 0.0f);
    if (large) pt.shape(polygon({at(30, 10), at(22, 4), at(20, 24), at(32, 24)}), shade(metal, -0.1f));
}

void shield(Painter& pt, Color face, Color rim, Color accent) {
    pt.shape(polygon({{12, 10}, {52, 10}, {52, 32}, {32, 58}, {12, 32}}), rim);
    // Inset by 5 pixels at the top and sides, without an outline, so that the rim shape beneath
    // shows as a border.
    pt.shape(polygon({{17, 15}, {47, 15}, {47, 31}, {32, 51}, {17, 31}}), face, 0.0f);
    pt.shape(polygon({{32, 20}, {39, 30}, {32, 42}, {25, 30}}), accent, 1.5f);
}

void helm(Painter& pt, Color metal) {
    // The box takes off everything below y 52, turning the circle into a dome; the band drawn next
    // spans 46.5 to 53.5 and covers the cut edge.
    pt.shape(cut(circle({32, 36}, 21.0f), box({32, 60}, {30, 8})), metal);
    pt.shape(box({32, 50}, {22, 3.5f}, 2.0f), shade(metal, -0.2f));
    pt.shape(box({32, 40}, {12, 3.0f}, 1.5f), OUTLINE, 0.0f);
    pt.shape(capsule({32, 15}, {32, 30}, 2.0f), shade(metal, 0.35f), 1.0f);
}

void chest(Painter& pt, Color metal, Color trim) {
    pt.shape(polygon({{14, 12}, {24, 8}, {32, 14}, {40, 8}, {50, 12}, {56, 26}, {48, 30}, {48, 56}, {16, 56}, {16, 30}, {8, 26}}),
             metal);
    pt.shape(capsule({32, 18}, {32, 52}, 1.2f), shade(metal, -0.3f), 0.0f);
    pt.shape(box({32, 44}, {16, 2.5f}, 1.0f), trim, 1.0f);
}

void legs(Painter& pt, Color metal) {
    // The corner at (32, 24) reaches up between the feet and splits the one outline into two legs.
    pt.shape(polygon({{16, 8}, {48, 8}, {50, 58}, {36, 58}, {32, 24}, {28, 58}, {14, 58}}), metal);
    pt.shape(box({32, 11}, {16, 3}, 1.0f), shade(metal, -0.3f), 1.0f);
}

void glove(Painter& pt, Color metal) {
    pt.shape(box({30, 44}, {12, 12}, 4.0f), metal);
    // Fingers are 6 wide and 6 apart, so they touch, and the outline of each one falls on its
    // neighbour and draws the line between them. The outer two end 4 pixels lower.
    for (int i = 0; i < 4; ++i) pt.shape(capsule({21.0f + i * 6, 32}, {21.0f + i * 6, 14.0f + (i == 0 || i == 3 ? 4 : 0)}, 3.0f), metal);
    pt.shape(capsule({42, 44}, {52, 32}, 3.4f), metal);
    pt.shape(box({30, 56}, {13, 3}, 1.0f), shade(metal, -0.3f));
}

void boot(Painter& pt, Color metal) {
    pt.shape(polygon({{18, 8}, {38, 8}, {38, 38}, {56, 46}, {56, 56}, {14, 56}, {16, 30}}), metal);
    pt.shape(box({35, 54}, {21, 3}, 1.5f), shade(metal, -0.35f));
    pt.shape(box({28, 11}, {11, 3}, 1.0f), shade(metal, 0.3f), 1.0f);
}

void cape(Painter& pt, Color cloth, Color clasp) {
    pt.shape(polygon({{22, 8}, {42, 8}, {54, 56}, {44, 52}, {32, 58}, {20, 52}, {10, 56}}), cloth);
    pt.shape(capsule({26, 20}, {22, 50}, 0.8f), shade(cloth, -0.3f), 0.0f);
    pt.shape(capsule({38, 20}, {42, 50}, 0.8f), shade(cloth, -0.3f), 0.0f);
    pt.shape(circle({32, 11}, 4.0f), clasp, 1.5f);
}

void paw(Painter& pt, Color fur) {
    pt.shape(ellipse({32, 42}, {13, 11}), fur);
    pt.shape(ellipse({17, 26}, {5, 6.5f}), fur);
    pt.shape(ellipse({27, 18}, {5, 6.5f}), fur);
    pt.shape(ellipse({37, 18}, {5, 6.5f}), fur);
    pt.shape(ellipse({47, 26}, {5, 6.5f}), fur);
}

void heart(Painter& pt, Color c) {
    // A heart curve rather than a true distance: only its sign and zero line are exact, and the
    // factor 14 brings values near pixel size, so the outline varies in width. y is flipped
    // because the curve points up and the canvas runs down.
    pt.shape([](glm::vec2 p) {
        glm::vec2 q = (p - glm::vec2(32, 30)) / 22.0f;
        q.y = -q.y;
        float a = q.x * q.x + q.y * q.y - 1.0f;
        return (a * a * a - q.x * q.x * q.y * q.y * q.y) * 14.0f;
    }, c);
}

void potion(Painter& pt, Color liquid, Color stopper, int tier) {
    pt.shape(box({32, 14}, {6, 6}, 1.5f), Color(0.85f, 0.9f, 0.92f, 1.0f));
    pt.shape(box({32, 8}, {7, 3}, 1.5f), stopper);
    pt.shape(circle({32, 40}, 18.0f), Color(0.86f, 0.93f, 0.96f, 1.0f));
    // The liquid is cut flat at y 32, the lower edge of the box, and its radius of 15 inside 18
    // leaves 3 pixels of glass.
    pt.shape(cut(circle({32, 40}, 15.0f), box({32, 24}, {20, 8})), liquid, 0.0f);
    pt.shape(circle({25, 34}, 3.0f), Color(1, 1, 1, 0.8f), 0.0f);
    // Stronger brews carry more stars on the glass.
    for (int i = 0; i < tier; ++i) pt.shape(circle({25.0f + i * 7.0f, 47.0f}, 2.0f), Color(1.0f, 0.95f, 0.7f, 1.0f), 0.8f);
}

void cup(Painter& pt, Color tea) {
    // The handle is a whole ring, drawn first so that the body hides its inner half.
    pt.shape(ring({48, 36}, 7.0f, 2.4f), Color(0.95f, 0.93f, 0.88f, 1.0f));
    pt.shape(polygon({{12, 22}, {48, 22}, {44, 50}, {16, 50}}), Color(0.95f, 0.93f, 0.88f, 1.0f));
    pt.shape(box({30, 25}, {16, 2.5f}), tea, 0.0f);
    pt.shape(ellipse({30, 56}, {22, 4}), Color(0.9f, 0.88f, 0.82f, 1.0f));
    pt.shape(polygon({{30, 10}, {38, 14}, {30, 19}, {24, 14}}), Color(0.45f, 0.75f, 0.35f, 1.0f), 1.2f);
}

void book(Painter& pt, Color cover, const std::string& tree) {
    // The pages sit 3 to the right of the cover and 2 lower, so they show along those two edges
    // once the cover is on top.
    pt.shape(box({33, 34}, {18, 22}, 3.0f), Color(0.96f, 0.93f, 0.84f, 1.0f));
    pt.shape(box({30, 32}, {18, 22}, 3.0f), cover);
    pt.shape(box({15, 32}, {3, 22}, 1.0f), shade(cover, -0.35f), 0.0f);
    // The tree's weapon on the cover, in gold.
    if (tree == "blade") {
        pt.shape(polygon({{24, 20}, {28, 19}, {40, 36}, {37, 39}}), GOLD, 1.2f);
        pt.shape(capsule({34, 42}, {42, 34}, 1.8f), GOLD, 1.2f);
    } else if (tree == "bow") {
        pt.shape(cut(ring({38, 32}, 12.0f, 2.0f), box({50, 32}, {12, 16})), GOLD, 1.2f);
        pt.shape(capsule({38, 20}, {38, 44}, 0.7f), GOLD, 0.6f);
    } else if (tree == "staff") {
        pt.shape(capsule({25, 46}, {36, 24}, 1.8f), GOLD, 1.2f);
        pt.shape(circle({37, 21}, 4.5f), GOLD, 1.2f);
    } else if (tree == "axe") {
        pt.shape(capsule({25, 46}, {36, 22}, 1.8f), GOLD, 1.2f);
        pt.shape(polygon({{33, 20}, {43, 18}, {43, 32}, {35, 30}}), GOLD, 1.2f);
    } else {
        // Any other tree gets a five-pointed star.
        pt.shape(polygon({{32, 20}, {36, 29}, {45, 30}, {38, 36}, {40, 45}, {32, 40}, {24, 45}, {26, 36}, {19, 30}, {28, 29}}),
                 GOLD, 1.2f);
    }
}

void jewel(Painter& pt, Color c) {
    pt.shape(polygon({{20, 12}, {44, 12}, {56, 26}, {32, 56}, {8, 26}}), c);
    // The facets reuse corners of the outline below, so a change to its top edge has to be made
    // here as well.
    pt.shape(polygon({{20, 12}, {44, 12}, {38, 26}, {26, 26}}), shade(c, 0.35f), 0.0f);
    pt.shape(polygon({{26, 26}, {38, 26}, {32, 52}}), shade(c, -0.2f), 0.0f);
    pt.shape(circle({24, 18}, 2.2f), Color(1, 1, 1, 0.9f), 0.0f);
}

void arrow(Painter& pt, Color tip) {
    pt.shape(capsule({14, 50}, {46, 18}, 2.0f), WOOD);
    pt.shape(polygon({{56, 8}, {52, 24}, {40, 12}}), tip);
    pt.shape(polygon({{8, 48}, {18, 46}, {16, 56}, {12, 58}}), Color(0.95f, 0.95f, 0.9f, 1.0f), 1.2f);
    pt.shape(polygon({{14, 42}, {22, 42}, {22, 52}}), Color(0.9f, 0.3f, 0.25f, 1.0f), 1.2f);
}

void coin(Painter& pt) {
    pt.shape(circle({32, 32}, 24.0f), GOLD);
    pt.shape(ring({32, 32}, 18.0f, 1.2f), shade(GOLD, -0.25f), 0.0f);
    pt.shape(box({32, 32}, {4, 10}, 2.0f), shade(GOLD, 0.35f), 1.2f);
}

}  // namespace

// Steps from 3 upwards, and negative ones, share the last colour.
Color ItemIconArt::tier_color(int tier) {
    switch (tier) {
        case 0: return LEATHER;
        case 1: return Color(0.76f, 0.79f, 0.84f, 1.0f);
        case 2: return GOLD;
        default: return Color(0.56f, 0.86f, 0.96f, 1.0f);
    }
}

TexturePtr ItemIconArt::paint(const ItemIconLook& s) {
    Painter pt;
    const Color grade = tier_color(s.tier);
    // Two thirds grade and one third tint, roughly: a white tint on gold lifts blue from 0.3 to
    // 0.3 + 0.7 * 0.35 = 0.545.
    const Color main = mixc(grade, s.tint, 0.35f);
    // The lowest grade is leather brown, which would make brown blades, so metal parts get a plain
    // grey there instead.
    const Color metal = s.tier == 0 ? Color(0.7f, 0.72f, 0.75f, 1.0f) : grade;
    const std::string& f = s.family;
    // An unknown family ends in the plain sword at the bottom, which ignores tint and size, so a
    // texture is painted in every case.
    if (f == "sword") sword(pt, mixc(metal, s.tint, 0.2f), s.large);
    else if (f == "bow") bow(pt, mixc(WOOD, grade, 0.35f), s.accent);
    else if (f == "staff") staff(pt, mixc(WOOD, grade, 0.25f), s.accent);
    else if (f == "axe") axe(pt, mixc(metal, s.tint, 0.2f), s.large);
    else if (f == "shield") shield(pt, main, s.tier == 0 ? WOOD : shade(grade, -0.2f), s.accent);
    else if (f == "head") helm(pt, main);
    else if (f == "chest") chest(pt, main, s.accent);
    else if (f == "legs") legs(pt, main);
    else if (f == "hands") glove(pt, main);
    else if (f == "feet") boot(pt, main);
    else if (f == "cape") cape(pt, mixc(s.tint, grade, 0.2f), grade);
    else if (f == "companion") paw(pt, s.tint);
    else if (f == "heart") heart(pt, Color(0.88f, 0.3f, 0.35f, 1.0f));
    else if (f == "potion_hp") potion(pt, Color(0.86f, 0.2f, 0.22f, 1.0f), s.tier == 0 ? WOOD : grade, s.tier);
    else if (f == "potion_mp") potion(pt, Color(0.25f, 0.45f, 0.95f, 1.0f), s.tier == 0 ? WOOD : grade, s.tier);
    else if (f == "respec") cup(pt, Color(0.55f, 0.75f, 0.3f, 1.0f));
    else if (f == "book") book(pt, s.accent, s.tree);
    else if (f == "jewel") jewel(pt, s.accent);
    else if (f == "arrow") arrow(pt, grade);
    else if (f == "coin") coin(pt);
    else sword(pt, metal, false);
    return pt.texture();
}

}  // namespace virla::art
