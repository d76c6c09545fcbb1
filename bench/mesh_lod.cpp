// Levels of detail of flat-painted props: the edge-collapse simplifier on the merged surface
// of real props (merge angle 25 degrees, split angle 60), with the triangles of each level.
#include <benchmark/benchmark.h>

#include <string>

#include "art/props/props.h"
#include "engine/render/mesh_lod.h"
#include "game/scenery/static_batch.h"

namespace {

using namespace virla;

const char* const PROPS[] = {"campfire", "Fern_1", "DeadTree_1", "Flower_3_Group", "Rock_Medium_1", "barrel_01"};

void BM_SimplifyPaintedProp(benchmark::State& state) {
    const std::string name = PROPS[state.range(0)];
    MeshPtr painted = FlatPaint::paint(art::Props::mesh(name));
    if (!painted) {
        state.SkipWithError(("not painted: " + name).c_str());
        return;
    }
    LodOptions options;
    options.merge_angle = FlatPaint::LOD_MERGE_ANGLE;
    options.split_angle = FlatPaint::LOD_SPLIT_ANGLE;
    const Surface& surface = painted->surface(0);
    std::vector<LodSurface> levels;
    for (auto _ : state) {
        levels = simplify_surface(surface, options);
        benchmark::DoNotOptimize(levels.data());
    }
    state.SetLabel(name);
    state.counters["tris"] = static_cast<double>(surface.indices.size() / 3);
    for (size_t k = 0; k < levels.size(); ++k)
        state.counters["lod" + std::to_string(k + 1)] = static_cast<double>(levels[k].surface.indices.size() / 3);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(surface.indices.size() / 3));
}
BENCHMARK(BM_SimplifyPaintedProp)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// A large smooth surface, to show how the time grows: a sphere of 128 x 64 segments.
void BM_SimplifySphere(benchmark::State& state) {
    Surface s = primitives::sphere(1.0f, 2.0f, 128, 64);
    s.uvs.clear();
    std::vector<LodSurface> levels;
    for (auto _ : state) {
        levels = simplify_surface(s);
        benchmark::DoNotOptimize(levels.data());
    }
    state.counters["tris"] = static_cast<double>(s.indices.size() / 3);
    for (size_t k = 0; k < levels.size(); ++k)
        state.counters["lod" + std::to_string(k + 1)] = static_cast<double>(levels[k].surface.indices.size() / 3);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.indices.size() / 3));
}
BENCHMARK(BM_SimplifySphere)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
