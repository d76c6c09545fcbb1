// Scatter layouts, cells, foliage materials and collision; flat paint, static batches and the
// shadow cut-off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "decor_fixture.h"
#include "engine/scene/scene_tree.h"
#include "game/scenery/scatter.h"
#include "game/scenery/static_batch.h"

namespace virla {
namespace {

// Builds scatters, batches and painted groups out of small registered models, hangs them in a
// scene tree and inspects the nodes, meshes and materials that result. Scatter, flat paint and
// shadow cut-off results are read as soon as the node joins the tree, while batches are read after
// one frame, when the originals have been removed. The helper below gathers the multimesh nodes
// directly under a node in child order, and many checks index into that order. Its pointers are
// borrowed from the tree, so they must be fetched again after a rebuild.
std::vector<MultiMeshInstance3D*> cells(const Node* n) {
    std::vector<MultiMeshInstance3D*> out;
    for (const auto& c : n->children())
        if (auto* mi = dynamic_cast<MultiMeshInstance3D*>(c.get())) out.push_back(mi);
    return out;
}

// Measures the angle from +Z towards +X, because x is passed to atan2 first. Negative results are
// wrapped into 0 to 360: a copy at x = -1, z = 0 gives -90, which becomes 270.
float heading_deg(const glm::mat4& m) {
    float h = glm::degrees(std::atan2(m[3].x, m[3].z));
    return h < 0 ? h + 360.0f : h;
}

class ScatterTest : public ::testing::Test {
protected:
    // Runs before each test, so registering the same models repeatedly has to be harmless.
    void SetUp() override { test::register_decor_models(); }
    // The tree takes ownership and the returned pointer is only borrowed. Tests read the generated
    // children straight after this call, with no frame in between.
    Scatter* add(std::unique_ptr<Scatter> s) { return tree_.root()->add_child(std::move(s)); }
    SceneTree tree_;
};

TEST_F(ScatterTest, DrawnLayoutStaysInTheRingAndRepeatsForASeed) {
    Scatter s;
    s.count = 200;
    s.min_radius = 10;
    s.max_radius = 20;
    s.center = {5, 0, -3};
    s.min_scale = 0.5f;
    s.max_scale = 0.7f;
    // The layout is computed from the settings alone: this scatter never enters a tree.
    const auto a = s.transforms();
    ASSERT_EQ(a.size(), 200u);
    for (const auto& m : a) {
        // Subtracting the centre (5, -3) from x and z leaves the distance within the ring, which
        // must be measured from the centre and not from the origin.
        const float r = glm::length(glm::vec2(m[3].x - 5, m[3].z + 3));
        EXPECT_GE(r, 10.0f - 1e-3f);
        EXPECT_LE(r, 20.0f + 1e-3f);
        EXPECT_EQ(m[3].y, 0.0f);
        // Rotation keeps the length of a basis column, so the length of the first one is the
        // copy's scale.
        const float scale = glm::length(glm::vec3(m[0]));
        EXPECT_GE(scale, 0.5f - 1e-4f);
        EXPECT_LE(scale, 0.7f + 1e-4f);
    }
    EXPECT_EQ(s.transforms(), a);
    // Only the seed changes here, so any difference comes from the draw. The check relies on the
    // default seed not being 2.
    s.random_seed = 2;
    EXPECT_NE(s.transforms(), a);
}

TEST_F(ScatterTest, PlacementsWinOverEverythingDrawn) {
    Scatter s;
    s.placements = {glm::translate(glm::mat4(1.0f), {1, 0, 2}), glm::translate(glm::mat4(1.0f), {-40, 0, 3})};
    // This zone is centred on the first placement (x = 1, z = 2), so a layout that filtered
    // placements would lose that copy. The count of 9 would likewise show up if anything were
    // drawn.
    s.keep_out = {{1, 2, 5}};
    s.clumps = {3, 2.5f};
    s.count = 9;
    EXPECT_EQ(s.transforms(), s.placements);
}

TEST_F(ScatterTest, KeepOutZonesAndArcs) {
    Scatter s;
    s.max_radius = 10;
    // A zone of radius 11 covers the whole disc of radius 10. No position can be accepted, so the
    // layout must give up and come back empty instead of trying forever.
    s.keep_out = {{0, 0, 11}};
    EXPECT_TRUE(s.transforms().empty());
    s.keep_out = {{5, 0, 3}};
    s.count = 300;
    for (const auto& m : s.transforms()) EXPECT_GE(glm::length(glm::vec2(m[3].x - 5, m[3].z)), 3.0f);
    s.keep_out.clear();
    // The arc starts at a larger angle than it ends, so it runs through 0: headings from 300 to
    // 360 and from 0 to 60 are allowed, and a plain start <= h <= end test would reject them all.
    s.arc = {300, 60};
    // Keeps copies away from the centre, where a tiny rounding error would swing the heading.
    s.min_radius = 5;
    bool low = false, high = false;
    for (const auto& m : s.transforms()) {
        const float h = heading_deg(m);
        EXPECT_TRUE(h >= 300.0f - 0.01f || h <= 60.0f + 0.01f) << h;
        // The two flags show that copies land on both sides of heading 0. Without them, a layout
        // that used just one half of the arc would pass.
        low = low || h < 30.0f;
        high = high || h > 330.0f;
    }
    EXPECT_TRUE(low && high);
}

TEST_F(ScatterTest, ClumpsGatherCopiesAroundTheirCentres) {
    Scatter s;
    s.count = 60;
    s.min_radius = 10;
    s.max_radius = 30;
    // Three clumps, with copies at most 2.5 m from a clump's centre.
    s.clumps = {3, 2.5f};
    const auto t = s.transforms();
    ASSERT_EQ(t.size(), 60u);
    // Three centres: each copy is near one of at most three groups.
    std::vector<glm::vec2> groups;
    for (const auto& m : t) {
        const glm::vec2 p(m[3].x, m[3].z);
        bool near = false;
        // Two copies of one clump can lie on opposite sides of its centre, 2.5 + 2.5 = 5 m apart.
        // Any copy can therefore stand for its clump, and a copy further than that from every
        // group starts a new one.
        for (const auto& g : groups) near = near || glm::length(p - g) <= 5.0f + 1e-3f;
        if (!near) groups.push_back(p);
    }
    EXPECT_LE(groups.size(), 3u);
    // Zero clumps returns to the plain draw. The seed is unchanged, so a different first copy
    // shows that clumping really moved it.
    s.clumps = {0, 0};
    EXPECT_NE(s.transforms()[0], t[0]);
}

TEST_F(ScatterTest, CellsSplitPartsAndTreeModeAddsShadowProxies) {
    // Cells are found by rounding down, not towards zero: -0.5 / 16 is about -0.03 and falls in
    // cell -1. Rounding towards zero would merge the strips on both sides of the axis into one
    // double-width cell.
    EXPECT_EQ(Scatter::cell_of({-0.5f, 0, 3}, 16), glm::ivec2(-1, 0));
    // A position on a boundary belongs to the cell that begins there: 16 / 16 gives 1, while -16.1
    // / 16 is just under -1 and gives -2.
    EXPECT_EQ(Scatter::cell_of({16.0f, 0, -16.1f}, 16), glm::ivec2(1, -2));
    // With 16 m cells the four placements fill three of them: x = 1 and 2 share cell 0, x = -0.5
    // is in cell -1 and x = 20 in cell 1.
    auto make = [](bool tree) {
        auto s = std::make_unique<Scatter>();
        s->source = "test/decor/tree";
        s->placements = {glm::translate(glm::mat4(1.0f), {1, 0, 1}), glm::translate(glm::mat4(1.0f), {2, 0, 3}),
                         glm::translate(glm::mat4(1.0f), {-0.5f, 0, 1}), glm::translate(glm::mat4(1.0f), {20, 0, 1})};
        s->fade_near_camera = tree;
        s->visible_distance = 90;
        return s;
    };
    Scatter* plain = add(make(false));
    auto c = cells(plain);
    // Three cells times two parts, trunk and crown.
    ASSERT_EQ(c.size(), 6u);
    int copies = 0;
    for (auto* mi : c) {
        copies += mi->multimesh->instance_count();
        EXPECT_TRUE(mi->cast_shadow);
        EXPECT_FALSE(mi->shadows_only);
        EXPECT_EQ(mi->visibility_range_end, 90.0f);
        EXPECT_EQ(mi->visibility_range_end_margin, 4.0f);
    }
    // Each of the four placements is counted twice, once for its trunk and once for its crown.
    EXPECT_EQ(copies, 8);
    // The crown sits 2.5 m above each copy: the part's offset is kept.
    bool crown = false;
    for (auto* mi : c)
        for (int i = 0; i < mi->multimesh->instance_count(); ++i)
            crown = crown || mi->multimesh->instance_transform(i)[3] == glm::vec4(1, 2.5f, 1, 1);
    EXPECT_TRUE(crown);
    Scatter* tree = add(make(true));
    auto tc = cells(tree);
    // The same six meshes plus one shadow-only proxy for each of the three cells.
    ASSERT_EQ(tc.size(), 9u);
    int proxies = 0;
    for (auto* mi : tc) {
        if (mi->shadows_only) ++proxies;
        else EXPECT_FALSE(mi->cast_shadow);
    }
    EXPECT_EQ(proxies, 3);
    // Tree mode: foliage materials, one per surface kind (bark and leaves), with the crown point.
    auto* leaf = std::static_pointer_cast<ShaderMaterial>(tc[3]->multimesh->mesh->surface(0).material).get();
    ASSERT_TRUE(leaf);
    EXPECT_EQ(leaf->shader->path(), Scatter::SHADER_TREE);
    EXPECT_TRUE(leaf->params().count("crown_center"));
    EXPECT_EQ(tree->foliage_material_count(), 2u);
}

// Positions (x) of the copies a cell's near or far meshes draw, from the trunk part.
std::vector<float> drawn_x(const std::vector<MultiMeshInstance3D*>& c, bool far) {
    std::vector<float> xs;
    // Relies on the child order of a single-cell scatter: trunk near at 0, trunk far at 1.
    const MultiMesh& mm = *c[far ? 1 : 0]->multimesh;
    for (int i = 0; i < mm.instance_count(); ++i) xs.push_back(mm.instance_transform(i)[3].x);
    // Sorted so that the comparisons do not depend on the order in which copies are stored after
    // being moved between meshes.
    std::sort(xs.begin(), xs.end());
    return xs;
}

TEST_F(ScatterTest, FarCopiesDrawTheCoarseModelWithAMarginAndFollowTheCamera) {
    auto s = std::make_unique<Scatter>();
    s->source = "test/decor/tree";
    for (float x : {0.0f, 10.0f, 40.0f, 80.0f}) s->placements.push_back(glm::translate(glm::mat4(1.0f), {x, 0, 0}));
    // Large enough to hold x = 0 to 80 in one cell, which keeps the node indices below fixed.
    s->cell_size = 200.0f;
    s->fade_near_camera = true;
    // With shadows on, tree mode would add proxy nodes and the count of four would no longer hold.
    s->cast_shadow = false;
    s->visible_distance = 150.0f;
    s->far_distance = 30.0f;
    Scatter* sc = add(std::move(s));
    ASSERT_TRUE(sc->has_far_copy());
    // One cell, two parts: trunk near, trunk far, crown near, crown far.
    auto c = cells(sc);
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(drawn_x(c, false), (std::vector<float>{0, 10, 40, 80})) << "all near until sorted";
    EXPECT_TRUE(drawn_x(c, true).empty());
    // The far meshes are the coarse model's, wearing the same foliage materials.
    for (int part : {0, 2}) {
        // Near and far meshes of a part are neighbours, so the far one is always at the near index
        // plus one.
        const Mesh& near = *c[part]->multimesh->mesh;
        const Mesh& far = *c[part + 1]->multimesh->mesh;
        EXPECT_LT(far.surface(0).indices.size(), near.surface(0).indices.size());
        EXPECT_EQ(far.surface_material(0), near.surface_material(0));
        EXPECT_EQ(c[part + 1]->visibility_range_end, 150.0f);
        EXPECT_FALSE(c[part + 1]->cast_shadow);
    }
    EXPECT_EQ(sc->foliage_material_count(), 2u);
    // The far meshes cull with the whole cell's box, whichever copies they hold.
    EXPECT_LE(c[3]->custom_aabb.position.x, -0.5f);
    // At this point the far meshes hold no copies, so a box reaching half a metre past x = 0 and x
    // = 80 can only come from the cell's full set of placements.
    EXPECT_GE(c[3]->custom_aabb.end().x, 80.5f);

    // Eye positions in turn: a copy turns far past 32 m and near again under 28 m.
    struct Step {
        float eye_x;
        std::vector<float> far;
    };
    // The order of the steps matters, since each starts from the state the last one left. The eye
    // stands at x = 11 twice with different results: the copy at 40 is 29 m away both times,
    // inside the 28 to 32 m band where it keeps whatever state it had.
    const Step steps[] = {
        {0.0f, {40, 80}},   // 40 m and 80 m away
        {11.0f, {40, 80}},  // 29 m: still far
        {13.0f, {80}},      // 27 m: near again
        {11.0f, {80}},      // 29 m: still near
        {60.0f, {0, 10}},   // the other end
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.eye_x);
        sc->sort_by_distance({st.eye_x, 0, 0});
        EXPECT_EQ(drawn_x(c, true), st.far);
        // Counts copies, not drawn instances: two far copies give 2 although trunk and crown each
        // hold both.
        EXPECT_EQ(sc->far_count(), static_cast<int>(st.far.size()));
        // Near and far together must always make four, so no copy is lost or drawn twice when it
        // changes sides.
        EXPECT_EQ(drawn_x(c, false).size() + st.far.size(), 4u);
        // The crown keeps its offset above each copy in either mesh.
        for (int k : {2, 3})
            for (int i = 0; i < c[k]->multimesh->instance_count(); ++i)
                EXPECT_EQ(c[k]->multimesh->instance_transform(i)[3].y, 2.5f);
    }

