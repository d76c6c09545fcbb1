// Decor drawn under the offscreen driver: grass and flowers on the ground, the horizon ring, a
// scatter around a keep-out zone.
#include <gtest/gtest.h>

#include <cmath>

#include "../vfx/render_probe.h"
#include "decor_fixture.h"
#include "engine/scene/scene_tree.h"
#include "game/scenery/grass_field.h"
#include "game/scenery/horizon.h"
#include "game/scenery/scatter.h"

extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libLLVM\nleak:libEGL_mesa\nleak:libgallium\n";
}

namespace virla {
namespace {

using test::Picture;
const glm::ivec2 SIZE{480, 320};
const Color SOIL{0.42f, 0.3f, 0.2f, 1.0f};

// Sky, sun and a flat soil-coloured ground.
struct Stage {
    SceneTree tree;
    Node3D* world = nullptr;
    Camera3D* cam = nullptr;
    std::shared_ptr<StandardMaterial> soil = StandardMaterial::make(SOIL);
    Stage(const glm::vec3& eye, const glm::vec3& target, float far = 400.0f) {
        // The day's fog colour, as day and night would publish it.
        ShaderGlobals::set("fog_color", glm::vec3(0.75f, 0.86f, 0.92f));
        world = tree.root()->make_child<Node3D>("World");
        tree.root()->make_child<WorldEnvironment>();
        auto* sun = world->make_child<DirectionalLight3D>();
        sun->set_transform(looking_at({0, 0, 0}, {-0.4f, -1.0f, -0.3f}));
        auto* ground = world->make_child<MeshInstance3D>("Ground");
        Surface s = primitives::plane(400, 400, 4);
        s.material = soil;
        ground->mesh = Mesh::from_surface(std::move(s));
        cam = world->make_child<Camera3D>();
        cam->set_transform(looking_at(eye, target));
        cam->lens.fov_degrees = 55.0f;
        cam->lens.far = far;
        cam->current = true;
    }
    Picture shot(const std::string& png = "") { return test::render(tree.root(), cam, 1.0, SIZE, png); }
    glm::vec2 screen(const glm::vec3& p) const { return cam->unproject_position(p, glm::vec2(SIZE)); }
};

bool soil_like(const glm::vec3& c) { return c.r > c.g && c.g > c.b && c.r < 0.75f; }
// The grass test's olive ground: duller and less green than the blades.
bool olive_like(const glm::vec3& c) { return c.g > c.b * 1.4f && c.g < c.r * 1.35f; }

// Share of pixels in a screen box that pass a test.
template <class F>
float share(const Picture& p, glm::ivec2 lo, glm::ivec2 hi, F f) {
    int n = 0, total = 0;
    for (int y = lo.y; y < hi.y; ++y)
        for (int x = lo.x; x < hi.x; ++x, ++total)
            if (f(p.at(x, y))) ++n;
    return total ? static_cast<float>(n) / total : 0.0f;
}

class DecorRender : public test::RenderTest {};

TEST_F(DecorRender, GrassCoversTheGroundWithFlowersAndSparesTheKeepOut) {
    Stage st({0, 1.7f, -5}, {0, 0, 3});
    st.soil->albedo = Color(0.36f, 0.42f, 0.2f, 1.0f);
    auto field = std::make_unique<GrassField>();
    field->keep_out = {{0.0f, 1.5f, 1.2f}};
    st.world->add_child(std::move(field));
    const Picture p = st.shot("decor_grass_field.png");
    // The ground in front of the viewer reads green, not soil.
    EXPECT_GT(share(p, {0, SIZE.y * 3 / 4}, {SIZE.x, SIZE.y}, test::reads_green), 0.5f);
    // Flower heads: light, yellow, pink or violet dots among the blades.
    auto flower = [](const glm::vec3& c) {
        return (c.r > 0.6f && c.r > c.g * 1.05f && c.b > 0.35f) || (c.r > 0.7f && c.g > 0.6f && c.b < 0.45f) ||
               test::reads_violet(c) || test::reads_light(c);
    };
    const float flowers = share(p, {0, SIZE.y / 2}, {SIZE.x, SIZE.y}, flower);
    EXPECT_GT(flowers, 0.001f);
    EXPECT_LT(flowers, 0.2f);
    // The keep-out zone stays bare soil.
    const glm::vec2 hole = st.screen({0, 0, 1.5f});
    EXPECT_GT(share(p, glm::ivec2(hole) - glm::ivec2(10, 4), glm::ivec2(hole) + glm::ivec2(10, 4), olive_like), 0.6f);
}

// With a camera the field places its plants on the CPU and hands each instance its plant;
// the picture is the one the shader draws placing every cell itself.
TEST_F(DecorRender, PlantsPlacedForTheCameraDrawAsTheShaderPlacesThem) {
    Stage st({0, 1.7f, -5}, {0, 0, 3});
    auto field = std::make_unique<GrassField>();
    field->keep_out = {{0.0f, 1.5f, 1.2f}};
    GrassField* g = st.world->add_child(std::move(field));
    st.cam->current = false;
    st.tree.frame(1.0 / 60.0);
    ASSERT_EQ(g->grass()->multimesh->drawn_count(), g->grass()->multimesh->instance_count());
    const Picture by_shader = st.shot();
    st.cam->current = true;
    st.tree.frame(1.0 / 60.0);
    ASSERT_LT(g->grass()->multimesh->drawn_count(), g->grass()->multimesh->instance_count());
    const Picture listed = st.shot("decor_grass_listed.png");
    int differ = 0, green = 0;
    for (int y = 0; y < SIZE.y; ++y)
        for (int x = 0; x < SIZE.x; ++x) {
            const glm::vec3 a = by_shader.at(x, y), b = listed.at(x, y);
            if (glm::length(a - b) > 0.08f) ++differ;
            if (test::reads_green(b)) ++green;
        }
    EXPECT_GT(green, SIZE.x * SIZE.y / 4);
    // A few blades may fall either side of a hash's rounding; the field is the same.
    EXPECT_LT(differ, SIZE.x * SIZE.y / 100);
}

TEST_F(DecorRender, HorizonRingsTheViewWithHillsAndRidges) {
    for (float yaw : {0.0f, 2.2f, 4.1f}) {
        SCOPED_TRACE(yaw);
        const glm::vec3 dir(std::cos(yaw), 0, std::sin(yaw));
        Stage st({0, 2, 0}, glm::vec3(0, 2, 0) + dir * 100.0f + glm::vec3(0, 8, 0), 900.0f);
        auto green = StandardMaterial::make(Color(0.32f, 0.55f, 0.24f, 1.0f));
        auto h = std::make_unique<Horizon>();
        h->ground_material = green;
        st.world->add_child(std::move(h));
        const Picture p = st.shot(yaw == 0.0f ? "decor_horizon.png" : "");
        // Hills: green in the band just above the flat ground's far edge.
        const glm::vec2 hill = st.screen(dir * 120.0f + glm::vec3(0, 4, 0));
        EXPECT_TRUE(test::reads_green(p.at(int(hill.x), int(hill.y)))) << test::str(p.at(int(hill.x), int(hill.y)));
        // The far ridge: above the hills and below its crest, a hazy blue apart from the sky.
        const glm::vec2 ridge = st.screen(dir * 420.0f + glm::vec3(0, Horizon::ridge_height({420, 58, 34, 1.7f}, yaw) - 6, 0));
        const glm::vec3 m = p.at(int(ridge.x), int(ridge.y));
        const glm::vec2 sky = st.screen(dir * 330.0f + glm::vec3(0, 200, 0));
        const glm::vec3 s = p.at(int(sky.x), std::max(2, int(sky.y)));
        EXPECT_GT(glm::length(m - s), 0.12f) << test::str(m) << " sky " << test::str(s);
        EXPECT_LT(m.r, m.b + 0.05f) << test::str(m);
    }
}

TEST_F(DecorRender, ScatterPlantsARingAroundItsKeepOut) {
    test::register_decor_models();
    Stage st({0, 26, 0.01f}, {0, 0, 0});
    auto s = std::make_unique<Scatter>();
    s->source = "test/decor/tree";
    s->count = 40;
    s->min_radius = 3;
    s->max_radius = 9;
    s->keep_out = {{6.0f, 0.0f, 3.0f}};
    s->wind_sway = 0.002f;
    Scatter* sc = st.world->add_child(std::move(s));
    const Picture p = st.shot("decor_scatter.png");
    // Crowns stand where copies are, none in the keep-out zone or the empty centre.
    int hits = 0;
    for (const auto& m : sc->transforms()) {
        const glm::vec2 at = st.screen(glm::vec3(m[3]) + glm::vec3(0, 2.5f * glm::length(glm::vec3(m[0])), 0));
        hits += test::reads_green(p.at(int(at.x), int(at.y))) ? 1 : 0;
    }
    EXPECT_GT(hits, 30);
    for (const glm::vec3& bare : {glm::vec3(0, 0, 0), glm::vec3(6, 0, 0)}) {
        const glm::vec2 at = st.screen(bare);
        EXPECT_TRUE(soil_like(p.at(int(at.x), int(at.y)))) << test::str(p.at(int(at.x), int(at.y)));
    }
}

}  // namespace
}  // namespace virla
