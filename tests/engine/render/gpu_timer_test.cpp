// The renderer's figures the game reads: a GPU time for the window's drawing while it is
// measured (where the driver has a timer query), none otherwise.
#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <memory>

#include "engine/render/gl_backend.h"
#include "engine/render/gl_context.h"
#include "engine/render/gl_shaders.h"
#include "engine/render/mesh.h"
#include "engine/render/nodes.h"
#include "engine/render/renderer.h"


namespace virla {
namespace {

// A lit box before a camera.
std::unique_ptr<Node3D> box_scene(Camera3D** camera) {
    auto root = std::make_unique<Node3D>("Root");
    auto* cam = root->make_child<Camera3D>("Camera");
    // The camera sits four units out on +Z and looks down -Z, so the unit box at the origin is in
    // view and gets drawn.
    cam->set_position({0.0f, 0.0f, 4.0f});
    cam->current = true;
    auto* box = root->make_child<MeshInstance3D>("Box");
    box->mesh = Mesh::from_surface(primitives::box(glm::vec3(1.0f)));
    root->make_child<DirectionalLight3D>("Sun");
    *camera = cam;
    // The tree owns the camera, so the pointer handed out is valid only while the returned root
    // lives.
    return root;
}

TEST(GpuTimer, TheNullBackendKnowsNoGpuTime) {
    Renderer renderer;
    Camera3D* camera = nullptr;
    auto root = box_scene(&camera);
    renderer.measure_gpu = true;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(renderer.draw(root.get(), camera), "");
    // A negative time stands for no figure; zero or more would count as a measurement.
    EXPECT_LT(renderer.stats().gpu_ms, 0.0);
    EXPECT_GT(renderer.stats().draw_calls, 0);
    EXPECT_GT(renderer.stats().primitives, 0);
    EXPECT_GT(renderer.stats().objects, 0);
}

TEST(GpuTimer, TheGlBackendTimesTheWindowWhileAsked) {
    std::string err;
    // Released into a static pointer, the context is made once and outlives the renderer below.
    static GlContext* context = GlContext::create(64, 64, false, "gpu-timer", &err).release();
    if (!context) GTEST_SKIP() << "no GL context: " << err;
    context->make_current();
    gl_shaders::set_es(false);
    Renderer renderer(std::make_unique<GlBackend>());
    renderer.set_window_size({64, 64});
    Camera3D* camera = nullptr;
    auto root = box_scene(&camera);
    ASSERT_EQ(renderer.draw(root.get(), camera), "");
    EXPECT_LT(renderer.stats().gpu_ms, 0.0);  // not asked
    // Timer queries are core from GL 3.3, which epoxy reports as 33; a 3.2 driver (32) needs the
    // extension.
    if (epoxy_gl_version() < 33 && !epoxy_has_gl_extension("GL_ARB_timer_query"))
        GTEST_SKIP() << "the driver has no timer query";
    renderer.measure_gpu = true;
    bool timed = false;
    // Query results arrive after the drawing that they time, so several frames may pass before one
    // shows; the cap of 50 ends the wait.
    for (int i = 0; i < 50 && !timed; ++i) {
        ASSERT_EQ(renderer.draw(root.get(), camera), "");
        glFinish();
        timed = renderer.stats().gpu_ms >= 0.0;
    }
    EXPECT_TRUE(timed);
    renderer.measure_gpu = false;
    // One frame with measuring off must already drop the last time, not keep showing it.
    ASSERT_EQ(renderer.draw(root.get(), camera), "");
    EXPECT_LT(renderer.stats().gpu_ms, 0.0);
}

}  // namespace
}  // namespace virla
