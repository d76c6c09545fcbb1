// One frame of 100 lit objects among 40 omni lights at 1280x720 through the GL backend:
// each draw takes the nearest lights within range. Counters: draw calls, lights per draw.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>

#include "bench/bench_support.h"
#include "engine/render/gl_backend.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"

namespace {

using namespace virla;

// The caller owns the returned root. It is drawn directly, without a SceneTree, so nothing moves
// and every frame shows the same scene.
std::unique_ptr<Node3D> build_scene() {
    auto root = std::make_unique<Node3D>("Bench");
    auto* env = root->make_child<WorldEnvironment>();
    env->environment->ambient_energy = 0.2f;
    auto* cam = root->make_child<Camera3D>();
    cam->set_transform(looking_at({0, 22, 30}, {0, 0, -2}));
    cam->current = true;
    auto* sun = root->make_child<DirectionalLight3D>();
    sun->set_transform(looking_at(glm::vec3(0.0f), {0.4f, -1.0f, 0.3f}));
    sun->energy = 0.3f;
    auto* ground = root->make_child<MeshInstance3D>();
    Surface g = primitives::plane(60, 60, 8);
    // The material is set while the surface is still at hand, as the next line moves it into the
    // mesh.
    g.material = StandardMaterial::make(Color(0.4f, 0.6f, 0.3f, 1.0f));
    ground->mesh = Mesh::from_surface(std::move(g));
    // 40 lamps on an 8 x 5 grid, 5 m apart.
    for (int i = 0; i < 40; ++i) {
        // The grid is centred on the origin: lamp 0 is at x = -17.5, z = -10 and lamp 39 at x =
        // 17.5, z = 10. A range of 6 is more than the 5 m spacing, so neighbouring lamps overlap
        // and a draw has several lights to choose from.
        auto* omni = root->make_child<OmniLight3D>();
        omni->set_position({-17.5f + 5.0f * (i % 8), 1.5f, -10.0f + 5.0f * (i / 8)});
        omni->color = Color(1.0f, 0.62f, 0.28f, 1.0f);
        omni->range = 6.0f;
    }
    // 99 more objects (100 with the ground): four shapes in three materials.
    std::vector<MeshPtr> shapes = {
        Mesh::from_surface(primitives::box({1.0f, 1.0f, 1.0f})),
        Mesh::from_surface(primitives::sphere(0.6f, 1.2f, 20, 10)),
        Mesh::from_surface(primitives::cylinder(0.3f, 0.4f, 1.6f, 14, 1, true, true)),
        Mesh::from_surface(primitives::box({0.5f, 2.0f, 0.5f})),
    };
    std::vector<MaterialPtr> mats = {StandardMaterial::make(Color(0.85f, 0.3f, 0.2f, 1)),
                                     StandardMaterial::make(Color(0.3f, 0.45f, 0.85f, 1)),
                                     StandardMaterial::make(Color(0.6f, 0.45f, 0.3f, 1))};
    for (int i = 0; i < 99; ++i) {
        auto* mi = root->make_child<MeshInstance3D>();
        // The shape changes with every object and the material after every four, so all 12 pairs
        // occur before any repeats: object 13 has shape 1 and material 0, like object 1. Meshes
        // and materials are shared, not made per object.
        mi->mesh = shapes[i % shapes.size()];
        mi->material_override = mats[(i / 4) % mats.size()];
        // Scatters the objects without random numbers, so each run draws the same scene. As 37 and
        // 53 share no factor with 99, the remainders take every value once and no two objects have
        // the same x or the same z. Object 1 lands near x = -5.05, z = 0.85.
        mi->set_position({-20.0f + 40.0f * ((i * 37) % 99) / 99.0f, 0.6f, -12.0f + 24.0f * ((i * 53) % 99) / 99.0f});
    }
    return root;
}

// Reads the renderer's last frame, so at least one draw must come first. The average goes over
// opaque batches, not objects, and leaves out those with a negative light set: two batches with 4
// and 6 lights give 5.
void count(benchmark::State& state, const Renderer& renderer) {
    const FrameData& f = renderer.last_frame();
    double lights = 0.0;
    int lit = 0;
    for (const DrawBatch& b : f.opaque)
        if (b.light_set >= 0) {
            lights += f.light_sets[static_cast<size_t>(b.light_set)].count;
            ++lit;
        }
    state.counters["draw_calls"] = renderer.stats().draw_calls;
    state.counters["objects"] = renderer.stats().objects;
    state.counters["omni_lights"] = static_cast<double>(f.omni.size());
    // Gives 0 when no batch has a light set, instead of dividing by zero.
    state.counters["lights_per_draw"] = lit ? lights / lit : 0.0;
    state.counters["build_ms"] = renderer.stats().build_ms;
}

void BM_LitFrame(benchmark::State& state) {
    auto ctx = bench::offscreen_context(state);
    if (!ctx) return;
    // Declared after the context and so destroyed before it, while the context still exists.
    Renderer renderer(std::make_unique<GlBackend>());
    renderer.set_window_size({1280, 720});
    auto root = build_scene();
    // Three untimed frames take the work of first use, and the glFinish after them keeps their
    // remaining GPU work out of the first timed frame.
    for (int i = 0; i < 3; ++i) renderer.draw(root.get());
    glFinish();
    bench::timed_frames(state, [&] {
        std::string e = renderer.draw(root.get());
        // Waits for the GPU, so an iteration covers the drawing itself and not just the handing
        // over of commands.
        glFinish();
        return e;
    });
    count(state, renderer);
}
BENCHMARK(BM_LitFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The CPU side alone (walk, cull, light choice, sort, batch) through the null backend.
void BM_LitFrameBuild(benchmark::State& state) {
    Renderer renderer;
    renderer.set_window_size({1280, 720});
    auto root = build_scene();
    // One untimed draw takes the work of the first frame.
    renderer.draw(root.get());
    for (auto _ : state) {
        renderer.draw(root.get());
        benchmark::DoNotOptimize(renderer.last_frame().light_sets.data());
    }
    count(state, renderer);
}
BENCHMARK(BM_LitFrameBuild)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
