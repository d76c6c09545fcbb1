// The region drawn under the offscreen driver from a game-like camera (region_noon.png,
// region_forest_edge.png, region_dusk.png and props_lineup.png in the build folder), with
// checks of what each picture is about.
#include <gtest/gtest.h>

#include <cmath>

#include "art/art.h"
#include "art/art_registry.h"
#include "art/props/props.h"
#include "engine/io/files.h"
#include "engine/render/camera_math.h"
#include "engine/render/gl_backend.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "game/mobs/mob.h"
#include "game/mobs/mob_spawner.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/world/region.h"
#include "game/world/region_scene.h"

namespace virla {
namespace {

const glm::ivec2 VIEW(1280, 720);

struct Rgb {
    float r, g, b;
};

struct Shot {
    std::vector<uint8_t> rgba;
    glm::ivec2 size{0};
    Rgb at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * size.x + x) * 4;
        return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f};
    }
    // Mean colour of a box given in shares of the picture.
    Rgb mean(float x0, float y0, float x1, float y1) const {
        Rgb m{0, 0, 0};
        int n = 0;
        for (int y = static_cast<int>(y0 * size.y); y < static_cast<int>(y1 * size.y); ++y)
            for (int x = static_cast<int>(x0 * size.x); x < static_cast<int>(x1 * size.x); ++x, ++n) {
                const Rgb c = at(x, y);
                m.r += c.r, m.g += c.g, m.b += c.b;
            }
        return n ? Rgb{m.r / n, m.g / n, m.b / n} : m;
    }
    // Share of pixels of a box for which `pred` holds.
    template <class F>
    float share(float x0, float y0, float x1, float y1, F pred) const {
        int hit = 0, n = 0;
        for (int y = static_cast<int>(y0 * size.y); y < static_cast<int>(y1 * size.y); ++y)
            for (int x = static_cast<int>(x0 * size.x); x < static_cast<int>(x1 * size.x); ++x, ++n) hit += pred(at(x, y));
        return n ? static_cast<float>(hit) / n : 0.0f;
    }
};

float luma(const Rgb& c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }
bool roof_red(const Rgb& c) { return c.r > 0.45f && c.r > c.g * 1.5f && c.r > c.b * 1.5f; }
bool leafy(const Rgb& c) { return c.g > c.r * 1.08f && c.g > c.b * 1.1f; }
// Foliage seen through the day's distance fog: still greener than red, bluer than before.
bool hazy_leafy(const Rgb& c) { return c.g > c.r * 1.05f && c.g > c.b * 0.85f; }

class RegionRender : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string err;
        context_ = GlContext::create(64, 64, false, "region-render", &err).release();
        if (!context_) skip_reason_ = err;
        Resources::set_root(VIRLA_SOURCE_DIR);
        art::ArtRegistry::clear();
        art::install();
    }
    static void TearDownTestSuite() {
        delete context_;
        context_ = nullptr;
        art::ArtRegistry::clear();
    }
    void SetUp() override {
        if (!context_) GTEST_SKIP() << "no GL context: " << skip_reason_;
        setenv("XDG_DATA_HOME", (std::string(VIRLA_BUILD_DIR) + "/region_render_data").c_str(), 1);
        ASSERT_TRUE(registry_.load_all(std::string(VIRLA_SOURCE_DIR) + "/data"));
        DataRegistry::instance = &registry_;
        EventBus::instance = &bus_;
        region_ = dynamic_cast<Region*>(tree_.root()->add_child(RegionScene::build()));
        ASSERT_NE(region_, nullptr);
        tree_.frame(1.0 / 60.0);
    }
    void TearDown() override {
        if (region_) region_->free_now();
        tree_.flush_deferred();
        DataRegistry::instance = nullptr;
        EventBus::instance = nullptr;
    }

    void dusk() {
        auto* env = dynamic_cast<WorldEnvironment*>(region_->find_child("Ambiente"));
        auto* sun = dynamic_cast<DirectionalLight3D*>(region_->find_child("Sol"));
        ASSERT_TRUE(env && sun);
        env->environment->sky_top = Color(0.22f, 0.24f, 0.48f, 1.0f);
        env->environment->sky_horizon = Color(0.98f, 0.6f, 0.38f, 1.0f);
        env->environment->ambient_color = Color(0.55f, 0.45f, 0.7f, 1.0f);
        env->environment->ambient_energy = 0.45f;
        env->environment->fog_color = Color(0.75f, 0.55f, 0.5f, 1.0f);
        sun->set_transform(looking_at(glm::vec3(0.0f), glm::normalize(glm::vec3(-0.8f, -0.28f, -0.3f))));
        sun->color = Color(1.0f, 0.62f, 0.38f, 1.0f);
        sun->energy = 0.75f;
    }

    Shot shoot(const glm::vec3& eye, const glm::vec3& target, const std::string& file, Camera3D** cam_out = nullptr) {
        auto* cam = region_->make_child<Camera3D>("Vista");
        cam->set_transform(looking_at(eye, target));
        cam->lens.fov_degrees = 50.0f;
        cam->current = true;
        tree_.frame(1.0 / 60.0);
        Renderer renderer(std::make_unique<GlBackend>());
        renderer.set_window_size(VIEW);
        Shot shot;
        EXPECT_EQ(renderer.draw(tree_.root(), cam, tree_.time()), "");
        EXPECT_EQ(renderer.save_png(std::string(VIRLA_BUILD_DIR) + "/" + file), "");
        EXPECT_TRUE(renderer.read_window(&shot.rgba, &shot.size));
        if (cam_out) *cam_out = cam;
        else cam->free_now();
        return shot;
    }

    static inline GlContext* context_ = nullptr;
    static inline std::string skip_reason_;
    DataRegistry registry_;
    EventBus bus_;
    SceneTree tree_;
    Region* region_ = nullptr;
};

