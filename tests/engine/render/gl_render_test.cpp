// Renders small scenes through the GL backend under the offscreen video driver and probes pixels.
#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/io/files.h"
#include "engine/render/gl_backend.h"
#include "engine/render/gl_context.h"
#include "engine/render/gl_shaders.h"
#include "engine/render/png.h"
#include "engine/render/renderer.h"
#include "engine/render/skinning.h"

// Mesa's software driver keeps a few allocations of its own until exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri.so\nleak:libLLVM\n"; }

namespace virla {
namespace {

struct Rgba {
    float r, g, b, a;
};

class GlRender : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string err;
        context_ = GlContext::create(64, 64, false, "render-test", &err).release();
        if (!context_) skip_reason_ = err;
        Resources::set_root(VIRLA_SOURCE_DIR);
    }
    // The context stays until the process ends: closing it unloads the GL driver, whose
    // own allocations would then show up as leaks without names.
    void SetUp() override {
        if (!context_) GTEST_SKIP() << "no GL context: " << skip_reason_;
        context_->make_current();
        gl_shaders::set_es(false);
        start();
    }
    void TearDown() override { renderer_.reset(); }
    void start() {
        renderer_ = std::make_unique<Renderer>(std::make_unique<GlBackend>());
        renderer_->set_window_size({W, H});
        root_ = std::make_unique<Node3D>("Root");
    }

