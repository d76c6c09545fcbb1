// The renderer front under the null backend: culling, state sorting, batching and passes.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/renderer.h"

namespace virla {
namespace {

// Builds small scene trees, draws them and checks the draw lists the renderer produced rather than
// pixels. `add` and the mesh and material helpers fill the tree under `root`, `draw` runs the
// renderer and hands back its last frame. A batch in the opaque, transparent or shadow list names
// a mesh and material, and covers `instance_count` entries of the shared `instances` array from
// `first_instance` on. The returned frame belongs to the renderer and changes with the next draw,
// so results are read before drawing again. The camera stands at (0, 5, 20) facing the origin, so
// along the view axis a larger z is nearer until 20, and beyond that is behind it.
class FrameBuilder : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::make_unique<Node3D>("Root");
        camera = root->make_child<Camera3D>();
        camera->set_transform(looking_at({0, 5, 20}, {0, 0, 0}));
        camera->current = true;
        renderer.set_window_size({640, 360});
    }
    // Without a parent the node goes under `root`. The tree keeps the node; the returned pointer
    // is for further setup only.
    MeshInstance3D* add(const MeshPtr& mesh, const glm::vec3& at, Node* parent = nullptr) {
        auto* mi = (parent ? parent : root.get())->make_child<MeshInstance3D>();
        mi->mesh = mesh;
        mi->set_position(at);
        return mi;
    }
    // Each call makes a new mesh, even for the same material. Objects meant to merge into one draw
    // must share the returned pointer.
    static MeshPtr box_mesh(MaterialPtr m) {
        Surface s = primitives::box(glm::vec3(1.0f));
        s.material = std::move(m);
        return Mesh::from_surface(std::move(s));
    }
    // The renderer reports failure as text, so an empty string means the frame was drawn.
    const FrameData& draw() {
        EXPECT_EQ(renderer.draw(root.get()), "");
        return renderer.last_frame();
    }
    // Half alpha alone is not relied on: the transparency mode is set explicitly to get the draw
    // into the transparent list.
    static std::shared_ptr<StandardMaterial> transparent(int priority = 0) {
        auto m = StandardMaterial::make(Color(1, 1, 1, 0.5f));
        m->transparency = StandardMaterial::Transparency::ALPHA;
        m->render_priority = priority;
        return m;
    }

    Renderer renderer;
    std::unique_ptr<Node3D> root;
    // Points into the tree owned by `root`.
    Camera3D* camera = nullptr;
};

TEST_F(FrameBuilder, SeparateMeshesSharingMeshAndMaterialBecomeOneInstancedDraw) {
    auto mat = StandardMaterial::make();
    auto mesh = box_mesh(mat);
    // Twenty columns by ten rows, using integer division for the row: i = 37 gives x = 17 - 10 = 7
    // and z = 1 - 5 = -4. Columns run from x = -10 to 9.
    for (int i = 0; i < 200; ++i) add(mesh, {(i % 20) - 10.0f, 0.0f, (i / 20) - 5.0f});
    const FrameData& f = draw();
    ASSERT_EQ(f.opaque.size(), 1u);
    EXPECT_EQ(f.opaque[0].instance_count, 200u);
    EXPECT_EQ(f.instances.size(), 200u);
    // Each instance carries its own node's transform.
    std::vector<float> xs;
    // Column 3 of the matrix is the translation. Instance order is left open here; only the
    // extremes are compared, which a transform repeated for all instances could not satisfy.
    for (uint32_t i = 0; i < 200; ++i) xs.push_back(f.instances[f.opaque[0].first_instance + i].transform[3].x);
    EXPECT_EQ(*std::min_element(xs.begin(), xs.end()), -10.0f);
    EXPECT_EQ(*std::max_element(xs.begin(), xs.end()), 9.0f);
    EXPECT_EQ(renderer.stats().draw_calls, 1);
    EXPECT_EQ(renderer.stats().objects, 200);
}

