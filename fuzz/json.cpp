// The JSON reader: any bytes give a value or a message with its line.
#include "core/util/json.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto text = virla::fuzz::as_text(data, size);
    const auto r = virla::parse_json(text);
    if (r.ok) {
        // What is written must read back.
        const auto again = virla::parse_json(virla::dump_json_sorted(r.value));
        if (!again.ok) __builtin_trap();
    } else if (r.line < 1) {
        __builtin_trap();
    }
    return 0;
}
