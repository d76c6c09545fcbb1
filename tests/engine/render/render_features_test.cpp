// Frame building under the null backend: lights per draw, visibility ranges, shadow-only
// drawing, culling boxes, subtree bounds and the statistics.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/renderer.h"

namespace virla {
namespace {

// The camera hangs 40 m above the origin and looks down with a 90 degree field of view into a
// square window, so it sees about 40 m of ground to each side. The helpers find an object in the
// built frame by its world x, so tests must give objects distinct x positions. Nothing is rendered
// to pixels; tests read the batches, instances and light sets of the frame.
class RenderFeatures : public ::testing::Test {
protected:
    void SetUp() override {
        // Assigning a new root destroys the previous tree with its nodes, so SetUp can be called
        // again inside a test to start afresh. The renderer is a member and survives such a call.
        root = std::make_unique<Node3D>("Root");
        camera = root->make_child<Camera3D>();
        // The small z offset keeps the view direction from being exactly vertical, where a look-at
        // with a vertical up vector has no defined roll.
        camera->set_transform(looking_at({0, 40, 0.01f}, {0, 0, 0}));
        camera->lens.fov_degrees = 90.0f;
        camera->current = true;
        renderer.set_window_size({640, 640});
    }
    MeshInstance3D* add_box(const glm::vec3& at, Node* parent = nullptr) {
        // A null parent means the root. The tree owns the new node, and the returned pointer is
        // only for setting it up. The boxes share one mesh, which lets alike ones end up in a
        // single draw.
        auto* mi = (parent ? parent : root.get())->make_child<MeshInstance3D>();
        mi->mesh = box;
        mi->set_position(at);
        return mi;
    }
    OmniLight3D* add_light(const glm::vec3& at, float range) {
        auto* l = root->make_child<OmniLight3D>();
        l->set_position(at);
        l->range = range;
        return l;
    }
    const FrameData& draw() {
        // An empty string from the renderer means success, so a failing draw prints its message
        // here. The result refers to the renderer's last frame; read it before drawing again.
        EXPECT_EQ(renderer.draw(root.get()), "");
        return renderer.last_frame();
    }
    // The lights (positions' x) of the draw holding the instance at `x`.
    std::vector<float> lights_at(const FrameData& f, float x) const {
        // Column 3 of an instance transform is its translation. The first opaque instance whose x
        // matches to 0.1 mm wins, and its batch decides the lights, since a light set belongs to a
        // batch and not to an instance.
        for (const DrawBatch& b : f.opaque)
            for (uint32_t i = 0; i < b.instance_count; ++i)
                if (std::abs(f.instances[b.first_instance + i].transform[3].x - x) < 1e-4f) {
                    std::vector<float> out;
                    // A negative light set index marks a batch that no lamp reaches, and it must
                    // not be used as an index.
                    if (b.light_set < 0) return out;
                    const LightSet& ls = f.light_sets[static_cast<size_t>(b.light_set)];
                    // Two lookups: the set holds indices into the frame's omni list, which holds
                    // the positions. The set's order is kept so that tests can check nearest
                    // first.
                    for (int k = 0; k < ls.count; ++k) out.push_back(f.omni[ls.index[k]].position.x);
                    return out;
                }
        // An unlit object also yields an empty list, so a missing object has to record a failure
        // to be told apart from it.
        ADD_FAILURE() << "no draw at x = " << x;
        return {};
    }
    bool drawn(const FrameData& f, float x) const {
        // Same match as in lights_at, but absence is a plain answer here, so tests can expect an
        // object to be culled.
        for (const DrawBatch& b : f.opaque)
            for (uint32_t i = 0; i < b.instance_count; ++i)
                if (std::abs(f.instances[b.first_instance + i].transform[3].x - x) < 1e-4f) return true;
        return false;
    }