TEST_F(FrameBuilder, StateSortingGroupsByProgramThenMaterial) {
    auto a = StandardMaterial::make(Color(1, 0, 0, 1));
    auto b = StandardMaterial::make(Color(0, 1, 0, 1));
    auto flat = StandardMaterial::make();
    // Unshaded needs a different program from the two lit materials, which differ only in colour.
    flat->unshaded = true;
    auto ma = box_mesh(a), mb = box_mesh(b), mf = box_mesh(flat);
    // Interleaved in the tree.
    for (int i = 0; i < 6; ++i) {
        // Neighbouring nodes never share a mesh, so merging neighbours in tree order would give 18
        // draws instead of 3.
        add(ma, {i * 1.0f, 0, 0});
        add(mb, {i * 1.0f, 1, 0});
        add(mf, {i * 1.0f, 2, 0});
    }
    const FrameData& f = draw();
    ASSERT_EQ(f.opaque.size(), 3u);
    for (const auto& b : f.opaque) EXPECT_EQ(b.instance_count, 6u);
    // Lit materials share a program and sit together; the unshaded program comes separately.
    EXPECT_EQ(f.opaque[0].program_key, f.opaque[1].program_key);
    // The unshaded boxes at y = 2 are the nearest to the camera at height 5, yet they come last:
    // grouping by program outranks distance.
    EXPECT_NE(f.opaque[1].program_key, f.opaque[2].program_key);
}

// Opaque draws of one program go near to far: by each material's nearest object, then by
// each mesh's within the material, then object by object, still merged where they can be.
TEST_F(FrameBuilder, OpaqueGroupsGoNearToFar) {
    auto far_mat = StandardMaterial::make(Color(1, 0, 0, 1));  // made first: the lower id
    auto near_mat = StandardMaterial::make(Color(0, 1, 0, 1));
    auto far_mesh = box_mesh(far_mat), near_a = box_mesh(near_mat), near_b = box_mesh(near_mat);
    // The farther box is added first, so the near-to-far check on instances at the end fails if
    // tree order is kept.
    add(far_mesh, {0, 0, -30});
    add(far_mesh, {2, 0, -25});
    // `near_b` enters the tree before `near_a`, although its nearest box is about 16.8 from the
    // camera and that of `near_a` about 9.5. The expected order must therefore come from distance.
    add(near_b, {0, 0, 4});
    add(near_a, {1, 0, 12});
    add(near_a, {-1, 0, 10});
    // About 28.6 from the camera, nearer than the far boxes at 45 and 50, but still expected last
    // because its program differs. It also must not merge with the plain boxes of the same mesh.
    auto* skinned = add(near_b, {3, 0, -8});
    skinned->skin_matrices.assign(1, glm::mat4(1.0f));
    add(near_b, {-3, 0, 0});
    const FrameData& f = draw();
    ASSERT_EQ(f.opaque.size(), 4u);
    EXPECT_EQ(f.opaque[0].mesh, near_a.get()) << "the nearest mesh of the nearest material";
    EXPECT_EQ(f.opaque[0].instance_count, 2u);
    EXPECT_EQ(f.opaque[1].mesh, near_b.get());
    EXPECT_EQ(f.opaque[1].instance_count, 2u);
    EXPECT_EQ(f.opaque[2].material, far_mat.get());
    EXPECT_NE(f.opaque[3].bones, nullptr) << "skinned draws have their own program";
    // Instances of a merged draw near to far too.
    const glm::vec3 eye = camera->global_position();
    // Comparison is within a batch only, starting at the second instance, so a batch of one has
    // nothing to check.
    for (const DrawBatch& b : f.opaque)
        for (uint32_t i = 1; i < b.instance_count; ++i)
            EXPECT_LE(glm::distance(glm::vec3(f.instances[b.first_instance + i - 1].transform[3]), eye),
                      glm::distance(glm::vec3(f.instances[b.first_instance + i].transform[3]), eye));
}