    Rgba pixel(int x, int y) const {
        x = std::clamp(x, 0, size_.x - 1);
        y = std::clamp(y, 0, size_.y - 1);
        size_t i = (static_cast<size_t>(y) * size_.x + x) * 4;
        return {px_[i] / 255.0f, px_[i + 1] / 255.0f, px_[i + 2] / 255.0f, px_[i + 3] / 255.0f};
    }
    Rgba pixel_at(const glm::vec3& world) const {
        glm::vec2 s = camera_->unproject_position(world, glm::vec2(size_));
        return pixel(static_cast<int>(s.x), static_cast<int>(s.y));
    }
    float luminance(const Rgba& c) const { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

    void draw_and_read(const std::string& png_name) {
        ASSERT_EQ(renderer_->draw(root_.get()), "");
        ASSERT_TRUE(renderer_->read_window(&px_, &size_));
        std::string path = std::string(VIRLA_BUILD_DIR) + "/render/" + png_name;
        EXPECT_EQ(renderer_->save_png(path), "");
    }

    // The current camera at `eye` looking at the origin, over a black backdrop.
    void look_from(const glm::vec3& eye, float fov_degrees = 0.0f) {
        camera_ = root_->make_child<Camera3D>();
        camera_->set_transform(looking_at(eye, {0.0f, 0.0f, 0.0f}));
        if (fov_degrees > 0.0f) camera_->lens.fov_degrees = fov_degrees;
        camera_->current = true;
        auto* env = root_->make_child<WorldEnvironment>();
        env->environment->background = Environment::Background::COLOR;
        env->environment->background_color = Color(0.0f, 0.0f, 0.0f, 1.0f);
    }

    MeshInstance3D* add_mesh(Node* parent, Surface s, MaterialPtr m, const glm::vec3& at) {
        auto* mi = parent->make_child<MeshInstance3D>();
        s.material = std::move(m);
        mi->mesh = Mesh::from_surface(std::move(s));
        mi->set_position(at);
        return mi;
    }

    // A lit toon scene: shadowed box and sphere, an instanced field, sparks, a label and fog;
    // draws it and checks what each part must show.
    void draw_and_probe_toon_scene(const std::string& png) {
        auto* env = root_->make_child<WorldEnvironment>();
        env->environment->fog_enabled = true;
        env->environment->fog_color = Color(0.9f, 0.9f, 0.95f, 1.0f);
        env->environment->fog_begin = 12.0f;
        env->environment->fog_end = 45.0f;
        env->environment->fog_max = 0.9f;

        camera_ = root_->make_child<Camera3D>();
        camera_->set_transform(looking_at({0.0f, 6.0f, 12.0f}, {0.0f, 0.5f, 0.0f}));
        camera_->lens.fov_degrees = 60.0f;
        camera_->current = true;

        // Sun from behind-left, so shadows fall toward the camera and to the right.
        auto* sun = root_->make_child<DirectionalLight3D>();
        glm::vec3 travel = glm::normalize(glm::vec3(0.6f, -1.0f, 0.5f));
        sun->set_transform(looking_at(glm::vec3(0.0f), travel));
        sun->shadow_enabled = true;
        sun->shadow_opacity = 0.6f;

        add_mesh(root_.get(), primitives::plane(60.0f, 60.0f), toon(Color(0.35f, 0.7f, 0.3f, 1.0f)), {0, 0, 0});
        add_mesh(root_.get(), primitives::box(glm::vec3(1.5f)), toon(Color(0.9f, 0.2f, 0.15f, 1.0f)), {0, 0.75f, 0});
        add_mesh(root_.get(), primitives::sphere(0.6f, 1.2f), toon(Color(0.2f, 0.35f, 0.9f, 1.0f)), {2.8f, 0.6f, 1.0f});
        // Two identical grey pillars, one near and one deep in the fog.
        auto grey = toon(Color(0.25f, 0.25f, 0.28f, 1.0f));
        add_mesh(root_.get(), primitives::box({1.2f, 3.0f, 1.2f}), grey, {-3.5f, 1.5f, 2.0f});
        add_mesh(root_.get(), primitives::box({4.0f, 10.0f, 4.0f}), grey, {-12.0f, 5.0f, -30.0f});

        // An instanced field of yellow blocks.
        auto field = std::make_shared<MultiMesh>();
        field->mesh = Mesh::from_surface(primitives::box(glm::vec3(0.45f)));
        auto field_mat = toon(Color(1.0f));
        field_mat->vertex_color_use_as_albedo = true;
        field->mesh->set_surface_material(0, field_mat);
        field->use_colors = true;
        field->set_instance_count(64);
        for (int i = 0; i < 64; ++i) {
            field->set_instance_transform(i, glm::translate(glm::mat4(1.0f), {(i % 8) * 0.5f, 0.225f, (i / 8) * 0.5f}));
            field->set_instance_color(i, Color(1.0f, 0.85f, 0.1f, 1.0f));
        }
        auto* field_node = root_->make_child<MultiMeshInstance3D>();
        field_node->multimesh = field;
        field_node->set_position({3.0f, 0.0f, -6.0f});

        // Sparks that hang in place.
        auto* sparks = root_->make_child<CpuParticles3D>();
        auto spark_mat = StandardMaterial::make(Color(1.0f, 0.5f, 0.1f, 1.0f));
        spark_mat->unshaded = true;
        spark_mat->blend = StandardMaterial::Blend::ADD;
        spark_mat->transparency = StandardMaterial::Transparency::ALPHA;
        spark_mat->billboard = StandardMaterial::Billboard::PARTICLES;
        spark_mat->no_depth_write = true;
        Surface spark_quad = primitives::quad(0.5f, 0.5f);
        spark_quad.material = spark_mat;
        sparks->mesh = Mesh::from_surface(std::move(spark_quad));
        sparks->system.amount = 40;
        sparks->system.lifetime = 5.0f;
        sparks->system.explosiveness = 1.0f;
        sparks->system.shape = ParticleSystem::Shape::SPHERE;
        sparks->system.sphere_radius = 0.25f;
        sparks->system.gravity = glm::vec3(0.0f);
        sparks->set_position({-1.5f, 2.5f, 3.0f});
        sparks->restart();
        sparks->advance(0.1);

        auto* label = root_->make_child<Label3D>();
        label->set_text("Hola");
        label->set_font_size(64);
        label->set_outline_size(6);
        label->pixel_size = 0.012f;
        label->set_position({0.0f, 2.6f, 0.0f});

        draw_and_read(png);
        ASSERT_EQ(size_, glm::ivec2(W, H));

        // The sky at the top is a bright blue gradient.
        Rgba sky = pixel(W / 2, 2);
        EXPECT_GT(sky.b, sky.r);
        EXPECT_GT(sky.b, 0.5f);

        // The red box reads red on its lit top.
        Rgba box = pixel_at({0.0f, 1.5f, 0.3f});
        EXPECT_GT(box.r, 0.45f);
        EXPECT_GT(box.r, box.g * 2.0f);

        // The box's shadow falls along the light: the ground there is darker than open ground.
        glm::vec3 shadow_point = glm::vec3(0.0f, 1.2f, 0.0f) + travel * (1.2f / -travel.y);
        glm::vec3 open_point(-1.8f, 0.0f, 4.5f);
        Rgba shaded = pixel_at(shadow_point);
        Rgba open = pixel_at(open_point);
        EXPECT_LT(luminance(shaded), luminance(open) * 0.8f) << "shadow " << luminance(shaded) << " open " << luminance(open);
        EXPECT_GT(luminance(shaded), 0.08f) << "shadows stay soft, not black";

        // The instanced field is drawn with its per-instance colour.
        Rgba block = pixel_at({3.0f + 1.75f, 0.45f, -6.0f + 1.75f});
        EXPECT_GT(block.r, 0.5f);
        EXPECT_GT(block.g, 0.4f);
        EXPECT_LT(block.b, block.g * 0.6f);

        // The additive sparks light up their spot.
        Rgba spark = pixel_at({-1.5f, 2.5f, 3.0f});
        EXPECT_GT(spark.r, 0.8f);

        // The label shows white text with a dark outline around its centre.
        glm::vec2 lc = camera_->unproject_position({0.0f, 2.6f, 0.0f}, glm::vec2(size_));
        bool white = false, dark = false;
        for (int dy = -14; dy <= 14; ++dy) {
            for (int dx = -40; dx <= 40; ++dx) {
                Rgba c = pixel(static_cast<int>(lc.x) + dx, static_cast<int>(lc.y) + dy);
                white = white || (c.r > 0.9f && c.g > 0.9f && c.b > 0.9f);
                dark = dark || luminance(c) < 0.08f;
            }
        }
        EXPECT_TRUE(white);
        EXPECT_TRUE(dark);

        // The far pillar sinks into the fog: it is much closer to the fog colour than the near one.
        Rgba near_p = pixel_at({-3.5f, 2.0f, 2.61f});
        Rgba far_p = pixel_at({-12.0f, 6.0f, -28.0f});
        auto fog_dist = [](Rgba c) { return std::abs(c.r - 0.9f) + std::abs(c.g - 0.9f) + std::abs(c.b - 0.95f); };
        EXPECT_LT(fog_dist(far_p), fog_dist(near_p) * 0.5f);

        const RenderStats& st = renderer_->stats();
        EXPECT_GT(st.shadow_draw_calls, 0);
        EXPECT_LT(st.draw_calls, 20);
    }

    // Every 3D shader file of the project (any .glsl under assets/ with a fragment_main) compiles
    // and links on the current context.
    void compile_project_shaders(const std::string& png) {
        std::vector<std::string> errors;
        render_log::set_sink([&](const std::string& line) { errors.push_back(line); });
        camera_ = root_->make_child<Camera3D>();
        camera_->set_transform(looking_at({0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, 0.0f}));
        camera_->current = true;
        auto* sun = root_->make_child<DirectionalLight3D>();
        sun->shadow_enabled = true;
        std::filesystem::path root(VIRLA_SOURCE_DIR);
        std::filesystem::path shaders = root / "assets" / "shaders";
        int count = 0;
        Shader::clear_cache();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "assets")) {
            if (entry.path().extension() != ".glsl") continue;
            // Named as the game names them: under assets/shaders without that prefix, else from the root.
            auto rel = std::filesystem::relative(entry.path(), shaders);
            bool in_shaders = !rel.empty() && *rel.begin() != "..";
            std::string name =
                (in_shaders ? rel : std::filesystem::relative(entry.path(), root)).replace_extension("").string();
            auto shader = Shader::load(name);
            EXPECT_EQ(shader->error(), "") << name;
            // Interface shaders share the file format but not the 3D entry point.
            if (shader->fragment_source().find("fragment_main") == std::string::npos) continue;
            add_mesh(root_.get(), primitives::quad(), ShaderMaterial::make(shader), {0, 0, 0});
            ++count;
        }
        draw_and_read(png);
        render_log::set_sink(nullptr);
        EXPECT_GT(count, 0);
        for (const auto& e : errors) ADD_FAILURE() << e;
    }

    // A grid of small boxes, one per bind, each coloured by its bind and moved by its own bone
    // (three quarters) and a bone half the palette away (one quarter). Draws it skinned on the
    // GPU, then the CPU's skinned copy as a plain mesh, and compares the two pictures.
    void compare_gpu_and_cpu_skinning(int binds, int palette_size, const std::string& png) {
        look_from({0.0f, 0.0f, 3.6f}, 60.0f);
        auto flat = StandardMaterial::make(Color(1.0f));
        flat->unshaded = true;
        flat->vertex_color_use_as_albedo = true;

        constexpr int COLUMNS = 20;
        const int rows = (binds + COLUMNS - 1) / COLUMNS;
        auto cell = [&](int i) {
            return glm::vec3(-1.9f + 0.2f * (i % COLUMNS), 0.2f * (rows - 1) * 0.5f - 0.2f * (i / COLUMNS), 0.0f);
        };
        Surface body;
        for (int i = 0; i < binds; ++i) {
            Surface b = primitives::box(glm::vec3(0.12f));
            Color c(0.25f + 0.75f * (i % 4) / 3.0f, 0.25f + 0.75f * (i % 5) / 4.0f, 0.25f + 0.75f * (i % 7) / 6.0f, 1.0f);
            for (size_t v = 0; v < b.positions.size(); ++v) {
                b.bones.push_back(glm::u16vec4(i, (i + binds / 2) % binds, 0, 0));
                b.weights.push_back(glm::vec4(0.75f, 0.25f, 0.0f, 0.0f));
                b.colors.push_back(c);
            }
            body.append(b, glm::translate(glm::mat4(1.0f), cell(i)));
        }
        // Each bone turns its box about the box's centre and shifts it a little.
        std::vector<glm::mat4> palette(static_cast<size_t>(palette_size));
        for (int j = 0; j < palette_size; ++j) {
            glm::vec3 c = cell(j);
            glm::mat4 m = glm::translate(glm::mat4(1.0f), c + glm::vec3(0.03f * (j % 3 - 1), 0.04f * (j % 2), 0.0f));
            m = glm::rotate(m, glm::radians(25.0f + 9.0f * (j % 5)), glm::vec3(0.0f, 0.0f, 1.0f));
            palette[static_cast<size_t>(j)] = glm::translate(m, -c);
        }
        Surface cpu = skinning::skinned_copy(body, palette);
        Surface rest = body;
        rest.bones.clear();
        rest.weights.clear();

        std::vector<std::string> errors;
        render_log::set_sink([&](const std::string& line) { errors.push_back(line); });
        auto* mi = add_mesh(root_.get(), std::move(body), flat, {0, 0, 0});
        mi->skin_matrices = palette;
        draw_and_read(png);
        std::vector<uint8_t> gpu = px_;
        mi->skin_matrices.clear();
        mi->mesh = Mesh::from_surface(std::move(cpu));
        mi->mesh->set_surface_material(0, flat);
        draw_and_read("cpu_" + png);
        std::vector<uint8_t> reference = px_;
        mi->mesh = Mesh::from_surface(std::move(rest));
        mi->mesh->set_surface_material(0, flat);
        draw_and_read("rest_" + png);
        std::vector<uint8_t> unposed = px_;
        render_log::set_sink(nullptr);
        for (const auto& e : errors) ADD_FAILURE() << e;

        auto differing = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
            int n = 0;
            for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
                if (std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 60) ++n;
            return n;
        };
        int lit = 0;
        for (size_t i = 0; i < reference.size(); i += 4) lit += reference[i] + reference[i + 1] + reference[i + 2] > 60;
        ASSERT_GT(lit, 2000) << "the boxes cover a good part of the picture";
        // The pose moves every box, so the test would see bones read from the wrong place.
        EXPECT_GT(differing(reference, unposed), lit / 4);
        // Only edge pixels may round differently.
        EXPECT_LT(differing(gpu, reference), lit / 50) << binds << " binds, palette of " << palette_size;
    }

    static std::shared_ptr<StandardMaterial> toon(Color c) {
        auto m = StandardMaterial::make(c);
        m->diffuse_mode = StandardMaterial::Diffuse::TOON;
        m->specular_mode = StandardMaterial::Specular::DISABLED;
        m->roughness = 0.2f;
        m->rim_enabled = true;
        m->rim = 0.3f;
        m->rim_tint = 0.6f;
        return m;
    }

    static constexpr int W = 320;
    static constexpr int H = 240;
    static inline GlContext* context_ = nullptr;
    static inline std::string skip_reason_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<Node3D> root_;
    Camera3D* camera_ = nullptr;
    std::vector<uint8_t> px_;
    glm::ivec2 size_{0};
};

