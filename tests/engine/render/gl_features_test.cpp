// GL drawing of the newer renderer features: views in the interface, multisampled views,
// global textures on their own units, half-float tables, many omni lights, shader skies.
#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <memory>

#include "engine/io/files.h"
#include "engine/render/gl_backend.h"
#include "engine/render/gl_context.h"
#include "engine/render/gl_shaders.h"
#include "engine/render/renderer.h"
#include "engine/render/text_raster.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/gl_canvas.h"
#include "engine/ui/gui.h"

namespace virla {
namespace {

class GlFeatures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string err;
        context_ = GlContext::create(64, 64, false, "render-features", &err).release();
        if (!context_) skip_reason_ = err;
        Resources::set_root(VIRLA_SOURCE_DIR);
    }
    void SetUp() override {
        if (!context_) GTEST_SKIP() << "no GL context: " << skip_reason_;
        context_->make_current();
        gl_shaders::set_es(false);
        renderer_ = std::make_unique<Renderer>(std::make_unique<GlBackend>());
        renderer_->set_window_size({W, H});
        root_ = std::make_unique<Node3D>("Root");
        ShaderGlobals::clear();
    }
    void TearDown() override {
        ShaderGlobals::clear();
        renderer_.reset();
    }

    Camera3D* camera(Node* parent, const glm::vec3& eye, const glm::vec3& at) {
        auto* c = parent->make_child<Camera3D>();
        c->set_transform(looking_at(eye, at));
        c->current = true;
        return c;
    }
    static std::shared_ptr<StandardMaterial> flat(Color c) {
        auto m = StandardMaterial::make(c);
        m->unshaded = true;
        return m;
    }
    MeshInstance3D* add_mesh(Node* parent, Surface s, MaterialPtr m, const glm::vec3& at) {
        auto* mi = parent->make_child<MeshInstance3D>();
        s.material = std::move(m);
        mi->mesh = Mesh::from_surface(std::move(s));
        mi->set_position(at);
        return mi;
    }
    void black_background(Node* parent) {
        auto* env = parent->make_child<WorldEnvironment>();
        env->environment->background = Environment::Background::COLOR;
        env->environment->background_color = Color(0.0f, 0.0f, 0.0f, 1.0f);
    }
    void draw(const std::string& png = "") {
        ASSERT_EQ(renderer_->draw(root_.get()), "");
        ASSERT_TRUE(renderer_->read_window(&px_, &size_));
        if (!png.empty()) {
            EXPECT_EQ(renderer_->save_png(std::string(VIRLA_BUILD_DIR) + "/render/" + png), "");
        }
    }
    glm::vec4 at(int x, int y) const { return at(px_, size_, x, y); }
    static glm::vec4 at(const std::vector<uint8_t>& px, glm::ivec2 size, int x, int y) {
        size_t i = (static_cast<size_t>(y) * size.x + x) * 4;
        return glm::vec4(px[i], px[i + 1], px[i + 2], px[i + 3]) / 255.0f;
    }
    // A grey floor seen from above under a straight-down sun with full shadows, and a 2 m box
    // (red) at `box` that casts only its shadow; returns the sun.
    DirectionalLight3D* shadow_stage(const glm::vec3& box) {
        stage_cam_ = camera(root_.get(), {0.0f, 12.0f, 0.01f}, {0.0f, 0.0f, 0.0f});
        stage_cam_->lens.fov_degrees = 60.0f;
        auto* env = root_->make_child<WorldEnvironment>();
        env->environment->background = Environment::Background::COLOR;
        env->environment->ambient_energy = 0.3f;
        auto* sun = root_->make_child<DirectionalLight3D>();
        sun->set_transform(looking_at(glm::vec3(0.0f), {0.0f, -1.0f, 0.0f}));
        sun->shadow_enabled = true;
        sun->shadow_opacity = 1.0f;
        add_mesh(root_.get(), primitives::plane(20.0f, 20.0f), StandardMaterial::make(Color(0.8f, 0.8f, 0.8f, 1.0f)), {0, 0, 0});
        add_mesh(root_.get(), primitives::box(glm::vec3(2.0f)), StandardMaterial::make(Color(1.0f, 0.0f, 0.0f, 1.0f)), box)
            ->shadows_only = true;
        return sun;
    }
    // The drawn pixel where a world point lands through the stage's camera.
    glm::vec4 at_world(const glm::vec3& p) const {
        const glm::vec2 s = stage_cam_->unproject_position(p, glm::vec2(size_));
        return at(static_cast<int>(s.x), static_cast<int>(s.y));
    }
    // A view of its own world: red above, green below.
    SubViewport* red_green_view(Node* parent, int msaa) {
        auto* view = parent->make_child<SubViewport>();
        view->size = {40, 30};
        view->msaa = msaa;
        camera(view, {0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 0.0f});
        add_mesh(view, primitives::quad(8.0f, 4.0f), flat(Color(1.0f, 0.0f, 0.0f, 1.0f)), {0, 2.0f, 0});
        add_mesh(view, primitives::quad(8.0f, 4.0f), flat(Color(0.0f, 1.0f, 0.0f, 1.0f)), {0, -2.0f, 0});
        return view;
    }