TEST_F(FrameBuilder, PerObjectUniformsAndSkinsAreDrawnOnTheirOwn) {
    auto mat = StandardMaterial::make();
    auto mesh = box_mesh(mat);
    add(mesh, {0, 0, 0});
    // An instance uniform belongs to a single object, so this box cannot share a draw with the
    // others.
    add(mesh, {1, 0, 0})->set_instance_uniform("strength", 0.5f);
    auto* skinned = add(mesh, {2, 0, 0});
    skinned->skin_matrices.assign(2, glm::mat4(1.0f));
    // The plain boxes at x = 0 and x = 3 are separated in the tree by the two special ones and
    // must still merge, giving draws of 2, 1 and 1.
    add(mesh, {3, 0, 0});
    const FrameData& f = draw();
    ASSERT_EQ(f.opaque.size(), 3u);
    int merged = 0;
    // Takes the largest count because the test does not fix which of the three draws is the merged
    // one.
    for (const auto& b : f.opaque) merged = std::max(merged, static_cast<int>(b.instance_count));
    EXPECT_EQ(merged, 2);
}

// A mesh whose palette is filled when the renderer asks for it.
class LateSkin : public MeshInstance3D {
public:
    // Fills the palette during the draw instead of beforehand, and counts the requests so that a
    // test can tell whether and how often it was asked.
    void prepare_skin() override {
        ++prepared;
        skin_matrices.assign(2, glm::mat4(1.0f));
    }
    int prepared = 0;
};

TEST_F(FrameBuilder, PalettesAreAskedForOnlyOfDrawnMeshes) {
    auto mesh = box_mesh(StandardMaterial::make());
    auto* seen = root->make_child<LateSkin>();
    seen->mesh = mesh;
    auto* behind = root->make_child<LateSkin>();
    behind->mesh = mesh;
    // Twenty units behind the camera, so it is culled. Its count staying at zero shows that
    // culling comes before the palette request, which spares the work for unseen meshes.
    behind->set_position({0, 0, 40});
    const FrameData& f = draw();
    EXPECT_EQ(seen->prepared, 1);
    EXPECT_EQ(behind->prepared, 0);
    ASSERT_EQ(f.opaque.size(), 1u);
    // Compares addresses: the batch points at the node's own vector and holds no copy, so the node
    // must stay alive while the frame's bones are used.
    EXPECT_EQ(f.opaque[0].bones, &seen->skin_matrices) << "the palette filled on asking is drawn";
}

TEST_F(FrameBuilder, CullsWhatTheCameraCannotSeeAndHidesInvisibleBranches) {
    auto mesh = box_mesh(StandardMaterial::make());
    add(mesh, {0, 0, 0});
    add(mesh, {0, 0, 40});   // behind the camera
    add(mesh, {300, 0, 0});  // far off to the side
    auto* hidden = root->make_child<Node3D>("Hidden");
    // In view and visible itself; only its hidden parent keeps it out. Of the four boxes just the
    // one at the origin remains.
    add(mesh, {1, 0, 0}, hidden);
    hidden->set_visible(false);
    const FrameData& f = draw();
    ASSERT_EQ(f.opaque.size(), 1u);
    EXPECT_EQ(f.opaque[0].instance_count, 1u);
}

TEST_F(FrameBuilder, TransparentDrawsSortByPriorityThenBackToFront) {
    auto near_far = transparent();
    // Higher priority draws later. By distance alone this material's box, the farthest at about 35
    // from the camera, would be drawn first.
    auto front = transparent(5);
    auto m1 = box_mesh(near_far), m2 = box_mesh(front);
    add(m1, {0, 0, 10});   // near
    add(m1, {0, 0, -10});  // far
    add(m2, {0, 0, -15});  // farthest, but higher priority
    const FrameData& f = draw();
    EXPECT_TRUE(f.opaque.empty());
    // The two of one material share a draw whose instances run far to near.
    ASSERT_EQ(f.transparent.size(), 2u);
    ASSERT_EQ(f.transparent[0].instance_count, 2u);
    // Reads an instance's world z through the batch's offset, since `instances` is shared by the
    // batches.
    auto z = [&](const DrawBatch& b, int i) { return f.instances[b.first_instance + i].transform[3].z; };
    EXPECT_EQ(z(f.transparent[0], 0), -10.0f);
    EXPECT_EQ(z(f.transparent[0], 1), 10.0f);
    EXPECT_EQ(z(f.transparent[1], 0), -15.0f);
}