TEST_F(GlRender, LitToonSceneWithShadowFieldParticlesLabelAndFog) { draw_and_probe_toon_scene("toon_scene.png"); }

TEST_F(GlRender, OffscreenViewWithOwnWorldAndTransparentBackground) {
    camera_ = root_->make_child<Camera3D>();
    camera_->set_transform(looking_at({0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, 0.0f}));
    camera_->current = true;
    auto* sun = root_->make_child<DirectionalLight3D>();
    sun->set_transform(looking_at(glm::vec3(0.0f), glm::vec3(-0.3f, -0.5f, -1.0f)));

    auto* view = root_->make_child<SubViewport>();
    view->size = {96, 96};
    view->transparent_background = true;
    auto* vcam = view->make_child<Camera3D>();
    vcam->set_transform(looking_at({0.0f, 0.0f, 2.5f}, {0.0f, 0.0f, 0.0f}));
    vcam->lens.fov_degrees = 40.0f;
    vcam->current = true;
    auto* vsun = view->make_child<DirectionalLight3D>();
    vsun->set_transform(looking_at(glm::vec3(0.0f), glm::vec3(-0.2f, -0.4f, -1.0f)));
    add_mesh(view, primitives::sphere(0.5f, 1.0f), toon(Color(1.0f, 0.6f, 0.1f, 1.0f)), {0, 0, 0});
    view->update = SubViewport::Update::ONCE;

    // The main world shows the view's picture on a quad.
    auto pic = StandardMaterial::make();
    pic->unshaded = true;
    pic->transparency = StandardMaterial::Transparency::ALPHA;
    pic->albedo_texture = view->texture();
    add_mesh(root_.get(), primitives::quad(1.6f, 1.6f), pic, {0, 0, 0});

    draw_and_read("view_main.png");
    EXPECT_EQ(view->update, SubViewport::Update::DISABLED) << "a ONCE view draws once";

    std::vector<uint8_t> vp;
    glm::ivec2 vs(0);
    ASSERT_TRUE(renderer_->read_viewport(*view, &vp, &vs));
    ASSERT_EQ(vs, glm::ivec2(96, 96));
    EXPECT_EQ(write_png(std::string(VIRLA_BUILD_DIR) + "/render/view_offscreen.png", vs.x, vs.y, vp), "");
    auto at = [&](int x, int y) { return &vp[(static_cast<size_t>(y) * vs.x + x) * 4]; };
    EXPECT_EQ(at(2, 2)[3], 0) << "corner is transparent";
    EXPECT_EQ(at(48, 48)[3], 255);
    EXPECT_GT(at(48, 48)[0], at(48, 48)[2] + 60) << "the orange sphere";

    // The main view samples that texture: the quad's centre shows the sphere, its corner the background.
    Rgba centre = pixel(W / 2, H / 2);
    EXPECT_GT(centre.r, centre.b + 0.25f);
}

