// Levels of detail: the edge-collapse simplifier on small shapes, and the renderer drawing a
// coarser level far away and the full mesh near.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/mesh_lod.h"
#include "engine/render/renderer.h"

namespace virla {
namespace {

// A box whose faces are grids of n x n squares; each face has its own vertices (hard edges).
Surface grid_box(int n, const glm::vec3& size = glm::vec3(1.0f)) {
    Surface s;
    const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& nrm : normals) {
        const glm::vec3 up = std::abs(nrm.y) > 0.5f ? glm::vec3(0, 0, -nrm.y) : glm::vec3(0, 1, 0);
        const glm::vec3 right = glm::cross(up, nrm);
        const uint32_t base = static_cast<uint32_t>(s.positions.size());
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x) {
                const float u = 2.0f * x / n - 1.0f, v = 2.0f * y / n - 1.0f;
                s.positions.push_back((nrm + right * u + up * v) * size * 0.5f);
                s.normals.push_back(nrm);
                s.colors.push_back(Color(0.8f, 0.7f, 0.6f, 1.0f));
            }
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const uint32_t a = base + y * (n + 1) + x, b = a + 1, c = a + (n + 1), d = c + 1;
                s.indices.insert(s.indices.end(), {a, b, d, a, d, c});
            }
    }
    return s;
}

Surface sphere(int segments = 32, int rings = 16) {
    Surface s = primitives::sphere(0.5f, 1.0f, segments, rings);
    s.uvs.clear();
    return s;
}

// Every triangle drawn in order, no indices.
Surface unindexed(const Surface& in) {
    Surface s;
    for (uint32_t i : in.indices) {
        s.positions.push_back(in.positions[i]);
        if (!in.normals.empty()) s.normals.push_back(in.normals[i]);
        if (!in.colors.empty()) s.colors.push_back(in.colors[i]);
    }
    return s;
}

size_t triangles(const Surface& s) { return s.element_count() / 3; }

glm::vec3 face_normal(const Surface& s, size_t t) {
    const glm::vec3 a = s.positions[s.indices[t * 3]], b = s.positions[s.indices[t * 3 + 1]],
                    c = s.positions[s.indices[t * 3 + 2]];
    return glm::normalize(glm::cross(b - a, c - a));
}

float area(const Surface& s, size_t t) {
    const glm::vec3 a = s.positions[s.indices[t * 3]], b = s.positions[s.indices[t * 3 + 1]],
                    c = s.positions[s.indices[t * 3 + 2]];
    return 0.5f * glm::length(glm::cross(b - a, c - a));
}

// Whether every edge between two spots is shared by exactly two faces and no face is flat:
// a closed shape that stayed closed, with no holes, folds or fins.
bool closed(const Surface& s) {
    std::map<std::tuple<float, float, float>, int> spot;
    auto id = [&](uint32_t i) {
        const glm::vec3 p = glm::round(s.positions[i] * 1e4f);
        return spot.emplace(std::tuple{p.x, p.y, p.z}, static_cast<int>(spot.size())).first->second;
    };
    std::map<std::pair<int, int>, int> uses;
    for (size_t t = 0; t < triangles(s); ++t) {
        if (!(area(s, t) > 1e-9f)) return false;
        const int a = id(s.indices[t * 3]), b = id(s.indices[t * 3 + 1]), c = id(s.indices[t * 3 + 2]);
        for (auto [x, y] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) ++uses[{std::min(x, y), std::max(x, y)}];
    }
    for (const auto& [edge, n] : uses)
        if (n != 2) return false;
    return true;
}

