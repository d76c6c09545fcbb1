// Kittens in the traveller cape seen from behind and from the side: the cape covers the back.
#include <gtest/gtest.h>

#include "dress_fixture.h"
#include "game/character/cape_model.h"
#include "engine/render/gl_backend.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "game/services/toon_shading.h"

namespace virla {
namespace {

// Shares one GL context between the tests of the suite. Where none can be created, each test is
// skipped with the reason instead of failing.
class CapeCloseups : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string err;
        // release() hands the context over to the raw static pointer, which keeps it for the tests
        // that follow.
        context_ = GlContext::create(64, 64, false, "cape-closeups", &err).release();
        if (!context_) skip_reason_ = err;
    }
    void SetUp() override {
        if (!context_) GTEST_SKIP() << "no GL context: " << skip_reason_;
        test::shipped_data();
    }
    // Null means that creation failed and skip_reason_ says why.
    static inline GlContext* context_ = nullptr;
    static inline std::string skip_reason_;
};

// Draws the same scene with the cape shown and hidden, and counts the pixels that differ where the
// cape should hang. No stored reference picture is needed.
TEST_F(CapeCloseups, TravellerCapeFromBehindAndTheSide) {
    ToonShading toon;
    toon.start();
    SceneTree tree;
    auto* w = tree.root()->make_child<Node3D>("World");
    auto* env = w->make_child<WorldEnvironment>();
    env->environment->ambient_color = Color(0.7f, 0.72f, 0.82f, 1.0f);
    env->environment->ambient_energy = 0.65f;
    auto* sun = w->make_child<DirectionalLight3D>();
    sun->set_transform(looking_at(glm::vec3(0.0f), glm::normalize(glm::vec3(0.3f, -0.8f, 1.0f))));
    sun->energy = 0.9f;
    auto* cam = w->make_child<Camera3D>();
    // The kittens face +z, so a camera at negative z looks at their backs.
    cam->set_transform(looking_at({0.0f, 0.9f, -3.6f}, {0.0f, 0.55f, 0.0f}));
    cam->lens.fov_degrees = 30.0f;
    cam->current = true;
    // One kitten with its back to the camera, one turned to show its side.
    std::vector<test::Body> bodies;
    for (int i = 0; i < 2; ++i) {
        test::Body b = test::make_body(w, glm::vec3(i == 0 ? 0.45f : -0.45f, 0.0f, 0.0f));
        // A quarter turn in radians for the second kitten.
        b.root->set_rotation({0.0f, i == 0 ? 0.0f : 1.5707963f, 0.0f});
        tree.frame(1.0 / 60.0);
        auto c = CharacterState::create(*test::shipped_data().progression, "Mishi");
        // The item must be worn before refresh, which dresses the view from the character's state.
        test::wear(*c, "back", "cape_t0_traveler", "common", 0);
        b.view->refresh(*c);
        ASSERT_NE(b.equipment->cape(), nullptr);
        bodies.push_back(b);
    }
    // 180 frames are three seconds, which gives the cloth time to settle before the picture is
    // taken.
    for (int f = 0; f < 180; ++f) tree.frame(1.0 / 60.0);
    const glm::ivec2 size{1200, 800};
    // The lambda uses EXPECT checks, because gtest's ASSERT macros return without a value and
    // would not compile in a function that returns pixels.
    auto shot = [&](const std::string& png) {
        Renderer r(std::make_unique<GlBackend>());
        r.set_window_size(size);
        EXPECT_EQ(r.draw(tree.root(), cam, tree.time()), "");
        std::vector<uint8_t> px;
        glm::ivec2 got;
        EXPECT_TRUE(r.read_window(&px, &got));
        if (!png.empty()) {
            EXPECT_EQ(r.save_png(std::string(VIRLA_BUILD_DIR) + "/" + png), "");
        }
        return px;
    };
    const std::vector<uint8_t> with = shot("cape_closeup.png");
    // Only the visibility changes, and no frame runs between the two shots. Pose and cloth are the
    // same in both, so a pixel that differs does so because of the cape.
    for (auto& b : bodies) b.equipment->cape()->set_visible(false);
    const std::vector<uint8_t> without = shot("");
    // From behind, the middle of the back below the shoulders shows the cape.
    Skeleton3D* sk = bodies[0].skeleton();
    // A world point 8 cm below the upper chest and 20 cm behind it. It relies on this kitten not
    // being turned, so that behind is -z.
    const glm::vec3 back = glm::vec3(sk->bone_world_pose(sk->find_bone("UpperChest"))[3]) + glm::vec3(0.0f, -0.08f, -0.2f);
    // The result is used as pixel coordinates in a picture of the given size.
    const glm::vec2 p = cam->unproject_position(back, glm::vec2(size));
    int changed = 0;
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx) {
            // Pixels are four bytes each, stored row by row. There is no bounds check, so the
            // point must lie at least 6 pixels inside the picture.
            const size_t k = (static_cast<size_t>(p.y + dy) * size.x + static_cast<size_t>(p.x + dx)) * 4;
            int d = 0;
            // Sums the differences of red, green and blue and leaves alpha out.
            for (int ch = 0; ch < 3; ++ch) d += std::abs(static_cast<int>(with[k + ch]) - without[k + ch]);
            // Small differences, up to 30 of a possible 765, do not count as a change.
            changed += d > 30 ? 1 : 0;
        }
    // Integer arithmetic makes this 507 / 4 = 126, so at least 127 of the 169 pixels must change.
    EXPECT_GT(changed, 13 * 13 * 3 / 4);
}