// Draws a GL texture over a w x h target as a 2D drawer would (uv 0..1 over the target, GL's
// row order) and reads it back bottom row first.
std::vector<uint8_t> draw_texture_2d(GLuint texture, int w, int h) {
    const std::string vs = std::string(gl_shaders::version_line()) + R"(
precision highp float;
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
})";
    const std::string fs = std::string(gl_shaders::version_line()) + R"(
precision highp float;
in vec2 v_uv;
out vec4 frag_color;
uniform sampler2D u_tex;
void main() { frag_color = texture(u_tex, v_uv); })";
    auto stage = [](GLenum type, const std::string& src) {
        GLuint sh = glCreateShader(type);
        const char* p = src.c_str();
        glShaderSource(sh, 1, &p, nullptr);
        glCompileShader(sh);
        return sh;
    };
    GLuint prog = glCreateProgram();
    GLuint v = stage(GL_VERTEX_SHADER, vs), f = stage(GL_FRAGMENT_SHADER, fs);
    glAttachShader(prog, v);
    glAttachShader(prog, f);
    glLinkProgram(prog);
    GLuint color = 0, fbo = 0, vao = 0;
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(prog);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(glGetUniformLocation(prog, "u_tex"), 0);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteVertexArrays(1, &vao);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &color);
    glDeleteShader(v);
    glDeleteShader(f);
    glDeleteProgram(prog);
    return out;
}

