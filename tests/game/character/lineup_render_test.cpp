// Kittens of several looks in the full gear of each tree, mid-animation, drawn under
// the offscreen driver to look at.
#include <gtest/gtest.h>

#include <algorithm>

#include "dress_fixture.h"
#include "engine/render/gl_backend.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "game/services/toon_shading.h"

namespace virla {
namespace {

// Option ids as the character state stores them; they are copied into it unchanged before the
// refresh.
struct Look {
    const char* fur;
    const char* pattern;
    const char* eyes;
    const char* sex;
    const char* tuft;
};

// Arguments for test::geared. The set is the part of the id after the slot, so "t3_moon" becomes
// "helm_t3_moon", "chest_t3_moon" and so on. An empty offhand leaves that slot free, and upgrade
// and rarity go to every piece.
struct Kit {
    const char* set;
    const char* cape;
    const char* weapon;
    const char* offhand;
    int upgrade;
    const char* rarity;
};

class CharacterLineup : public ::testing::Test {
protected:
    // Drawing needs a context, and one is enough for the suite. If none can be made, the reason is
    // stored and SetUp skips the test.
    static void SetUpTestSuite() {
        std::string err;
        context_ = GlContext::create(64, 64, false, "character-lineup", &err).release();
        if (!context_) skip_reason_ = err;
    }
    // The renderer is local to the test, so it is gone before the context is deleted. Deleting
    // null is fine when creation failed.
    static void TearDownTestSuite() {
        delete context_;
        context_ = nullptr;
    }
    void SetUp() override {
        if (!context_) GTEST_SKIP() << "no GL context: " << skip_reason_;
        test::shipped_data();
    }
    static inline GlContext* context_ = nullptr;
    static inline std::string skip_reason_;
};

TEST_F(CharacterLineup, DressedKittensOfEveryTree) {
    std::vector<std::string> render_errors;
    // Collects what the renderer logs while drawing; each line becomes a failure of its own
    // further down.
    render_log::set_sink([&](const std::string& line) { render_errors.push_back(line); });
    ToonShading toon;
    toon.start();

    SceneTree tree;
    auto* w = tree.root()->make_child<Node3D>("World");
    auto* env = w->make_child<WorldEnvironment>();
    env->environment->ambient_color = Color(0.66f, 0.7f, 0.82f, 1.0f);
    env->environment->ambient_energy = 0.6f;
    auto* sun = w->make_child<DirectionalLight3D>();
    sun->set_transform(looking_at(glm::vec3(0.0f), glm::normalize(glm::vec3(0.4f, -1.0f, -0.7f))));
    sun->shadow_enabled = true;
    sun->energy = 0.9f;
    auto* cam = w->make_child<Camera3D>();
    cam->set_transform(looking_at({0.0f, 2.6f, 6.2f}, {0.0f, 0.55f, 0.0f}));
    cam->lens.fov_degrees = 40.0f;
    cam->current = true;
    auto* ground = w->make_child<MeshInstance3D>("Ground");
    Surface g = primitives::plane(30.0f, 20.0f);
    auto gm = StandardMaterial::make(Color(0.42f, 0.6f, 0.36f, 1.0f));
    // Set before the surface is moved into the mesh, because g is left without its contents
    // afterwards.
    g.material = gm;
    ground->mesh = Mesh::from_surface(std::move(g));

    // Looks and kits are paired by index, so both lists need the n = 6 entries that the loop walks
    // through.
    const Look looks[] = {
        {"naranja", "atigrado", "verde_gato", "macho", "colita"},
        {"blanco", "tricolor", "celeste_gato", "hembra", "flequillo"},
        {"gris", "rayas_suaves", "dorado_gato", "macho", "despeinado"},
        {"negro", "esmoquin", "ambar", "hembra", "rulo"},
        {"crema", "liso", "violeta_gato", "macho", "cresta"},
        {"chocolate", "manchas", "cobre_gato", "hembra", "ninguno"},
    };
    const Kit kits[] = {
        {"t3_bastion", "cape_t1_sentinel", "sword_t3_diamond", "shield_t3_bastion", 9, "legendary"},
        {"t3_moon", "cape_t3_moon", "staff_t3_star", "", 7, "rare"},
        {"t2_fury", "cape_t2_fury", "greataxe_t2_fell", "", 4, "legendary"},
        {"t3_falcon", "cape_t3_falcon", "bow_t3_falcon", "", 8, "rare"},
        {"t1_silver", "cape_t0_traveler", "gloves_t2_inferno", "", 2, "magic"},
        {"t2_gold", "cape_t2_gold", "axe_t1_woodcutter", "", 0, "common"},
    };
    std::vector<test::Body> bodies;
    std::vector<CharacterPtr> characters;
    const int n = 6;
    for (int i = 0; i < n; ++i) {
        // Centers the row on x = 0, from -2.625 to 2.625, with every second kitten half a unit
        // further back so that neighbors overlap less.
        test::Body b = test::make_body(w, glm::vec3((i - (n - 1) / 2.0f) * 1.05f, 0.0f, (i % 2) * -0.5f));
        // The row fans out slightly, from -0.45 to 0.45 radians. Kittens 2 and 5 are turned by
        // another 2.6, to about 2.51 and 3.05, so that their backs and capes face the camera.
        b.root->set_rotation({0.0f, (i - 2.5f) * 0.18f + (i % 3 == 2 ? 2.6f : 0.0f), 0.0f});
        tree.frame(1.0 / 60.0);
        // Gear first, then looks, then the helmets taken off, and only then the refresh: the view
        // dresses the body from the state it is given at that moment.
        const Kit& k = kits[i];
        auto c = test::geared(k.set, k.cape, k.weapon, k.offhand, k.upgrade, k.rarity);
        const Look& l = looks[i];
        c->fur = l.fur;
        c->pattern = l.pattern;
        c->eyes = l.eyes;
        c->sex = l.sex;
        c->tuft = l.tuft;
        if (i == 2) c->inventory.equipped.erase("head");  // shows the tuft
        if (i == 4) c->inventory.equipped.erase("head");
        b.view->refresh(*c);
        bodies.push_back(b);
        characters.push_back(c);
    }
    // Mid-animation: some walk, some attack, some idle.
    bodies[0].model->set_gait(1.0f, true);
    bodies[3].model->set_gait(2.0f, true);
    for (int f = 0; f < 70; ++f) {
        // Attacks start 30 frames before the end, half a second at this step, so the picture
        // catches them under way. Kitten 4 gets neither gait nor attack and stays idle.
        if (f == 40) {
            bodies[1].model->attack();
            bodies[2].model->attack();
            bodies[5].model->attack();
        }
        tree.frame(1.0 / 60.0);
    }

    Renderer renderer(std::make_unique<GlBackend>());
    renderer.set_window_size({1280, 720});
    ASSERT_EQ(renderer.draw(tree.root(), cam, tree.time()), "");
    const std::string path = std::string(VIRLA_BUILD_DIR) + "/character_lineup.png";
    EXPECT_EQ(renderer.save_png(path), "");
    // The sink refers to the local vector, so it is taken off once drawing is done and before the
    // lines are read.
    render_log::set_sink(nullptr);
    for (const auto& e : render_errors) ADD_FAILURE() << e;

    // Every kitten stands out from the grass at its chest.
    std::vector<uint8_t> px;
    glm::ivec2 size;
    ASSERT_TRUE(renderer.read_window(&px, &size));
    // Color of the picture where a world point lands, clamped to the edges. With a width of 1280,
    // pixel (10, 2) starts at byte (2 * 1280 + 10) * 4 = 10280.
    auto pixel = [&](const glm::vec3& p) {
        glm::vec2 sp = cam->unproject_position(p, glm::vec2(size));
        int x = std::clamp(static_cast<int>(sp.x), 0, size.x - 1), y = std::clamp(static_cast<int>(sp.y), 0, size.y - 1);
        size_t i = (static_cast<size_t>(y) * size.x + x) * 4;
        return glm::ivec3(px[i], px[i + 1], px[i + 2]);
    };
    // A point on the ground in front of the row, nearer to the camera than any kitten, so that
    // bare ground is sampled.
    const glm::ivec3 grass = pixel(glm::vec3(0.0f, 0.0f, 1.6f));
    for (const auto& b : bodies) {
        const glm::ivec3 c = pixel(b.root->global_position() + glm::vec3(0, 0.5f, 0));
        // The channel differences are summed: 12 + 10 + 9 = 31 passes and 30 does not. A body that
        // was not drawn would show the ground behind it and fail.
        EXPECT_GT(std::abs(c.x - grass.x) + std::abs(c.y - grass.y) + std::abs(c.z - grass.z), 30) << b.root->name();
    }
}

}  // namespace
}  // namespace virla
