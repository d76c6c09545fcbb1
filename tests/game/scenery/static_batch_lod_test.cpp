// Levels of detail of flat-painted props: what painting gives a real prop, what a batch draws
// near and far, and how the levels look (offscreen renders written under the build folder).
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "../vfx/render_probe.h"
#include "art/art_registry.h"
#include "art/props/props.h"
#include "engine/scene/scene_tree.h"
#include "game/scenery/static_batch.h"

namespace virla {
namespace {

std::string prop_path(const std::string& name) {
    for (const auto& n : art::Props::nature_names())
        if (n == name) return std::string(art::Props::NATURE_DIR) + name + ".gltf";
    return std::string(art::Props::FANTASTIC_DIR) + name + ".gltf";
}

std::unique_ptr<Node3D> prop(const std::string& name, const glm::vec3& at) {
    auto m = art::ArtRegistry::instantiate(prop_path(name));
    EXPECT_TRUE(m) << name;
    if (m) m->set_position(at);
    return m;
}

size_t triangles(const Mesh& m) { return m.surface(0).indices.size() / 3; }

std::tuple<float, float, float, float> key(const Color& c) { return {c.r, c.g, c.b, c.a}; }

void install_props() {
    static bool done = false;
    if (done) return;
    done = true;
    art::Props::install();
}

class PaintedLevels : public ::testing::Test {
protected:
    void SetUp() override { install_props(); }
    SceneTree tree_;
};

TEST_F(PaintedLevels, PaintingARealPropGivesItCoarserLevelsWithItsColoursAndBounds) {
    for (const char* name : {"campfire", "DeadTree_1", "Fern_1", "barrel_01"}) {
        SCOPED_TRACE(name);
        auto paint = std::make_unique<FlatPaint>();
        paint->add_child(prop(name, {0, 0, 0}));
        FlatPaint* fp = tree_.root()->add_child(std::move(paint));
        auto* mi = fp->child(0)->get_node_as<MeshInstance3D>("Mesh");
        ASSERT_TRUE(mi);
        ASSERT_EQ(mi->material_override->name, "world_flat");
        const Mesh& full = *mi->mesh;
        ASSERT_FALSE(full.lods().empty());
        std::set<std::tuple<float, float, float, float>> colours;
        for (const Color& c : full.surface(0).colors) colours.insert(key(c));
        const float diagonal = glm::length(full.aabb().size);
        size_t previous = triangles(full);
        float distance = 0.0f;
        for (const MeshLod& l : full.lods()) {
            const Surface& s = l.mesh->surface(0);
            EXPECT_LE(triangles(*l.mesh) * 10, previous * 7);
            previous = triangles(*l.mesh);
            EXPECT_GT(l.distance, distance);
            distance = l.distance;
            EXPECT_EQ(s.normals.size(), s.positions.size());
            ASSERT_EQ(s.colors.size(), s.positions.size());
            for (const Color& c : s.colors) EXPECT_TRUE(colours.count(key(c))) << "no new shades";
            EXPECT_LT(glm::length(l.mesh->aabb().position - full.aabb().position), diagonal * 1e-3f);
            EXPECT_LT(glm::length(l.mesh->aabb().end() - full.aabb().end()), diagonal * 1e-3f);
        }
        fp->queue_free();
        tree_.frame(1.0 / 60);
    }
    // A prop of a few boxes, or one already as coarse as its looks allow, has nothing worth
    // taking away.
    for (const char* name : {"crate_01", "Pine_1"}) EXPECT_TRUE(FlatPaint::paint(art::Props::mesh(name))->lods().empty());
}

TEST_F(PaintedLevels, ABatchedCopyFarAwayDrawsFewerTriangles) {
    auto batch = std::make_unique<StaticBatch>();
    batch->add_child(prop("campfire", {0, 0, 0}));
    batch->add_child(prop("campfire", {0, 0, -150}));
    StaticBatch* b = tree_.root()->add_child(std::move(batch));
    auto* cam = tree_.root()->make_child<Camera3D>();
    cam->lens.far = 500.0f;
    cam->current = true;
    tree_.frame(1.0 / 60);
    MultiMeshInstance3D* mm = nullptr;
    for (const auto& c : b->children())
        if (auto* m = dynamic_cast<MultiMeshInstance3D*>(c.get())) mm = m;
    ASSERT_TRUE(mm);
    ASSERT_EQ(mm->multimesh->instance_count(), 2);
    const Mesh& mesh = *mm->multimesh->mesh;
    ASSERT_FALSE(mesh.lods().empty());
    Renderer renderer;
    renderer.set_window_size({320, 200});
    auto drawn = [&](const glm::vec3& eye) {
        cam->set_transform(looking_at(eye, eye - glm::vec3(0, 0, 1)));
        EXPECT_EQ(renderer.draw(tree_.root()), "");
        return renderer.stats().primitives;
    };
    const glm::vec3 centre = mesh.aabb().center();
    // From just in front of the near one: it draws whole, the far one at the level of its distance.
    const glm::vec3 eye(0, centre.y, 6);
    const float far = glm::length(centre + glm::vec3(0, 0, -150) - eye);
    const Mesh* far_level = mesh.lod_at(far);
    ASSERT_NE(far_level, &mesh);
    EXPECT_EQ(drawn(eye), static_cast<int64_t>(triangles(mesh) + triangles(*far_level)));
    // From far behind, both draw the coarsest level.
    EXPECT_EQ(drawn({0, centre.y, 300}), static_cast<int64_t>(2 * triangles(*mesh.lods().back().mesh)));
}

// Renders of the levels.
class PaintedLevelsLook : public test::RenderTest {
protected:
    void SetUp() override {
        test::RenderTest::SetUp();
        if (IsSkipped()) return;
        install_props();
        // The flat shader may have been looked for before the root was set (a test without
        // drawing): read it again from here.
        Resources::set_root(VIRLA_SOURCE_DIR);
        Shader::clear_cache();
        ShaderGlobals::set("fog_color", glm::vec3(0.75f, 0.86f, 0.92f));
    }
};

// Pixels that are not the clear background, and their mean colour, in a screen box.
struct Coverage {
    int count = 0;
    glm::vec3 mean{0.0f};
};
Coverage coverage(const test::Picture& p, glm::ivec2 lo, glm::ivec2 hi, const glm::vec3& background) {
    Coverage c;
    for (int y = lo.y; y < hi.y; ++y)
        for (int x = lo.x; x < hi.x; ++x) {
            const glm::vec3 px = p.at(x, y);
            if (glm::length(px - background) < 0.04f) continue;
            ++c.count;
            c.mean += px;
        }
    if (c.count) c.mean /= static_cast<float>(c.count);
    return c;
}

Node3D* stage(Node* root, const glm::vec3& eye, const glm::vec3& target, Camera3D** cam) {
    auto* world = root->make_child<Node3D>("World");
    auto* env = root->make_child<WorldEnvironment>();
    env->environment->background = Environment::Background::COLOR;
    env->environment->background_color = Color(1, 1, 1, 1);
    auto* sun = world->make_child<DirectionalLight3D>();
    sun->set_transform(looking_at({0, 0, 0}, {-0.4f, -1.0f, -0.6f}));
    *cam = world->make_child<Camera3D>();
    (*cam)->set_transform(looking_at(eye, target));
    (*cam)->lens.fov_degrees = 40.0f;
    (*cam)->lens.far = 600.0f;
    (*cam)->current = true;
    return world;
}

TEST_F(PaintedLevelsLook, EveryLevelSeenUpCloseStillCoversTheProp) {
    const glm::ivec2 size{960, 320};
    for (const char* name : {"campfire", "Fern_1"}) {
        SCOPED_TRACE(name);
        MeshPtr painted = FlatPaint::paint(art::Props::mesh(name));
        ASSERT_TRUE(painted && !painted->lods().empty());
        std::vector<const Mesh*> levels{painted.get()};
        for (const MeshLod& l : painted->lods()) levels.push_back(l.mesh.get());
        // The levels side by side, each in a column of its own, seen from close by.
        const float width = glm::length(painted->aabb().size) * 1.1f;
        const float mid = (levels.size() - 1) * width * 0.5f;
        const glm::vec3 c = painted->aabb().center();
        SceneTree tree;
        Camera3D* cam = nullptr;
        Node3D* world = stage(tree.root(), {mid, c.y + width * 0.35f, width * 0.5f * levels.size()},
                              {mid, c.y, 0}, &cam);
        auto flat = FlatPaint::new_material();
        for (size_t k = 0; k < levels.size(); ++k) {
            auto* mi = world->make_child<MeshInstance3D>();
            // A mesh of its own without levels, so that each column draws its level.
            auto copy = std::make_shared<Mesh>();
            copy->add_surface(levels[k]->surface(0));
            mi->mesh = copy;
            mi->material_override = flat;
            mi->set_position({k * width - c.x, 0, -c.z});
        }
        const test::Picture p = test::render(tree.root(), cam, 0.0, size, std::string("painted_levels_") + name + ".png");
        auto column = [&](size_t k) {
            const glm::vec2 at = cam->unproject_position({k * width, c.y, 0}, glm::vec2(size));
            const int half = static_cast<int>(size.x / levels.size() / 2);
            return coverage(p, {int(at.x) - half, 0}, {int(at.x) + half, size.y}, glm::vec3(1.0f));
        };
        const Coverage whole = column(0);
        ASSERT_GT(whole.count, 500);
        for (size_t k = 1; k < levels.size(); ++k) {
            SCOPED_TRACE(k);
            const Coverage lod = column(k);
            // Seen this close a coarse level's round parts have shrunk to their corners, but
            // nothing has gone missing and nothing has grown.
            EXPECT_LE(lod.count, whole.count * 1.02f);
            EXPECT_GE(lod.count, whole.count * 0.8f) << "no holes";
            EXPECT_LT(glm::length(lod.mean - whole.mean), 0.08f) << "the same colours";
        }
    }
}

TEST_F(PaintedLevelsLook, AFarBatchedCopyLooksLikeTheFullOne) {
    const glm::ivec2 size{960, 640};
    SceneTree tree;
    Camera3D* cam = nullptr;
    Node3D* world = stage(tree.root(), {0, 3, 9}, {0, 1.5f, -30}, &cam);
    auto batch = std::make_unique<StaticBatch>();
    batch->add_child(prop("DeadTree_1", {-2.5f, 0, 0}));
    batch->add_child(prop("DeadTree_1", {2.0f, 0, -70}));
    batch->add_child(prop("campfire", {2.0f, 0, 1}));
    batch->add_child(prop("campfire", {-3.0f, 0, -40}));
    world->add_child(std::move(batch));
    tree.frame(1.0 / 60);
    const test::Picture with = test::render(tree.root(), cam, 0.0, size, "painted_batch_near_far.png");
    // The same picture with every copy drawn whole.
    std::vector<std::vector<MeshLod>> kept;
    std::vector<Mesh*> meshes;
    for (const auto& c : world->child(world->child_count() - 1)->children())
        if (auto* mm = dynamic_cast<MultiMeshInstance3D*>(c.get())) {
            meshes.push_back(mm->multimesh->mesh.get());
            kept.push_back(meshes.back()->lods());
            meshes.back()->set_lods({});
        }
    ASSERT_EQ(meshes.size(), 2u);
    const test::Picture whole = test::render(tree.root(), cam, 0.0, size, "painted_batch_near_far_whole.png");
    for (size_t i = 0; i < meshes.size(); ++i) meshes[i]->set_lods(kept[i]);
    // Each far copy, in a box around it, covers as much and in the same colours.
    // (Each stands just past the distance of its coarsest level.)
    for (const glm::vec3& at : {glm::vec3(2.0f, 2.0f, -70), glm::vec3(-3.0f, 0.3f, -40)}) {
        SCOPED_TRACE(at.z);
        const glm::ivec2 s(cam->unproject_position(at, glm::vec2(size)));
        const Coverage a = coverage(with, s - glm::ivec2(40), s + glm::ivec2(40), glm::vec3(1.0f));
        const Coverage b = coverage(whole, s - glm::ivec2(40), s + glm::ivec2(40), glm::vec3(1.0f));
        ASSERT_GT(b.count, 30);
        EXPECT_NEAR(a.count, b.count, b.count * 0.12f);
        EXPECT_LT(glm::length(a.mean - b.mean), 0.08f);
    }
}

}  // namespace
}  // namespace virla