// What the interface draws an off-screen view with: the backend's GL texture of the view's
// texture (top row first, like an image), and of a plain image (its uploaded copy).
TEST_F(GlRender, ViewTexturesHandTheirGlTextureToTwoDimensionalDrawing) {
    auto* view = root_->make_child<SubViewport>();
    view->size = {40, 30};
    auto* vcam = view->make_child<Camera3D>();
    vcam->set_transform(looking_at({0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 0.0f}));
    vcam->current = true;
    auto flat = [](Color c) {
        auto m = StandardMaterial::make(c);
        m->unshaded = true;
        return m;
    };
    // Red above, green below, filling the view.
    add_mesh(view, primitives::quad(8.0f, 4.0f), flat(Color(1.0f, 0.0f, 0.0f, 1.0f)), {0, 2.0f, 0});
    add_mesh(view, primitives::quad(8.0f, 4.0f), flat(Color(0.0f, 1.0f, 0.0f, 1.0f)), {0, -2.0f, 0});
    RenderBackend& backend = renderer_->backend();
    EXPECT_EQ(backend.gl_texture_of(*view->texture()), 0u) << "not drawn yet";
    EXPECT_EQ(NullBackend().gl_texture_of(*view->texture()), 0u);
    ASSERT_EQ(renderer_->draw(root_.get()), "");

    GLuint tex = backend.gl_texture_of(*view->texture());
    ASSERT_NE(tex, 0u);
    std::vector<uint8_t> px = draw_texture_2d(tex, 20, 20);
    auto at = [&](int x, int y) { return &px[(static_cast<size_t>(y) * 20 + x) * 4]; };
    // Row 0 of the texture is the picture's top, as with images: v = 0 samples red.
    EXPECT_GT(at(10, 2)[0], 200) << "v near 0: the view's top, red";
    EXPECT_LT(at(10, 2)[1], 50);
    EXPECT_GT(at(10, 17)[1], 200) << "v near 1: the bottom, green";
    EXPECT_LT(at(10, 17)[0], 50);

    auto image = Texture::create(2, 2, Color(0.0f, 0.0f, 1.0f, 1.0f));
    GLuint image_tex = backend.gl_texture_of(*image);
    ASSERT_NE(image_tex, 0u);
    EXPECT_EQ(backend.gl_texture_of(*image), image_tex) << "uploaded once";
    px = draw_texture_2d(image_tex, 4, 4);
    EXPECT_GT(px[2], 200);
    EXPECT_LT(px[0], 50);
}