    // The per-frame update sorts by the current camera.
    auto* cam = tree_.root()->make_child<Camera3D>("Eye");
    cam->set_position({85, 0, 0});
    cam->make_current();
    // From x = 85 the copies are 85, 75, 45 and 5 m away. The one at 40 was near after the last
    // step and turns far because 45 is past 32.
    tree_.frame(1.0 / 60.0);
    EXPECT_EQ(drawn_x(c, true), (std::vector<float>{0, 10, 40}));
}

TEST_F(ScatterTest, NoFarMeshesWithoutADistanceOrACoarseModel) {
    struct Case {
        const char* source;
        float far_distance;
        size_t cells;
    };
    // The tree has a coarse model but no far distance; the rock has the distance but no coarse
    // model. Both missing conditions must lead to near meshes only, one per part.
    const Case cases[] = {{"test/decor/tree", 0.0f, 2}, {"test/decor/rock", 30.0f, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.source);
        auto s = std::make_unique<Scatter>();
        s->source = k.source;
        s->placements = {glm::mat4(1.0f), glm::translate(glm::mat4(1.0f), {60, 0, 0})};
        s->cell_size = 200.0f;
        s->far_distance = k.far_distance;
        Scatter* sc = add(std::move(s));
        EXPECT_FALSE(sc->has_far_copy());
        EXPECT_EQ(cells(sc).size(), k.cells);
        // Sorting without far meshes must change nothing: the copy at x = 60 is well past 30 m and
        // still has to be drawn.
        sc->sort_by_distance({0, 0, 0});
        for (auto* mi : cells(sc)) EXPECT_EQ(mi->multimesh->instance_count(), 2);
    }
}

TEST_F(ScatterTest, FoliageMaterialsTakeLeafAndBarkSettings) {
    auto s = std::make_unique<Scatter>();
    s->source = "test/decor/tree";
    // 40 m apart puts the copies in different cells, giving two cells times two parts. Children
    // are grouped by part, so 0 and 1 are trunks and 2 and 3 are crowns.
    s->placements = {glm::mat4(1.0f), glm::translate(glm::mat4(1.0f), {40, 0, 0})};
    // A non-zero sway is enough to swap the model's own materials for foliage ones.
    s->wind_sway = 0.2f;
    s->rounded_leaves = 0.55f;
    s->leaf_tint = Color(0.9f, 0.95f, 1.0f, 0.6f);
    s->cast_shadow = false;
    Scatter* sc = add(std::move(s));
    auto c = cells(sc);
    ASSERT_EQ(c.size(), 4u);
    auto bark = std::static_pointer_cast<ShaderMaterial>(c[0]->multimesh->mesh->surface(0).material);
    auto leaves = std::static_pointer_cast<ShaderMaterial>(c[2]->multimesh->mesh->surface(0).material);
    EXPECT_EQ(bark->shader->path(), Scatter::SHADER_FOLIAGE);
    // Bark gets neutral values even though the scatter sets leaf rounding and tint; those two
    // settings reach the leaves alone.
    EXPECT_EQ(std::get<float>(bark->params().at("normal_sphere")), 0.0f);
    EXPECT_EQ(std::get<glm::vec4>(bark->params().at("tint")), glm::vec4(1.0f));
    EXPECT_EQ(std::get<float>(leaves->params().at("normal_sphere")), 0.55f);
    EXPECT_EQ(std::get<glm::vec4>(leaves->params().at("tint")), glm::vec4(0.9f, 0.95f, 1.0f, 0.6f));
    EXPECT_EQ(std::get<float>(leaves->params().at("sway")), 0.2f);
    // Both cells share one material per surface.
    EXPECT_EQ(c[0]->multimesh->mesh, c[1]->multimesh->mesh);
    EXPECT_EQ(sc->foliage_material_count(), 2u);
    for (auto* mi : c) EXPECT_FALSE(mi->cast_shadow);
    // Without sway, tree mode or glow the model's meshes are used as they are.
    auto rocks = std::make_unique<Scatter>();
    rocks->source = "test/decor/rock";
    Scatter* r = add(std::move(rocks));
    EXPECT_EQ(r->foliage_material_count(), 0u);
    ASSERT_FALSE(cells(r).empty());
    EXPECT_EQ(cells(r)[0]->multimesh->mesh->surface(0).material->name, "Stone");
}

// The leaves' material of a built scatter: the first surface named "Leaves" in its cells.
std::shared_ptr<ShaderMaterial> leaves_material(const Scatter* sc) {
    // Searches by material name rather than by index, so it works for any number of cells and
    // parts.
    for (auto* mi : cells(sc)) {
        const MeshPtr& mesh = mi->multimesh->mesh;
        for (int i = 0; i < mesh->surface_count(); ++i)
            if (auto m = std::dynamic_pointer_cast<ShaderMaterial>(mesh->surface(i).material); m && m->name == "Leaves")
                return m;
    }
    // Also the result when the leaves still wear the model's own material, since the cast to a
    // shader material then fails. Callers have to check for null.
    return nullptr;
}

TEST_F(ScatterTest, ChangedSettingsTakeEffectOnTheNextBuild) {
    // Materials are kept between builds; each setting must still reach the leaves after a rebuild.
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(Scatter&);
        const char* param;
        UniformValue expected;
    } cases[] = {
        {"sway", [](Scatter& s) { s.wind_sway = 0.7f; }, "sway", 0.7f},
        {"upright normals", [](Scatter& s) { s.upright_normals = 0.4f; }, "normal_up", 0.4f},
        {"rounded leaves", [](Scatter& s) { s.rounded_leaves = 0.8f; }, "normal_sphere", 0.8f},
        {"tint", [](Scatter& s) { s.leaf_tint = Color(0.5f, 0.6f, 0.7f, 0.8f); }, "tint", glm::vec4(0.5f, 0.6f, 0.7f, 0.8f)},
        {"leaf colour", [](Scatter& s) { s.leaf_color = Color(0.9f, 0.2f, 0.1f, 1.0f); }, "leaf_color",
         glm::vec4(0.9f, 0.2f, 0.1f, 1.0f)},
        {"night glow", [](Scatter& s) { s.night_glow_color = Color(0.3f, 0.4f, 0.1f, 1.0f); }, "night_glow_color",
         glm::vec4(0.3f, 0.4f, 0.1f, 1.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = std::make_unique<Scatter>();
        s->source = "test/decor/tree";
        s->placements = {glm::mat4(1.0f)};
        // Makes the first build create foliage materials, so the change afterwards has to reach
        // materials that already exist.
        s->wind_sway = 0.2f;
        Scatter* sc = add(std::move(s));
        ASSERT_NE(leaves_material(sc), nullptr);
        c.change(*sc);
        // The setting is a plain field, so a build has to follow the change.
        sc->build();
        // Looked up again because the build replaces the scatter's children.
        auto leaves = leaves_material(sc);
        ASSERT_NE(leaves, nullptr);
        // Compares kind as well as value: a float setting stored as a vector would fail.
        EXPECT_EQ(leaves->params().at(c.param), c.expected);
        EXPECT_EQ(leaves->shader->path(), Scatter::SHADER_FOLIAGE);
    }
    // Turning tree mode on switches the leaves to the tree shader with their crown centre.
    auto s = std::make_unique<Scatter>();
    s->source = "test/decor/tree";
    s->placements = {glm::mat4(1.0f)};
    s->wind_sway = 0.2f;
    Scatter* sc = add(std::move(s));
    sc->fade_near_camera = true;
    sc->build();
    auto leaves = leaves_material(sc);
    ASSERT_NE(leaves, nullptr);
    EXPECT_EQ(leaves->shader->path(), Scatter::SHADER_TREE);
    EXPECT_NE(leaves->param("crown_center"), nullptr);
}

TEST_F(ScatterTest, CollisionCylindersStandOnEachCopy) {
    auto s = std::make_unique<Scatter>();
    s->source = "test/decor/rock";
    s->count = 5;
    s->collision_radius = 0.7f;
    Scatter* sc = add(std::move(s));
    ASSERT_TRUE(sc->collision_body());
    // The layout repeats for the same seed, so this second call gives the positions the build
    // used, in the same order as the shapes.
    const auto t = sc->transforms();
    ASSERT_EQ(sc->collision_body()->child_count(), 5);
    for (int i = 0; i < 5; ++i) {
        auto* shape = static_cast<CollisionShape3D*>(sc->collision_body()->child(i));
        EXPECT_EQ(shape->shape().kind(), ShapeKind::CYLINDER);
        EXPECT_EQ(shape->shape().radius(), 0.7f);
        EXPECT_EQ(shape->shape().height(), 4.0f);
        // A cylinder's position is its middle, so a 4 m one is raised by 2 m to stand with its
        // foot on the copy's origin.
        EXPECT_EQ(shape->position(), glm::vec3(t[i][3]) + glm::vec3(0, 2, 0));
    }
    // Building again replaces everything; without a source nothing is built.
    sc->build();
    // Five and not ten: the shapes of the first build must not pile up under those of the second.
    EXPECT_EQ(sc->collision_body()->child_count(), 5);
    sc->source.clear();
    sc->build();
    // Even the collision body goes, although the collision radius is still set.
    EXPECT_EQ(sc->child_count(), 0);
}

// Batching and painting.
class BatchTest : public ::testing::Test {
protected:
    void SetUp() override { test::register_decor_models(); }
    SceneTree tree_;
};

// The path must already be registered, because the result is used without a null check. The caller
// owns the model until it is added to a parent.
std::unique_ptr<Node3D> model(const char* path, glm::vec3 at) {
    auto m = art::ArtRegistry::instantiate(path);
    m->set_position(at);
    return m;
}

TEST_F(BatchTest, TenSharedMeshesBecomeOneInstancedMesh) {
    auto batch = std::make_unique<StaticBatch>();
    // The copies share one mesh and are added before the batch joins the tree, at x = 0 to 9, so
    // the position tells which child an instance came from.
    for (int i = 0; i < 10; ++i) batch->add_child(model("test/decor/rock", {float(i), 0, 0}));
    StaticBatch* b = tree_.root()->add_child(std::move(batch));
    tree_.frame(1.0 / 60);
    auto c = cells(b);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0]->multimesh->instance_count(), 10);
    EXPECT_FALSE(c[0]->cast_shadow);
    // Instances follow child order, and each carries its model root's position.
    EXPECT_EQ(c[0]->multimesh->instance_transform(3)[3], glm::vec4(3, 0, 0, 1));
    // Painted: one vertex-coloured surface with the flat material.
    EXPECT_EQ(c[0]->material_override->name, "world_flat");
    // The rock material's colour now sits in the vertices, which lets differently coloured models
    // share one flat material.
    EXPECT_EQ(c[0]->multimesh->mesh->surface(0).colors[0], Color(0.55f, 0.55f, 0.6f, 1.0f));
    // The original mesh objects are gone at the end of the frame.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(b->child(i)->child_count(), 0);
}

