// A player state: what is accepted is complete, inside the world, and reads again unchanged.
#include "fuzz/support/realtime_fuzz.h"

using namespace virla;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto payload = fuzz::realtime_payload(data, size);
    if (!payload) return 0;
    auto read = RealtimeReader::state(*payload);
    if (!read) {
        if (read.error.empty()) __builtin_trap();
        return 0;
    }
    const Json& s = *read;
    const Json& p = s["p"];
    if (!RealtimeReader::inside_world(p[0].get<double>(), p[1].get<double>(), p[2].get<double>())) __builtin_trap();
    if (s["a"].size() > RealtimeLimits::STATE_ACTIONS) __builtin_trap();
    auto again = RealtimeReader::state(s);
    if (!again || *again != s) __builtin_trap();
    return 0;
}
