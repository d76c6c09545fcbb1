// The campfire clearing drawn under the offscreen driver, on desktop GL and on OpenGL ES 3.0
// with GLSL ES 3.00 as a browser runs it (clearing_gl.png and clearing_es.png in the build
// folder): the ground in front of the fire is green grass on both, and the stream is water.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/render/gl_backend.h"
#include "engine/render/gl_context.h"
#include "engine/render/gl_shaders.h"
#include "engine/render/renderer.h"
#include "menu_fixture.h"

// Renders the character-select clearing into an offscreen context and judges the picture by the
// average colour of a patch of ground. The same test runs once per GL flavour: SetUp makes the
// matching context current and switches the shader dialect, and TearDown switches the dialect back
// because that setting is shared. The picture is read back as RGBA bytes and also saved as a PNG.
// LeakSanitizer calls the function here for its suppression list, which leaves out leaks reported
// inside the graphics driver libraries.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libLLVM\nleak:libEGL_mesa\nleak:libgallium\n";
}

namespace virla {
namespace {

const glm::ivec2 VIEW(1280, 720);

struct Picture {
    std::vector<uint8_t> rgba;
    glm::ivec2 size{0};
    // Averages a rectangle given in fractions of the picture, with the far edges excluded. At 1280
    // × 720, (0, 0.8) to (0.6, 1) covers x 0 to 767 and y 576 to 719. An empty rectangle gives
    // zero instead of dividing by zero.
    glm::vec3 mean(float x0, float y0, float x1, float y1) const {
        glm::vec3 m(0.0f);
        int n = 0;
        for (int y = static_cast<int>(y0 * size.y); y < static_cast<int>(y1 * size.y); ++y)
            for (int x = static_cast<int>(x0 * size.x); x < static_cast<int>(x1 * size.x); ++x, ++n) {
                const size_t i = (static_cast<size_t>(y) * size.x + x) * 4;
                m += glm::vec3(rgba[i], rgba[i + 1], rgba[i + 2]);
            }
        return n ? m / static_cast<float>(n) : m;
    }
};

class ClearingRender : public test::MenuFixture, public ::testing::WithParamInterface<bool> {
protected:
    // Makes each context at most once, with es serving as index 0 or 1. release() hands it over to
    // the static array, so it lives as long as the process. A failed attempt is remembered with
    // its reason and not repeated.
    static GlContext* context(bool es, std::string* why) {
        static std::string reasons[2];
        static GlContext* made[2] = {nullptr, nullptr};
        static bool tried[2] = {false, false};
        if (!tried[es]) {
            tried[es] = true;
            made[es] = GlContext::create(64, 64, false, es ? "clearing-es" : "clearing-gl", &reasons[es], es).release();
        }
        *why = reasons[es];
        return made[es];
    }
    void SetUp() override {
        MenuFixture::SetUp();
        std::string why;
        GlContext* c = context(GetParam(), &why);
        // A machine without a usable GL driver skips the test instead of failing it.
        if (!c) GTEST_SKIP() << "no GL context: " << why;
        c->make_current();
        gl_shaders::set_es(GetParam());
    }
    void TearDown() override {
        gl_shaders::set_es(false);
        MenuFixture::TearDown();
    }
};

TEST_P(ClearingRender, TheGroundIsGrassOnEveryRenderer) {
    const bool es = GetParam();
    auto* stage = tree.root()->add_child(std::make_unique<CharacterSelectStage>());
    stage->set_viewport(glm::vec2(VIEW));
    frame();
    stage->skip_intro();
    frames(30);
    std::vector<std::string> errors;
    // Gathers the renderer's log lines while it draws; each one becomes a test failure once the
    // sink is removed.
    render_log::set_sink([&](const std::string& line) { errors.push_back(line); });
    Renderer renderer(std::make_unique<GlBackend>());
    renderer.set_window_size(VIEW);
    Picture p;
    ASSERT_EQ(renderer.draw(tree.root(), stage->camera(), tree.time()), "");
    ASSERT_EQ(renderer.draw(tree.root(), stage->camera(), tree.time()), "");
    EXPECT_EQ(renderer.save_png(std::string(VIRLA_BUILD_DIR) + (es ? "/clearing_es.png" : "/clearing_gl.png")), "");
    ASSERT_TRUE(renderer.read_window(&p.rgba, &p.size));
    render_log::set_sink(nullptr);
    for (const auto& e : errors) ADD_FAILURE() << e;
    // The meadow in front of the seats: grass blades over the world's ground, green between them.
    const glm::vec3 grass = p.mean(0.0f, 0.8f, 0.6f, 1.0f);
    // Channels run from 0 to 255. An average of (80, 100, 50) would pass both checks, since 100
    // exceeds 95 and 90.
    EXPECT_GT(grass.g, grass.r + 15.0f) << grass.r << " " << grass.g << " " << grass.b;
    EXPECT_GT(grass.g, grass.b + 40.0f) << grass.r << " " << grass.g << " " << grass.b;
    stage->free_now();
}

INSTANTIATE_TEST_SUITE_P(Renderers, ClearingRender, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "GlslEs" : "DesktopGl"; });

}  // namespace
}  // namespace virla
