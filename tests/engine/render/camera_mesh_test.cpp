// Camera projection and mesh building.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/camera_math.h"
#include "engine/render/mesh.h"
#include "engine/render/nodes.h"
#include "engine/render/texture.h"

namespace virla {
namespace {

TEST(CameraMath, ProjectsAxisToCentreAndFieldOfViewEdgesToScreenEdges) {
    CameraLens lens;
    lens.fov_degrees = 60.0f;
    // The camera looks along -z from 10 m away at its own height, so the target lies on its axis
    // and must land in the middle of the 800 by 400 view.
    glm::mat4 cam = looking_at({0, 2, 10}, {0, 2, 0});
    glm::vec2 vp(800, 400);
    glm::vec2 c = world_to_screen(lens, cam, vp, {0, 2, 0});
    EXPECT_NEAR(c.x, 400.0f, 0.01f);
    EXPECT_NEAR(c.y, 200.0f, 0.01f);
    // A point at the top of the vertical field of view lands on the top row; up is up on screen.
    float half = 10.0f * std::tan(glm::radians(30.0f));
    // At a distance of 10 the upper 30 degrees reach 10 * tan(30), about 5.77 m. The view is twice
    // as wide as high, so the right edge lies at twice that, about 11.55 m.
    EXPECT_NEAR(world_to_screen(lens, cam, vp, {0, 2 + half, 0}).y, 0.0f, 0.05f);
    EXPECT_NEAR(world_to_screen(lens, cam, vp, {0, 2 - half, 0}).y, 400.0f, 0.05f);
    // The horizontal extent follows the aspect ratio; +X is to the right.
    EXPECT_NEAR(world_to_screen(lens, cam, vp, {half * 2.0f, 2, 0}).x, 800.0f, 0.1f);
}

TEST(CameraMath, BehindTestAndRayRoundTrip) {
    CameraLens lens;
    glm::mat4 cam = looking_at({3, 4, 5}, {0, 0, 0});
    EXPECT_FALSE(is_behind_camera(cam, {0, 0, 0}));
    // This point is the eye position doubled, so it lies on the line from the target through the
    // eye, on the far side.
    EXPECT_TRUE(is_behind_camera(cam, {6, 8, 10}));
    glm::vec2 vp(640, 480);
    glm::vec3 target(1.0f, 0.5f, -0.5f);
    glm::vec2 px = world_to_screen(lens, cam, vp, target);
    glm::vec3 o, d;
    screen_ray(lens, cam, vp, px, &o, &d);
    EXPECT_NEAR(glm::length(d), 1.0f, 1e-4f);
    // The target lies on the ray.
    glm::vec3 to = target - o;
    // As d has length 1, the length of the cross product is the distance from the target to the
    // line. The line also runs backwards, so the dot product below is needed to show that the
    // target lies ahead.
    EXPECT_NEAR(glm::length(glm::cross(to, d)), 0.0f, 1e-3f);
    EXPECT_GT(glm::dot(to, d), 0.0f);
}

TEST(CameraMath, CameraNodeUsesItsGlobalTransform) {
    Node3D parent;
    auto* cam = parent.make_child<Camera3D>();
    // Only the parent is moved. The camera's own transform stays at its default, so the results
    // are right only if the parent's is included.
    parent.set_position({0, 0, 10});
    glm::vec2 vp(200, 100);
    glm::vec2 c = cam->unproject_position({0, 0, 0}, vp);
    EXPECT_NEAR(c.x, 100.0f, 0.01f);
    EXPECT_NEAR(c.y, 50.0f, 0.01f);
    EXPECT_TRUE(cam->is_position_behind({0, 0, 20}));
}

// Every triangle of a closed primitive winds counter-clockwise seen from outside, and every
// normal points away from the centre: both matter once back faces are culled.
struct ClosedCase {
    const char* name;
    Surface surface;
};

// The camera the main world is drawn through: the first current one in tree order, never
// one inside an off-screen view's world or a hidden branch.
TEST(CameraMath, CurrentCameraOfATreeSkipsViewsAndHiddenBranches) {
    Node root("Root");
    EXPECT_EQ(Camera3D::current_in(&root), nullptr);
    auto* view = root.make_child<SubViewport>("Portrait");
    view->make_child<Camera3D>("PortraitCam")->current = true;
    auto* hidden = root.make_child<Node3D>("Hidden");
    hidden->hide();
    hidden->make_child<Camera3D>("HiddenCam")->current = true;
    // Two cameras are marked current by now, but one belongs to a view and the other to a hidden
    // branch, so there is still nothing to draw through.
    EXPECT_EQ(Camera3D::current_in(&root), nullptr);
    auto* idle = root.make_child<Camera3D>("Idle");
    auto* game = root.make_child<Camera3D>("Game");
    game->current = true;
    auto* later = root.make_child<Camera3D>("Later");
    later->current = true;
    // Idle comes first but isn't current, and Later is current but comes after Game.
    EXPECT_EQ(Camera3D::current_in(&root), game);
    idle->current = true;
    // Game and Later are still marked, so tree order decides and not which camera was marked last.
    EXPECT_EQ(Camera3D::current_in(&root), idle);
    // A view is passed over only when it is met below the starting node. When the search starts at
    // the view itself, its cameras count.
    EXPECT_EQ(Camera3D::current_in(view)->name(), "PortraitCam") << "a view's own world from its root";
}

// The renderer's class marks pick out exactly what a dynamic_cast would, subclasses included.
TEST(NodeKinds, KindCastAgreesWithDynamicCastForEveryClass) {
    // It sets no class mark of its own, so it has to be recognised by what it inherits from
    // MeshInstance3D.
    struct Figure : MeshInstance3D {};  // a game-side subclass
    std::vector<std::unique_ptr<Node>> nodes;
    nodes.push_back(std::make_unique<Node>());
    nodes.push_back(std::make_unique<Node3D>());
    nodes.push_back(std::make_unique<GeometryInstance3D>());
    nodes.push_back(std::make_unique<MeshInstance3D>());
    nodes.push_back(std::make_unique<Figure>());
    nodes.push_back(std::make_unique<MultiMeshInstance3D>());
    nodes.push_back(std::make_unique<CpuParticles3D>());
    nodes.push_back(std::make_unique<RibbonTrail3D>());
    nodes.push_back(std::make_unique<Label3D>());
    nodes.push_back(std::make_unique<Camera3D>());
    nodes.push_back(std::make_unique<DirectionalLight3D>());
    nodes.push_back(std::make_unique<OmniLight3D>());
    nodes.push_back(std::make_unique<WorldEnvironment>());
    nodes.push_back(std::make_unique<SubViewport>());
    // Each node is tried against each kind, so a cast that wrongly succeeds shows up as well as
    // one that wrongly fails. A new kind needs a node in the list above and a line in this loop.
    for (const auto& owned : nodes) {
        Node* n = owned.get();
        const std::string what = n->name();
        EXPECT_EQ(kind_cast<GeometryInstance3D>(n), dynamic_cast<GeometryInstance3D*>(n)) << what;
        EXPECT_EQ(kind_cast<MeshInstance3D>(n), dynamic_cast<MeshInstance3D*>(n)) << what;
        EXPECT_EQ(kind_cast<MultiMeshInstance3D>(n), dynamic_cast<MultiMeshInstance3D*>(n)) << what;
        EXPECT_EQ(kind_cast<CpuParticles3D>(n), dynamic_cast<CpuParticles3D*>(n)) << what;
        EXPECT_EQ(kind_cast<RibbonTrail3D>(n), dynamic_cast<RibbonTrail3D*>(n)) << what;
        EXPECT_EQ(kind_cast<Label3D>(n), dynamic_cast<Label3D*>(n)) << what;
        EXPECT_EQ(kind_cast<Camera3D>(n), dynamic_cast<Camera3D*>(n)) << what;
        EXPECT_EQ(kind_cast<DirectionalLight3D>(n), dynamic_cast<DirectionalLight3D*>(n)) << what;
        EXPECT_EQ(kind_cast<OmniLight3D>(n), dynamic_cast<OmniLight3D*>(n)) << what;
        EXPECT_EQ(kind_cast<WorldEnvironment>(n), dynamic_cast<WorldEnvironment*>(n)) << what;
        EXPECT_EQ(kind_cast<SubViewport>(n), dynamic_cast<SubViewport*>(n)) << what;
    }
    EXPECT_EQ(kind_cast<MeshInstance3D>(nullptr), nullptr);
}

TEST(Primitives, ClosedShapesFaceOutward) {
    std::vector<ClosedCase> cases = {
        {"box", primitives::box({1.0f, 2.0f, 3.0f})},
        {"sphere", primitives::sphere(0.5f, 1.0f, 16, 8)},
        {"squashed sphere", primitives::sphere(1.0f, 0.6f, 12, 6)},
        {"cylinder", primitives::cylinder(0.5f, 0.5f, 1.0f, 12, 2, true, true)},
        {"cone", primitives::cylinder(0.0f, 0.6f, 1.2f, 10, 1, true, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Surface& s = c.surface;
        ASSERT_EQ(s.normals.size(), s.positions.size());
        ASSERT_EQ(s.uvs.size(), s.positions.size());
        ASSERT_EQ(s.indices.size() % 3, 0u);
        for (size_t i = 0; i < s.positions.size(); ++i) {
            EXPECT_NEAR(glm::length(s.normals[i]), 1.0f, 1e-4f);
            // At the origin itself there is no outward direction to compare with.
            if (glm::length(s.positions[i]) > 1e-4f) {
                // The shapes are convex and centred on the origin, so an outward normal never
                // points back towards it. The small negative limit only allows for rounding.
                EXPECT_GE(glm::dot(s.normals[i], s.positions[i]), -1e-4f);
            }
        }
        for (size_t i = 0; i < s.indices.size(); i += 3) {
            glm::vec3 a = s.positions[s.indices[i]], b = s.positions[s.indices[i + 1]], d = s.positions[s.indices[i + 2]];
            // For corners in counter-clockwise order this product points at the viewer, so it must
            // agree with the direction from the origin to the middle of the triangle.
            glm::vec3 n = glm::cross(b - a, d - a);
            if (glm::length(n) < 1e-7f) continue;  // degenerate pole triangles
            EXPECT_GT(glm::dot(n, (a + b + d) / 3.0f), 0.0f) << "triangle " << i / 3;
        }
    }
}

TEST(Primitives, FlatShapesFaceTheirAxisAndSpanTheirSize) {
    Surface q = primitives::quad(2.0f, 1.0f);
    Surface p = primitives::plane(4.0f, 2.0f, 3);
    for (auto* s : {&q, &p}) {
        // The quad stands upright facing +z, while the plane lies flat facing +y.
        glm::vec3 want = s == &q ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        for (size_t i = 0; i < s->indices.size(); i += 3) {
            glm::vec3 a = s->positions[s->indices[i]], b = s->positions[s->indices[i + 1]],
                      c = s->positions[s->indices[i + 2]];
            EXPECT_GT(glm::dot(glm::cross(b - a, c - a), want), 0.0f);
        }
    }
    Aabb qb = q.compute_aabb();
    EXPECT_EQ(qb.position, glm::vec3(-1.0f, -0.5f, 0.0f));
    EXPECT_EQ(qb.size, glm::vec3(2.0f, 1.0f, 0.0f));
    // Three divisions give 3 by 3 cells, so 4 by 4 vertices, and each cell has two triangles with
    // six indices, 54 in all.
    EXPECT_EQ(p.positions.size(), 16u);
    EXPECT_EQ(p.indices.size(), 3u * 3u * 6u);
    Aabb pb = p.compute_aabb();
    EXPECT_FLOAT_EQ(pb.size.x, 4.0f);
    EXPECT_FLOAT_EQ(pb.size.z, 2.0f);
}

TEST(Mesh, SurfacesKeepTheirOwnMaterialsAndTheBoxCoversAll) {
    auto red = StandardMaterial::make(Color(1, 0, 0, 1));
    auto blue = StandardMaterial::make(Color(0, 0, 1, 1));
    Mesh mesh;
    Surface a = primitives::box(glm::vec3(1.0f));
    a.material = red;
    Surface b = primitives::sphere(0.5f, 1.0f);
    b.material = blue;
    glm::mat4 up = glm::translate(glm::mat4(1.0f), {0, 3, 0});
    Surface moved;
    moved.append(b, up);
    moved.material = blue;
    uint64_t v0 = mesh.version();
    mesh.add_surface(std::move(a));
    mesh.add_surface(std::move(moved));
    EXPECT_GT(mesh.version(), v0);
    ASSERT_EQ(mesh.surface_count(), 2);
    EXPECT_EQ(mesh.surface_material(0), red);
    EXPECT_EQ(mesh.surface_material(1), blue);
    // The bottom comes from the unit box at -0.5 and the top from the sphere, with radius 0.5 and
    // moved up by 3, so at 3.5. A box that covered just one surface would fail one of the two
    // checks.
    EXPECT_NEAR(mesh.aabb().position.y, -0.5f, 1e-5f);
    EXPECT_NEAR(mesh.aabb().end().y, 3.5f, 1e-5f);
    // Appended indices point at the appended vertices.
    const Surface& s = mesh.surface(1);
    for (uint32_t i : s.indices) EXPECT_LT(i, s.positions.size());
    uint64_t v1 = mesh.version();
    // -9 lies far outside the old bounds, so bounds that were not worked out again would be
    // noticed. The version has to grow too, so that a user of the mesh can tell that its copy is
    // stale.
    mesh.edit_surface(0).positions[0].x = -9.0f;
    mesh.recompute_aabb();
    EXPECT_GT(mesh.version(), v1);
    EXPECT_FLOAT_EQ(mesh.aabb().position.x, -9.0f);
}

TEST(Mesh, SkinnedSurfaceKeepsBonesAndWeightsPerVertex) {
    Surface s = primitives::cylinder(0.2f, 0.2f, 2.0f, 6, 4, false, false);
    for (auto& p : s.positions) {
        // The cylinder runs from y = -1 to 1, so w goes from 0 at the bottom to 1 at the top: at y
        // = 0 each bone has half. The weights add up to 1.
        float w = (p.y + 1.0f) / 2.0f;
        s.bones.push_back(glm::u16vec4(0, 1, 0, 0));
        s.weights.push_back(glm::vec4(1.0f - w, w, 0.0f, 0.0f));
    }
    Surface joined;
    joined.append(s);
    joined.append(s, glm::translate(glm::mat4(1.0f), {1, 0, 0}));
    // Bones and weights are matched to vertices by position in the list. If append left them out,
    // vertices would follow the wrong bones or have none.
    EXPECT_EQ(joined.bones.size(), joined.positions.size());
    EXPECT_EQ(joined.weights.size(), joined.positions.size());
    EXPECT_EQ(joined.indices.size(), s.indices.size() * 2);
}

TEST(Mesh, FreedMeshesAreReportedToBackends) {
    // Empties what earlier tests left behind, so that the last check of this test can expect an
    // empty list.
    Mesh::take_released();
    uint64_t id;
    {
        auto m = Mesh::from_surface(primitives::quad());
        // The id is noted while the mesh exists, since the released list names meshes by id after
        // they are gone.
        id = m->id();
    }
    auto released = Mesh::take_released();
    EXPECT_NE(std::find(released.begin(), released.end(), id), released.end());
    // Taking the list also clears it, so each release is handed out once.
    EXPECT_TRUE(Mesh::take_released().empty());
}

// Class-wide caches are plain statics: one built before the release lists were first used is
// freed after them at exit. Runs in a fresh process that exits normally.
TEST(Mesh, MeshesAndTexturesFreedDuringStaticTeardownExitCleanly) {
    // This style starts the test program again for the check instead of only forking, so statics
    // built by earlier tests don't exist there yet and the order of construction below holds.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::exit destroys statics in reverse order of construction, so the release lists go before
    // the two caches. Freeing the caches then still tries to report to the lists, and the process
    // must nevertheless end with code 0.
    EXPECT_EXIT(
        {
            static MeshPtr cached_mesh = Mesh::from_surface(primitives::box());
            static TexturePtr cached_texture = Texture::create(2, 2);
            // Now the lists exist, each full to its capacity.
            Mesh::take_released();
            Texture::take_released();
            Mesh::from_surface(primitives::quad()).reset();
            Texture::create(1, 1).reset();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(MeshInstance, MaterialOverridesWinInOrder) {
    auto own = StandardMaterial::make();
    auto per_surface = StandardMaterial::make();
    auto whole = StandardMaterial::make();
    MeshInstance3D mi;
    Surface s = primitives::box();
    s.material = own;
    mi.mesh = Mesh::from_surface(std::move(s));
    // Nothing overrides the surface yet, so its own material is used. The overrides are then added
    // from weakest to strongest, and each must win over those before it while they stay in place.
    EXPECT_EQ(mi.active_material(0), own);
    mi.set_surface_override_material(0, per_surface);
    EXPECT_EQ(mi.active_material(0), per_surface);
    mi.material_override = whole;
    EXPECT_EQ(mi.active_material(0), whole);
    // Slot 3 was never set, and the mesh has a single surface. Asking for it must give null rather
    // than read past the end.
    EXPECT_EQ(mi.surface_override_material(3), nullptr);
}

}  // namespace
}  // namespace virla
