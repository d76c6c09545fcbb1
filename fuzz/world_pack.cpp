// The world package reader: any bytes, read without trust; every entry path an
// accepted package kept is a safe one, and its written form reads back the same.
#include <map>
#include <string>

#include "game/world/pack_reader.h"
#include "fuzz/support/fuzz_support.h"

using namespace virla;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes = fuzz::as_text(data, size);
    std::map<std::string, std::string> entries;
    if (!PackReader::read(bytes, &entries).empty()) {
        if (!entries.empty()) __builtin_trap();
        return 0;
    }
    for (const auto& [path, body] : entries)
        if (!PackReader::safe_path(path)) __builtin_trap();
    std::map<std::string, std::string> again;
    if (!PackReader::read(PackReader::write(entries), &again).empty() || again != entries) __builtin_trap();
    return 0;
}