TEST(MeshLod, SubdividedShapesLoseARealShareAndKeepTheirBounds) {
    struct Case {
        const char* name;
        Surface surface;
        bool straight;  // every collapse can stay on its faces' planes: no error at all
    };
    Surface tube = primitives::cylinder(0.3f, 0.5f, 2.0f, 24, 8);
    tube.uvs.clear();
    // A thin three-sided rod, where careless collapses would pinch it into fins.
    Surface rod = primitives::cylinder(0.05f, 0.05f, 3.0f, 3, 24);
    rod.uvs.clear();
    const Case cases[] = {{"box", grid_box(8), true}, {"sphere", sphere(), false}, {"cone", tube, true}, {"rod", rod, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Aabb box = c.surface.compute_aabb();
        const float diagonal = glm::length(box.size);
        const auto levels = simplify_surface(c.surface);
        ASSERT_FALSE(levels.empty());
        size_t previous = triangles(c.surface);
        float error = 0.0f;
        for (const LodSurface& l : levels) {
            const size_t n = triangles(l.surface);
            EXPECT_LE(n * 10, previous * 7) << "each level saves at least 30% of the one before";
            EXPECT_GT(n, 0u);
            previous = n;
            const Aabb b = l.surface.compute_aabb();
            EXPECT_LT(glm::length(b.position - box.position), diagonal * 1e-3f);
            EXPECT_LT(glm::length(b.end() - box.end()), diagonal * 1e-3f);
            EXPECT_GE(l.error, error) << "levels get coarser";
            EXPECT_LE(l.error, diagonal * LodOptions{}.max_error);
            if (c.straight) EXPECT_LT(l.error, diagonal * 1e-4f);
            else EXPECT_GT(l.error, diagonal * 1e-3f);
            error = l.error;
            EXPECT_EQ(l.surface.normals.size(), l.surface.positions.size());
            EXPECT_EQ(l.surface.colors.size(), l.surface.positions.size());
            for (uint32_t i : l.surface.indices) ASSERT_LT(i, l.surface.positions.size());
            EXPECT_TRUE(closed(l.surface));
        }
        EXPECT_LE(triangles(levels.back().surface) * 2, triangles(c.surface)) << "the coarsest has half or fewer";
        // The same shape a hundred times smaller gets the same levels, its errors a hundredth.
        Surface small = c.surface;
        for (auto& p : small.positions) p *= 0.01f;
        const auto shrunk = simplify_surface(small);
        ASSERT_EQ(shrunk.size(), levels.size());
        for (size_t k = 0; k < levels.size(); ++k) {
            EXPECT_EQ(triangles(shrunk[k].surface), triangles(levels[k].surface));
            EXPECT_NEAR(shrunk[k].error, levels[k].error * 0.01f, diagonal * 1e-5f);
        }
    }
    // Surfaces below the smallest size asked for are left alone.
    const Surface s = sphere();
    LodOptions o;
    o.min_triangles = static_cast<int>(triangles(s));
    EXPECT_FALSE(simplify_surface(s, o).empty());
    o.min_triangles += 1;
    EXPECT_TRUE(simplify_surface(s, o).empty());
}

TEST(MeshLod, HardEdgesKeepTheirOwnNormals) {
    // A box's faces meet at 90 degrees: every corner of a level keeps its face's normal.
    const auto levels = simplify_surface(grid_box(8));
    ASSERT_FALSE(levels.empty());
    for (const LodSurface& l : levels) {
        const Surface& s = l.surface;
        for (size_t t = 0; t < triangles(s); ++t)
            for (int k = 0; k < 3; ++k) EXPECT_GT(glm::dot(face_normal(s, t), s.normals[s.indices[t * 3 + k]]), 0.999f);
        // The box still closes: the faces' areas sum to its surface.
        float total = 0.0f;
        for (size_t t = 0; t < triangles(s); ++t) total += area(s, t);
        EXPECT_NEAR(total, 6.0f, 1e-3f);
    }
    // Faces of a coarse level leaning far from their corners' smooth normals get their own:
    // a low ring of a sphere, squashed flat, with the sphere's normals left on.
    Surface flat = sphere(24, 12);
    for (auto& p : flat.positions) p.y *= 0.05f;
    const auto flat_levels = simplify_surface(flat);
    ASSERT_FALSE(flat_levels.empty());
    for (const LodSurface& l : flat_levels)
        for (size_t t = 0; t < triangles(l.surface); ++t)
            for (int k = 0; k < 3; ++k)
                EXPECT_GE(glm::dot(face_normal(l.surface, t), l.surface.normals[l.surface.indices[t * 3 + k]]), 0.5f - 1e-3f);
}

TEST(MeshLod, ColourSeamsAreNeverCrossed) {
    // Two grids side by side meeting along x = 0 with vertices of their own: a wall and a
    // window (alpha 0), or two colours.
    struct Case {
        const char* name;
        Color left, right;
    };
    const Case cases[] = {{"window in a wall", {0.8f, 0.6f, 0.4f, 1.0f}, {0.8f, 0.6f, 0.4f, 0.0f}},
                          {"red and blue", {1, 0, 0, 1}, {0, 0, 1, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s;
        const int n = 10;
        for (int side = 0; side < 2; ++side) {
            const uint32_t base = static_cast<uint32_t>(s.positions.size());
            for (int z = 0; z <= n; ++z)
                for (int x = 0; x <= n; ++x) {
                    const float px = side == 0 ? -1.0f + float(x) / n : float(x) / n;
                    // A gentle bump so that collapses have an error to weigh.
                    const float pz = float(z) / n;
                    s.positions.push_back({px, 0.02f * std::sin(px * 3.0f) * std::sin(pz * 3.0f), pz});
                    s.normals.push_back({0, 1, 0});
                    s.colors.push_back(side == 0 ? c.left : c.right);
                }
            for (int z = 0; z < n; ++z)
                for (int x = 0; x < n; ++x) {
                    const uint32_t a = base + z * (n + 1) + x, b = a + 1, d = a + (n + 1), e = d + 1;
                    s.indices.insert(s.indices.end(), {a, d, b, b, d, e});
                }
        }
        auto colour_area = [](const Surface& m, bool alpha_or_red) {
            float sum = 0.0f;
            for (size_t t = 0; t < triangles(m); ++t) {
                const Color& k = m.colors[m.indices[t * 3]];
                if ((alpha_or_red ? k.a < 0.5f || k.r > 0.9f : !(k.a < 0.5f || k.r > 0.9f))) sum += area(m, t);
            }
            return sum;
        };
        const auto levels = simplify_surface(s);
        ASSERT_FALSE(levels.empty());
        for (const LodSurface& l : levels) {
            const Surface& m = l.surface;
            EXPECT_LT(triangles(m), triangles(s));
            for (size_t t = 0; t < triangles(m); ++t) {
                const Color a = m.colors[m.indices[t * 3]];
                for (int k = 1; k < 3; ++k) EXPECT_EQ(m.colors[m.indices[t * 3 + k]], a) << "one colour per face";
                EXPECT_TRUE(a == c.left || a == c.right);
            }
            // Each colour still covers its own half, no more and no less.
            EXPECT_NEAR(colour_area(m, true), colour_area(s, true), 2e-3f);
            EXPECT_NEAR(colour_area(m, false), colour_area(s, false), 2e-3f);
        }
    }
}

TEST(MeshLod, SharpShadeStepsStayWhereTheyAre) {
    // A flat grid with its columns of shared vertices shaded in steps: gentle steps are a
    // gradient a collapse may cross, sharp ones are not.
    const int n = 12;
    const float gap = 1.0f / n;
    for (const float step : {0.02f, 0.5f}) {
        SCOPED_TRACE(step);
        Surface s;
        for (int z = 0; z <= n; ++z)
            for (int x = 0; x <= n; ++x) {
                s.positions.push_back({x * gap, 0.0f, z * gap});
                s.normals.push_back({0, 1, 0});
                const float shade = step < 0.1f ? 0.3f + step * x : (x % 2 ? 0.8f : 0.3f);
                s.colors.push_back(Color(shade, shade, shade, 1.0f));
            }
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x) {
                const uint32_t a = z * (n + 1) + x, b = a + 1, d = a + (n + 1), e = d + 1;
                s.indices.insert(s.indices.end(), {a, d, b, b, d, e});
            }
        const auto levels = simplify_surface(s);
        ASSERT_FALSE(levels.empty());
        // How many columns the widest face of the coarsest level spans.
        float widest = 0.0f;
        const Surface& m = levels.back().surface;
        for (size_t t = 0; t < triangles(m); ++t)
            for (int k = 0; k < 3; ++k)
                widest = std::max(widest, std::abs(m.positions[m.indices[t * 3 + k]].x -
                                                   m.positions[m.indices[t * 3 + (k + 1) % 3]].x));
        if (step < 0.1f) EXPECT_GT(widest, gap * 1.5f);
        else EXPECT_LT(widest, gap * 1.01f) << "no face crosses a sharp step";
    }
}

TEST(MeshLod, TinyBrokenAndDuplicatedInput) {
    Surface tri;
    tri.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    tri.indices = {0, 1, 2};
    Surface out_of_range = grid_box(6);
    out_of_range.indices[5] = 100000;
    Surface not_finite = grid_box(6), infinite = grid_box(6);
    not_finite.positions[3].z = NAN;
    infinite.positions[7].y = INFINITY;
    Surface lines = grid_box(6);
    lines.primitive = Surface::Primitive::LINES;
    Surface skinned = grid_box(6);
    skinned.weights.assign(skinned.positions.size(), glm::vec4(1, 0, 0, 0));
    skinned.bones.assign(skinned.positions.size(), glm::u16vec4(0));
    Surface collapsed = grid_box(6);
    for (auto& p : collapsed.positions) p = glm::vec3(1, 2, 3);
    Surface plain_box = primitives::box();
    const std::pair<const char*, Surface> none[] = {
        {"empty", Surface{}},         {"one triangle", tri},  {"a plain box", plain_box},
        {"index out of range", out_of_range}, {"not finite", not_finite}, {"infinite", infinite}, {"lines", lines},
        {"skinned", skinned},         {"all at one point", collapsed}};
    for (const auto& [name, s] : none) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(simplify_surface(s).empty());
    }
    // Faces with two corners on one spot have no area and are dropped: the same levels as
    // without them.
    {
        const Surface shape = sphere();
        Surface with = shape;
        for (uint32_t a : {0u, 40u, 77u}) {
            const uint32_t b = with.indices[a * 3 + 1], c = with.indices[a * 3 + 2];
            with.indices.insert(with.indices.end(), {b, b, c, b, c, c, c, b, c});
        }
        const auto plain = simplify_surface(shape), padded = simplify_surface(with);
        ASSERT_EQ(padded.size(), plain.size());
        for (size_t k = 0; k < plain.size(); ++k) {
            EXPECT_EQ(triangles(padded[k].surface), triangles(plain[k].surface));
            EXPECT_TRUE(closed(padded[k].surface));
        }
    }
    // One or two stray indices after the last whole triangle are left out.
    for (int stray : {1, 2}) {
        Surface shape = sphere(), with = shape;
        for (int k = 0; k < stray; ++k) with.indices.push_back(static_cast<uint32_t>(k));
        const auto plain = simplify_surface(shape), padded = simplify_surface(with);
        ASSERT_EQ(padded.size(), plain.size());
        for (size_t k = 0; k < plain.size(); ++k) EXPECT_EQ(padded[k].surface.indices, plain[k].surface.indices);
    }
    // Unindexed triangles and duplicated vertices weld: the same levels as the indexed shape.
    for (const Surface& shape : {grid_box(8), sphere()}) {
        const auto indexed = simplify_surface(shape);
        const auto flat = simplify_surface(unindexed(shape));
        ASSERT_EQ(flat.size(), indexed.size());
        ASSERT_FALSE(flat.empty());
        for (size_t k = 0; k < flat.size(); ++k) {
            EXPECT_EQ(triangles(flat[k].surface), triangles(indexed[k].surface));
            EXPECT_LT(flat[k].surface.positions.size(), triangles(flat[k].surface) * 3) << "shared vertices";
        }
    }
}

TEST(MeshLod, MeshLevelsGrowFartherAndKeepMaterials) {
    auto mat = StandardMaterial::make(Color(0.5f));
    Surface s = sphere();
    s.material = mat;
    auto mesh = Mesh::from_surface(s);
    Surface small = primitives::box(glm::vec3(0.2f));
    small.material = StandardMaterial::make(Color(1.0f));
    mesh->add_surface(small);
    const int n = generate_lods(*mesh);
    ASSERT_GE(n, 1);
    ASSERT_EQ(mesh->lods().size(), static_cast<size_t>(n));
    const float diagonal = glm::length(mesh->aabb().size);
    float last = 0.0f;
    for (const MeshLod& l : mesh->lods()) {
        EXPECT_GE(l.distance, LOD_MIN_DIAGONALS * diagonal);
        EXPECT_GE(l.distance, last * LOD_DISTANCE_STEP);
        last = l.distance;
        ASSERT_EQ(l.mesh->surface_count(), 2);
        EXPECT_EQ(l.mesh->surface_material(0), mat);
        // The box has no levels of its own: every level draws it whole.
        EXPECT_EQ(l.mesh->surface(1).indices, small.indices);
    }
    EXPECT_EQ(mesh->lod_at(0.0f), mesh.get());
    EXPECT_EQ(mesh->lod_at(mesh->lods()[0].distance - 0.01f), mesh.get());
    EXPECT_EQ(mesh->lod_at(mesh->lods()[0].distance), mesh->lods()[0].mesh.get());
    EXPECT_EQ(mesh->lod_at(1e9f), mesh->lods().back().mesh.get());
    // A mesh too small for levels gets none, and clearing a mesh drops them.
    auto box = Mesh::from_surface(primitives::box());
    EXPECT_EQ(generate_lods(*box), 0);
    EXPECT_TRUE(box->lods().empty());
    mesh->clear();
    EXPECT_TRUE(mesh->lods().empty());
}

class LodDraw : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::make_unique<Node3D>("Root");
        camera = root->make_child<Camera3D>();
        camera->lens.far = 2000.0f;
        camera->current = true;
        renderer.set_window_size({320, 200});
        Surface s = sphere();
        s.material = StandardMaterial::make(Color(0.6f, 0.5f, 0.4f, 1.0f));
        mesh = Mesh::from_surface(s);
        ASSERT_GE(generate_lods(*mesh), 2);
        full = triangles(mesh->surface(0));
        first = triangles(mesh->lods()[0].mesh->surface(0));
        coarsest = triangles(mesh->lods().back().mesh->surface(0));
    }
    // Triangles drawn with the camera at `eye` looking down -Z.
    int64_t drawn(const glm::vec3& eye) {
        camera->set_transform(looking_at(eye, eye - glm::vec3(0, 0, 1)));
        EXPECT_EQ(renderer.draw(root.get()), "");
        return renderer.stats().primitives;
    }
    Renderer renderer;
    std::unique_ptr<Node3D> root;
    Camera3D* camera = nullptr;
    MeshPtr mesh;
    int64_t full = 0, first = 0, coarsest = 0;
};

