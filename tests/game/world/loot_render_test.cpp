// Loot of every rarity side by side on a plain field, drawn under the offscreen driver
// (render/loot_rarities.png in the build folder): each glowing rarity stands under a beam in
// its own colour and height with its sparkles, over a disc that fades out at its edge.
#include <filesystem>

#include "engine/render/camera_math.h"
#include "engine/render/gl_backend.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "game/world/world_fixture.h"

namespace virla::test {
namespace {

struct Rgb {
    float r, g, b;
};

class LootRender : public WorldTest {
protected:
    static void SetUpTestSuite() {
        std::string err;
        context_ = GlContext::create(64, 64, false, "loot-render", &err).release();
        if (!context_) skip_reason_ = err;
    }
    static void TearDownTestSuite() {
        delete context_;
        context_ = nullptr;
    }
    void SetUp() override {
        WorldTest::SetUp();
        if (!context_) GTEST_SKIP() << "no GL context: " << skip_reason_;
        std::filesystem::create_directories(std::string(VIRLA_BUILD_DIR) + "/render");
        player->set_visible(false);
        stage = tree.root()->make_child<Node3D>("Stage");
        auto* env = stage->make_child<WorldEnvironment>();
        env->environment->background = Environment::Background::COLOR;
        env->environment->background_color = Color(0.08f, 0.1f, 0.12f, 1.0f);
        env->environment->ambient_energy = 0.4f;
        auto* floor = stage->make_child<MeshInstance3D>("Floor");
        floor->mesh = Mesh::from_surface(primitives::plane(60.0f, 60.0f));
        floor->material_override = StandardMaterial::make(Color(0.25f, 0.3f, 0.22f, 1.0f));
        floor->set_position(at_ + glm::vec3(0.0f, 0.001f, 0.0f));
        view = stage->make_child<Camera3D>("View");
        view->set_transform(looking_at(at_ + glm::vec3(0.0f, 3.5f, 13.0f), at_ + glm::vec3(0.0f, 3.0f, 0.0f)));
        view->lens.fov_degrees = 50.0f;
        view->make_current();
    }
    void shoot(const std::string& file) {
        Renderer renderer(std::make_unique<GlBackend>());
        renderer.set_window_size(SIZE);
        ASSERT_EQ(renderer.draw(tree.root(), view, tree.time()), "");
        EXPECT_EQ(renderer.save_png(std::string(VIRLA_BUILD_DIR) + "/render/" + file), "");
        ASSERT_TRUE(renderer.read_window(&px, &got));
    }
    Rgb at(const glm::vec3& world) const {
        const glm::vec2 p = view->unproject_position(world, glm::vec2(SIZE));
        const int x = std::clamp(static_cast<int>(p.x), 0, got.x - 1), y = std::clamp(static_cast<int>(p.y), 0, got.y - 1);
        const size_t i = (static_cast<size_t>(y) * got.x + x) * 4;
        return {px[i] / 255.0f, px[i + 1] / 255.0f, px[i + 2] / 255.0f};
    }
    glm::vec3 slot(int i) const { return at_ + glm::vec3(-4.5f + 3.0f * i, 0.0f, 0.0f); }

    static inline GlContext* context_ = nullptr;
    static inline std::string skip_reason_;
    static constexpr glm::ivec2 SIZE{960, 540};
    const glm::vec3 at_{0.0f, 0.0f, 60.0f};
    Node3D* stage = nullptr;
    Camera3D* view = nullptr;
    std::vector<uint8_t> px;
    glm::ivec2 got{0};
};

TEST_F(LootRender, EveryRarityShowsItsOwnBeamSparklesAndDisc) {
    const char* rarities[] = {"common", "magic", "rare", "legendary"};
    std::vector<world::LootDrop*> placed;
    for (int i = 0; i < 4; ++i) placed.push_back(drop_at(item(gear_id(), rarities[i]), slot(i)));
    run(1.5);  // landed, sparkles on their way up
    shoot("loot_rarities.png");
    const Rgb bg = at(slot(0) + glm::vec3(0.0f, 2.0f, 0.0f));
    const auto brighter = [&](const Rgb& c) { return c.r + c.g + c.b > bg.r + bg.g + bg.b + 0.15f; };
    // No beam over a common item; a blue, a golden and an orange one over the others.
    const Rgb magic = at(slot(1) + glm::vec3(0.0f, 1.6f, 0.0f));
    const Rgb rare = at(slot(2) + glm::vec3(0.0f, 1.6f, 0.0f));
    const Rgb legendary = at(slot(3) + glm::vec3(0.0f, 1.6f, 0.0f));
    EXPECT_FALSE(brighter(bg));
    EXPECT_TRUE(brighter(magic));
    EXPECT_GT(magic.b, magic.r + 0.1f);
    EXPECT_TRUE(brighter(rare));
    EXPECT_GT(rare.r, rare.b + 0.15f);
    EXPECT_GT(rare.g, rare.b + 0.1f);
    EXPECT_TRUE(brighter(legendary));
    EXPECT_GT(legendary.r, legendary.g + 0.1f);
    EXPECT_GT(legendary.g, legendary.b);
    // Heights: only the legendary beam reaches 6 m; the rare one 4 m, the magic one not.
    EXPECT_TRUE(brighter(at(slot(3) + glm::vec3(0.0f, 6.0f, 0.0f))));
    EXPECT_FALSE(brighter(at(slot(2) + glm::vec3(0.0f, 6.0f, 0.0f))));
    EXPECT_TRUE(brighter(at(slot(2) + glm::vec3(0.0f, 4.0f, 0.0f))));
    EXPECT_FALSE(brighter(at(slot(1) + glm::vec3(0.0f, 4.0f, 0.0f))));
    // The discs fade out toward their edge (the legendary one lies under its seal).
    for (int i = 1; i < 3; ++i) {
        const float half = i == 1 ? 0.6f : 0.8f;
        const Rgb mid = at(slot(i) + glm::vec3(half * 0.45f, 0.05f, half * 0.45f));
        const Rgb rim = at(slot(i) + glm::vec3(half * 0.97f, 0.05f, 0.0f));
        EXPECT_GT(mid.r + mid.g + mid.b, rim.r + rim.g + rim.b + 0.05f) << rarities[i];
    }
    // The legendary seal: its ring glows at the edge of the 2.6 m square.
    const Rgb seal = at(slot(3) + glm::vec3(0.0f, 0.05f, 1.0f));
    EXPECT_TRUE(brighter(seal));
    EXPECT_NE(placed[3]->find_child("Seal"), nullptr);
    EXPECT_NE(placed[3]->find_child("Core"), nullptr);
    // Sparkles rise from every glowing drop, more for rarer ones.
    const int want[] = {0, 5, 8, world::LootDrop::LEGENDARY_SPARKS};
    for (int i = 0; i < 4; ++i) {
        auto* sparks = dynamic_cast<CpuParticles3D*>(placed[i]->find_child("Sparks"));
        if (want[i] == 0) {
            EXPECT_EQ(sparks, nullptr);
            continue;
        }
        ASSERT_NE(sparks, nullptr) << rarities[i];
        EXPECT_EQ(sparks->system.amount, want[i]);
        EXPECT_GT(sparks->system.alive_count(), 0) << rarities[i];
    }
}

}  // namespace
}  // namespace virla::test
