// A relayed event: a sane name, an object payload within the event nesting, and its sender.
#include "fuzz/support/realtime_fuzz.h"

using namespace virla;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto payload = fuzz::realtime_payload(data, size);
    if (!payload) return 0;
    auto read = RealtimeReader::broadcast(*payload);
    if (!read) {
        if (read.error.empty()) __builtin_trap();
        return 0;
    }
    if (!RealtimeReader::sane_id(read->event, RealtimeLimits::EVENT_NAME_BYTES) || !read->payload.is_object())
        __builtin_trap();
    if (json_value_depth(read->payload, 64) > RealtimeLimits::EVENT_DEPTH) __builtin_trap();
    if (auto sender = RealtimeReader::sender(read->payload); sender && !RealtimeReader::sane_id(*sender))
        __builtin_trap();
    return 0;
}