TEST_F(BatchTest, AnOverrideMakesASecondPairAndShadowsFollowTheSetting) {
    auto batch = std::make_unique<StaticBatch>();
    batch->cast_shadow = true;
    auto red = test::plain(Color(1, 0, 0, 1), "Red");
    for (int i = 0; i < 4; ++i) batch->add_child(model("test/decor/rock", {float(i), 0, 0}));
    // Two routes to the same material: child 1 carries it directly, child 2 gets it through the
    // batch's table by node name. Both must end up in the same group, leaving children 0 and 3 in
    // the painted one.
    static_cast<MeshInstance3D*>(batch->child(1)->child(0))->material_override = red;
    batch->child(2)->child(0)->set_name("Special");
    batch->overrides["Special"] = red;
    StaticBatch* b = tree_.root()->add_child(std::move(batch));
    tree_.frame(1.0 / 60);
    auto c = cells(b);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0]->multimesh->instance_count(), 2);
    EXPECT_EQ(c[1]->multimesh->instance_count(), 2);
    // An overridden group keeps its own material instead of the flat one.
    EXPECT_EQ(c[1]->material_override, red);
    EXPECT_TRUE(c[0]->cast_shadow && c[1]->cast_shadow);
}

TEST_F(BatchTest, RunTimeAndTexturedMeshesKeepTheirMaterials) {
    auto tex_mat = test::plain(Color(1.0f), "Painted");
    // Vertex colours cannot stand in for a texture, so a textured mesh is refused and paint
    // returns null.
    tex_mat->albedo_texture = std::make_shared<Texture>();
    Surface s = primitives::box();
    s.material = tex_mat;
    MeshPtr textured = Mesh::from_surface(s);
    EXPECT_EQ(FlatPaint::paint(textured), nullptr);
    s.material = test::plain(Color(0.5f), "Plain");
    MeshPtr made = Mesh::from_surface(s);
    // The last argument decides whether a mesh made at run time may be painted: the same mesh is
    // refused with false and accepted with true.
    EXPECT_EQ(FlatPaint::paint(made, {}, false), nullptr);
    EXPECT_NE(FlatPaint::paint(made, {}, true), nullptr);
    // A glowing surface keeps its glow: flat paint has no emission.
    auto glowing = test::plain(Color(0.5f), "Lamp");
    glowing->emission_enabled = true;
    s.material = glowing;
    EXPECT_EQ(FlatPaint::paint(Mesh::from_surface(s), {}, true), nullptr);
    s.material = test::plain(Color(0.5f), "Plain");

    auto batch = std::make_unique<StaticBatch>();
    for (int i = 0; i < 3; ++i) batch->make_child<MeshInstance3D>("Box")->mesh = made;
    StaticBatch* b = tree_.root()->add_child(std::move(batch));
    tree_.frame(1.0 / 60);
    auto c = cells(b);
    ASSERT_EQ(c.size(), 1u);
    // A mesh that cannot be painted is still batched, with its own mesh object and materials.
    EXPECT_EQ(c[0]->multimesh->mesh, made);
    EXPECT_EQ(c[0]->material_override, nullptr);

    auto paint = std::make_unique<FlatPaint>();
    auto* mi = paint->make_child<MeshInstance3D>("Box");
    mi->mesh = textured;
    tree_.root()->add_child(std::move(paint));
    // Refused meshes stay exactly as they were. With no retint set, there is no surface override
    // either.
    EXPECT_EQ(mi->mesh, textured);
    EXPECT_EQ(mi->material_override, nullptr);
    EXPECT_EQ(mi->surface_override_material(0), nullptr);
}