// The game camera's angle: above and behind the player, looking down at about 40 degrees.
const glm::vec3 NOON_EYE(0.0f, 24.0f, 38.0f), NOON_TARGET(0.0f, 0.0f, 4.0f);

TEST_F(RegionRender, VillageAtNoonShowsThePlazaAmidRoofsUnderASky) {
    const Shot s = shoot(NOON_EYE, NOON_TARGET, "region_noon.png");
    ASSERT_EQ(s.size, VIEW);
    // The warm dirt plaza fills the middle of the picture.
    const Rgb mid = s.mean(0.44f, 0.52f, 0.56f, 0.6f);
    EXPECT_GT(mid.r, mid.b + 0.08f);
    EXPECT_GT(luma(mid), 0.4f);
    // Red roofs ring it on both sides.
    EXPECT_GT(s.share(0.0f, 0.2f, 0.5f, 0.75f, roof_red), 0.01f);
    EXPECT_GT(s.share(0.5f, 0.2f, 1.0f, 0.75f, roof_red), 0.01f);
    // The forest beyond the palisade fills the top.
    EXPECT_GT(s.share(0.0f, 0.0f, 1.0f, 0.15f, hazy_leafy), 0.5f);
}

TEST_F(RegionRender, ForestEdgeShowsTheFirstMobsOnTheirClearing) {
    // The nearest spawner: the level-1 ring right outside the palisade.
    const RegionScene::SpawnRow* first = nullptr;
    for (const auto& r : RegionScene::spawns())
        if (!first || glm::length(r.position) < glm::length(first->position)) first = &r;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->level_min, 1);
    const glm::vec3 out = glm::normalize(first->position);
    const glm::vec3 target = first->position;
    const glm::vec3 eye = target - out * 16.0f + glm::vec3(0.0f, 12.0f, 0.0f);
    // Someone standing inside the gate keeps the spawner awake (its mobs shown).
    auto* watcher = region_->make_child<Node3D>("Player");
    watcher->add_to_group("player");
    watcher->set_position(target - out * 20.0f);
    for (int i = 0; i < 3; ++i) tree_.frame(0.3);
    Camera3D* cam = nullptr;
    const Shot with = shoot(eye, target, "region_forest_edge.png", &cam);
    ASSERT_NE(cam, nullptr);
    int mobs = 0;
    for (Node* n : tree_.nodes_in_group("mobs")) mobs += dynamic_cast<Mob*>(n) != nullptr;
    EXPECT_GE(mobs, first->count);
    // Hidden mobs leave the clearing plain: the mobs are what differ there.
    for (Node* n : tree_.nodes_in_group("mobs"))
        if (auto* m = dynamic_cast<Node3D*>(n)) m->set_visible(false);
    cam->free_now();
    const Shot without = shoot(eye, target, "region_forest_edge_empty.png");
    int changed = 0, n = 0;
    for (int y = VIEW.y / 4; y < VIEW.y * 3 / 4; ++y)
        for (int x = VIEW.x / 4; x < VIEW.x * 3 / 4; ++x, ++n) {
            const Rgb a = with.at(x, y), b = without.at(x, y);
            changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.15f;
        }
    EXPECT_GT(static_cast<float>(changed) / n, 0.004f) << "mobs around the spawner in the middle of the view";
    // Trees stand at the forest's edge in the upper half.
    EXPECT_GT(with.share(0.0f, 0.0f, 1.0f, 0.4f, leafy), 0.25f);
}

