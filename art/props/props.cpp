/*
 * Models nature props and village pieces as merged, vertex-coloured surfaces and registers them as
 * scenes. makers() maps a prop's name to a builder that takes a coarse flag; make_mesh() runs it,
 * sets the result on the ground and gives it the shared material. mesh() and far_mesh() cache the
 * full and coarse results by name, and scene() wraps one of them in new nodes. install() also
 * registers a coarse scene for a nature prop, but only where that build saves enough triangles.
 */
#include "art/props/props.h"

#include <cmath>
#include <functional>
#include <map>

#include <glm/gtc/matrix_transform.hpp>

#include "art/art_registry.h"
#include "art/mesh_kit.h"
#include "engine/render/nodes.h"

namespace virla::art {

namespace {

constexpr float PI = 3.14159265f;
namespace P = primitives;

// Products of these helpers apply from right to left, so T * Ry spins a piece in place and Ry * T
// swings it around the y axis. Many props below depend on that difference.
glm::mat4 T(float x, float y, float z) { return glm::translate(glm::mat4(1.0f), {x, y, z}); }
glm::mat4 T(const glm::vec3& v) { return glm::translate(glm::mat4(1.0f), v); }
glm::mat4 Rx(float deg) { return glm::rotate(glm::mat4(1.0f), glm::radians(deg), {1, 0, 0}); }
glm::mat4 Ry(float deg) { return glm::rotate(glm::mat4(1.0f), glm::radians(deg), {0, 1, 0}); }
glm::mat4 Rz(float deg) { return glm::rotate(glm::mat4(1.0f), glm::radians(deg), {0, 0, 1}); }
glm::mat4 S(float x, float y, float z) { return glm::scale(glm::mat4(1.0f), {x, y, z}); }

Color rgb(float r, float g, float b) { return Color(r, g, b, 1.0f); }

const Color BARK = rgb(0.45f, 0.31f, 0.2f), WOOD = rgb(0.66f, 0.47f, 0.28f), DARKWOOD = rgb(0.38f, 0.25f, 0.15f),
            LEAF = rgb(0.4f, 0.68f, 0.3f), LEAF_DEEP = rgb(0.27f, 0.52f, 0.27f), PINE = rgb(0.2f, 0.45f, 0.3f),
            STONE = rgb(0.6f, 0.6f, 0.62f), STONE_DARK = rgb(0.46f, 0.47f, 0.5f), PLASTER = rgb(0.93f, 0.86f, 0.72f),
            ROOF = rgb(0.74f, 0.32f, 0.22f), ROOF_BLUE = rgb(0.32f, 0.45f, 0.68f), IRON = rgb(0.3f, 0.3f, 0.34f),
            STRAW = rgb(0.9f, 0.76f, 0.38f), CLOTH = rgb(0.86f, 0.27f, 0.25f), CANVAS = rgb(0.78f, 0.67f, 0.48f),
            GOLD = rgb(1.0f, 0.78f, 0.3f), WHITE = rgb(0.97f, 0.95f, 0.9f), EMBER = rgb(1.0f, 0.55f, 0.2f),
            WINDOW = rgb(1.0f, 0.85f, 0.5f), DEAD = rgb(0.5f, 0.42f, 0.36f), MOSS = rgb(0.45f, 0.58f, 0.32f);

// One prop: vertex-coloured pieces merged into one surface (one draw per prop). A coarse build
// (`far`) makes the same pieces with fewer segments, for copies seen from afar.
struct Build {
    Surface out;
    // Set by the constructor and read by the segment helpers, lump() and patch(), and by builders
    // that choose cheaper pieces themselves.
    bool far = false;
    explicit Build(bool coarse = false) : far(coarse) {}
    // Segments of a lump or round piece: fewer when coarse.
    int lump_segments(int seg) const { return far ? std::min(seg, std::max(5, (2 * seg + 2) / 3)) : seg; }
    // A lump asked for 14 segments is built with 14 by 9, or coarsely with 10 by 6. The floors of
    // 5 segments and 3 rings keep small lumps closed and round enough, and the outer min stops a
    // coarse lump from getting more segments than the full one.
    int lump_rings(int seg) const { return far ? std::max(3, lump_segments(seg) / 2 + 1) : seg / 2 + 2; }
    int round_segments(int seg) const { return far ? std::max(4, seg / 2) : seg; }
    // The surface is taken by value and changed in place, so callers with a temporary can move it
    // in. Padding the uvs keeps the vertex arrays equally long for the merge.
    void add(Surface s, const Color& c, const glm::mat4& m = glm::mat4(1.0f)) {
        transform_surface(&s, m);
        s.colors.assign(s.positions.size(), c);
        if (s.uvs.size() != s.positions.size()) s.uvs.assign(s.positions.size(), glm::vec2(0.0f));
        out.append(s);
    }
    void patch(const PatchFn& fn, const Color& c, int cols = 12, int rows = 8) {
        Surface s;
        PatchStyle st;
        // The default 12 by 8 grid becomes 8 by 4 when coarse. A small one such as 6 by 3 is held
        // at the floors, giving 5 by 2.
        st.cols = far ? std::max(5, cols * 2 / 3) : cols;
        st.rows = far ? std::max(2, rows / 2) : rows;
        add_patch(&s, fn, st);
        add(std::move(s), c);
    }
    // A lumpy ball: a sphere with a gentle gradient from `c` at the bottom to a lighter top.
    void lump(const glm::vec3& at, const glm::vec3& r, const Color& c, int seg = 14) {
        Surface s = P::sphere(1.0f, 2.0f, lump_segments(seg), lump_rings(seg));
        transform_surface(&s, T(at) * S(r.x, r.y, r.z));
        s.colors.resize(s.positions.size());
        for (size_t i = 0; i < s.positions.size(); ++i) {
            // The shade is taken from the height within the lump, 0.82 at its bottom and 1.12 at
            // its top, after the sphere has been placed. Bright colours are capped at 1 in the
            // next step.
            const float k = 0.82f + 0.3f * glm::clamp((s.positions[i].y - at.y) / (2.0f * r.y) + 0.5f, 0.0f, 1.0f);
            s.colors[i] = Color(std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), 1.0f);
        }
        if (s.uvs.size() != s.positions.size()) s.uvs.assign(s.positions.size(), glm::vec2(0.0f));
        out.append(s);
    }
    void box(const glm::vec3& size, const Color& c, const glm::mat4& m) { add(P::box(size), c, m); }
    void cyl(float top, float bottom, float h, const Color& c, const glm::mat4& m, int seg = 12) {
        add(P::cylinder(top, bottom, h, round_segments(seg)), c, m);
    }
};

// A roof of two sloped slabs meeting at a ridge along x.
void roof(Build& b, float width, float depth, float rise, float y, const Color& c) {
    const float half = depth * 0.5f;
    // For the cottage, depth 4.9 and rise 1.9 give half = 2.45, a slope of about 3.1 and a pitch
    // of about 37.8 degrees.
    const float slope = std::sqrt(half * half + rise * rise);
    const float deg = glm::degrees(std::atan2(rise, half));
    for (int side : {-1, 1}) {
        // Each slab is centred halfway up its slope and is 0.25 longer than it, so the two overlap
        // at the ridge and hang over at the eaves. Multiplying the angle by side tips the outer
        // edge down on both sides.
        b.box({width, 0.16f, slope + 0.25f}, c,
              T(0, y + rise * 0.5f, side * half * 0.5f) * Rx(side * deg));
    }
    // gable ends
    for (int e : {-1, 1})
        for (int k = 0; k < 4; ++k) {
            // Four stacked strips step the gable inward, with widths of 7/8, 5/8, 3/8 and 1/8 of
            // the depth. Lowering each by half a strip, rise / 8, puts its upper corners on the
            // slope line, where the slab covers them; without that they would poke through the
            // roof.
            const float t = (k + 0.5f) / 4.0f;
            b.box({0.12f, rise / 4.0f, depth * (1.0f - t)}, PLASTER, T(e * (width * 0.5f - 0.35f), y + rise * t - rise / 8.0f, 0));
        }
}

Build common_tree(int v, bool far) {
    Build b(far);
    // Height and crown grow together: variant 1 has a trunk of 2.25 and a crown radius of 1.3,
    // variant 5 has 3.25 and 1.7. The lumps below are placed in units of r, so the crown keeps its
    // shape.
    const float h = 2.0f + 0.25f * v;
    if (far) {
        // The trunk's ends hide in the ground and the crown; the branch is a thin stick.
        b.add(P::cylinder(0.18f, 0.3f, h, 6, 1, false, false), BARK, T(0, h * 0.5f, 0));
        b.add(P::cylinder(0.06f, 0.1f, 1.2f, 4, 1, false, false), BARK, T(0.35f, h * 0.8f, 0) * Rz(-40));
    } else {
        b.cyl(0.18f, 0.3f, h, BARK, T(0, h * 0.5f, 0));
        b.cyl(0.06f, 0.1f, 1.2f, BARK, T(0.35f, h * 0.8f, 0) * Rz(-40));
    }
    const Color c = v % 2 ? LEAF : LEAF_DEEP;
    const float r = 1.2f + 0.1f * v;
    b.lump({0, h + r * 0.7f, 0}, {r * 1.15f, r, r * 1.15f}, c, 11);
    // Odd variants get four side lumps and even ones three. Adding v to the angle turns them
    // differently for each variant.
    for (int i = 0; i < 3 + v % 2; ++i) {
        const float a = i * 2.1f + v;
        b.lump({std::sin(a) * r * 0.75f, h + r * 0.35f, std::cos(a) * r * 0.75f}, glm::vec3(r * 0.72f), c, 9);
    }
    b.lump({0.2f, h + r * 1.45f, -0.1f}, glm::vec3(r * 0.6f), c, 9);
    return b;
}

Build pine(int v, bool far) {
    Build b(far);
    const float h = 1.2f + 0.15f * v;
    if (far) b.add(P::cylinder(0.14f, 0.24f, h + 0.6f, 6, 1, false, false), BARK, T(0, (h + 0.6f) * 0.5f, 0));
    else b.cyl(0.14f, 0.24f, h + 0.6f, BARK, T(0, (h + 0.6f) * 0.5f, 0));
    // The remainder makes the tier count cycle rather than grow: variants 1 to 5 have 4, 5, 3, 4
    // and 5 tiers.
    const int tiers = 3 + v % 3;
    float y = h, r = 1.5f + 0.12f * v;
    for (int i = 0; i < tiers; ++i) {
        const float th = 1.8f - 0.12f * i;
        // The coarse tier has seven sides instead of nine and leaves one end cap out.
        Surface s = far ? P::cylinder(0.05f, r, th, 7, 1, false, true) : P::cylinder(0.05f, r, th, 9);
        b.add(std::move(s), i % 2 ? PINE : LEAF_DEEP, T(0, y + th * 0.5f, 0) * Ry(i * 17.0f));
        // Moving up by only 55% of a tier makes the next one overlap it. In variant 1 the first
        // tier spans 1.35 to 3.15 and the second starts at 2.34, with its radius cut from 1.62 to
        // 1.23.
        y += th * 0.55f;
        r *= 0.76f;
    }
    return b;
}

Build dead_tree(int v, bool far) {
    Build b(far);
    const float h = 3.0f + 0.3f * v;
    b.patch(tube({{{0, 0, 0}, 0.3f}, {{0.1f, h * 0.5f, 0}, 0.2f}, {{-0.1f, h, 0.05f}, 0.07f}}, false), DEAD, 8, 6);
    // A short flared collar widens the trunk's foot from 0.3 to 0.42 at the ground.
    b.cyl(0.3f, 0.42f, 0.3f, DEAD, T(0, 0.15f, 0), 10);
    for (int i = 0; i < 3; ++i) {
        const float a = i * 2.3f + v, y = h * (0.45f + 0.17f * i);
        // dir is not normalised; its length is about 1.22, so the first branch, scaled by 1.1, is
        // about 1.34 long. The branches start on the axis so that their thick ends lie within the
        // trunk.
        const glm::vec3 base(0.0f, y, 0.0f), dir(std::sin(a), 0.7f, std::cos(a));
        b.patch(tube({{base, 0.1f}, {base + dir * (1.1f - 0.2f * i), 0.03f}}), DEAD, 6, 3);
    }
    return b;
}

Build rock(int v, bool far) {
    Build b(far);
    // One factor scales positions and radii alike, 1.05 for variant 1 and 1.35 for variant 3, so
    // the lumps keep overlapping in the same way.
    const float k = 0.9f + 0.15f * v;
    b.lump({0, 0.35f * k, 0}, {0.8f * k, 0.5f * k, 0.65f * k}, STONE, 10);
    b.lump({0.45f * k, 0.25f * k, 0.25f * k}, {0.45f * k, 0.35f * k, 0.4f * k}, STONE_DARK, 8);
    // Variant 2 is the bare one, without the moss cap.
    if (v != 2) b.lump({-0.2f * k, 0.62f * k, -0.1f * k}, {0.35f * k, 0.22f * k, 0.3f * k}, MOSS, 8);
    return b;
}

Build bush(bool flowers, bool far) {
    Build b(far);
    b.lump({0, 0.45f, 0}, {0.65f, 0.5f, 0.6f}, LEAF_DEEP, 9);
    b.lump({0.45f, 0.35f, 0.15f}, {0.45f, 0.38f, 0.45f}, LEAF, 8);
    b.lump({-0.4f, 0.32f, -0.1f}, {0.42f, 0.34f, 0.42f}, LEAF, 8);
    if (flowers)
        for (int i = 0; i < 9; ++i) {
            // The 2.4 radian step scatters the flowers around the bush, while the cosine moves
            // them between heights of 0.3 and 0.8.
            const float a = i * 2.4f;
            b.lump({std::sin(a) * 0.5f, 0.55f + 0.25f * std::cos(i * 1.3f), std::cos(a) * 0.45f}, glm::vec3(0.08f),
                   i % 2 ? rgb(1.0f, 0.6f, 0.75f) : WHITE, 6);
        }
    return b;
}

Build flower_group(int v, bool far) {
    Build b(far);
    const Color petal = v == 3 ? rgb(0.98f, 0.82f, 0.3f) : rgb(0.75f, 0.55f, 0.95f);
    for (int i = 0; i < 7; ++i) {
        // The radius grows from 0.08 to 0.32 as the angle advances, so the seven flowers form a
        // loose spiral; v turns it.
        const float a = i * 2.4f + v, r = 0.08f + 0.04f * i;
        const glm::vec3 at(std::sin(a) * r, 0, std::cos(a) * r);
        const float h = 0.25f + 0.04f * (i % 3);
        // From afar a stem is thinner than a pixel: three sides, no caps.
        if (far) b.add(P::cylinder(0.012f, 0.015f, h, 3, 1, false, false), LEAF_DEEP, T(at + glm::vec3(0, h * 0.5f, 0)));
        else b.cyl(0.012f, 0.015f, h, LEAF_DEEP, T(at + glm::vec3(0, h * 0.5f, 0)), 5);
        b.lump(at + glm::vec3(0, h, 0), {0.06f, 0.035f, 0.06f}, petal, 8);
        b.lump(at + glm::vec3(0, h + 0.02f, 0), glm::vec3(0.025f), GOLD, 5);
    }
    return b;
}

Build grass_tall(bool far) {
    Build b(far);
    for (int i = 0; i < 9; ++i) {
        // Blades are made the same way whatever the coarse flag says. Both builds then have equal
        // index counts, far_worth_it() answers false, and no coarse scene is registered for this
        // grass.
        const float a = i * 2.4f, r = 0.05f * (i % 4);
        b.add(P::cylinder(0.0f, 0.03f, 0.7f + 0.08f * (i % 3), 4), i % 2 ? LEAF : rgb(0.6f, 0.78f, 0.35f),
              T(std::sin(a) * r, 0.38f, std::cos(a) * r) * Rz(12.0f * std::sin(a * 3.0f)) * Rx(10.0f * std::cos(a)));
    }
    return b;
}

Build fern(bool far) {
    Build out(far);
    for (int i = 0; i < 7; ++i) {
        // The ball is squashed into a thin blade, its outer end tipped up by 30 degrees, pushed
        // out from the centre and then turned to its seventh of the circle. The scale has to act
        // first, or it would skew the tilted leaf.
        Surface leaf = far ? P::sphere(1.0f, 2.0f, 6, 4) : P::sphere(1.0f, 2.0f, 8, 5);
        out.add(std::move(leaf), i % 2 ? LEAF : LEAF_DEEP,
                Ry(i * 360.0f / 7.0f) * T(0, 0.22f, 0.3f) * Rx(-30) * S(0.1f, 0.025f, 0.38f));
    }
    return out;
}

Build mushroom(bool far) {
    Build b(far);
    b.cyl(0.05f, 0.07f, 0.2f, WHITE, T(0, 0.1f, 0), 8);
    b.lump({0, 0.22f, 0}, {0.16f, 0.09f, 0.16f}, CLOTH, 12);
    for (int i = 0; i < 5; ++i) {
        const float a = i * 1.26f;
        // At 0.1 from the middle the cap's surface is at about 0.29, so a spot centred at 0.28
        // with radius 0.025 sits half sunk in it.
        b.lump({std::sin(a) * 0.1f, 0.28f, std::cos(a) * 0.1f}, glm::vec3(0.025f), WHITE, 5);
    }
    return b;
}

Build pebble(bool far) {
    Build b(far);
    b.lump({0, 0.07f, 0}, {0.2f, 0.08f, 0.16f}, STONE, 10);
    return b;
}

Build campfire() {
    Build b;
    for (int i = 0; i < 9; ++i) {
        const float a = i * 2.0f * PI / 9.0f;
        b.lump({std::sin(a) * 0.55f, 0.08f, std::cos(a) * 0.55f}, {0.15f, 0.11f, 0.13f}, i % 2 ? STONE : STONE_DARK, 8);
    }
    // Each log passes through the centre, tipped 80 degrees from upright, so four turns of 45
    // degrees already show ends all the way round.
    for (int i = 0; i < 4; ++i) b.cyl(0.06f, 0.07f, 0.8f, BARK, T(0, 0.12f, 0) * Ry(i * 45.0f) * Rz(80), 8);
    b.lump({0, 0.1f, 0}, {0.2f, 0.06f, 0.2f}, EMBER, 8);
    return b;
}

Build bench() {
    Build b;
    b.box({1.6f, 0.1f, 0.42f}, WOOD, T(0, 0.45f, 0));
    for (int x : {-1, 1}) {
        b.box({0.1f, 0.42f, 0.34f}, DARKWOOD, T(x * 0.62f, 0.21f, 0));
    }
    return b;
}

Build brazier() {
    Build b;
    b.cyl(0.24f, 0.3f, 0.1f, IRON, T(0, 0.05f, 0));
    b.cyl(0.07f, 0.09f, 0.8f, IRON, T(0, 0.45f, 0));
    // The 12 degree tilt is applied before the leg is moved and turned, so each of the three legs
    // leans outward toward its top, under the bowl.
    for (int i = 0; i < 3; ++i) b.box({0.05f, 0.7f, 0.05f}, IRON, Ry(i * 120.0f) * T(0, 0.4f, 0.18f) * Rx(12));
    b.cyl(0.42f, 0.22f, 0.32f, IRON, T(0, 0.98f, 0), 14);
    b.cyl(0.45f, 0.45f, 0.05f, GOLD, T(0, 1.14f, 0), 14);
    // The ember bed is centred just below the gold rim and bulges to 1.2, so its glow shows above
    // the edge.
    b.lump({0, 1.12f, 0}, {0.32f, 0.08f, 0.32f}, EMBER, 10);
    return b;
}

Build house(bool blue_roof) {
    Build b;
    // w, d and h measure the plaster walls alone. They stand on a 0.4 high stone base, which is
    // why 0.4 is added to the heights taken from h.
    const float w = 5.0f, d = 4.0f, h = 2.8f;
    b.box({w + 0.3f, 0.4f, d + 0.3f}, STONE, T(0, 0.2f, 0));
    b.box({w, h, d}, PLASTER, T(0, 0.4f + h * 0.5f, 0));
    // timber frame
    for (float x : {-w * 0.5f, -w * 0.17f, w * 0.17f, w * 0.5f})
        for (float z : {-d * 0.5f, d * 0.5f}) b.box({0.2f, h, 0.2f}, DARKWOOD, T(x, 0.4f + h * 0.5f, z));
    for (float z : {-d * 0.5f, d * 0.5f}) b.box({w + 0.1f, 0.2f, 0.22f}, DARKWOOD, T(0, 0.4f + h, z));
    b.box({w + 0.1f, 0.18f, 0.22f}, DARKWOOD, T(0, 0.4f + h * 0.5f, d * 0.5f));
    // door and windows on +z
    b.box({0.95f, 1.8f, 0.12f}, DARKWOOD, T(0, 0.4f + 0.9f, d * 0.5f + 0.06f));
    b.lump({0.3f, 1.3f, d * 0.5f + 0.14f}, glm::vec3(0.05f), GOLD, 6);
    for (int x : {-1, 1}) {
        b.box({0.8f, 0.7f, 0.1f}, WINDOW, T(x * 1.65f, 2.0f, d * 0.5f + 0.05f));
        b.box({0.95f, 0.1f, 0.16f}, DARKWOOD, T(x * 1.65f, 1.6f, d * 0.5f + 0.08f));
        b.box({0.1f, 0.7f, 0.12f}, DARKWOOD, T(x * 1.65f, 2.0f, d * 0.5f + 0.09f));
        // The side windows are centred just outside the wall face, so part of their thickness
        // stands out; x picks the side for both terms.
        b.box({0.12f, 0.7f, 0.8f}, WINDOW, T(x * w * 0.5f + x * 0.05f, 2.0f, 0));
    }
    roof(b, w + 0.8f, d + 0.9f, 1.9f, 0.4f + h, blue_roof ? ROOF_BLUE : ROOF);
    // The chimney spans 3.9 to 5.5. Its foot is hidden under the slope and its top clears the
    // ridge at 5.1, so changing the roof's rise means moving it too.
    b.box({0.6f, 1.6f, 0.6f}, STONE_DARK, T(1.4f, 0.4f + h + 1.5f, -0.8f));
    return b;
}

Build watchtower() {
    Build b;
    // top is the height of the platform. The posts run on to 6.6, which is also where the roof
    // begins, so the railing and the roof follow when it changes.
    const float top = 5.0f;
    for (int x : {-1, 1})
        for (int z : {-1, 1}) b.cyl(0.13f, 0.16f, top + 1.6f, BARK, T(x * 1.1f, (top + 1.6f) * 0.5f, z * 1.1f), 8);
    for (int k = 0; k < 2; ++k) {
        const float y = 1.2f + k * 2.0f;
        for (int s : {-1, 1}) {
            b.box({2.4f, 0.12f, 0.12f}, DARKWOOD, T(0, y, s * 1.1f) * Rz(25));
            b.box({0.12f, 0.12f, 2.4f}, DARKWOOD, T(s * 1.1f, y, 0) * Rx(-25));
        }
    }
    b.box({3.0f, 0.2f, 3.0f}, WOOD, T(0, top, 0));
    for (int s : {-1, 1}) {
        b.box({3.0f, 0.6f, 0.1f}, WOOD, T(0, top + 0.4f, s * 1.45f));
        b.box({0.1f, 0.6f, 3.0f}, WOOD, T(s * 1.45f, top + 0.4f, 0));
    }
    // With four sides and a top radius of zero the cylinder is a pyramid from 6.6 to 8.1. The pole
    // above starts at 8.0 so that it joins the tip without a gap.
    b.add(P::cylinder(0.0f, 2.3f, 1.5f, 4), ROOF, T(0, top + 1.6f + 0.75f, 0) * Ry(45));
    b.cyl(0.03f, 0.03f, 0.8f, DARKWOOD, T(0, top + 3.4f, 0), 5);
    return b;
}

Build fence() {
    Build b;
    for (int x : {-1, 1}) {
        b.cyl(0.07f, 0.08f, 1.2f, BARK, T(x * 0.95f, 0.6f, 0), 8);
        b.add(P::cylinder(0.0f, 0.08f, 0.15f, 8), BARK, T(x * 0.95f, 1.27f, 0));
    }
    // The rails reach 0.05 past the centres of the posts, so their ends are at -1 and 1.
    for (float y : {0.45f, 0.9f}) b.box({2.0f, 0.12f, 0.06f}, WOOD, T(0, y, 0));
    return b;
}

Build signpost() {
    Build b;
    b.cyl(0.07f, 0.08f, 2.3f, BARK, T(0, 1.15f, 0), 8);
    b.box({0.9f, 0.26f, 0.05f}, WOOD, T(0.35f, 1.95f, 0) * Rz(3));
    // The board is pushed out first and then swung around the post. With the two swapped it would
    // spin on the spot and stay on the +x side.
    b.box({0.8f, 0.24f, 0.05f}, WOOD, Ry(140) * T(0.32f, 1.6f, 0) * Rz(-4));
    b.box({0.7f, 0.22f, 0.05f}, WOOD, Ry(250) * T(0.3f, 1.28f, 0));
    return b;
}

Build flag() {
    Build b;
    b.cyl(0.04f, 0.05f, 4.0f, DARKWOOD, T(0, 2.0f, 0), 8);
    b.lump({0, 4.05f, 0}, glm::vec3(0.08f), GOLD, 8);
    // The cloth begins at x = 0.02, inside the pole, so no gap shows between them.
    b.box({1.2f, 0.75f, 0.03f}, CLOTH, T(0.62f, 3.5f, 0));
    b.box({1.22f, 0.12f, 0.035f}, GOLD, T(0.62f, 3.2f, 0));
    return b;
}

Build crate() {
    Build b;
    b.box({0.8f, 0.8f, 0.8f}, WOOD, T(0, 0.4f, 0));
    for (int s : {-1, 1}) {
        // The bands are 0.04 larger than the box and so stand 0.02 proud of its faces. At equal
        // size the faces would coincide and flicker.
        b.box({0.84f, 0.1f, 0.84f}, DARKWOOD, T(0, 0.4f + s * 0.33f, 0));
        b.box({0.1f, 0.84f, 0.84f}, DARKWOOD, T(s * 0.33f, 0.4f, 0));
    }
    return b;
}

Build barrel() {
    Build b;
    // The profile gives radius and height for s from 0 to 1: 0.32 at both ends and 0.39 at the
    // middle. At the hoops, s = 0.15 and 0.85, it is about 0.352, just inside their 0.36.
    b.patch(lathe({0, 0, 0}, [](float s) { return glm::vec2(0.32f + 0.07f * std::sin(s * PI), s * 1.0f); }), WOOD, 16, 8);
    b.cyl(0.33f, 0.33f, 0.02f, DARKWOOD, T(0, 1.0f, 0), 16);
    for (float y : {0.15f, 0.85f}) b.cyl(0.36f, 0.36f, 0.06f, IRON, T(0, y, 0), 16);
    return b;
}

Build sack() {
    Build b;
    b.lump({0, 0.32f, 0}, {0.3f, 0.33f, 0.26f}, CANVAS, 12);
    b.lump({0, 0.68f, 0}, {0.1f, 0.08f, 0.1f}, CANVAS, 8);
    return b;
}

Build cart() {
    Build b;
    b.box({1.5f, 0.12f, 1.1f}, WOOD, T(0, 0.7f, 0));
    for (int s : {-1, 1}) {
        b.box({1.5f, 0.35f, 0.08f}, WOOD, T(0, 0.93f, s * 0.55f));
        // The cylinder's axis is turned from y to z to make a wheel. Its radius equals its centre
        // height, 0.42, so it touches the ground; the two must change together.
        b.add(P::cylinder(0.42f, 0.42f, 0.1f, 14), DARKWOOD, T(0, 0.42f, s * 0.66f) * Rx(90));
        b.cyl(0.08f, 0.08f, 0.14f, IRON, T(0, 0.42f, s * 0.72f) * Rx(90), 8);
        b.box({1.4f, 0.07f, 0.07f}, DARKWOOD, T(1.35f, 0.55f, s * 0.4f) * Rz(12));
    }
    b.box({0.08f, 0.35f, 1.1f}, WOOD, T(-0.71f, 0.93f, 0));
    b.lump({-0.2f, 0.95f, 0.1f}, {0.3f, 0.2f, 0.3f}, STRAW, 10);
    return b;
}

Build hay() {
    Build b;
    b.box({1.1f, 0.5f, 0.6f}, STRAW, T(0, 0.25f, 0));
    // The cords are wraps 0.02 larger than the bale, so they show on its faces.
    for (int s : {-1, 1}) b.box({0.05f, 0.52f, 0.62f}, rgb(0.45f, 0.32f, 0.2f), T(s * 0.3f, 0.25f, 0));
    return b;
}

using Maker = std::function<Build(bool far)>;

// The village pieces have no coarse build: they are seen near or batched.
Maker near_only(Build (*make)()) {
    // The flag is dropped, so asking such a prop for a coarse build returns the full one. Only the
    // function pointer is captured.
    return [make](bool) { return make(); };
}

const std::map<std::string, Maker>& makers() {
    // Built on first use and never deleted, so references and iterators into it stay valid to the
    // end of the program. The lambdas take v by value, since they outlive the loops.
    static const auto& m = *new std::map<std::string, Maker>([] {
        std::map<std::string, Maker> t;
        for (int v : {1, 2, 3, 5}) t["CommonTree_" + std::to_string(v)] = [v](bool far) { return common_tree(v, far); };
        for (int v = 1; v <= 5; ++v) {
            t["Pine_" + std::to_string(v)] = [v](bool far) { return pine(v, far); };
            t["DeadTree_" + std::to_string(v)] = [v](bool far) { return dead_tree(v, far); };
        }
        for (int v = 1; v <= 3; ++v) t["Rock_Medium_" + std::to_string(v)] = [v](bool far) { return rock(v, far); };
        t["Bush_Common"] = [](bool far) { return bush(false, far); };
        t["Bush_Common_Flowers"] = [](bool far) { return bush(true, far); };
        t["Pebble_Round_2"] = pebble;
        t["Mushroom_Common"] = mushroom;
        t["Fern_1"] = fern;
        t["Flower_3_Group"] = [](bool far) { return flower_group(3, far); };
        t["Flower_4_Group"] = [](bool far) { return flower_group(4, far); };
        t["Grass_Wispy_Tall"] = grass_tall;
        t["campfire"] = near_only(campfire);
        t["bench_02"] = near_only(bench);
        t["brazier_04"] = near_only(brazier);
        t["house_cottage"] = [](bool) { return house(false); };
        t["watchtower_wood_01"] = near_only(watchtower);
        t["fence_v01_01"] = near_only(fence);
        t["signpost_03"] = near_only(signpost);
        t["flag_05"] = near_only(flag);
        t["crate_01"] = near_only(crate);
        t["barrel_01"] = near_only(barrel);
        t["sack_01"] = near_only(sack);
        t["cart_02"] = near_only(cart);
        t["hay_01"] = near_only(hay);
        return t;
    }());
    return m;
}

std::shared_ptr<StandardMaterial> prop_material() {
    // Props share this one instance, so a change to it shows on all of them.
    static auto mat = [] {
        auto m = toon_material(Color(1, 1, 1, 1), 0.0f, 0.8f);
        m->vertex_color_use_as_albedo = true;
        return m;
    }();
    return mat;
}

}  // namespace