TEST_F(FrameBuilder, NextPassAndOverlayDrawAfterTheirBase) {
    // The `#render` line makes the material transparent, which is why passes on an opaque base are
    // expected in the transparent list.
    auto shader = Shader::from_source("glow", "#render transparent additive\n#fragment\nvoid fragment_main(inout SurfaceOut s) {}\n");
    ASSERT_EQ(shader->error(), "");
    auto glow = ShaderMaterial::make(shader);
    auto base = StandardMaterial::make();
    // Only the box surface has a next pass; the sphere has none. The overlay is set on the node,
    // so it applies to both surfaces: 1 + 2 = 3 transparent draws.
    base->next_pass = glow;
    Surface s1 = primitives::box(), s2 = primitives::sphere();
    s1.material = base;
    s2.material = StandardMaterial::make();
    auto mesh = std::make_shared<Mesh>();
    mesh->add_surface(std::move(s1));
    mesh->add_surface(std::move(s2));
    auto* mi = add(mesh, {0, 0, 0});
    auto overlay = ShaderMaterial::make(shader);
    mi->material_overlay = overlay;
    const FrameData& f = draw();
    EXPECT_EQ(f.opaque.size(), 2u);
    ASSERT_EQ(f.transparent.size(), 3u) << "one next pass plus the overlay on both surfaces";
    // Glow and overlay use the same shader, so the material pointers are what tells them apart.
    EXPECT_EQ(f.transparent[0].material, glow.get());
    EXPECT_EQ(f.transparent[1].material, overlay.get());
    EXPECT_EQ(f.transparent[2].material, overlay.get());
}

// A mesh with a coarser copy draws the copy only beyond its distance from the camera,
// with the node's own material either way.
TEST_F(FrameBuilder, CoarseMeshStandsInBeyondItsDistance) {
    auto mat = StandardMaterial::make();
    auto full = box_mesh(mat);
    auto coarse = box_mesh(mat);
    struct Case {
        glm::vec3 at;
        // Zero turns the coarse copy off, however far the object is.
        float lod_distance;
        // At z = 10 the distance is sqrt(25 + 100), about 11.2, under 15: full. At z = -10 it is
        // sqrt(25 + 900), about 30.4: coarse beyond 15, but full when the limit is 40.
        bool coarse;
    };
    // The camera stands at (0, 5, 20).
    for (const Case& c : {Case{{0, 0, 10}, 15.0f, false}, Case{{0, 0, -10}, 15.0f, true}, Case{{0, 0, -10}, 0.0f, false},
                          Case{{0, 0, -10}, 40.0f, false}}) {
        SCOPED_TRACE(c.at.z);
        SCOPED_TRACE(c.lod_distance);
        // The tree outlives the loop pass, so the previous figure has to go or it would add to the
        // draws. The first pass finds none.
        if (Node* old = root->find_child("Figura")) root->remove_child(old);
        MeshInstance3D* mi = add(full, c.at);
        mi->set_name("Figura");
        mi->lod_mesh = coarse;
        mi->lod_distance = c.lod_distance;
        // Differs from the material inside both meshes, so the check below shows that the override
        // also reaches the coarse copy.
        auto over = StandardMaterial::make(Color(1, 0, 0, 1));
        mi->material_override = over;
        const FrameData& f = draw();
        ASSERT_EQ(f.opaque.size(), 1u);
        EXPECT_EQ(f.opaque[0].mesh, c.coarse ? coarse.get() : full.get());
        EXPECT_EQ(f.opaque[0].material, over.get());
    }
}