TEST_F(RegionRender, VillageAtDuskIsDarkerAndWarmerThanAtNoon) {
    const Shot noon = shoot(NOON_EYE, NOON_TARGET, "region_noon_ref.png");
    dusk();
    const Shot late = shoot(NOON_EYE, NOON_TARGET, "region_dusk.png");
    const Rgb a = noon.mean(0.1f, 0.35f, 0.9f, 0.95f), b = late.mean(0.1f, 0.35f, 0.9f, 0.95f);
    EXPECT_LT(luma(b), luma(a) - 0.05f);
    EXPECT_GT(b.r / std::max(b.b, 0.01f), a.r / std::max(a.b, 0.01f));
    // The sky glows warm near the horizon.
    const Rgb sky = late.mean(0.0f, 0.0f, 1.0f, 0.03f);
    EXPECT_GT(sky.r, sky.b * 0.8f);
}

// Every prop side by side on a grey floor, each in its own cell.
TEST_F(RegionRender, PropsLineupShowsEveryModelInItsCell) {
    region_->free_now();
    tree_.flush_deferred();
    region_ = nullptr;
    auto* w = tree_.root()->make_child<Node3D>("Lineup");
    auto* env = w->make_child<WorldEnvironment>();
    env->environment->background = Environment::Background::COLOR;
    env->environment->background_color = Color(0.86f, 0.9f, 0.95f, 1.0f);
    env->environment->ambient_energy = 0.6f;
    auto* sun = w->make_child<DirectionalLight3D>();
    sun->set_transform(looking_at(glm::vec3(0.0f), glm::normalize(glm::vec3(0.4f, -1.0f, -0.7f))));
    std::vector<std::string> paths = art::Props::paths();
    const int cols = 10, rows = (static_cast<int>(paths.size()) + cols - 1) / cols;
    const float cell = 7.0f;
    for (size_t i = 0; i < paths.size(); ++i) {
        std::unique_ptr<Node3D> p = art::ArtRegistry::instantiate(paths[i]);
        ASSERT_NE(p, nullptr) << paths[i];
        auto* mi = dynamic_cast<MeshInstance3D*>(p->find_child("Mesh"));
        const Aabb box = mi->mesh->aabb();
        const float k = 5.0f / std::max({box.size.x, box.size.y, box.size.z});
        p->set_scale(glm::vec3(k));
        const int c = static_cast<int>(i) % cols, r = static_cast<int>(i) / cols;
        p->set_position({(c - (cols - 1) * 0.5f) * cell, (rows - 1 - r) * cell * 1.1f, 0.0f});
        p->set_rotation({0.0f, 0.5f, 0.0f});
        w->add_child(std::move(p));
    }
    auto* cam = w->make_child<Camera3D>();
    const glm::vec3 centre(0.0f, (rows - 1) * cell * 0.55f + 3.0f, 0.0f);
    cam->set_transform(looking_at(centre + glm::vec3(0, 4, 58), centre));
    cam->lens.fov_degrees = 34.0f;
    tree_.frame(1.0 / 60.0);
    Renderer renderer(std::make_unique<GlBackend>());
    renderer.set_window_size({1600, 700});
    ASSERT_EQ(renderer.draw(tree_.root(), cam, tree_.time()), "");
    EXPECT_EQ(renderer.save_png(std::string(VIRLA_BUILD_DIR) + "/props_lineup.png"), "");
    Shot s;
    ASSERT_TRUE(renderer.read_window(&s.rgba, &s.size));
    const glm::mat4 vp = cam->lens.projection(1600.0f / 700.0f) * glm::inverse(cam->global_transform());
    for (size_t i = 0; i < paths.size(); ++i) {
        const int c = static_cast<int>(i) % cols, r = static_cast<int>(i) / cols;
        const glm::vec3 mid((c - (cols - 1) * 0.5f) * cell, (rows - 1 - r) * cell * 1.1f + 1.5f, 0.0f);
        const glm::vec4 clip = vp * glm::vec4(mid, 1.0f);
        const float sx = (clip.x / clip.w * 0.5f + 0.5f), sy = (0.5f - clip.y / clip.w * 0.5f);
        const float hw = 0.03f;
        const float covered = s.share(sx - hw, sy - 0.05f, sx + hw, sy + 0.05f, [](const Rgb& p) {
            return std::abs(p.r - 0.86f) + std::abs(p.g - 0.9f) + std::abs(p.b - 0.95f) > 0.12f;
        });
        EXPECT_GT(covered, 0.01f) << paths[i];
    }
}

}  // namespace
}  // namespace virla