const std::vector<std::string>& Props::nature_names() {
    // These names must match keys in makers(): install() registers a scene for each, and a name
    // without a builder would make that scene null.
    static const std::vector<std::string> n = {
        "CommonTree_1", "CommonTree_2", "CommonTree_3", "CommonTree_5", "Pine_1", "Pine_2", "Pine_3", "Pine_4", "Pine_5",
        "DeadTree_1", "DeadTree_2", "DeadTree_3", "DeadTree_4", "DeadTree_5", "Rock_Medium_1", "Rock_Medium_2",
        "Rock_Medium_3", "Bush_Common", "Bush_Common_Flowers", "Pebble_Round_2", "Mushroom_Common", "Fern_1",
        "Flower_3_Group", "Flower_4_Group", "Grass_Wispy_Tall"};
    return n;
}

const std::vector<std::string>& Props::fantastic_names() {
    static const std::vector<std::string> n = {"campfire", "bench_02", "brazier_04", "house_cottage", "watchtower_wood_01",
                                               "fence_v01_01", "signpost_03", "flag_05", "crate_01", "barrel_01",
                                               "sack_01", "cart_02", "hay_01"};
    return n;
}

std::vector<std::string> Props::paths() {
    // Coarse scenes are not listed; their paths come from far_path().
    std::vector<std::string> out;
    for (const auto& n : nature_names()) out.push_back(std::string("res://") + NATURE_DIR + n + ".gltf");
    for (const auto& n : fantastic_names()) out.push_back(std::string("res://") + FANTASTIC_DIR + n + ".gltf");
    return out;
}