// With `shadow_lod` the shadow map takes the coarse copy at any distance while the view keeps
// the distance choice; overlays stay on the drawn mesh and out of the shadow map.
TEST_F(FrameBuilder, ShadowLodCastsFromTheCoarseMeshWhateverTheViewDraws) {
    auto* sun = root->make_child<DirectionalLight3D>();
    sun->set_transform(looking_at(glm::vec3(0.0f), {0.3f, -1.0f, 0.2f}));
    sun->shadow_enabled = true;
    auto mat = StandardMaterial::make();
    auto full = box_mesh(mat);
    // A quad has 2 triangles and a box 12, so the triangle total below also reveals which mesh was
    // drawn.
    Surface q = primitives::quad();
    q.material = mat;
    auto coarse = Mesh::from_surface(std::move(q));
    // What a pass is expected to draw; `NONE` means its list stays empty.
    enum Seen { NONE, FULL, COARSE };
    struct Case {
        const char* what;
        float z;  // the camera stands at (0, 5, 20), the coarse copy beyond 15 m
        bool shadow_lod, has_lod, shadows_only, cast_shadow;
        Seen view, shadow;
    };
    for (const Case& c : {
             // The figure is about 11.2 from the camera at z = 10 and about 30.4 at z = -10, on
             // either side of the 15 limit. Without `shadow_lod` the shadow follows the view's
             // choice, and without a coarse mesh the flag has no effect.
             Case{"near, shadow as the view", 10, false, true, false, true, FULL, FULL},
             Case{"near, coarse shadow", 10, true, true, false, true, FULL, COARSE},
             Case{"far, coarse both", -10, true, true, false, true, COARSE, COARSE},
             Case{"far, no choice for the shadow", -10, false, true, false, true, COARSE, COARSE},
             Case{"no coarse mesh", 10, true, false, false, true, FULL, FULL},
             Case{"shadow only", 10, true, true, true, true, NONE, COARSE},
             Case{"no shadow", 10, true, true, false, false, FULL, NONE},
         }) {
        SCOPED_TRACE(c.what);
        if (Node* old = root->find_child("Figura")) root->remove_child(old);
        MeshInstance3D* mi = add(full, {0, 0, c.z});
        mi->set_name("Figura");
        if (c.has_lod) mi->lod_mesh = coarse;
        mi->lod_distance = 15.0f;
        mi->shadow_lod = c.shadow_lod;
        mi->shadows_only = c.shadows_only;
        mi->cast_shadow = c.cast_shadow;
        // Transparent, so the overlay lands in its own list and the opaque list holds the base
        // draw alone.
        auto overlay = transparent();
        mi->material_overlay = overlay;
        const FrameData& f = draw();
        // Call only for `FULL` or `COARSE`: `NONE` would fall through to the coarse mesh, hence
        // the guards around its uses.
        auto mesh_of = [&](Seen s) { return s == FULL ? full.get() : coarse.get(); };
        ASSERT_EQ(f.opaque.size(), c.view == NONE ? 0u : 1u);
        ASSERT_EQ(f.transparent.size(), c.view == NONE ? 0u : 1u);
        if (c.view != NONE) {
            EXPECT_EQ(f.opaque[0].mesh, mesh_of(c.view));
            EXPECT_EQ(f.transparent[0].mesh, mesh_of(c.view)) << "the overlay on the drawn mesh";
        }
        ASSERT_EQ(f.shadow.size(), c.shadow == NONE ? 0u : 1u);
        if (c.shadow != NONE) {
            EXPECT_EQ(f.shadow[0].mesh, mesh_of(c.shadow));
            // The single shadow draw uses the base material, so the overlay added nothing to the
            // shadow list.
            EXPECT_EQ(f.shadow[0].material, mat.get());
        }
        auto tris = [](Seen s) { return s == NONE ? 0 : s == FULL ? 12 : 2; };
        // The view counts twice, for base and overlay. Near with a coarse shadow gives 2 * 12 + 2
        // = 26; shadow only gives 0 + 2 = 2.
        EXPECT_EQ(renderer.stats().primitives, 2 * tris(c.view) + tris(c.shadow)) << "view and overlay, then shadow";
        // One node counts as one object however many passes draw it, including when it only casts
        // a shadow.
        EXPECT_EQ(renderer.stats().objects, 1);
    }
}

