// A skill replay: a sane skill id and a finite, bounded facing.
#include <cmath>

#include "fuzz/support/realtime_fuzz.h"

using namespace virla;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto payload = fuzz::realtime_payload(data, size);
    if (!payload) return 0;
    auto read = RealtimeReader::skill(*payload);
    if (!read) {
        if (read.error.empty()) __builtin_trap();
        return 0;
    }
    if (!RealtimeReader::sane_id(read->skill) || !(std::abs(read->x) <= 2.0) || !(std::abs(read->z) <= 2.0))
        __builtin_trap();
    return 0;
}
