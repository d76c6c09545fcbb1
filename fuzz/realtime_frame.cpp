// A received socket message: any bytes give a frame or a refusal, never a throw, and an
// accepted frame's payload is an object within the nesting limit.
#include "fuzz/support/realtime_fuzz.h"

using namespace virla;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto frame = RealtimeReader::frame(fuzz::as_text(data, size));
    if (!frame) {
        if (frame.error.empty()) __builtin_trap();
        return 0;
    }
    if (!frame->payload.is_object() || json_value_depth(frame->payload, 64) > RealtimeLimits::FRAME_DEPTH)
        __builtin_trap();
    return 0;
}