TEST_F(GlRender, ReducedScaleDrawsFewerPixelsAndShaderFilesTakeNamedAndGlobalValues) {
    renderer_->set_render_scale(0.5f);
    look_from({0.0f, 0.0f, 4.0f});

    auto shader = Shader::load("dev/tinted_glow");
    ASSERT_EQ(shader->error(), "");
    EXPECT_TRUE(shader->flags().additive);
    auto glow = ShaderMaterial::make(shader);
    glow->set_param("color", Color(1.0f, 1.0f, 1.0f, 1.0f));
    ShaderGlobals::set("world_tint", Color(0.0f, 1.0f, 0.0f, 1.0f));
    // Same material on two quads; the right one overrides its colour per object.
    add_mesh(root_.get(), primitives::quad(1.5f, 1.5f), glow, {-1.0f, 0, 0});
    auto* right = add_mesh(root_.get(), primitives::quad(1.5f, 1.5f), glow, {1.0f, 0, 0});
    right->set_instance_uniform("color", Color(1.0f, 0.0f, 1.0f, 1.0f));

    draw_and_read("shader_material.png");
    ShaderGlobals::clear();
    ASSERT_EQ(size_, glm::ivec2(W / 2, H / 2));
    Rgba l = pixel_at({-1.0f, 0, 0});
    Rgba r = pixel_at({1.0f, 0, 0});
    EXPECT_GT(l.g, 0.6f) << "white times the global green tint";
    EXPECT_LT(l.r, 0.1f);
    EXPECT_LT(r.g + r.r, 0.1f) << "magenta times green is black";
}

