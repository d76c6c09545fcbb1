#pragma once
// Shared pieces of the fuzz targets: the shipped data loaded once, quiet logs, input as text.
#include <cstddef>
#include <cstdint>
#include <string>

namespace virla {
class DataRegistry;

namespace fuzz {

// The shipped data folder, loaded once per process (art queries answer "present").
const DataRegistry& shipped_data();

// Turns the game's log lines off for the whole run (fuzzers print their own).
void quiet_logs();

inline std::string as_text(const uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
}  // namespace virla