    static constexpr int W = 160, H = 120;
    static inline GlContext* context_ = nullptr;
    static inline std::string skip_reason_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<Node3D> root_;
    std::vector<uint8_t> px_;
    Camera3D* stage_cam_ = nullptr;
    glm::ivec2 size_{0};
};

// The interface draws a view's picture upright, at its own size, not black.
TEST_F(GlFeatures, InterfaceDrawsAViewsPictureUpright) {
    SubViewport* view = red_green_view(root_.get(), 1);
    camera(root_.get(), {0, 0, 5}, {0, 0, 0});
    ASSERT_EQ(renderer_->draw(root_.get()), "");
    EXPECT_EQ(view->texture()->width(), 40);
    EXPECT_EQ(view->texture()->height(), 30);

    SceneTree tree;
    Gui gui(&tree);
    gui.set_screen_size({100.0f, 80.0f});
    auto* layer = tree.root()->add_child(std::make_unique<CanvasLayer>("Hud", 1));
    auto* rect = layer->add_child(std::make_unique<TextureRect>("Portrait", view->texture()));
    rect->set_position({10.0f, 10.0f});
    rect->set_size({80.0f, 60.0f});
    GlCanvasRenderer canvas;
    ASSERT_EQ(canvas.init(), "");
    std::vector<uint8_t> px;
    ASSERT_EQ(render_gui_to_pixels(gui, canvas, {100, 80}, Color(0.0f, 0.0f, 1.0f, 1.0f), &px), "");
    glm::vec4 top = at(px, {100, 80}, 50, 20), bottom = at(px, {100, 80}, 50, 60), outside = at(px, {100, 80}, 4, 4);
    EXPECT_GT(top.r, 0.8f) << "red half above";
    EXPECT_LT(top.g, 0.2f);
    EXPECT_GT(bottom.g, 0.8f) << "green half below";
    EXPECT_LT(bottom.r, 0.2f);
    EXPECT_GT(outside.b, 0.8f) << "the clear colour around the panel";

    // The view's own read-back has the same rows.
    std::vector<uint8_t> vp;
    glm::ivec2 vs;
    ASSERT_TRUE(renderer_->read_viewport(*view, &vp, &vs));
    EXPECT_GT(at(vp, vs, 20, 3).r, 0.8f);
    EXPECT_GT(at(vp, vs, 20, 26).g, 0.8f);
}

// Four samples a pixel smooth a slanted edge: pixels along it mix both colours.
TEST_F(GlFeatures, MultisampledViewsSmoothEdges) {
    auto mixed_pixels = [&](int msaa) {
        auto root = std::make_unique<Node3D>("R");
        auto* view = root->make_child<SubViewport>();
        view->size = {64, 64};
        view->msaa = msaa;
        camera(view, {0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, 0.0f});
        black_background(view);
        auto* tri = add_mesh(view, primitives::quad(2.0f, 2.0f), flat(Color(1.0f)), {0, 0, 0});
        tri->set_transform(glm::rotate(glm::mat4(1.0f), 0.4f, glm::vec3(0, 0, 1)));
        EXPECT_EQ(renderer_->draw_viewport(*view), "");
        std::vector<uint8_t> px;
        glm::ivec2 s;
        EXPECT_TRUE(renderer_->read_viewport(*view, &px, &s));
        int mixed = 0;
        for (size_t i = 0; i < px.size(); i += 4)
            if (px[i] > 40 && px[i] < 215) ++mixed;
        return mixed;
    };
    EXPECT_EQ(mixed_pixels(1), 0) << "one sample: every pixel is in or out";
    EXPECT_GT(mixed_pixels(4), 40) << "four samples: the edge pixels are blends";
}

