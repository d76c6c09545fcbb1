// A support skill from a mate: the power always within 1..10.
#include "fuzz/support/realtime_fuzz.h"

using namespace virla;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto payload = fuzz::realtime_payload(data, size);
    if (!payload) return 0;
    auto read = RealtimeReader::aid(*payload);
    if (!read) {
        if (read.error.empty()) __builtin_trap();
        return 0;
    }
    if (!(read->power >= 1.0 && read->power <= 10.0)) __builtin_trap();
    return 0;
}
