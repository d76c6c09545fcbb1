// One frame of a busy scene at 1280x720 through the GL backend: 2,000 instanced meshes,
// 200 separate meshes and 500 particles, with a shadowed sun, fog and a label.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include <glm/gtc/matrix_transform.hpp>

#include "bench/bench_support.h"
#include "engine/render/gl_backend.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"

// Counts operator new calls, so the bench shows what a frame allocates.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
std::atomic<long> g_allocations{0};

// Replaces the global operator new for the whole program, so the count includes the benchmark
// library and the standard containers. Array new ends up here too, while over-aligned allocations
// take another operator and are not counted. Readers therefore use the difference between two
// loads, not the total.
void* operator new(std::size_t n) {
    // Relaxed order is enough: the number itself matters, and no other data is published through
    // it.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, so an empty request takes
    // one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Must pair with the malloc above; both delete forms are replaced so that sized and unsized
// deletes go to free alike.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace virla;

std::shared_ptr<StandardMaterial> toon(Color c) {
    auto m = StandardMaterial::make(c);
    m->diffuse_mode = StandardMaterial::Diffuse::TOON;
    m->specular_mode = StandardMaterial::Specular::DISABLED;
    m->roughness = 0.2f;
    m->rim_enabled = true;
    m->rim = 0.3f;
    m->rim_tint = 0.6f;
    return m;
}

// Builds the scene under one root, which owns all of it. The nodes are in no SceneTree, so nothing
// advances the particles unless the caller does. The optional out pointer receives the first
// emitter and is valid only as long as the root lives.
std::unique_ptr<Node3D> build_scene(CpuParticles3D** particles_out) {
    auto root = std::make_unique<Node3D>("Bench");
    auto* env = root->make_child<WorldEnvironment>();
    env->environment->fog_enabled = true;
    env->environment->fog_begin = 25.0f;
    env->environment->fog_end = 90.0f;
    auto* cam = root->make_child<Camera3D>();
    cam->set_transform(looking_at({0, 14, 26}, {0, 0, 0}));
    // The benches call draw() with the root alone, so the camera has to be marked as the current
    // one in the scene.
    cam->current = true;
    auto* sun = root->make_child<DirectionalLight3D>();
    // Looks from the origin towards a point below it: for a sun only the direction counts, not the
    // place.
    sun->set_transform(looking_at(glm::vec3(0.0f), {0.5f, -1.0f, 0.35f}));
    sun->shadow_enabled = true;
    sun->shadow_max_distance = 60.0f;
    for (int i = 0; i < 4; ++i) {
        auto* omni = root->make_child<OmniLight3D>();
        omni->set_position({-12.0f + i * 8.0f, 1.5f, 4.0f});
        omni->color = Color(1.0f, 0.62f, 0.28f, 1.0f);
        omni->range = 7.0f;
    }

    auto* ground = root->make_child<MeshInstance3D>();
    Surface g = primitives::plane(120, 120, 4);
    g.material = toon(Color(0.42f, 0.68f, 0.33f, 1.0f));
    ground->mesh = Mesh::from_surface(std::move(g));

    // 2,000 grass tufts and flowers in one instanced mesh.
    auto tufts = std::make_shared<MultiMesh>();
    // A top radius of 0 turns the cylinder into a cone with six sides.
    Surface cone = primitives::cylinder(0.0f, 0.18f, 0.5f, 6, 1, false, true);
    // White, so that the colour given to each instance below shows unchanged.
    auto tuft_mat = toon(Color(1.0f));
    tuft_mat->vertex_color_use_as_albedo = true;
    cone.material = tuft_mat;
    tufts->mesh = Mesh::from_surface(std::move(cone));
    tufts->use_colors = true;
    // The count comes before the loop, which writes transforms and colours by index.
    tufts->set_instance_count(2000);
    // One seeded generator places the tufts and then the separate meshes, so a change in the
    // number of draws per tuft also moves the meshes.
    EffectRandom rng(7);
    for (int i = 0; i < 2000; ++i) {
        glm::vec3 p(rng.range(-30, 30), 0.25f, rng.range(-30, 20));
        glm::mat4 m = glm::translate(glm::mat4(1.0f), p);
        m = glm::rotate(m, rng.range(0.0f, 6.28f), glm::vec3(0, 1, 0));
        // With translation, rotation and scale multiplied in this order, a vertex is first scaled,
        // then turned, then moved to its place.
        tufts->set_instance_transform(i, glm::scale(m, glm::vec3(rng.range(0.7f, 1.4f))));
        // Every ninth instance is a yellow flower: 223 of the 2,000.
        tufts->set_instance_color(i, i % 9 == 0 ? Color(0.95f, 0.85f, 0.3f, 1.0f) : Color(0.36f, 0.72f, 0.32f, 1.0f));
    }
    root->make_child<MultiMeshInstance3D>()->multimesh = tufts;

    // 200 separate meshes: 8 shapes in 5 materials.
    std::vector<MeshPtr> shapes = {
        Mesh::from_surface(primitives::box({1.0f, 1.0f, 1.0f})),
        Mesh::from_surface(primitives::sphere(0.6f, 1.2f, 20, 10)),
        Mesh::from_surface(primitives::cylinder(0.3f, 0.4f, 1.6f, 14, 1, true, true)),
        Mesh::from_surface(primitives::cylinder(0.0f, 0.8f, 1.8f, 14, 1, false, true)),
        Mesh::from_surface(primitives::box({2.0f, 0.4f, 0.6f})),
        Mesh::from_surface(primitives::sphere(1.0f, 0.7f, 18, 9)),
        Mesh::from_surface(primitives::box({0.5f, 2.0f, 0.5f})),
        Mesh::from_surface(primitives::sphere(0.35f, 0.35f, 16, 8)),
    };
    std::vector<MaterialPtr> mats = {toon(Color(0.85f, 0.3f, 0.2f, 1)), toon(Color(0.3f, 0.45f, 0.85f, 1)),
                                     toon(Color(0.6f, 0.45f, 0.3f, 1)), toon(Color(0.55f, 0.55f, 0.6f, 1)),
                                     toon(Color(0.9f, 0.8f, 0.5f, 1))};
    // The shape changes with each mesh and the material after every eight, so i = 13 takes shape 5
    // in material 1. The 40 pairs then repeat, i = 53 being the same as 13, which gives each pair
    // five meshes.
    for (int i = 0; i < 200; ++i) {
        auto* mi = root->make_child<MeshInstance3D>();
        mi->mesh = shapes[i % shapes.size()];
        mi->material_override = mats[(i / 8) % mats.size()];
        mi->set_position({rng.range(-25, 25), 0.6f, rng.range(-25, 15)});
        mi->set_rotation({0.0f, rng.range(0.0f, 6.28f), 0.0f});
    }

    // 500 particles in five emitters.
    auto spark = StandardMaterial::make(Color(1.0f, 0.6f, 0.2f, 1.0f));
    spark->unshaded = true;
    // Additive light that writes no depth, so overlapping sparks brighten each other and do not
    // cut each other out.
    spark->blend = StandardMaterial::Blend::ADD;
    spark->transparency = StandardMaterial::Transparency::ALPHA;
    spark->billboard = StandardMaterial::Billboard::PARTICLES;
    spark->vertex_color_use_as_albedo = true;
    spark->no_depth_write = true;
    auto quad = Mesh::from_surface(primitives::quad(0.2f, 0.2f));
    quad->set_surface_material(0, spark);
    for (int e = 0; e < 5; ++e) {
        auto* p = root->make_child<CpuParticles3D>();
        p->mesh = quad;
        p->system.amount = 100;
        p->system.lifetime = 1.2f;
        p->system.direction = {0, 1, 0};
        p->system.spread = 25.0f;
        p->system.velocity_min = 1.0f;
        p->system.velocity_max = 2.5f;
        p->system.gravity = {0, -1.5f, 0};
        p->system.shape = ParticleSystem::Shape::RING;
        p->system.ring_radius = 0.8f;
        p->system.color_ramp = Gradient{{0.0f, Color(1, 1, 1, 1)}, {1.0f, Color(1, 1, 1, 0)}};
        // As long as one particle lifetime, and set like the other values before restart().
        p->system.preprocess = 1.2f;
        p->set_position({-12.0f + e * 6.0f, 0.3f, 2.0f});
        p->restart();
        if (e == 0 && particles_out) *particles_out = p;
    }
    auto* label = root->make_child<Label3D>();
    label->set_text("Aldea");
    label->set_position({0, 3, 0});
    return root;
}

// Measures the whole frame, CPU and GL, with the particles moving between draws. The context is
// declared first and so outlives the renderer that uses it.
void BM_RenderFrame(benchmark::State& state) {
    auto ctx = bench::offscreen_context(state);
    if (!ctx) return;
    Renderer renderer(std::make_unique<GlBackend>());
    renderer.set_window_size({1280, 720});
    CpuParticles3D* first = nullptr;
    auto root = build_scene(&first);
    std::vector<CpuParticles3D*> emitters;
    // Looks only at direct children of the root, which is where build_scene puts its emitters.
    for (auto& c : root->children())
        if (auto* p = dynamic_cast<CpuParticles3D*>(c.get())) emitters.push_back(p);
    // Warm up programs and buffers.
    for (int i = 0; i < 3; ++i) {
        for (auto* p : emitters) p->advance(1.0 / 60.0);
        renderer.draw(root.get());
    }
    glFinish();
    long allocations = 0;
    bench::timed_frames(state, [&] {
        for (auto* p : emitters) p->advance(1.0 / 60.0);
        // The two loads enclose draw() alone, so allocations made by advancing the particles are
        // left out of the count.
        long before = g_allocations.load(std::memory_order_relaxed);
        std::string e = renderer.draw(root.get());
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        glFinish();
        // The error text goes back to timed_frames, empty when the draw succeeded.
        return e;
    });
    // kAvgIterations divides the sum by the number of iterations, so the total must be passed in
    // undivided.
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    int particles = 0;
    for (auto* p : emitters) particles += p->system.alive_count();
    state.counters["draw_calls"] = renderer.stats().draw_calls;
    state.counters["shadow_draws"] = renderer.stats().shadow_draw_calls;
    state.counters["instances"] = renderer.stats().instances;
    state.counters["particles"] = particles;
    state.counters["programs"] = renderer.stats().programs;
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The CPU side alone (walk, cull, sort, batch) through the null backend.
void BM_BuildFrame(benchmark::State& state) {
    // Made without a backend argument, so this bench needs no GL context.
    Renderer renderer;
    renderer.set_window_size({1280, 720});
    auto root = build_scene(nullptr);
    // One draw ahead of the loop takes the first-time allocations, so the counter shows what
    // repeated frames cost. The particles are not advanced here, and the scene stays the same
    // throughout.
    renderer.draw(root.get());
    long allocations = 0;
    for (auto _ : state) {
        long before = g_allocations.load(std::memory_order_relaxed);
        renderer.draw(root.get());
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(renderer.last_frame().instances.data());
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["draw_calls"] = renderer.stats().draw_calls;
}
BENCHMARK(BM_BuildFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