namespace {

// A prop's mesh, full or coarse; both rest on the ground by the full build's lowest point so
// they line up.
MeshPtr make_mesh(const std::string& name, bool far) {
    auto mk = makers().find(name);
    if (mk == makers().end()) return nullptr;
    Build b = mk->second(far);
    // A coarse build is measured by building the full one as well, since fewer segments can move
    // the lowest vertex. Using its own low point would make the prop jump up or down at the
    // switch.
    const float low = (far ? mk->second(false).out : b.out).compute_aabb().position.y;
    for (auto& p : b.out.positions) p.y -= low;
    b.out.material = prop_material();
    b.out.name = name;
    auto m = std::make_shared<Mesh>();
    m->add_surface(std::move(b.out));
    return m;
}

// Whether the coarse build saves a good share of the triangles (a quarter at least), so a
// switch is worth it. Geometry only: no mesh or material is made.
bool far_worth_it(const std::string& name) {
    static auto& cache = *new std::map<std::string, bool>();
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    auto mk = makers().find(name);
    // Compares index counts in whole numbers, without division: 300 coarse against 400 full
    // passes, as 1200 <= 1200, and 303 does not. An unknown name stops at the first test and
    // counts as not worth it.
    const bool worth = mk != makers().end() &&
                       4 * mk->second(true).out.indices.size() <= 3 * mk->second(false).out.indices.size();
    return cache.emplace(name, worth).first->second;
}

}  // namespace