// Close-ups of one kitten in the traveller cape, standing and mid-run, from behind and from the side.
TEST_F(CapeCloseups, TravellerCapeStandingAndRunning) {
    ToonShading toon;
    toon.start();
    const struct {
        const char* png;
        float speed;
        glm::vec3 eye;  // camera offset from the kitten
    } views[] = {{"cape_back_standing.png", 0.0f, {0.0f, 0.75f, -2.2f}},
                 {"cape_side_standing.png", 0.0f, {2.2f, 0.75f, 0.0f}},
                 {"cape_back_running.png", 8.0f, {0.0f, 0.75f, -2.2f}},
                 {"cape_side_running.png", 8.0f, {2.2f, 0.75f, 0.0f}}};
    // Each view builds its own scene and kitten, so no cloth motion carries over from the view
    // before.
    for (const auto& view : views) {
        SCOPED_TRACE(view.png);
        SceneTree tree;
        auto* w = tree.root()->make_child<Node3D>("World");
        auto* env = w->make_child<WorldEnvironment>();
        env->environment->ambient_color = Color(0.7f, 0.72f, 0.82f, 1.0f);
        env->environment->ambient_energy = 0.65f;
        auto* sun = w->make_child<DirectionalLight3D>();
        sun->set_transform(looking_at(glm::vec3(0.0f), glm::normalize(glm::vec3(0.3f, -0.8f, 1.0f))));
        sun->energy = 0.9f;
        auto* cam = w->make_child<Camera3D>();
        cam->lens.fov_degrees = 30.0f;
        cam->current = true;
        test::Body b = test::make_body(w);
        tree.frame(1.0 / 60.0);
        auto c = CharacterState::create(*test::shipped_data().progression, "Mishi");
        test::wear(*c, "back", "cape_t0_traveler", "common", 0);
        b.view->refresh(*c);
        ASSERT_NE(b.equipment->cape(), nullptr);
        // Gait and movement are set separately: this picks the animation, and the loop below moves
        // the root.
        b.model->set_gait(view.speed > 0.0f ? 2.0f : 0.0f, true);
        for (int f = 0; f < 150; ++f) {
            // At speed 8 the root moves about 0.133 m a frame, which adds up to 20 m along +z over
            // the 150 frames.
            b.root->set_position(b.root->position() + glm::vec3(0.0f, 0.0f, view.speed / 60.0f));
            tree.frame(1.0 / 60.0);
        }
        const glm::vec3 at = b.root->position() + glm::vec3(0.0f, 0.4f, 0.0f);
        // The camera is placed only after the run, because the kitten has left the origin by then.
        cam->set_transform(looking_at(at + view.eye, at));
        // One more frame with the camera in place. The root does not move in it, so the camera
        // still points at the kitten.
        tree.frame(1.0 / 60.0);
        const glm::ivec2 size{800, 800};
        auto shot = [&](bool save) {
            Renderer r(std::make_unique<GlBackend>());
            r.set_window_size(size);
            EXPECT_EQ(r.draw(tree.root(), cam, tree.time()), "");
            std::vector<uint8_t> px;
            glm::ivec2 got;
            EXPECT_TRUE(r.read_window(&px, &got));
            if (save) {
                EXPECT_EQ(r.save_png(std::string(VIRLA_BUILD_DIR) + "/" + view.png), "");
            }
            return px;
        };
        // The pair of shots must stay free of tree.frame calls in between, or the pose would
        // differ as well as the cape.
        const std::vector<uint8_t> with = shot(true);
        b.equipment->cape()->set_visible(false);
        const std::vector<uint8_t> without = shot(false);
        // The cloth covers the back behind the lower chest: hanging down standing, streaming back running.
        Skeleton3D* sk = b.skeleton();
        const glm::vec3 chest(sk->bone_world_pose(sk->find_bone("UpperChest"))[3]);
        // Where the cloth is expected depends on the speed: 25 cm straight behind the chest when
        // running, 15 cm lower and 20 cm behind when standing.
        const glm::vec3 cloth = chest + (view.speed > 0.0f ? glm::vec3(0.0f, 0.0f, -0.25f) : glm::vec3(0.0f, -0.15f, -0.2f));
        const glm::vec2 p = cam->unproject_position(cloth, glm::vec2(size));
        int changed = 0;
        // A 9 x 9 window around the expected point.
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                const size_t k = (static_cast<size_t>(p.y + dy) * size.x + static_cast<size_t>(p.x + dx)) * 4;
                int d = 0;
                for (int ch = 0; ch < 3; ++ch) d += std::abs(static_cast<int>(with[k + ch]) - without[k + ch]);
                changed += d > 30 ? 1 : 0;
            }
        // 243 / 4 gives 60, so at least 61 of the 81 pixels must show the cape.
        EXPECT_GT(changed, 9 * 9 * 3 / 4);
    }
}

}  // namespace
}  // namespace virla
