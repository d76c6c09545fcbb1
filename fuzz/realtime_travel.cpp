// The host taking guests along: a known place and a point inside the world.
#include "fuzz/support/realtime_fuzz.h"

using namespace virla;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto payload = fuzz::realtime_payload(data, size);
    if (!payload) return 0;
    auto read = RealtimeReader::travel(*payload);
    if (!read) {
        if (read.error.empty()) __builtin_trap();
        return 0;
    }
    if (!RealtimeReader::inside_world(read->x, 0.0, read->z)) __builtin_trap();
    return 0;
}
