// Helmets leave the face free: geometry below the brow in front of the eyes, and close-up
// renders of a kitten in each helmet from the front and in three-quarter view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "dress_fixture.h"
#include "engine/render/gl_backend.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "game/character/armor_meshes.h"
#include "game/services/toon_shading.h"

// LeakSanitizer calls this hook by its exact name, so it needs C linkage and must stay outside the
// namespaces. Each line of the string is one pattern; leaks with a matching module in their stack,
// here those of the graphics driver, are not reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libLLVM\nleak:libEGL_mesa\nleak:libgallium\n";
}

namespace virla {
namespace {

// Picks head items that have model pieces; a helmet without any has nothing to build. The order is
// that of the registry keys, and the close-ups use the index in this list to place each kitten and
// to name a failing helmet.
std::vector<ItemDefPtr> helmets() {
    std::vector<ItemDefPtr> out;
    for (const auto& id : test::shipped_data().items.keys()) {
        auto def = test::shipped_data().items.get(id);
        if (def && def->slot == "head" && !def->model_pieces.empty()) out.push_back(def);
    }
    return out;
}

TEST(Helmets, NothingInFrontOfTheFaceBelowTheBrow) {
    test::shipped_data();
    SceneTree tree;
    test::Body body = test::make_body(tree.root());
    Skeleton3D& sk = *body.skeleton();
    const auto& pose = ArmorPieces::reference_pose(sk);
    const int head = sk.find_bone("Head"), eye = sk.find_bone("LeftEye");
    ASSERT_GE(head, 0);
    ASSERT_GE(eye, 0);
    // Moves points from the space of the reference pose into that of the head bone, where up and
    // forward do not depend on how the head is posed. The eye is the translation column of its
    // bone's matrix.
    const glm::mat4 to_head = glm::inverse(pose[head]);
    const glm::vec3 e(to_head * pose[eye][3]);
    // The face as the head bone sees it: from the chin up to the brow over the eyes, as wide
    // as both eyes, from just behind the eyes forward.
    const float brow = e.y + 0.085f, chin = e.y - 0.2f, half_width = std::abs(e.x) + 0.07f, front = e.z - 0.06f;
    const auto list = helmets();
    // Also keeps the loop from passing on an empty list.
    ASSERT_GE(list.size(), 8u);
    for (const auto& def : list) {
        SCOPED_TRACE(def->id);
        auto mi = ArmorPieces::build(def, sk);
        ASSERT_NE(mi, nullptr);
        const Surface& s = mi->mesh->surface(0);
        int inside = 0;
        for (const glm::vec3& v : s.positions) {
            // A vertex counts when it lies strictly inside all the limits. With the eye at (0.1,
            // 0.2, 0.15) they are y between 0.0 and 0.285, x within 0.17 of the middle and z
            // beyond 0.09. Using the absolute x covers both eyes from the left one alone.
            const glm::vec3 h(to_head * glm::vec4(v, 1.0f));
            if (h.y < brow && h.y > chin && std::abs(h.x) < half_width && h.z > front) ++inside;
        }
        EXPECT_EQ(inside, 0);
    }
}

class HelmetCloseups : public ::testing::Test {
protected:
    // One small context serves the whole suite, as drawing needs one to exist. On failure the
    // reason is kept for SetUp, which skips the test instead of failing it on machines without GL.
    static void SetUpTestSuite() {
        std::string err;
        context_ = GlContext::create(64, 64, false, "helmet-closeups", &err).release();
        if (!context_) skip_reason_ = err;
    }
    void SetUp() override {
        if (!context_) GTEST_SKIP() << "no GL context: " << skip_reason_;
        test::shipped_data();
    }
    static inline GlContext* context_ = nullptr;
    static inline std::string skip_reason_;
};

// Eight kittens in two rows, each in one helmet, turned by `yaw`; the eyes must look the same
// with and without the helmets.
TEST_F(HelmetCloseups, EyesStayInSightFrontAndThreeQuarter) {
    ToonShading toon;
    toon.start();
    const auto list = helmets();
    for (float yaw : {0.0f, 0.7f}) {
        SCOPED_TRACE(yaw);
        SceneTree tree;
        auto* w = tree.root()->make_child<Node3D>("World");
        auto* env = w->make_child<WorldEnvironment>();
        env->environment->ambient_color = Color(0.7f, 0.72f, 0.82f, 1.0f);
        env->environment->ambient_energy = 0.65f;
        auto* sun = w->make_child<DirectionalLight3D>();
        sun->set_transform(looking_at(glm::vec3(0.0f), glm::normalize(glm::vec3(0.3f, -0.8f, -1.0f))));
        sun->energy = 0.9f;
        auto* cam = w->make_child<Camera3D>();
        cam->set_transform(looking_at({0.0f, 1.45f, 4.2f}, {0.0f, 1.4f, 0.0f}));
        cam->lens.fov_degrees = 26.0f;
        cam->current = true;

        std::vector<test::Body> bodies;
        for (size_t i = 0; i < list.size(); ++i) {
            // Four columns centered on x = 0, the first four kittens in the upper row. For i = 5
            // the column is 1, so x = (1 - 1.5) * 0.72 = -0.36 and y = 0.
            const float x = (static_cast<float>(i % 4) - 1.5f) * 0.72f, y = i < 4 ? 1.22f : 0.0f;
            test::Body b = test::make_body(w, glm::vec3(x, y, 0.0f));
            b.root->set_rotation({0.0f, yaw, 0.0f});
            tree.frame(1.0 / 60.0);
            auto c = CharacterState::create(*test::shipped_data().progression, "Mishi");
            c->inventory.equipped["head"] = ItemInstance::make(list[i], "rare", 1, 0);
            c->sex = i % 2 ? "hembra" : "macho";
            b.view->refresh(*c);
            bodies.push_back(b);
        }
        // Lets the poses settle before the first picture. No frame may run between the two
        // pictures: pose and time must be equal so that the helmets are the only difference.
        for (int f = 0; f < 20; ++f) tree.frame(1.0 / 60.0);

        const glm::ivec2 size{1600, 900};
        // Draws the tree as it stands with a fresh renderer and reads the pixels back; an empty
        // name means that no picture is saved.
        auto draw = [&](const std::string& png, std::vector<uint8_t>* px) {
            Renderer r(std::make_unique<GlBackend>());
            r.set_window_size(size);
            EXPECT_EQ(r.draw(tree.root(), cam, tree.time()), "");
            glm::ivec2 got;
            EXPECT_TRUE(r.read_window(px, &got));
            if (!png.empty()) {
                EXPECT_EQ(r.save_png(std::string(VIRLA_BUILD_DIR) + "/" + png), "");
            }
        };
        std::vector<uint8_t> with, without;
        draw(yaw == 0.0f ? "helmets_front.png" : "helmets_three_quarter.png", &with);
        std::vector<Node*> pieces;
        for (auto& b : bodies)
            for (const auto& c : b.skeleton()->children())
                if (c->name() == "Head_Pieces") pieces.push_back(c.get());
        // Without this a renamed node would leave the helmets visible in both pictures, and the
        // comparison would pass without testing anything.
        ASSERT_EQ(pieces.size(), list.size());
        for (Node* p : pieces) static_cast<Node3D*>(p)->set_visible(false);
        draw("", &without);

        for (size_t i = 0; i < bodies.size(); ++i) {
            Skeleton3D* sk = bodies[i].skeleton();
            for (const char* eye : {"LeftEye", "RightEye"}) {
                // Taken from the current pose and not the reference one, because the pictures show
                // the animated body.
                const glm::vec3 at = glm::vec3(sk->bone_world_pose(sk->find_bone(eye))[3]);
                // The eye's front, a little ahead of its bone along the body's forward.
                const glm::vec3 front = at + glm::vec3(std::sin(yaw), 0.0f, std::cos(yaw)) * 0.02f;
                // Projects the point to window pixels. At yaw 0.7 the offset above is about
                // (0.013, 0, 0.015), so it turns with the body.
                const glm::vec2 p = cam->unproject_position(front, glm::vec2(size));
                int changed = 0, total = 0;
                for (int dy = -5; dy <= 5; ++dy)
                    for (int dx = -5; dx <= 5; ++dx) {
                        const int x = static_cast<int>(p.x) + dx, y = static_cast<int>(p.y) + dy;
                        // Four bytes per pixel, row after row. The index is not clamped, so camera
                        // and grid must keep each eye at least five pixels inside the picture.
                        const size_t k = (static_cast<size_t>(y) * size.x + x) * 4;
                        ++total;
                        int d = 0;
                        for (int ch = 0; ch < 3; ++ch) d += std::abs(static_cast<int>(with[k + ch]) - without[k + ch]);
                        // The differences of red, green and blue are added up, so faint shading
                        // changes stay under the limit.
                        if (d > 40) ++changed;
                    }
                // The window is 11 by 11, 121 pixels, and 121 / 10 is 12 in whole numbers: up to
                // 11 changed pixels pass.
                EXPECT_LT(changed, total / 10) << list[i]->id << " " << eye;
            }
        }
    }
}

}  // namespace
}  // namespace virla