    // Instances of `mesh` drawn within 2 m of x.
    int drawn_near(const FrameData& f, const Mesh* mesh, float x) const {
        int n = 0;
        // Particles leave their emitter, so an exact x would miss them. The wide window finds
        // them, and the mesh comparison keeps boxes in the same area from being counted.
        for (const DrawBatch& b : f.opaque)
            if (b.mesh == mesh)
                for (uint32_t i = 0; i < b.instance_count; ++i)
                    if (std::abs(f.instances[b.first_instance + i].transform[3].x - x) < 2.0f) ++n;
        return n;
    }

    MeshPtr box = Mesh::from_surface(primitives::box(glm::vec3(1.0f)));
    // A separate mesh, so that particles can be told from boxes by mesh pointer.
    MeshPtr box_mesh_small = Mesh::from_surface(primitives::box(glm::vec3(0.2f)));
    // Members are destroyed in reverse order: declared before the root, the renderer and the
    // meshes outlive the nodes.
    Renderer renderer;
    std::unique_ptr<Node3D> root;
    Camera3D* camera = nullptr;
};

TEST_F(RenderFeatures, EachDrawTakesTheNearestLightsWithinRange) {
    // Twelve lamps 3 m apart with a 2 m range, a box under each: each box has its own lamp.
    for (int i = 0; i < 12; ++i) {
        // The lamp is 1 m above its own box and about 3.16 m from the centre of the next one. Even
        // the nearest point of that neighbour is about 2.55 m away, so a 2 m range reaches one box
        // only.
        add_light({i * 3.0f, 1.0f, 0.0f}, 2.0f);
        add_box({i * 3.0f, 0.0f, 0.0f});
    }
    // A box in a cluster of ten lamps at 1..10 m along z: the eight nearest, nearest first.
    add_box({-20.0f, 0.0f, 0.0f});
    // Lamps are added farthest first, so insertion order cannot pass for sorting by distance. The
    // tiny x offset labels each lamp with its distance: the one at 3 m has x = -19.997. The 12 m
    // range covers the whole cluster but stops short of the box at x = -5.
    for (int i = 10; i >= 1; --i) add_light({-20.0f + 0.001f * i, 0.0f, static_cast<float>(i)}, 12.0f);
    // A box out of every lamp's range.
    add_box({-5.0f, 0.0f, 0.0f});
    const FrameData& f = draw();
    for (int i = 0; i < 12; ++i) EXPECT_EQ(lights_at(f, i * 3.0f), std::vector<float>{i * 3.0f}) << "box " << i;
    std::vector<float> cluster = lights_at(f, -20.0f);
    ASSERT_EQ(cluster.size(), 8u);
    // k = 0 expects the lamp at 1 m (x = -19.999) and k = 7 the one at 8 m. The lamps at 9 and 10
    // m are within range but do not fit into the eight places.
    for (int k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(cluster[k], -20.0f + 0.001f * (k + 1));
    EXPECT_TRUE(lights_at(f, -5.0f).empty());
}

TEST_F(RenderFeatures, LightsSkipObjectsOutsideTheirCullMask) {
    // Mask and layers are bit sets that must share a bit: 2 & 1 is 0, 2 & 2 is not. Both boxes are
    // well within the 3 m range, so only the mask can separate them.
    add_light({0, 1, 0}, 3.0f)->cull_mask = 2;
    add_box({0, 0, 0})->layers = 1;
    add_box({0.5f, 0, 0})->layers = 2;
    const FrameData& f = draw();
    EXPECT_TRUE(lights_at(f, 0.0f).empty());
    EXPECT_EQ(lights_at(f, 0.5f).size(), 1u);
}

TEST_F(RenderFeatures, VisibilityRangeEndsWithItsMarginForMeshesInstancesAndParticles) {
    // Camera 40 m above the origin; objects on the ground are 40 m (and a bit) away.
    struct Case {
        // An end of 0 means no limit. For an object not drawn before, the limit is end + margin:
        // 38 + 4 = 42 m still shows an object 40 m away, while 35 + 4 = 39 m does not.
        float end, margin;
        bool drawn;
    } cases[] = {{0.0f, 0.0f, true}, {45.0f, 0.0f, true}, {38.0f, 0.0f, false}, {38.0f, 4.0f, true}, {35.0f, 4.0f, false}};
    for (const Case& c : cases) {
        // A fresh tree for each case removes the earlier objects, along with any shown or hidden
        // state the margin would carry over.
        SetUp();
        auto* mi = add_box({0, 0, 0});
        mi->visibility_range_end = c.end;
        mi->visibility_range_end_margin = c.margin;
        auto mm = std::make_shared<MultiMesh>();
        mm->mesh = box;
        mm->set_instance_count(2);
        mm->set_instance_transform(0, glm::translate(glm::mat4(1.0f), {5, 0, 0}));
        mm->set_instance_transform(1, glm::translate(glm::mat4(1.0f), {6, 0, 0}));
        auto* mmi = root->make_child<MultiMeshInstance3D>();
        mmi->multimesh = mm;
        mmi->visibility_range_end = c.end;
        mmi->visibility_range_end_margin = c.margin;
        auto* pt = root->make_child<CpuParticles3D>();
        pt->mesh = box;
        pt->system.amount = 4;
        pt->system.lifetime = 10.0f;
        pt->system.explosiveness = 1.0f;
        pt->set_position({-5, 0, 0});
        pt->visibility_range_end = c.end;
        pt->visibility_range_end_margin = c.margin;
        pt->restart();
        // The particles are stepped by hand because no scene tree runs frames here. A step of 0.1
        // s in a 10 s lifetime leaves them alive for the draw.
        pt->advance(0.1);
        const FrameData& f = draw();
        EXPECT_EQ(drawn(f, 0.0f), c.drawn) << "mesh, end " << c.end << " margin " << c.margin;
        EXPECT_EQ(drawn(f, 5.0f), c.drawn) << "instances";
        // The two instances of the multimesh count as one object, so mesh, multimesh and particles
        // make three.
        EXPECT_EQ(renderer.stats().objects, c.drawn ? 3 : 0) << "particles count as the third object";
    }
}

// The margin holds the last answer: hidden past end + margin, shown again only below end - margin.
TEST_F(RenderFeatures, VisibilityRangeMarginKeepsTheLastStateNearTheEdge) {
    auto* mi = add_box({0, 0, 0});
    mi->visibility_range_end = 38.0f;
    mi->visibility_range_end_margin = 4.0f;
    struct Step {
        // With end 38 and margin 4 the object hides above 42 m and returns below 34 m. So 43 hides
        // it, 40 and 35 keep it hidden, 33 brings it back, 41 keeps it shown and 42.5 hides it
        // again.
        float height;
        bool drawn;
    } steps[] = {{40, true}, {43, false}, {40, false}, {35, false}, {33, true}, {41, true}, {42.5f, false}};
    for (const Step& s : steps) {
        // Only the camera moves; node and renderer stay the same, because the state being tested
        // lives from one draw to the next.
        camera->set_transform(looking_at({0, s.height, 0.01f}, {0, 0, 0}));
        EXPECT_EQ(drawn(draw(), 0.0f), s.drawn) << "camera " << s.height << " m above";
    }
}

TEST_F(RenderFeatures, ShadowsOnlyObjectsCastButAreNotDrawn) {
    auto* sun = root->make_child<DirectionalLight3D>();
    sun->set_transform(looking_at({0, 0, 0}, {0.2f, -1.0f, 0.1f}));
    sun->shadow_enabled = true;
    add_box({0, 0, 0})->shadows_only = true;
    add_box({2, 0, 0});
    const FrameData& f = draw();
    EXPECT_FALSE(drawn(f, 0.0f));
    EXPECT_TRUE(drawn(f, 2.0f));
    uint32_t casters = 0;
    // Instances are summed rather than batches, since two boxes with the same mesh may share one
    // batch.
    for (const DrawBatch& b : f.shadow) casters += b.instance_count;
    EXPECT_EQ(casters, 2u) << "both cast";
}

TEST_F(RenderFeatures, CustomCullingBoxesReplaceTheDrawnBounds) {
    // Far outside the view but with a box around the view's centre: drawn.
    auto* far = add_box({500, 0, 0});
    // An Aabb is a corner and a size, in the node's own space. Here x runs from -501 to -499
    // locally, which at x = 500 becomes -1 to 1 in the world.
    far->custom_aabb = Aabb{{-501, -1, -1}, {2, 2, 2}};
    // In the middle of the view with a box far away: culled.
    auto* mid = add_box({1, 0, 0});
    // In the world this box spans x = 301 to 302, far beyond the 40 m or so that the camera sees.
    mid->custom_aabb = Aabb{{300, 0, 0}, {1, 1, 1}};
    // The same for particles, whose box is in the emitter's space.
    auto emitter = [&](const glm::vec3& at, const Aabb& box) {
        auto* pt = root->make_child<CpuParticles3D>();
        pt->mesh = box_mesh_small;
        pt->system.amount = 4;
        pt->system.lifetime = 10.0f;
        pt->system.explosiveness = 1.0f;
        pt->set_position(at);
        pt->custom_aabb = box;
        pt->restart();
        pt->advance(0.1);
    };
    // -500 plus 499..501 gives a world box of -1..1, in view. The next emitter stands in view, but
    // its box lands at 297..298.
    emitter({-500, 0, 0}, Aabb{{499, -1, -1}, {2, 2, 2}});
    emitter({-3, 0, 0}, Aabb{{300, 0, 0}, {1, 1, 1}});
    const FrameData& f = draw();
    EXPECT_TRUE(drawn(f, 500.0f));
    EXPECT_FALSE(drawn(f, 1.0f));
    EXPECT_GT(drawn_near(f, box_mesh_small.get(), -500.0f), 0) << "far particles inside their box";
    EXPECT_EQ(drawn_near(f, box_mesh_small.get(), -3.0f), 0) << "near particles whose box is away";
}

TEST_F(RenderFeatures, SubtreeBoundsCoverEveryDrawnThingBelowANode) {
    auto* group = root->make_child<Node3D>("Group");
    group->set_position({10, 0, 0});
    add_box({0, 0, 0}, group);                                  // 9.5..10.5
    auto* deep = group->make_child<Node3D>("Deep");
    deep->set_position({0, 3, 0});
    add_box({0, 0, -4}, deep)->set_scale(glm::vec3(2.0f));      // 9..11, 2..4, -5..-3
    auto* boxed = add_box({0, 0, 0}, group);
    boxed->custom_aabb = Aabb{{0, 0, 0}, {5, 1, 1}};           // 10..15
    // The union takes its low x from the scaled box, its high x and high z from the custom box,
    // its low y from the plain box and its high y from the scaled one. The group's own offset of
    // 10 is part of the result.
    Aabb b = subtree_aabb(group);
    EXPECT_EQ(b.position, glm::vec3(9.0f, -0.5f, -5.0f));
    EXPECT_EQ(b.end(), glm::vec3(15.0f, 4.0f, 1.0f));
    EXPECT_TRUE(subtree_aabb(root->make_child<Node3D>("Empty")).empty());
}

TEST_F(RenderFeatures, StatisticsCountDrawsObjectsAndTriangles) {
    auto lit = StandardMaterial::make();
    auto other = StandardMaterial::make(Color(1, 0, 0, 1));
    for (int i = 0; i < 3; ++i) add_box({i * 2.0f, 0, 0});
    auto* red = add_box({-4, 0, 0});
    // The override changes the material of this node only, not the shared mesh, and so splits it
    // off into a draw of its own.
    red->set_surface_override_material(0, other);
    (void)lit;
    draw();
    const RenderStats& s = renderer.stats();
    EXPECT_EQ(s.objects, 4);
    EXPECT_EQ(s.draw_calls, 2) << "three alike boxes in one draw, the red one in another";
    // Triangles are counted per instance: a draw of three boxes adds 36, not 12.
    EXPECT_EQ(s.primitives, 4 * 12) << "a box has twelve triangles";
    // The times have no upper bound and may be zero on a fast run.
    EXPECT_GE(s.build_ms, 0.0);
    EXPECT_GE(s.submit_ms, 0.0);
}

}  // namespace
}  // namespace virla