TEST_F(BatchTest, WindowsAndRetints) {
    Surface glass = primitives::box(glm::vec3(0.5f));
    glass.material = test::plain(Color(0.2f, 0.3f, 0.4f, 1.0f), "Window_Glass");
    Surface wall = primitives::box();
    wall.material = test::plain(Color(0.8f, 0.6f, 0.4f, 1.0f), "Wall");
    auto mesh = std::make_shared<Mesh>();
    // Glass goes in first, so the front of the merged arrays belongs to the glass and the back to
    // the wall.
    mesh->add_surface(glass);
    mesh->add_surface(wall);
    MeshPtr p = FlatPaint::paint(mesh, {{"Wall", Color(0.5f, 0.5f, 0.5f, 1.0f)}});
    ASSERT_TRUE(p);
    ASSERT_EQ(p->surface_count(), 1);
    const Surface& s = p->surface(0);
    EXPECT_EQ(s.positions.size(), glass.positions.size() + wall.positions.size());
    EXPECT_EQ(s.indices.size(), glass.indices.size() + wall.indices.size());
    // The glass material is opaque, yet its painted colour has alpha 0: in painted meshes alpha
    // marks window glass and does not mean transparency.
    EXPECT_EQ(s.colors.front(), Color(0.2f, 0.3f, 0.4f, 0.0f));
    // The retint multiplies the material's colour: 0.8, 0.6 and 0.4 times 0.5 give 0.4, 0.3 and
    // 0.2. Halving is exact in floating point, so no tolerance is needed.
    EXPECT_EQ(s.colors.back(), Color(0.4f, 0.3f, 0.2f, 1.0f));
    // The wall's indices are shifted by the number of glass vertices placed before them. Without
    // the shift its triangles would point into the glass.
    EXPECT_EQ(s.indices.back(), static_cast<uint32_t>(glass.positions.size()) + wall.indices.back());

    // Unpainted models get retinted copies, one per material.
    auto tex = test::plain(Color(0.8f, 0.6f, 0.4f, 1.0f), "Wall");
    tex->albedo_texture = std::make_shared<Texture>();
    Surface ts = primitives::box();
    ts.material = tex;
    MeshPtr textured = Mesh::from_surface(ts);
    auto paint = std::make_unique<FlatPaint>();
    paint->retint["Wall"] = Color(0.5f, 0.5f, 0.5f, 1.0f);
    auto* a = paint->make_child<MeshInstance3D>("A");
    auto* b = paint->make_child<MeshInstance3D>("B");
    a->mesh = b->mesh = textured;
    tree_.root()->add_child(std::move(paint));
    auto ra = std::static_pointer_cast<StandardMaterial>(a->surface_override_material(0));
    ASSERT_TRUE(ra);
    // Both nodes use the same source material, so they must share one retinted copy instead of
    // getting one each.
    EXPECT_EQ(ra, b->surface_override_material(0));
    EXPECT_EQ(ra->albedo, Color(0.4f, 0.3f, 0.2f, 1.0f));
    // The source material must stay untouched, because other models may be wearing it.
    EXPECT_EQ(tex->albedo, Color(0.8f, 0.6f, 0.4f, 1.0f));
}

