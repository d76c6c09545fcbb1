// The answer to a frame: any payload gives a status and a response.
#include "fuzz/support/realtime_fuzz.h"

using namespace virla;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto payload = fuzz::realtime_payload(data, size);
    if (!payload) return 0;
    auto read = RealtimeReader::reply(*payload);
    if (!read) {
        if (read.error.empty()) __builtin_trap();
        return 0;
    }
    (void)read->status;
    return 0;
}
