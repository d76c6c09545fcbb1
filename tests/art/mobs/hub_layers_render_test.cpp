// The shared mob look layers (night eyes, mist, alert marks, ground warnings, boss auras)
// drawn as instanced quads the way the hub fills them: a live instance shows its colour
// where it stands, one outside its life shows nothing.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/io/files.h"
#include "engine/render/camera_math.h"
#include "engine/render/gl_backend.h"
#include "engine/render/gl_context.h"
#include "engine/render/material.h"
#include "engine/render/multimesh.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"

namespace virla {
namespace {

struct Layer {
    const char* shader;
    Color color;
    glm::vec4 custom;  // birth, life or seconds, flag, 0
    float now;
    std::map<std::string, UniformValue> params;
};

// Each one mid-life at its "now": the eye glow needs no clock; the alert a "!" at 0.5 s;
// the warning half grown; the mist 0.4 s into a 1.25 s mote; the aura always on.
const std::vector<Layer> LAYERS = {
    {"game/mobs/mob_glow", Color(1.0f, 0.1f, 0.06f, 1.0f), {0, 0, 0, 0}, 0.0f, {{"billboard", 1.0f}}},
    {"game/mobs/mob_mist", Color(0.3f, 0.9f, 0.4f, 0.9f), {10.0f, 1.25f, 0.0f, 0.0f}, 10.4f, {}},
    {"game/mobs/mob_alert", Color(1.0f, 0.78f, 0.12f, 1.0f), {31.8f, 1.1f, 0.0f, 0.0f}, 0.3f, {}},
    {"game/mobs/mob_warn", Color(1.0f, 0.32f, 0.12f, 1.0f), {5.0f, 2.0f, 0.0f, 0.0f}, 6.0f, {}},
    {"game/mobs/mob_aura", Color(0.4f, 0.6f, 1.0f, 0.8f), {0, 0, 0, 0}, 0.0f, {}},
};

class HubLayers : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string err;
        context_ = GlContext::create(64, 64, false, "hub-layers", &err).release();
        if (!context_) skip_reason_ = err;
        Resources::set_root(VIRLA_SOURCE_DIR);
    }
    static void TearDownTestSuite() {
        delete context_;
        context_ = nullptr;
    }
    void SetUp() override {
        if (!context_) GTEST_SKIP() << "no GL context: " << skip_reason_;
    }
    static inline GlContext* context_ = nullptr;
    static inline std::string skip_reason_;
};