TEST_F(LodDraw, AMeshDrawsItsFullFormNearAndACoarserLevelFar) {
    auto* mi = root->make_child<MeshInstance3D>();
    mi->mesh = mesh;
    const float d0 = mesh->lods()[0].distance;
    EXPECT_EQ(drawn({0, 0, d0 * 0.9f}), full);
    EXPECT_EQ(drawn({0, 0, d0 * 1.05f}), first);
    EXPECT_EQ(drawn({0, 0, 1500.0f}), coarsest);
    // Drawn three times as big, it keeps its full form three times as far; stretched along
    // one axis only, its longest axis counts.
    for (const glm::vec3& scale : {glm::vec3(3.0f), glm::vec3(1, 3, 1), glm::vec3(1, 1, 3)}) {
        mi->set_scale(scale);
        EXPECT_EQ(drawn({0, 0, d0 * 2.5f}), full);
        EXPECT_EQ(drawn({0, 0, d0 * 3.2f}), first);
    }
    // A body's own far mesh still takes over past its distance.
    mi->set_scale(glm::vec3(1.0f));
    auto coarse = Mesh::from_surface(primitives::box());
    mi->lod_mesh = coarse;
    mi->lod_distance = d0 * 0.5f;
    EXPECT_EQ(drawn({0, 0, d0 * 0.4f}), full);
    EXPECT_EQ(drawn({0, 0, d0 * 0.6f}), 12);
}

