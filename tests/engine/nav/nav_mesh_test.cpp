/*
 * Builds navigation meshes from generated geometry, by two routes, and checks the paths found on
 * them. Triangle soup goes through `Scene` and must have its walkable ground worked out, with room
 * left for the agent. Ready-made polygons go through `grid` or hand-written rings and must be
 * joined along the sides they share. Builds return an empty string on success and a message
 * otherwise, so each test checks that before it asks for a path. Positions are compared with
 * tolerances, while the number of points tells a straight way from a bent one.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/nav/nav_mesh.h"

namespace virla {
namespace {

// A flat ground square with an upright box standing on it, as triangles facing out.
struct Scene {
    std::vector<glm::vec3> verts;
    std::vector<std::uint32_t> tris;

    void quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {  // counter-clockwise seen from outside
        const auto base = static_cast<std::uint32_t>(verts.size());
        verts.insert(verts.end(), {a, b, c, d});
        // The index base is taken before the corners go in, so quads can be added in any number
        // and order.
        tris.insert(tris.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    // The corners run along +z and then +x, which makes the normal point up; the other way round
    // the ground would not be walkable.
    void ground(float half) { quad({-half, 0, -half}, {-half, 0, half}, {half, 0, half}, {half, 0, -half}); }
    void box(glm::vec3 lo, glm::vec3 hi) {
        // Five faces are enough: the underside is left out.
        quad({lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z});  // top
        quad({lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z});  // -x
        quad({hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z});  // +x
        quad({lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z});  // -z
        quad({lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z});  // +z
    }
};

// Whether any point along the path lies inside the rectangle (x0..x1, z0..z1).
bool path_enters(const std::vector<glm::vec3>& path, float x0, float x1, float z0, float z1) {
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
        for (int k = 0; k <= 100; ++k) {
            // Samples both ends and 99 points between them, so a 10 m segment is tested every 0.1
            // m.
            const glm::vec3 p = path[i] + (path[i + 1] - path[i]) * (k / 100.0f);
            // Strict comparisons: a path that runs along the border has not entered. A path of
            // fewer than two points gives false, so callers check the size first.
            if (p.x > x0 && p.x < x1 && p.z > z0 && p.z < z1) return true;
        }
    return false;
}

TEST(NavMeshTriangles, PathGoesAroundAnObstacle) {
    Scene s;
    s.ground(10);
    s.box({-1, 0, -4}, {1, 1.2f, 4});  // lower than the agent: no room under its top
    NavMesh mesh;
    ASSERT_EQ(mesh.build_from_triangles(s.verts, s.tris), "");
    EXPECT_GT(mesh.polygon_count(), 1);
    auto path = mesh.find_path({-5, 0, 0}, {5, 0, 0});
    // The straight line would cross the box, so at least one turn must stand between start and
    // end.
    ASSERT_GE(path.size(), 3u);
    EXPECT_NEAR(path.front().x, -5.0f, 0.3f);
    EXPECT_NEAR(path.back().x, 5.0f, 0.3f);
    EXPECT_NEAR(path.back().z, 0.0f, 0.3f);
    // Clear of the box by the agent's radius (0.5 m), less a cell of rounding.
    EXPECT_FALSE(path_enters(path, -1.2f, 1.2f, -4.2f, 4.2f));
    // No ground is left under the box.
    auto under = mesh.closest_point({0, 0, 0}, {3, 0.5f, 3});
    ASSERT_TRUE(under.has_value());
    // The search reaches 3 m while the box extends 4 m along z, so any ground found lies beside it
    // in x. The limit is 1 m of box plus the 0.5 m radius, less 0.1 m of slack.
    EXPECT_GT(std::abs(under->x), 1.4f);
}

TEST(NavMeshTriangles, StraightWhereNothingStandsInTheWay) {
    Scene s;
    s.ground(10);
    NavMesh mesh;
    ASSERT_EQ(mesh.build_from_triangles(s.verts, s.tris), "");
    auto path = mesh.find_path({-5, 0, -5}, {5, 0, 5});
    // Start and end alone; sides crossed on the way must not add points.
    ASSERT_EQ(path.size(), 2u);
}

TEST(NavMeshTriangles, RejectsBadInput) {
    NavMesh mesh;
    // The messages are compared word for word, so changing one means changing it here too.
    EXPECT_EQ(mesh.build_from_triangles({}, {}), "no triangles to build from");
    EXPECT_EQ(mesh.build_from_triangles({{0, 0, 0}, {1, 0, 0}}, {0, 1, 2}), "a triangle names a missing vertex");
    // Ground facing down is not walkable.
    EXPECT_EQ(mesh.build_from_triangles({{0, 0, 0}, {10, 0, 0}, {0, 0, 10}}, {0, 1, 2}), "no walkable ground");
    // After a failed build the mesh can still be asked: it says it is not valid and gives an empty
    // path.
    EXPECT_FALSE(mesh.valid());
    EXPECT_TRUE(mesh.find_path({0, 0, 0}, {1, 0, 1}).empty());
}

// A grid of n × n square cells of `size` metres from (-half, -half), leaving out cells.
void grid(int n, float size, const std::vector<std::pair<int, int>>& holes, std::vector<glm::vec3>& verts,
          std::vector<std::vector<int>>& polys, bool clockwise = false) {
    const float half = n * size / 2;
    // n cells need n + 1 lines of vertices each way. Indices below count from 0, so `verts` must
    // come in empty.
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) verts.push_back({i * size - half, 0, j * size - half});
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Holes are (column, row) pairs, with the column running along x.
            if (std::find(holes.begin(), holes.end(), std::make_pair(i, j)) != holes.end()) continue;
            // With n = 5, cell (1, 2) starts at 2·6 + 1 = 13 and has the corners 13, 19, 20, 14.
            const int a = j * (n + 1) + i;
            std::vector<int> q = {a, a + n + 1, a + n + 2, a + 1};
            if (clockwise) std::reverse(q.begin(), q.end());
            polys.push_back(q);
        }
}

TEST(NavMeshPolygons, GridOfCellsConnectsAcrossSharedSides) {
    // Polygons are walkable by declaration, so either winding has to work, unlike triangles, where
    // facing decides.
    for (bool clockwise : {false, true}) {
        std::vector<glm::vec3> verts;
        std::vector<std::vector<int>> polys;
        grid(6, 37.0f, {}, verts, polys, clockwise);  // a flat 222 m square in 6 × 6
        NavMesh mesh;
        ASSERT_EQ(mesh.build_from_polygons(verts, polys), "");
        EXPECT_EQ(mesh.polygon_count(), 36);
        auto path = mesh.find_path({-100, 0, -100}, {100, 0, 90});
        // The way crosses many cells, yet has only two points: neighbours name the same two
        // vertices for their common side, and crossing it adds no corner.
        ASSERT_EQ(path.size(), 2u) << clockwise;
        EXPECT_NEAR(path.back().x, 100.0f, 0.2f);
        EXPECT_NEAR(path.back().z, 90.0f, 0.2f);
    }
}

TEST(NavMeshPolygons, PathGoesAroundAHole) {
    std::vector<glm::vec3> verts;
    std::vector<std::vector<int>> polys;
    // Column 2 spans x from 2·2-5 = -1 to 1, and rows 1 to 3 span z from -3 to 3, the rectangle
    // tested below. Rows 0 and 4 stay open.
    grid(5, 2.0f, {{2, 1}, {2, 2}, {2, 3}}, verts, polys);  // a wall of three missing cells in the middle column
    NavMesh mesh;
    ASSERT_EQ(mesh.build_from_polygons(verts, polys), "");
    auto path = mesh.find_path({-4, 0, 0}, {4, 0, 0});
    ASSERT_GE(path.size(), 3u);
    EXPECT_FALSE(path_enters(path, -1.0f, 1.0f, -3.0f, 3.0f));
    EXPECT_NEAR(path.back().x, 4.0f, 0.2f);
}

TEST(NavMeshPolygons, LargeConvexPolygonsAreSplit) {
    std::vector<glm::vec3> verts;
    std::vector<int> ring;
    for (int k = 0; k < 16; ++k) {
        const float a = 6.2831853f * k / 16;
        verts.push_back({std::cos(a) * 14.4f, 0, std::sin(a) * 14.4f});
        ring.push_back(k);
    }
    NavMesh mesh;
    ASSERT_EQ(mesh.build_from_polygons(verts, {ring}), "");
    // Only a lower bound, so how the ring is cut up stays free.
    EXPECT_GE(mesh.polygon_count(), 3);
    auto path = mesh.find_path({-13, 0, 0}, {13, 0, 1});
    // The cuts inside the ring must not show up as turns.
    EXPECT_EQ(path.size(), 2u);
    // A target outside ends on the rim, the nearest reachable point.
    auto out = mesh.find_path({0, 0, 0}, {30, 0, 0});
    ASSERT_FALSE(out.empty());
    // Corner 0 lies at angle 0, at (14.4, 0, 0), which is the rim's nearest point to the target.
    EXPECT_NEAR(out.back().x, 14.4f, 0.3f);
}

TEST(NavMeshPolygons, UnreachableIslandEndsAtTheNearestPoint) {
    // Two squares of 4 m that share no vertex, with 6 m between them from x = 4 to x = 10.
    std::vector<glm::vec3> verts = {{0, 0, 0}, {0, 0, 4}, {4, 0, 4}, {4, 0, 0}, {10, 0, 0}, {10, 0, 4}, {14, 0, 4}, {14, 0, 0}};
    NavMesh mesh;
    ASSERT_EQ(mesh.build_from_polygons(verts, {{0, 1, 2, 3}, {4, 5, 6, 7}}), "");
    auto path = mesh.find_path({1, 0, 2}, {12, 0, 2});
    ASSERT_FALSE(path.empty());
    EXPECT_NEAR(path.back().x, 4.0f, 0.3f);
}

TEST(NavMeshPolygons, RejectsBadPolygons) {
    NavMesh mesh;
    EXPECT_EQ(mesh.build_from_polygons({}, {}), "no polygons to build from");
    EXPECT_EQ(mesh.build_from_polygons({{0, 0, 0}, {1, 0, 0}}, {{0, 1}}), "a polygon needs at least three corners");
    EXPECT_EQ(mesh.build_from_polygons({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}, {{0, 1, 5}}), "a polygon names a missing vertex");
    // Three valid corners on one line pass the checks on count and index, and fail only for having
    // no area.
    EXPECT_EQ(mesh.build_from_polygons({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1, 2}}), "no polygon has any area");
}

}  // namespace
}  // namespace virla