MeshPtr Props::mesh(const std::string& name) {
    static auto& cache = *new std::map<std::string, MeshPtr>();
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    MeshPtr m = make_mesh(name, false);
    // An unknown name returns null and is not cached, unlike in far_mesh().
    if (!m) return nullptr;
    return cache.emplace(name, m).first->second;
}

MeshPtr Props::far_mesh(const std::string& name) {
    static auto& cache = *new std::map<std::string, MeshPtr>();
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    // Null is stored too, for props whose coarse build saves too little, so the question is
    // settled once per name. Callers must be ready for null.
    return cache.emplace(name, far_worth_it(name) ? make_mesh(name, true) : nullptr).first->second;
}

std::string Props::far_path(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder, so "a.b/tree" gets the suffix at its end,
    // while "a/tree.gltf" gets it before ".gltf".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + FAR_SUFFIX;
    return path.substr(0, dot) + FAR_SUFFIX + path.substr(dot);
}

std::unique_ptr<Node3D> Props::scene(const std::string& name, bool far) {
    // Each call makes new nodes around the cached mesh, so instances share geometry. A null mesh,
    // full or coarse, gives a null scene.
    MeshPtr m = far ? far_mesh(name) : mesh(name);
    if (!m) return nullptr;
    auto root = std::make_unique<Node3D>(name);
    auto* mi = root->make_child<MeshInstance3D>("Mesh");
    mi->mesh = m;
    return root;
}

void Props::install() {
    for (const auto& n : nature_names()) {
        ArtRegistry::add_scene(std::string(NATURE_DIR) + n + ".gltf", [n] { return scene(n); });
        // This builds the geometry of each nature prop twice during install, though meshes wait
        // until a scene is asked for. Where the answer is false no coarse path exists, and the
        // village pieces below never get one.
        if (far_worth_it(n))
            ArtRegistry::add_scene(far_path(std::string(NATURE_DIR) + n + ".gltf"), [n] { return scene(n, true); });
    }
    for (const auto& n : fantastic_names())
        ArtRegistry::add_scene(std::string(FANTASTIC_DIR) + n + ".gltf", [n] { return scene(n); });
}

}  // namespace virla::art