TEST_F(FrameBuilder, ShadowCastersLeaveOutTransparentAndOptedOutMeshes) {
    auto* sun = root->make_child<DirectionalLight3D>();
    sun->set_transform(looking_at(glm::vec3(0.0f), {0.3f, -1.0f, 0.2f}));
    sun->shadow_enabled = true;
    auto solid = box_mesh(StandardMaterial::make());
    add(solid, {0, 0, 0});
    // Shares mesh and material with the caster, so if the flag were ignored it would merge into
    // the same shadow draw. That is why the instance count is checked as well as the number of
    // draws.
    add(solid, {2, 0, 0})->cast_shadow = false;
    add(box_mesh(transparent()), {-2, 0, 0});
    const FrameData& f = draw();
    ASSERT_EQ(f.shadow.size(), 1u);
    EXPECT_EQ(f.shadow[0].instance_count, 1u);
    EXPECT_TRUE(f.sun.shadow);
    EXPECT_EQ(renderer.stats().shadow_draw_calls, 1);
    // The shadow box covers the caster.
    glm::vec4 clip = f.sun.shadow_view_proj * glm::vec4(0, 0, 0, 1);
    // After division by w, a point inside the light's box has coordinates between -1 and 1.
    EXPECT_LT(std::abs(clip.x / clip.w), 1.0f);
    EXPECT_LT(std::abs(clip.z / clip.w), 1.0f);
}

TEST_F(FrameBuilder, MultiMeshAndParticlesAreOneDrawEachInWorldSpace) {
    auto mat = StandardMaterial::make();
    auto field = std::make_shared<MultiMesh>();
    field->mesh = box_mesh(mat);
    field->set_instance_count(100);
    for (int i = 0; i < 100; ++i) field->set_instance_transform(i, glm::translate(glm::mat4(1.0f), {i * 0.1f, 0, 0}));
    // Only the first 60 of the 100 stored transforms are to be drawn.
    field->set_visible_count(60);
    auto* mmi = root->make_child<MultiMeshInstance3D>();
    mmi->multimesh = field;
    mmi->set_position({0, 0, -3});

    auto* parts = root->make_child<CpuParticles3D>();
    parts->mesh = Mesh::from_surface(primitives::quad(0.2f, 0.2f));
    // The transparent material puts the particles in the other list, so each list holds exactly
    // one of the two sources.
    parts->mesh->set_surface_material(0, transparent());
    parts->system.amount = 25;
    // Releases the particles together, so all 25 exist after the single 0.01 step below.
    parts->system.explosiveness = 1.0f;
    parts->set_position({0, 2, 0});
    parts->restart();
    parts->advance(0.01);

    const FrameData& f = draw();
    ASSERT_EQ(f.opaque.size(), 1u);
    EXPECT_EQ(f.opaque[0].instance_count, 60u);
    // Instance 10 sits at x = 10 * 0.1 = 1 in the field's own space; the node adds z = -3. Seeing
    // both values shows that the node's transform was applied to the instance's.
    EXPECT_FLOAT_EQ(f.instances[f.opaque[0].first_instance + 10].transform[3].x, 1.0f);
    EXPECT_FLOAT_EQ(f.instances[f.opaque[0].first_instance + 10].transform[3].z, -3.0f);
    ASSERT_EQ(f.transparent.size(), 1u);
    EXPECT_EQ(f.transparent[0].instance_count, 25u);
}

TEST_F(FrameBuilder, ViewsDrawTheirOwnWorldNotTheMainOne) {
    auto mesh = box_mesh(StandardMaterial::make());
    add(mesh, {0, 0, 0});
    auto* view = root->make_child<SubViewport>();
    view->size = {64, 64};
    auto* vcam = view->make_child<Camera3D>();
    vcam->set_transform(looking_at({0, 0, 5}, {0, 0, 0}));
    // Both this camera and the main one are current at once; each counts for its own world.
    vcam->current = true;
    auto* env = view->make_child<WorldEnvironment>();
    env->environment->ambient_energy = 0.123f;
    // Two separate meshes and materials, so the view gives two draws, distinct from the main
    // world's one.
    add(box_mesh(StandardMaterial::make()), {0, 0, 0}, view);
    add(box_mesh(StandardMaterial::make()), {0, 1, 0}, view);

    EXPECT_EQ(renderer.draw_viewport(*view), "");
    // Checked before the main draw, because both draws report through the same `last_frame`.
    EXPECT_EQ(renderer.last_frame().opaque.size(), 2u);
    EXPECT_EQ(renderer.last_frame().size, glm::ivec2(64, 64));
    EXPECT_FLOAT_EQ(renderer.last_frame().environment.ambient_energy, 0.123f);

    const FrameData& f = draw();
    EXPECT_EQ(f.opaque.size(), 1u) << "the view's meshes stay out of the main view";
    // The environment inside the view must not leak into the main world either.
    EXPECT_NE(f.environment.ambient_energy, 0.123f);
}