TEST_F(BatchTest, FlatPaintRepaintsModelsInPlaceAndSkipsSkinnedOnes) {
    auto paint = std::make_unique<FlatPaint>();
    paint->add_child(model("test/decor/tree", {0, 0, 0}));
    paint->add_child(model("test/decor/tree", {3, 0, 0}));
    auto* skinned = paint->make_child<MeshInstance3D>("Skinned");
    Surface s = primitives::box();
    s.material = test::plain(Color(1.0f), "Skin");
    // One weight and one bone entry per vertex, with the full weight on bone 0, is what makes this
    // box count as skinned.
    s.weights.assign(s.positions.size(), glm::vec4(1, 0, 0, 0));
    s.bones.assign(s.positions.size(), glm::u16vec4(0));
    skinned->mesh = Mesh::from_surface(s);
    MeshPtr skin_mesh = skinned->mesh;
    FlatPaint* fp = tree_.root()->add_child(std::move(paint));
    auto* t1 = fp->child(0)->get_node_as<MeshInstance3D>("Trunk");
    auto* t2 = fp->child(1)->get_node_as<MeshInstance3D>("Trunk");
    EXPECT_EQ(t1->material_override->name, "world_flat");
    // Models with the same source mesh share one painted mesh, so each is painted once and can
    // still be drawn together.
    EXPECT_EQ(t1->mesh, t2->mesh);
    EXPECT_EQ(t1->material_override, t2->material_override);
    EXPECT_EQ(skinned->mesh, skin_mesh);
    EXPECT_EQ(skinned->material_override, nullptr);

    auto batch = std::make_unique<StaticBatch>();
    auto* sk = batch->make_child<MeshInstance3D>("Skinned");
    sk->mesh = skin_mesh;
    StaticBatch* b = tree_.root()->add_child(std::move(batch));
    tree_.frame(1.0 / 60);
    // The skinned node must survive the frame. It moves with its bones, so it can be neither
    // frozen into a batch nor removed as an original.
    EXPECT_EQ(b->child(0), sk);
    EXPECT_TRUE(cells(b).empty());
}

TEST_F(BatchTest, ShadowOffCutsShadowsAndDistanceBelowIt) {
    auto off = std::make_unique<ShadowOff>();
    off->visible_distance = 30;
    // The crown checked below sits several levels down in this model, so the settings must reach
    // every depth and not just direct children.
    off->add_child(model("test/decor/tree", {0, 0, 0}));
    auto* mm = off->make_child<MultiMeshInstance3D>("Many");
    ShadowOff* o = tree_.root()->add_child(std::move(off));
    // The casts give both pointers their common base type, which a braced list needs in order to
    // hold them together.
    for (auto* g : {static_cast<GeometryInstance3D*>(o->child(0)->get_node_as<MeshInstance3D>("Top/Crown")),
                    static_cast<GeometryInstance3D*>(mm)}) {
        ASSERT_TRUE(g);
        EXPECT_FALSE(g->cast_shadow);
        EXPECT_EQ(g->visibility_range_end, 30.0f);
        EXPECT_EQ(g->visibility_range_end_margin, 2.0f);
    }
    // Checks the default on a fresh object, since the one above had its distance changed.
    EXPECT_EQ(ShadowOff().visible_distance, 42.0f);
}

}  // namespace
}  // namespace virla
