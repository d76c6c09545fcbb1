// The lagoon's shapes: islet heights and ground, the shore wall's spans with the dock's
// opening, the dock and its moorings, and where boats may not go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/mesh.h"
#include "game/world/party_grounds.h"

namespace virla {
namespace {

using G = PartyGrounds;

TEST(PartyGrounds, IsletHeightFallsFromTheTopToUnderTheWater) {
    struct Case {
        float radius, distance, height, tolerance;
    };
    const Case cases[] = {
        {8.0f, 0.0f, 0.85f, 1e-6f},      // the top
        {8.0f, 6.8f, 0.35f, 0.02f},      // 0.85 radius, where riders step off
        {8.0f, 9.0f, 0.0f, 0.02f},       // near 1.125 radius the shore line
        {8.0f, 10.0f, -0.25f, 1e-6f},    // 1.25 radius and beyond, under water
        {8.0f, 40.0f, -0.25f, 1e-6f},
        {5.0f, 0.0f, 0.85f, 1e-6f},
        {5.0f, -3.0f, 0.85f, 1e-6f},     // a distance below zero counts as the top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        EXPECT_NEAR(G::island_height(c.radius, c.distance), c.height, c.tolerance);
    }
    // Downhill all the way out.
    for (float d = 0.0f; d < 10.0f; d += 0.25f) EXPECT_GT(G::island_height(8.0f, d), G::island_height(8.0f, d + 0.25f));
}

TEST(PartyGrounds, IsletGroundIsAWobblyHillColouredByHeight) {
    const Surface s = G::island_surface(8.0f, 3);
    ASSERT_EQ(s.positions.size(), std::size_t(8 * 32));
    EXPECT_EQ(s.indices.size(), std::size_t(7 * 32 * 6));
    ASSERT_EQ(s.colors.size(), s.positions.size());
    ASSERT_EQ(s.normals.size(), s.positions.size());
    // The middle is the top, grassy; the outer ring lies under water on wet sand.
    EXPECT_NEAR(s.positions[0].y, 0.85f, 1e-5f);
    EXPECT_GT(s.colors[0].g, 0.7f);
    for (int j = 0; j < 32; ++j) {
        const glm::vec3 p = s.positions[7 * 32 + j];
        const float a = 6.28318530718f * j / 32;
        EXPECT_NEAR(glm::length(glm::vec2(p.x, p.z)), 10.0f * G::island_outline(a, 3), 1e-3f);
        EXPECT_NEAR(p.y, -0.25f, 1e-5f);
        EXPECT_EQ(s.colors[7 * 32 + j], (Color{0.78f, 0.7f, 0.52f, 1.0f}));
    }
    // Faces point up.
    for (std::size_t t = 0; t + 2 < s.indices.size(); t += 3) {
        const glm::vec3 a = s.positions[s.indices[t]], b = s.positions[s.indices[t + 1]], c = s.positions[s.indices[t + 2]];
        const glm::vec3 n = glm::cross(b - a, c - a);
        if (glm::length(n) > 1e-6f) EXPECT_GT(n.y, 0.0f);
    }
    // Every point is a corner of the ground, which covers the wobbly outline's area.
    std::vector<int> used(s.positions.size(), 0);
    float area = 0.0f;
    for (std::size_t t = 0; t + 2 < s.indices.size(); t += 3) {
        for (int c = 0; c < 3; ++c) used[s.indices[t + c]] = 1;
        const glm::vec3 a = s.positions[s.indices[t]], b = s.positions[s.indices[t + 1]], c = s.positions[s.indices[t + 2]];
        area += 0.5f * glm::length(glm::cross(glm::vec3(b.x - a.x, 0, b.z - a.z), glm::vec3(c.x - a.x, 0, c.z - a.z)));
    }
    EXPECT_EQ(std::count(used.begin(), used.end(), 0), 0);
    float outline = 0.0f;
    for (int j = 0; j < 32; ++j) {
        const glm::vec3 p = s.positions[7 * 32 + j], q = s.positions[7 * 32 + (j + 1) % 32];
        outline += 0.5f * std::abs(p.x * q.z - q.x * p.z);
    }
    EXPECT_NEAR(area, outline, 1e-2f * outline);
    // Grass between its two greens, sand and wet sand by height.
    for (std::size_t i = 0; i < s.positions.size(); ++i) {
        const Color c = s.colors[i];
        if (s.positions[i].y > 0.24f) {
            EXPECT_GE(c.r, 0.5f - 1e-4f);
            EXPECT_LE(c.r, 0.6f + 1e-4f);
            EXPECT_GE(c.b, 0.36f - 1e-4f);
            EXPECT_LE(c.b, 0.4f + 1e-4f);
            EXPECT_NEAR((c.g - 0.74f) / 0.06f, (c.r - 0.5f) / 0.1f, 1e-3f);
        } else if (s.positions[i].y > 0.07f) {
            EXPECT_EQ(c, (Color{0.93f, 0.85f, 0.62f, 1.0f}));
        }
    }
    // Another seed gives another outline.
    EXPECT_NE(G::island_surface(8.0f, 10).positions[7 * 32 + 5], s.positions[7 * 32 + 5]);
}

TEST(PartyGrounds, IsletOutlineWobbles) {
    struct Case {
        float a;
        int seed;
    };
    for (const Case& c : {Case{0.0f, 3}, Case{1.0f, 3}, Case{2.5f, 10}, Case{-1.2f, 45}}) {
        const float s = static_cast<float>(c.seed);
        const float want = 1.0f + 0.14f * std::sin(3 * c.a + s) + 0.08f * std::sin(5 * c.a + 2.3f * s) + 0.04f * std::sin(9 * c.a + 0.7f * s);
        EXPECT_NEAR(G::island_outline(c.a, c.seed), want, 1e-5f) << c.a << " " << c.seed;
    }
}

TEST(PartyGrounds, ShoreWallLeavesOnlyTheDockOpen) {
    const float gap = G::dock_gap();
    EXPECT_NEAR(gap, 1.7f / 93.5f, 1e-6f);
    const auto spans = G::fence_spans(160, gap);
    ASSERT_EQ(spans.size(), 160u);
    const float step = 6.28318530718f / 160;
    float covered = 0.0f;
    for (const auto& [a0, a1] : spans) {
        EXPECT_LT(a0, a1);
        EXPECT_GE(a0, -3.14159265f - 1e-5f);
        EXPECT_LE(a1 - a0, step + 1e-5f);
        // Nothing of the wall between -gap and gap.
        EXPECT_TRUE(a1 <= -gap + 1e-6f || a0 >= gap - 1e-6f) << a0 << " " << a1;
        covered += a1 - a0;
    }
    EXPECT_NEAR(covered, 6.28318530718f - 2 * gap, 1e-4f);
    // Both edges of the opening are met by a span.
    int edges = 0;
    for (const auto& [a0, a1] : spans) edges += (std::abs(a1 + gap) < 1e-6f) + (std::abs(a0 - gap) < 1e-6f);
    EXPECT_EQ(edges, 2);
    // A gap wider than a span splits none of the far ones; without a gap the wall is whole.
    EXPECT_EQ(G::fence_spans(160, 0.0f).size(), 160u);
    EXPECT_NEAR(G::fence_spans(160, 0.0f).front().second - G::fence_spans(160, 0.0f).front().first, step, 1e-6f);
    EXPECT_TRUE(G::fence_spans(0, gap).empty());
}

TEST(PartyGrounds, DockLandingAndMoorings) {
    const auto d = G::dock_span();
    EXPECT_NEAR(d.shore_x, -23.6f, 0.05f);
    EXPECT_FLOAT_EQ(d.end_x, d.shore_x - 16.0f);
    EXPECT_FLOAT_EQ(d.axis_z, 0.0f);
    EXPECT_FLOAT_EQ(d.half_width, 1.5f);
    EXPECT_EQ(G::landing(), glm::vec3(d.end_x + 4.0f, 0.1f, 0.0f));
    const glm::vec3 first = G::first_mooring();
    EXPECT_FLOAT_EQ(first.x, d.end_x + 4.0f);
    EXPECT_FLOAT_EQ(first.y, -0.5f);
    EXPECT_FLOAT_EQ(first.z, -1.5f - 0.4f - 0.58f * 3.5f);
    // Both sides of the dock in turn, 4.6 m apart outward.
    const float inner = -first.z;
    const float zs[] = {-inner, inner, -inner - 4.6f, inner + 4.6f, -inner - 9.2f};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const glm::vec3 m = G::mooring(first, i);
        EXPECT_FLOAT_EQ(m.x, first.x);
        EXPECT_FLOAT_EQ(m.y, first.y);
        EXPECT_NEAR(m.z, zs[i], 1e-5f);
    }
}

TEST(PartyGrounds, KeepOutCirclesCoverTheIsletsAndTheDock) {
    const auto circles = G::keep_out();
    ASSERT_EQ(circles.size(), 13u);
    for (std::size_t i = 0; i < G::ISLETS.size(); ++i) {
        const auto& islet = G::ISLETS[i];
        EXPECT_FLOAT_EQ(circles[i].x, 900.0f - 146.0f + islet.x);
        EXPECT_FLOAT_EQ(circles[i].z, islet.z);
        EXPECT_NEAR(circles[i].radius, 1.25f * islet.radius + 1.8f * 3.5f, 1e-5f);
    }
    const float shore = 900.0f + G::dock_span().shore_x;
    for (int k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(circles[7 + k].x, shore - 3.0f * k);
        EXPECT_FLOAT_EQ(circles[7 + k].z, 0.0f);
        EXPECT_NEAR(circles[7 + k].radius, 1.5f + 0.55f * 3.5f, 1e-5f);
    }
    const auto islets = G::islets_world();
    ASSERT_EQ(islets.size(), 7u);
    EXPECT_EQ(islets[0], (G::Circle{900.0f - 146.0f - 40.0f, -28.0f, 9.0f}));
}

}  // namespace
}  // namespace virla
