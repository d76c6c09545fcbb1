// Reading a settings file at start: a clean one, and files a crash or another tool filled with
// lines that cannot be read (each is left out with its warning). The time should grow with the
// file's length only, not with the number of bad lines times the length.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/util/log.h"
#include "engine/io/config_file.h"
#include "game/services/settings.h"

using namespace virla;

namespace {

// The options of a normal file, then `bad` unreadable lines, then the language.
std::string settings_file(int bad) {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / "virla_bench_settings";
        std::filesystem::create_directories(d);
        return d;
    }();
    const std::string path = (dir / ("settings_" + std::to_string(bad) + ".cfg")).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "[options]\nvolume_master=0.8\nmute=false\nquality=\"media\"\nmax_fps=60\n";
    for (int i = 0; i < bad; ++i) out << "basura sin igual " << i << "\n";
    out << "[keys]\ninventory=5\n[game]\nlanguage=\"es\"\n";
    return path;
}

void BM_ReadSettings(benchmark::State& state) {
    const int bad = static_cast<int>(state.range(0));
    const std::string path = settings_file(bad);
    log::set_sink([](log::Level, const std::string&) {});
    for (auto _ : state) {
        ConfigFile file(path);
        const bool read = Settings::read_file(file);
        benchmark::DoNotOptimize(read);
    }
    log::set_sink(nullptr);
}
BENCHMARK(BM_ReadSettings)->Arg(0)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
