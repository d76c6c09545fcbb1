// A mob of the host striking this player: finite damage within its range.
#include "fuzz/support/realtime_fuzz.h"

using namespace virla;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto payload = fuzz::realtime_payload(data, size);
    if (!payload) return 0;
    auto read = RealtimeReader::hurt(*payload);
    if (!read) {
        if (read.error.empty()) __builtin_trap();
        return 0;
    }
    if (!(read->damage >= 0.0 && read->damage <= 1e6)) __builtin_trap();
    return 0;
}
