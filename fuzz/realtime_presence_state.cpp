// Everyone present on joining: bounded entries with sane ids and clean names.
#include "fuzz/support/realtime_fuzz.h"

using namespace virla;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto payload = fuzz::realtime_payload(data, size);
    if (!payload) return 0;
    auto read = RealtimeReader::presence_state(*payload);
    if (!read) {
        if (read.error.empty()) __builtin_trap();
        return 0;
    }
    if (read->size() > RealtimeLimits::PRESENCE_ENTRIES) __builtin_trap();
    for (const auto& e : *read) {
        if (!RealtimeReader::sane_id(e.user_id)) __builtin_trap();
        fuzz::check_name(e.name);
    }
    return 0;
}