TEST_F(FrameBuilder, RenderScaleShrinksTheThreeDBufferOnly) {
    renderer.set_window_size({1920, 1080});
    renderer.set_render_scale(0.75f);
    // 1920 * 0.75 = 1440 and 1080 * 0.75 = 810. The size is already up to date before a frame is
    // drawn.
    EXPECT_EQ(renderer.render_size(), glm::ivec2(1440, 810));
    draw();
    EXPECT_EQ(renderer.last_frame().size, glm::ivec2(1440, 810));
    EXPECT_EQ(renderer.window_size(), glm::ivec2(1920, 1080));
}

TEST_F(FrameBuilder, BillboardLabelsDrawTheirTextImage) {
    auto* label = root->make_child<Label3D>();
    label->set_text("Lobo nv. 3");
    label->set_position({0, 2, 0});
    const FrameData& f = draw();
    // Making the text image can fail, for which the label gives a reason; the test then skips
    // instead of failing.
    if (!label->error().empty()) GTEST_SKIP() << label->error();
    ASSERT_EQ(f.transparent.size(), 1u);
    // The batch exposes only the general material type. The cast is unchecked and relies on labels
    // being drawn with a `StandardMaterial`.
    auto* m = static_cast<const StandardMaterial*>(f.transparent[0].material);
    ASSERT_TRUE(m->albedo_texture);
    // One short line of text gives an image wider than it is high.
    EXPECT_GT(m->albedo_texture->width(), m->albedo_texture->height());
    EXPECT_EQ(m->billboard, StandardMaterial::Billboard::ENABLED);
}

TEST(ProgramKey, GroupsMaterialsThatShareAProgram) {
    auto a = StandardMaterial::make(Color(1, 0, 0, 1));
    auto b = StandardMaterial::make(Color(0, 0, 1, 1));
    // Colour, roughness and rim are values fed to the same program, so they must leave the key
    // alone. Shading mode, billboard mode and the presence of an albedo texture each change it.
    b->roughness = 0.2f;
    b->rim_enabled = true;
    auto c = StandardMaterial::make();
    c->unshaded = true;
    auto d = StandardMaterial::make();
    d->billboard = StandardMaterial::Billboard::PARTICLES;
    auto e = StandardMaterial::make();
    e->albedo_texture = Texture::create(2, 2);
    EXPECT_EQ(Renderer::program_key(a.get()), Renderer::program_key(b.get()));
    for (auto* m : {c.get(), d.get(), e.get()}) EXPECT_NE(Renderer::program_key(a.get()), Renderer::program_key(m));
    EXPECT_NE(Renderer::program_key(a.get()), Renderer::program_key(a.get(), true));
    auto s1 = Shader::from_source("one", "#fragment\nvoid fragment_main(inout SurfaceOut s) {}\n");
    // Same body as the first under another name: the keys must differ, so matching source text is
    // not enough to share a program.
    auto s2 = Shader::from_source("two", "#fragment\nvoid fragment_main(inout SurfaceOut s) {}\n");
    auto x = ShaderMaterial::make(s1), y = ShaderMaterial::make(s1), z = ShaderMaterial::make(s2);
    // Parameters are per material and must not split the program shared by `x` and `y`.
    x->set_param("color", Color(1, 0, 0, 1));
    EXPECT_EQ(Renderer::program_key(x.get()), Renderer::program_key(y.get()));
    EXPECT_NE(Renderer::program_key(x.get()), Renderer::program_key(z.get()));
}

}  // namespace
}  // namespace virla