TEST_F(HubLayers, EachLayerShowsALiveInstanceInItsColourAndHidesADeadOne) {
    std::vector<std::string> render_errors;
    render_log::set_sink([&](const std::string& line) { render_errors.push_back(line); });
    SceneTree tree;
    auto* w = tree.root()->make_child<Node3D>("World");
    auto* env = w->make_child<WorldEnvironment>();
    env->environment->background = Environment::Background::COLOR;
    env->environment->background_color = Color(0.1f, 0.1f, 0.12f, 1.0f);
    auto* cam = w->make_child<Camera3D>();
    cam->set_transform(looking_at({0.0f, 0.0f, 8.0f}, {0.0f, 0.0f, 0.0f}));
    cam->lens.fov_degrees = 40.0f;
    cam->current = true;

    const float dx = 1.3f;
    for (size_t i = 0; i < LAYERS.size(); ++i) {
        const Layer& l = LAYERS[i];
        auto shader = Shader::load(l.shader);
        ASSERT_EQ(shader->error(), "") << l.shader;
        auto mat = ShaderMaterial::make(shader);
        for (const auto& [k, v] : l.params) mat->set_param(k, v);
        mat->set_param("now", l.now);
        auto mm = std::make_shared<MultiMesh>();
        Surface q = primitives::quad(1.0f, 1.0f);
        q.material = mat;
        mm->mesh = Mesh::from_surface(std::move(q));
        mm->set_instance_count(2);
        const float x = (static_cast<float>(i) - 2.0f) * dx;
        // The live instance above the middle line, the dead one (the hub's empty slot) below.
        mm->set_instance_transform(0, glm::translate(glm::mat4(1.0f), {x, 0.8f, 0.0f}));
        mm->set_instance_color(0, l.color);
        mm->set_instance_custom_data(0, l.custom);
        mm->set_instance_transform(1, glm::translate(glm::mat4(1.0f), {x, -0.8f, 0.0f}));
        mm->set_instance_color(1, l.color);
        mm->set_instance_custom_data(1, l.shader == std::string("game/mobs/mob_glow") || l.shader == std::string("game/mobs/mob_aura")
                                           ? l.custom
                                           : glm::vec4(-100.0f, 0.01f, 0.0f, 0.0f));
        if (l.shader == std::string("game/mobs/mob_glow") || l.shader == std::string("game/mobs/mob_aura"))
            mm->set_instance_color(1, Color(l.color.r, l.color.g, l.color.b, 0.0f));  // at alpha 0 it is off
        mm->set_custom_aabb(Aabb{{-300, -30, -300}, {600, 80, 600}});
        auto* node = w->make_child<MultiMeshInstance3D>(l.shader);
        node->multimesh = mm;
    }
    tree.frame(1.0 / 60.0);
    Renderer renderer(std::make_unique<GlBackend>());
    renderer.set_window_size({900, 500});
    ASSERT_EQ(renderer.draw(tree.root(), cam, tree.time()), "");
    EXPECT_EQ(renderer.save_png(std::string(VIRLA_BUILD_DIR) + "/mob_hub_layers.png"), "");
    EXPECT_TRUE(render_errors.empty()) << render_errors.front();
    render_log::set_sink(nullptr);
    std::vector<uint8_t> rgba;
    glm::ivec2 size;
    ASSERT_TRUE(renderer.read_window(&rgba, &size));

    // Mean colour and how far it is from the background, over a square around a world point.
    auto sample = [&](const glm::vec3& at, float* lift) {
        const glm::vec2 c = world_to_screen(cam->lens, cam->global_transform(), glm::vec2(size), at);
        glm::vec3 sum(0.0f);
        int n = 0;
        for (int y = static_cast<int>(c.y) - 25; y <= static_cast<int>(c.y) + 25; ++y)
            for (int x = static_cast<int>(c.x) - 25; x <= static_cast<int>(c.x) + 25; ++x) {
                const uint8_t* p = &rgba[(static_cast<size_t>(y) * size.x + x) * 4];
                sum += glm::vec3(p[0], p[1], p[2]) / 255.0f;
                ++n;
            }
        const glm::vec3 mean = sum / static_cast<float>(n);
        *lift = glm::length(mean - glm::vec3(0.1f, 0.1f, 0.12f));
        return mean;
    };
    for (size_t i = 0; i < LAYERS.size(); ++i) {
        const Layer& l = LAYERS[i];
        SCOPED_TRACE(l.shader);
        const float x = (static_cast<float>(i) - 2.0f) * dx;
        float live_lift = 0.0f, dead_lift = 0.0f;
        const glm::vec3 live = sample({x, 0.8f, 0.0f}, &live_lift);
        sample({x, -0.8f, 0.0f}, &dead_lift);
        EXPECT_GT(live_lift, 0.05f);
        EXPECT_LT(dead_lift, 0.01f);
        // Its strongest channel is the instance colour's.
        const glm::vec3 want(l.color.r, l.color.g, l.color.b);
        auto strongest = [](const glm::vec3& v) { return v.x >= v.y && v.x >= v.z ? 0 : (v.y >= v.z ? 1 : 2); };
        EXPECT_EQ(strongest(live - glm::vec3(0.1f, 0.1f, 0.12f)), strongest(want));
    }
}

}  // namespace
}  // namespace virla