// A shader that cannot be read skips what uses it, says so once however many frames and
// objects use it, and leaves the rest of the picture drawn.
TEST_F(GlRender, ABrokenShaderIsToldOnceAndTheRestStillDraws) {
    look_from({0.0f, 0.0f, 4.0f});
    auto broken = ShaderMaterial::make(Shader::load("dev/no_such_shader_here"));
    ASSERT_NE(broken->shader->error(), "");
    auto plain = std::make_shared<StandardMaterial>();
    plain->unshaded = true;
    plain->albedo = Color(1.0f, 1.0f, 0.0f, 1.0f);
    add_mesh(root_.get(), primitives::quad(1.5f, 1.5f), broken, {-1.0f, 0, 0});
    add_mesh(root_.get(), primitives::quad(1.5f, 1.5f), broken, {1.0f, 1.0f, 0});
    add_mesh(root_.get(), primitives::quad(1.5f, 1.5f), plain, {1.0f, -1.0f, 0});
    std::vector<std::string> lines;
    render_log::set_sink([&](const std::string& line) { lines.push_back(line); });
    draw_and_read("broken_shader.png");
    draw_and_read("broken_shader.png");
    render_log::set_sink(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(broken->shader->error()), std::string::npos) << lines[0];
    EXPECT_LT(luminance(pixel_at({-1.0f, 0, 0})), 0.05f) << "nothing drawn with the broken shader";
    const Rgba y = pixel_at({1.0f, -1.0f, 0});
    EXPECT_GT(y.r + y.g, 1.6f) << "the plain quad still draws";
}