TEST_F(LodDraw, InstancedCopiesEachDrawTheLevelOfTheirDistance) {
    auto* mm = root->make_child<MultiMeshInstance3D>();
    mm->multimesh = std::make_shared<MultiMesh>();
    mm->multimesh->mesh = mesh;
    const float d0 = mesh->lods()[0].distance;
    // Two copies near the camera's line, one 0.5 x d0 away, one 1.5 x d0 away.
    mm->multimesh->set_instance_count(2);
    mm->multimesh->set_instance_transform(0, glm::translate(glm::mat4(1.0f), {0, 0, -d0 * 0.5f}));
    mm->multimesh->set_instance_transform(1, glm::translate(glm::mat4(1.0f), {0.5f, 0, -d0 * 1.5f}));
    const int64_t both = drawn({0, 0, 0});
    EXPECT_EQ(both, full + triangles(mesh->lod_at(d0 * 1.5f)->surface(0)));
    EXPECT_EQ(renderer.stats().instances, 2);
    // Moving so that both are near: one draw of the full mesh.
    EXPECT_EQ(drawn({0, 0, -d0 * 0.9f}), 2 * full);
    EXPECT_EQ(renderer.last_frame().opaque.size(), 1u);
    // Both far: one draw of one level.
    EXPECT_EQ(drawn({0, 0, 1500.0f}), 2 * coarsest);
    EXPECT_EQ(renderer.last_frame().opaque.size(), 1u);
    // Each copy keeps its own place in whichever level it is drawn with.
    drawn({0, 0, 0});
    std::vector<float> z;
    for (const InstanceData& d : renderer.last_frame().instances) z.push_back(d.transform[3].z);
    std::sort(z.begin(), z.end());
    EXPECT_EQ(z, (std::vector<float>{-d0 * 1.5f, -d0 * 0.5f}));
    // Only the copies asked for are drawn.
    mm->multimesh->set_visible_count(1);
    EXPECT_EQ(drawn({0, 0, 0}), full);
    // Copies of no mesh draw nothing.
    mm->multimesh->mesh = nullptr;
    EXPECT_EQ(drawn({0, 0, 0}), 0);
}

}  // namespace
}  // namespace virla
