// Loading and checking the shipped data folder against a bare JSON parse of the same files.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/util/json.h"
#include "core/util/log.h"
#include "engine/io/files.h"
#include "game/services/data_registry.h"

using namespace virla;

namespace {

const std::string kFolder = std::string(VIRLA_SOURCE_DIR) + "/data";

// Only the folder's own .json files count, since the iterator does not go into subfolders; their
// order is unspecified.
std::vector<std::string> data_files() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(kFolder))
        if (e.path().extension() == ".json") out.push_back(e.path().string());
    return out;
}

// The list of paths is made once outside the timing, but each iteration reads every file again, so
// the result covers reading plus parsing.
void BM_BareParse(benchmark::State& state) {
    const auto files = data_files();
    for (auto _ : state) {
        for (const auto& f : files) {
            std::string text;
            read_text_file(f, &text);
            JsonParseResult r = parse_json(text);
            benchmark::DoNotOptimize(r.ok);
        }
    }
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);

// One registry serves all the iterations, so from the second on load_all runs on an object that
// has loaded before.
void BM_RegistryLoad(benchmark::State& state) {
    Resources::set_root(VIRLA_SOURCE_DIR);
    // Messages are dropped here so that printing them does not count towards the load time.
    log::set_sink([](log::Level, const std::string&) {});
    DataRegistry registry;
    for (auto _ : state) {
        bool ok = registry.load_all(kFolder);
        benchmark::DoNotOptimize(ok);
    }
    // The sink outlives this function, so it is reset once the loop is over.
    log::set_sink(nullptr);
}
BENCHMARK(BM_RegistryLoad)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