TEST_F(GlRender, SkinnedMeshFollowsItsBones) {
    look_from({0.0f, 0.0f, 6.0f});
    auto flat = StandardMaterial::make(Color(1.0f, 1.0f, 1.0f, 1.0f));
    flat->unshaded = true;
    // A box bound fully to bone 1, which the pose moves 1.5 m to the right.
    Surface s = primitives::box(glm::vec3(1.0f));
    for (size_t i = 0; i < s.positions.size(); ++i) {
        s.bones.push_back(glm::u16vec4(1, 0, 0, 0));
        s.weights.push_back(glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
    }
    auto* mi = add_mesh(root_.get(), std::move(s), flat, {0, 0, 0});
    mi->skin_matrices = {glm::mat4(1.0f), glm::translate(glm::mat4(1.0f), {1.5f, 0.0f, 0.0f})};
    draw_and_read("skinned.png");
    EXPECT_LT(pixel_at({0.0f, 0.0f, 0.5f}).r, 0.1f) << "nothing left at the bind position";
    EXPECT_GT(pixel_at({1.5f, 0.0f, 0.5f}).r, 0.9f);
}

// Palettes past the old 56-bone array, past the uniform array (the palette texture), and
// one shorter than the binds (missing bones stay at rest, as on the CPU).
TEST_F(GlRender, LongPalettesSkinLikeTheCpu) {
    const struct {
        int binds, palette;
    } cases[] = {{90, 90}, {128, 128}, {300, 300}, {300, 280}, {96, 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.binds << " binds, palette " << c.palette);
        start();
        compare_gpu_and_cpu_skinning(c.binds, c.palette,
                                     "skin_" + std::to_string(c.binds) + "_" + std::to_string(c.palette) + ".png");
    }
}

// Overlays and next passes lie exactly on the surface they cover and still win the depth test,
// skinned or not, opaque or blended.
TEST_F(GlRender, OverlaysAndNextPassesCoverTheirOwnSurface) {
    auto tint = Shader::from_source("test/tint", R"(#render transparent no_depth_write unshaded no_fog
uniform vec4 color = vec4(1.0);
#fragment
void fragment_main(inout SurfaceOut s) {
    s.albedo = color.rgb;
    s.alpha = color.a;
}
)");
    ASSERT_EQ(tint->error(), "");
    enum class Cover { OVERLAY, NEXT_PASS_OPAQUE, NEXT_PASS_BLENDED };
    for (Cover cover : {Cover::OVERLAY, Cover::NEXT_PASS_OPAQUE, Cover::NEXT_PASS_BLENDED}) {
        for (bool skinned : {false, true}) {
            SCOPED_TRACE(testing::Message() << "cover " << static_cast<int>(cover) << " skinned " << skinned);
            start();
            // Far away through a narrow lens, where depth is coarse; lit and shadowed.
            look_from({0.0f, 10.5f, 13.5f}, 9.0f);
            auto* sun = root_->make_child<DirectionalLight3D>();
            sun->set_transform(looking_at(glm::vec3(0.0f), glm::normalize(glm::vec3(0.5f, -1.0f, -0.6f))));
            sun->shadow_enabled = true;
            auto base = toon(Color(0.0f, 0.0f, 1.0f, 1.0f));
            Surface s = primitives::sphere(0.8f, 1.6f, 24, 12);
            if (skinned) {
                s.bones.assign(s.positions.size(), glm::u16vec4(0, 0, 0, 0));
                s.weights.assign(s.positions.size(), glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
            }
            auto* mi = add_mesh(root_.get(), std::move(s), base, {0, 0, 0});
            if (skinned) mi->skin_matrices = {glm::rotate(glm::mat4(1.0f), 0.7f, glm::vec3(0.3f, 1.0f, 0.2f))};
            if (cover == Cover::OVERLAY) {
                auto over = ShaderMaterial::make(tint);
                over->set_param("color", Color(1.0f, 0.0f, 0.0f, 1.0f));
                mi->material_overlay = over;
            } else {
                auto next = StandardMaterial::make(Color(1.0f, 0.0f, 0.0f, 1.0f));
                next->unshaded = true;
                if (cover == Cover::NEXT_PASS_BLENDED) {
                    next->transparency = StandardMaterial::Transparency::ALPHA;
                    next->albedo.a = 0.999f;
                }
                base->next_pass = next;
            }
            draw_and_read("cover.png");
            // Every pixel of the sphere shows the cover, none the blue below it.
            int sphere = 0, blue = 0;
            for (int y = 0; y < size_.y; ++y) {
                for (int x = 0; x < size_.x; ++x) {
                    Rgba c = pixel(x, y);
                    if (c.r + c.b < 0.5f) continue;
                    ++sphere;
                    blue += c.b > 0.1f;
                }
            }
            EXPECT_GT(sphere, 2500);
            EXPECT_EQ(blue, 0);
        }
    }
}

TEST_F(GlRender, ProjectShaderFilesCompile) { compile_project_shaders("project_shaders.png"); }

// The same scene on an OpenGL ES 3.0 context with GLSL ES 3.00, as a browser would run it.
class GlesRender : public GlRender {
protected:
    static void SetUpTestSuite() {
        std::string err;
        es_context_ = GlContext::create(64, 64, false, "render-test-es", &err, true).release();
        if (!es_context_) es_skip_ = err;
        Resources::set_root(VIRLA_SOURCE_DIR);
    }
    void SetUp() override {
        if (!es_context_) GTEST_SKIP() << "no GL ES context: " << es_skip_;
        es_context_->make_current();
        gl_shaders::set_es(true);
        start();
    }
    void TearDown() override {
        renderer_.reset();
        gl_shaders::set_es(false);
    }
    static inline GlContext* es_context_ = nullptr;
    static inline std::string es_skip_;
};

TEST_F(GlesRender, ToonSceneDrawsTheSameOnEs3) {
    std::vector<std::string> errors;
    render_log::set_sink([&](const std::string& line) { errors.push_back(line); });
    draw_and_probe_toon_scene("toon_scene_es.png");
    render_log::set_sink(nullptr);
    for (const auto& e : errors) ADD_FAILURE() << e;
}

TEST_F(GlesRender, LongPalettesSkinLikeTheCpuOnEs3) {
    compare_gpu_and_cpu_skinning(90, 90, "skin_es_90.png");
    start();
    compare_gpu_and_cpu_skinning(300, 300, "skin_es_300.png");
}

TEST_F(GlesRender, ProjectShaderFilesCompileAsGlslEs) { compile_project_shaders("project_shaders_es.png"); }

}  // namespace
}  // namespace virla
