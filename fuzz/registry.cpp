// The whole data registry over a folder written from the input: the input is split at
// lines "=== <file name>" into the data files (names from the fixed list only).
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "game/services/data_registry.h"
#include "fuzz/support/fuzz_support.h"

namespace fs = std::filesystem;

namespace {

const char* const FILES[] = {"progression.json", "items.json", "skills.json", "mobs.json",
                             "loot_tables.json", "sets.json", "vendors.json", "quests.json",
                             "appearance.json", "talents.json"};

const fs::path& folder() {
    static const fs::path dir = [] {
        auto p = fs::temp_directory_path() / ("virla_fuzz_registry_" + std::to_string(getpid()));
        fs::create_directories(p);
        return p;
    }();
    return dir;
}

bool known(const std::string& name) {
    for (const char* f : FILES)
        if (name == f) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    virla::fuzz::quiet_logs();
    for (const char* f : FILES) fs::remove(folder() / f);
    const std::string text = virla::fuzz::as_text(data, size);
    std::string name;
    std::string body;
    auto flush = [&] {
        if (known(name)) std::ofstream(folder() / name, std::ios::binary) << body;
        body.clear();
    };
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        if (line.rfind("=== ", 0) == 0) {
            flush();
            name = line.substr(4);
        } else {
            body += line;
            body += '\n';
        }
        pos = end + 1;
    }
    flush();
    virla::DataRegistry reg;
    reg.set_asset_query([](const std::string&) { return true; });
    const bool ok = reg.load_all(folder().string());
    // Valid exactly when no error was found; a report lists every error.
    if (ok != reg.errors.empty()) __builtin_trap();
    if (!ok && reg.error_report().empty()) __builtin_trap();
    return 0;
}