// A shader reading its own texture and a global one sees each on its own unit, and a view
// with its own world reads its own globals.
TEST_F(GlFeatures, GlobalTexturesKeepTheirOwnUnitsAndViewsTheirOwnGlobals) {
    auto shader = Shader::from_source("test/two_textures", R"(
#render unshaded
uniform sampler2D own_tex;
uniform sampler2D world_tex;
#fragment
void fragment_main(inout SurfaceOut s) {
    s.albedo = vec3(texture(own_tex, v_uv).r, 0.0, texture(world_tex, v_uv).b);
}
)");
    ASSERT_EQ(shader->error(), "");
    auto mat = ShaderMaterial::make(shader);
    mat->set_param("own_tex", Texture::create(2, 2, Color(1.0f, 0.0f, 0.0f, 1.0f)));
    ShaderGlobals::set("world_tex", Texture::create(2, 2, Color(0.0f, 0.0f, 1.0f, 1.0f)));
    camera(root_.get(), {0, 0, 3}, {0, 0, 0});
    black_background(root_.get());
    add_mesh(root_.get(), primitives::quad(8.0f, 8.0f), mat, {0, 0, 0});
    // The same material in a view of its own world, whose global texture is green-free black.
    auto* view = root_->make_child<SubViewport>();
    view->size = {16, 16};
    view->shader_globals["world_tex"] = Texture::create(2, 2, Color(0.0f, 0.0f, 0.0f, 1.0f));
    camera(view, {0, 0, 3}, {0, 0, 0});
    black_background(view);
    add_mesh(view, primitives::quad(8.0f, 8.0f), mat, {0, 0, 0});
    draw();
    glm::vec4 c = at(W / 2, H / 2);
    EXPECT_GT(c.r, 0.9f) << "the material's texture";
    EXPECT_GT(c.b, 0.9f) << "the global texture, not the material's again";
    std::vector<uint8_t> vp;
    glm::ivec2 vs;
    ASSERT_TRUE(renderer_->read_viewport(*view, &vp, &vs));
    EXPECT_GT(at(vp, vs, 8, 8).r, 0.9f);
    EXPECT_LT(at(vp, vs, 8, 8).b, 0.1f) << "the view's own global";
}

// A global value reaches a shader that gives the same uniform a default of its own; the
// material's own value still wins over both, and the default serves when neither is set.
TEST_F(GlFeatures, GlobalValuesWinOverAShadersDefault) {
    auto shader = Shader::from_source("test/global_default", R"(
#render unshaded
uniform float world_level = 0.1;
uniform float own_level = 0.3;
#fragment
void fragment_main(inout SurfaceOut s) {
    s.albedo = vec3(world_level, own_level, 0.0);
}
)");
    ASSERT_EQ(shader->error(), "");
    ShaderGlobals::set("world_level", 0.9f);
    auto plain = ShaderMaterial::make(shader);
    auto own = ShaderMaterial::make(shader);
    own->set_param("world_level", 0.5f);
    camera(root_.get(), {0, 0, 3}, {0, 0, 0});
    black_background(root_.get());
    add_mesh(root_.get(), primitives::quad(2.0f, 4.0f), plain, {-1.5f, 0, 0});
    add_mesh(root_.get(), primitives::quad(2.0f, 4.0f), own, {1.5f, 0, 0});
    draw();
    glm::vec4 left = at(W / 4, H / 2), right = at(3 * W / 4, H / 2);
    EXPECT_NEAR(left.r, 0.9f, 0.02f) << "the global, not the shader's 0.1";
    EXPECT_NEAR(left.g, 0.3f, 0.02f) << "the default where nothing else is set";
    EXPECT_NEAR(right.r, 0.5f, 0.02f) << "the material's own value";
}

// A 2D sampler that nothing sets never points at the shadow map's unit (WebGL refuses a draw
// that reads one unit as both a 2D and a shadow sampler).
TEST_F(GlFeatures, AnUnsetSamplerKeepsOffTheShadowMapsUnit) {
    auto shader = Shader::from_source("test/unset_sampler", R"(
uniform sampler2D never_set;
#fragment
void fragment_main(inout SurfaceOut s) {
    s.albedo = vec3(0.2) + texture(never_set, v_uv).rgb * 0.01;
}
)");
    ASSERT_EQ(shader->error(), "");
    auto* sun = root_->make_child<DirectionalLight3D>();
    sun->set_transform(looking_at(glm::vec3(0.0f), {0.0f, -1.0f, 0.0f}));
    sun->shadow_enabled = true;
    camera(root_.get(), {0, 0, 3}, {0, 0, 0});
    black_background(root_.get());
    add_mesh(root_.get(), primitives::quad(2.0f, 2.0f), ShaderMaterial::make(shader), {0, 0, 0});
    draw();
    GLint prog = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &prog);
    ASSERT_NE(prog, 0);
    const GLint where = glGetUniformLocation(static_cast<GLuint>(prog), "never_set");
    ASSERT_GE(where, 0) << "the last program drawn is the quad's";
    GLint unit = -1;
    glGetUniformiv(static_cast<GLuint>(prog), where, &unit);
    EXPECT_NE(unit, 0);
}

