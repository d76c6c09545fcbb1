// A hello: a clean name and an object record.
#include "fuzz/support/realtime_fuzz.h"

using namespace virla;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto payload = fuzz::realtime_payload(data, size);
    if (!payload) return 0;
    auto read = RealtimeReader::hello(*payload);
    if (!read) {
        // A refusal must say why: an empty error traps, while one with a message ends the run
        // normally.
        if (read.error.empty()) __builtin_trap();
        return 0;
    }
    fuzz::check_name(read->name);
    // Only the outer shape is checked here, not the record's fields.
    if (!read->character.is_object()) __builtin_trap();
    return 0;
}