// A material with more textures than its units leaves the global textures' units alone.
TEST_F(GlFeatures, MaterialTexturesPastTheirUnitsDoNotTakeAGlobalOne) {
    auto shader = Shader::from_source("test/many_textures", R"(
#render unshaded
uniform sampler2D t0;
uniform sampler2D t1;
uniform sampler2D t2;
uniform sampler2D t3;
uniform sampler2D t4;
uniform sampler2D t5;
uniform sampler2D t6;
uniform sampler2D world_tex;
#fragment
void fragment_main(inout SurfaceOut s) {
    vec4 sum = texture(t0, v_uv) + texture(t1, v_uv) + texture(t2, v_uv) + texture(t3, v_uv) +
               texture(t4, v_uv) + texture(t5, v_uv) + texture(t6, v_uv);
    s.albedo = vec3(0.0, sum.g / 6.0, texture(world_tex, v_uv).b);
}
)");
    ASSERT_EQ(shader->error(), "");
    auto mat = ShaderMaterial::make(shader);
    for (int i = 0; i < 6; ++i) mat->set_param("t" + std::to_string(i), Texture::create(2, 2, Color(0.0f, 1.0f, 0.0f, 1.0f)));
    mat->set_param("t6", Texture::create(2, 2, Color(1.0f, 0.0f, 0.0f, 1.0f)));
    ShaderGlobals::set("world_tex", Texture::create(2, 2, Color(0.0f, 0.0f, 1.0f, 1.0f)));
    camera(root_.get(), {0, 0, 3}, {0, 0, 0});
    black_background(root_.get());
    add_mesh(root_.get(), primitives::quad(8.0f, 8.0f), mat, {0, 0, 0});
    draw();
    glm::vec4 c = at(W / 2, H / 2);
    EXPECT_GT(c.g, 0.9f) << "the six textures of the material's units";
    EXPECT_GT(c.b, 0.9f) << "the global texture is still blue";
}

// A shadows-only box is not in the picture, yet its shadow falls on the floor under it.
TEST_F(GlFeatures, ShadowsOnlyObjectsLeaveTheirShadowAndNothingElse) {
    shadow_stage({-3.0f, 2.0f, 0.0f});
    add_mesh(root_.get(), primitives::box(glm::vec3(2.0f)), StandardMaterial::make(Color(1.0f, 0.0f, 0.0f, 1.0f)),
             {3.0f, 2.0f, 0.0f});
    draw("shadows_only.png");
    glm::vec4 under_hidden = at_world({-3.0f, 0.0f, 0.0f}), open = at_world({0.0f, 0.0f, 3.5f}),
              seen = at_world({3.0f, 3.0f, 0.0f});
    EXPECT_GT(seen.r, seen.g + 0.3f) << "the ordinary box is drawn red";
    EXPECT_LT(std::abs(under_hidden.r - under_hidden.g), 0.05f) << "no red where the shadows-only box stands";
    EXPECT_LT(under_hidden.g, open.g - 0.15f) << "its shadow darkens the floor";
}

// The sun's own shadow map size (or the backend's when 0) still puts a box's shadow under it
// and leaves the open floor lit.
TEST_F(GlFeatures, ShadowFallsAtEveryShadowMapSize) {
    for (int size : {0, 512, 1024}) {
        SCOPED_TRACE(size);
        root_ = std::make_unique<Node3D>("Root");
        shadow_stage({-3.0f, 2.0f, 0.0f})->shadow_map_size = size;
        draw();
        glm::vec4 under = at_world({-3.0f, 0.0f, 0.0f}), open = at_world({3.0f, 0.0f, 0.0f});
        EXPECT_LT(under.g, open.g - 0.15f) << "the shadow darkens the floor under the box";
        EXPECT_GT(open.g, 0.3f) << "the open floor stays lit";
    }
}

// Half-float tables keep values above one and below zero.
TEST_F(GlFeatures, HalfFloatTablesKeepValuesOutsideZeroToOne) {
    auto table = Texture::create_half_float(2, 1);
    table->set_value(0, 0, glm::vec4(3.0f, -2.0f, 0.25f, 1.0f));
    table->set_value(1, 0, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    auto shader = Shader::from_source("test/table", R"(
#render unshaded
uniform sampler2D table;
#fragment
void fragment_main(inout SurfaceOut s) {
    vec4 v = texelFetch(table, ivec2(0, 0), 0);
    s.albedo = vec3(v.r / 4.0, -v.g / 4.0, v.b);
}
)");
    ASSERT_EQ(shader->error(), "");
    auto mat = ShaderMaterial::make(shader);
    mat->set_param("table", table);
    camera(root_.get(), {0, 0, 3}, {0, 0, 0});
    black_background(root_.get());
    add_mesh(root_.get(), primitives::quad(8.0f, 8.0f), mat, {0, 0, 0});
    draw();
    glm::vec4 c = at(W / 2, H / 2);
    EXPECT_NEAR(c.r, 0.75f, 0.02f);
    EXPECT_NEAR(c.g, 0.5f, 0.02f);
    EXPECT_NEAR(c.b, 0.25f, 0.02f);
}

// Sixteen lamps in a row, each over its own floor tile: each lights the floor under it, the
// ninth and later ones too, and the floor between two lamps stays darker.
TEST_F(GlFeatures, EveryOmniLightLightsTheGroundNearIt) {
    renderer_->set_window_size({320, 80});
    auto* cam = camera(root_.get(), {0.0f, 30.0f, 0.01f}, {0.0f, 0.0f, 0.0f});
    cam->lens.fov_degrees = 70.0f;
    auto* env = root_->make_child<WorldEnvironment>();
    env->environment->background = Environment::Background::COLOR;
    env->environment->ambient_energy = 0.05f;
    auto floor = StandardMaterial::make(Color(0.8f, 0.8f, 0.8f, 1.0f));
    std::vector<float> xs;
    for (int i = 0; i < 16; ++i) {
        float x = -37.5f + 5.0f * i;
        xs.push_back(x);
        add_mesh(root_.get(), primitives::plane(5.0f, 10.0f), floor, {x, 0, 0});
        auto* l = root_->make_child<OmniLight3D>();
        l->set_position({x, 1.0f, 0.0f});
        l->range = 2.4f;
        l->color = Color(1.0f, 0.7f, 0.4f, 1.0f);
        l->energy = 2.0f;
    }
    draw("many_omni_lights.png");
    ASSERT_EQ(renderer_->last_frame().omni.size(), 16u);
    auto red_at = [&](float x) {
        glm::vec2 p = cam->unproject_position({x, 0.0f, 0.0f}, glm::vec2(size_));
        return at(std::clamp(static_cast<int>(p.x), 0, size_.x - 1), std::clamp(static_cast<int>(p.y), 0, size_.y - 1)).r;
    };
    for (size_t i = 0; i < xs.size(); ++i) {
        float under = red_at(xs[i]);
        EXPECT_GT(under, 0.3f) << "lamp " << i;
        if (i + 1 < xs.size()) {
            EXPECT_LT(red_at(xs[i] + 2.5f), under - 0.15f) << "between " << i;
        }
    }
}

// The day and night sky shader: zenith colour up high, horizon colour at the horizon,
// the "below" colour under it, and the sun disc where the sun is.
TEST_F(GlFeatures, ShaderSkyDrawsItsParameters) {
    renderer_->set_window_size({160, 160});
    auto* cam = camera(root_.get(), {0, 0, 0}, {0, 0, -1});
    cam->lens.fov_degrees = 90.0f;
    auto* env = root_->make_child<WorldEnvironment>();
    auto shader = Shader::load("sky/day_night");
    ASSERT_EQ(shader->error(), "");
    EXPECT_TRUE(shader->flags().sky);
    auto sky = ShaderMaterial::make(shader);
    sky->set_param("zenith_color", glm::vec3(0.0f, 0.0f, 1.0f));
    sky->set_param("horizon_color", glm::vec3(1.0f, 0.0f, 0.0f));
    sky->set_param("below_color", glm::vec3(0.0f, 1.0f, 0.0f));
    sky->set_param("cloud_coverage", 0.0f);
    sky->set_param("sun_direction", glm::normalize(glm::vec3(0.3f, 0.3f, -1.0f)));
    sky->set_param("sun_color", glm::vec3(1.0f, 1.0f, 1.0f));
    sky->set_param("sun_alpha", 1.0f);
    env->environment->sky_material = sky;
    draw("shader_sky.png");
    glm::vec4 top = at(80, 3), horizon = at(80, 81), below = at(80, 150);
    EXPECT_GT(top.b, top.r) << "toward the zenith";
    EXPECT_GT(horizon.r, 0.8f) << "the horizon colour";
    EXPECT_GT(below.g, 0.8f) << "below the horizon";
    glm::vec2 sun = cam->unproject_position(glm::normalize(glm::vec3(0.3f, 0.3f, -1.0f)) * 10.0f, glm::vec2(size_));
    glm::vec4 disc = at(static_cast<int>(sun.x), static_cast<int>(sun.y));
    EXPECT_GT(disc.r, 0.9f);
    EXPECT_GT(disc.g, 0.9f);
    EXPECT_GT(disc.b, 0.9f) << "the sun disc is white here";
}

// The night and weather parameters of the sky shader, each against the same sky without it:
// both moons where they stand, stars, clouds in the cloud colour, the glow around the sun.
TEST_F(GlFeatures, ShaderSkyMoonsStarsCloudsAndGlow) {
    renderer_->set_window_size({160, 160});
    auto* cam = camera(root_.get(), {0, 0, 0}, {0, 0, -1});
    cam->lens.fov_degrees = 90.0f;
    auto* env = root_->make_child<WorldEnvironment>();
    auto shader = Shader::load("sky/day_night");
    ASSERT_EQ(shader->error(), "");
    auto sky = ShaderMaterial::make(shader);
    env->environment->sky_material = sky;
    const glm::vec3 moon_a = glm::normalize(glm::vec3(0.3f, 0.35f, -1.0f));
    const glm::vec3 moon_b = glm::normalize(glm::vec3(-0.3f, 0.35f, -1.0f));
    auto base = [&] {
        sky->set_param("zenith_color", glm::vec3(0.0f, 0.0f, 0.3f));
        sky->set_param("horizon_color", glm::vec3(0.1f, 0.1f, 0.1f));
        sky->set_param("below_color", glm::vec3(0.0f));
        sky->set_param("cloud_lit_color", glm::vec3(1.0f, 0.0f, 0.0f));
        sky->set_param("cloud_shade_color", glm::vec3(1.0f, 0.0f, 0.0f));
        sky->set_param("cloud_coverage", 0.0f);
        sky->set_param("sun_direction", glm::normalize(glm::vec3(0.0f, 0.05f, -1.0f)));
        sky->set_param("sun_color", glm::vec3(1.0f, 0.6f, 0.2f));
        sky->set_param("sun_alpha", 0.0f);
        sky->set_param("glow_amount", 0.0f);
        sky->set_param("moon_a_direction", moon_a);
        sky->set_param("moon_b_direction", moon_b);
        sky->set_param("moon_alpha", 0.0f);
        sky->set_param("star_alpha", 0.0f);
    };
    auto pixel_toward = [&](const glm::vec3& dir) {
        glm::vec2 p = cam->unproject_position(dir * 10.0f, glm::vec2(size_));
        return glm::vec3(at(static_cast<int>(p.x), static_cast<int>(p.y)));
    };
    // Pixels of the upper part of the picture brighter than the night sky.
    auto bright_pixels_above = [&] {
        int n = 0;
        for (int y = 0; y < size_.y * 2 / 5; ++y)
            for (int x = 0; x < size_.x; ++x)
                if (at(x, y).r > 0.4f) ++n;
        return n;
    };
    auto mean_red_above = [&] {
        float sum = 0.0f;
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 160; ++x) sum += at(x, y).r;
        return sum / (70.0f * 160.0f);
    };
    base();
    draw();
    const glm::vec3 between = glm::normalize(glm::vec3(0.0f, 0.35f, -1.0f));
    const glm::vec3 plain_a = pixel_toward(moon_a), plain_between = pixel_toward(between);
    const glm::vec3 plain_glow = pixel_toward(glm::normalize(glm::vec3(0.1f, 0.05f, -1.0f)));
    EXPECT_LT(plain_a.r, 0.2f);
    EXPECT_EQ(bright_pixels_above(), 0);

    sky->set_param("moon_alpha", 1.0f);
    draw("shader_sky_moons.png");
    glm::vec3 a = pixel_toward(moon_a), b = pixel_toward(moon_b);
    EXPECT_GT(a.r, 0.8f) << "the first moon";
    EXPECT_GT(a.b, a.r - 0.02f) << "the first moon is bluish white";
    EXPECT_GT(b.r, 0.8f) << "the second moon";
    EXPECT_GT(b.r, b.b + 0.1f) << "the second moon is warmer";
    EXPECT_LT(glm::length(pixel_toward(between) - plain_between), 0.02f) << "the sky between the moons";

    // Stars are points a few pixels wide at screen sizes: a larger picture for them.
    base();
    renderer_->set_window_size({640, 640});
    draw();
    EXPECT_EQ(bright_pixels_above(), 0);
    sky->set_param("star_alpha", 1.0f);
    draw("shader_sky_stars.png");
    EXPECT_GT(bright_pixels_above(), 10) << "stars";
    renderer_->set_window_size({160, 160});

    base();
    sky->set_param("cloud_coverage", 1.0f);
    draw();
    EXPECT_GT(mean_red_above(), 0.3f) << "clouds in their colour";

    base();
    sky->set_param("glow_amount", 1.0f);
    draw();
    glm::vec3 glow = pixel_toward(glm::normalize(glm::vec3(0.1f, 0.05f, -1.0f)));
    EXPECT_GT(glow.r, plain_glow.r + 0.2f) << "the glow around the sun";
    EXPECT_GT(glow.r, glow.b) << "in the sun's colour";
}

// Light adds up in linear light and the lit surface is written out as sRGB: a white floor
// under ambient light alone shows the sRGB of the ambient's linear value, one light of half
// energy is not half as bright on screen, and the exposure scales the light before encoding.
TEST_F(GlFeatures, LightingAddsInLinearLightAndIsWrittenOutAsSrgb) {
    camera(root_.get(), {0.0f, 6.0f, 0.01f}, {0.0f, 0.0f, 0.0f});
    auto* env = root_->make_child<WorldEnvironment>();
    env->environment->background = Environment::Background::COLOR;
    add_mesh(root_.get(), primitives::plane(20.0f, 20.0f), StandardMaterial::make(Color(1.0f, 1.0f, 1.0f, 1.0f)), {0, 0, 0});
    const auto floor_at = [&](float ambient, const Color& tint, float exposure) {
        env->environment->ambient_color = tint;
        env->environment->ambient_energy = ambient;
        env->environment->exposure = exposure;
        draw();
        return at(W / 2, H / 2);
    };
    // A flat floor facing up gets the hemisphere's full 1.1 of the ambient.
    const struct {
        float energy;
        Color tint;
        float exposure;
        float linear_red;  // what the floor gets, in linear light
    } cases[] = {
        {0.25f, Color(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0.25f * 1.1f},
        {0.5f, Color(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0.5f * 1.1f},
        {0.25f, Color(1.0f, 1.0f, 1.0f, 1.0f), 2.0f, 0.5f * 1.1f},
        {0.8f, Color(0.5f, 0.5f, 0.5f, 1.0f), 1.0f, 0.8f * 0.214f * 1.1f},
    };
    for (const auto& c : cases) {
        const glm::vec4 p = floor_at(c.energy, c.tint, c.exposure);
        EXPECT_NEAR(p.r, linear_to_srgb(c.linear_red), 0.02f) << c.energy << " x " << c.exposure;
    }
    // A moonlit night of a quarter of the light is still about half as bright on screen.
    EXPECT_GT(floor_at(0.25f, Color(1.0f, 1.0f, 1.0f, 1.0f), 1.0f).r, 0.5f);
    // Unshaded surfaces keep their colour whatever the light.
    add_mesh(root_.get(), primitives::plane(20.0f, 20.0f), flat(Color(0.5f, 0.25f, 0.75f, 1.0f)), {0, 0.1f, 0});
    const glm::vec4 u = floor_at(0.1f, Color(1.0f, 1.0f, 1.0f, 1.0f), 3.0f);
    EXPECT_NEAR(u.r, 0.5f, 0.01f);
    EXPECT_NEAR(u.g, 0.25f, 0.01f);
    EXPECT_NEAR(u.b, 0.75f, 0.01f);
}

// Rows of the picture holding any bright pixel: a label's height on screen.
int lit_rows(const std::vector<uint8_t>& px, glm::ivec2 size) {
    int top = size.y, bottom = -1;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            if (px[(static_cast<size_t>(y) * size.x + x) * 4] > 128) top = std::min(top, y), bottom = std::max(bottom, y);
    return bottom < top ? 0 : bottom - top + 1;
}

// A 3D text is font size x pixel size metres tall in the world: capitals of a 100 px font at
// 0.01 m a pixel stand 0.73 m, seen at the distance that makes that so many pixels.
TEST_F(GlFeatures, TextStandsAsTallAsItsFontTimesItsPixelSize) {
    black_background(root_.get());
    auto* c = camera(root_.get(), {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f});
    c->lens.fov_degrees = 60.0f;
    auto* l = root_->make_child<Label3D>();
    l->set_text("HHH");
    l->set_font_size(100);
    l->set_outline_size(0);
    l->pixel_size = 0.01f;
    draw();
    const float px_per_m = H / (2.0f * 10.0f * std::tan(glm::radians(30.0f)));
    EXPECT_NEAR(lit_rows(px_, size_), 0.729f * px_per_m, 1.5f);
}

// Several lines: line breaks and a wrap width break the text, each line no wider than the
// width (a longer word stands alone), and the picture grows by a line height per line.
TEST_F(GlFeatures, TextWrapsToItsWidthAndBreaksAtLineBreaks) {
    auto* l = root_->make_child<Label3D>();
    l->set_font_size(20);
    l->set_outline_size(0);
    l->set_text("Hola");
    ASSERT_TRUE(l->refresh()) << l->error();
    const glm::ivec2 one = l->image_size();
    l->set_text("Hola\nmundo");
    ASSERT_TRUE(l->refresh());
    EXPECT_EQ(l->lines(), (std::vector<std::string>{"Hola", "mundo"}));
    const glm::ivec2 two = l->image_size();
    EXPECT_GT(two.y, one.y * 3 / 2);
    l->set_text("Buenas tardes, gatito viajero: la fogata te espera");
    l->set_width(120.0f);
    ASSERT_TRUE(l->refresh());
    const std::vector<std::string> lines = l->lines();
    ASSERT_GE(lines.size(), 3u);
    std::string joined;
    for (const auto& line : lines) {
        EXPECT_LE(TextRaster::render(line, 20, 0, Color(1), Color(0))->width(), 120 + 2) << line;
        joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(joined, "Buenas tardes, gatito viajero: la fogata te espera");
    EXPECT_LE(l->image_size().x, 120 + 2);
    EXPECT_GT(l->image_size().y, one.y * static_cast<int>(lines.size()) * 3 / 4);
    l->set_width(60.0f);
    l->set_text("Desafortunadamente no");
    EXPECT_EQ(l->lines(), (std::vector<std::string>{"Desafortunadamente", "no"}));
    // Lines are centred in the widest: the short one starts well in from the left edge.
    TexturePtr centred = TextRaster::render("Ii\nDesafortunadamente", 20, 0, Color(1), Color(0));
    TexturePtr left = TextRaster::render("Ii\nDesafortunadamente", 20, 0, Color(1), Color(0), "", nullptr,
                                         {0.0f, TextRaster::Align::LEFT, 0});
    ASSERT_TRUE(centred && left);
    const auto first_lit_column = [](const TexturePtr& t, int rows) {
        for (int x = 0; x < t->width(); ++x)
            for (int y = 0; y < rows; ++y)
                if (t->pixel(x, y).a > 0.5f) return x;
        return t->width();
    };
    const int top = centred->height() / 2;
    EXPECT_LT(first_lit_column(left, top), 5);
    EXPECT_GT(first_lit_column(centred, top), centred->width() / 3);
    EXPECT_LT(first_lit_column(centred, top), centred->width() / 2);
}

// A fixed-size text is as tall on screen near and far; an ordinary one shrinks with distance.
TEST_F(GlFeatures, FixedSizeTextKeepsItsSizeOnScreen) {
    black_background(root_.get());
    camera(root_.get(), {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f})->lens.fov_degrees = 60.0f;
    auto* l = root_->make_child<Label3D>();
    l->set_text("HHH");
    l->set_font_size(40);
    l->set_outline_size(0);
    l->pixel_size = 0.004f;
    l->fixed_size = true;
    const auto rows_at = [&](float d) {
        l->set_position({0.0f, 0.0f, -d});
        draw();
        return lit_rows(px_, size_);
    };
    const int near = rows_at(3.0f), far = rows_at(30.0f);
    EXPECT_GT(near, 8);
    EXPECT_NEAR(far, near, 1);
    l->fixed_size = false;
    l->pixel_size = 0.004f * 3.0f;
    EXPECT_NEAR(rows_at(3.0f), near, 1);
    EXPECT_LT(rows_at(30.0f), near / 3);
}

}  // namespace
}  // namespace virla
