// The translation tables' CSV reader.
#include "game/services/lang.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto rows = virla::Lang::parse_csv(virla::fuzz::as_text(data, size));
    size_t cells = 0;
    for (const auto& row : rows) cells += row.size();
    // Never more cells than bytes plus one per row.
    if (cells > size + rows.size() + 1) __builtin_trap();
    return 0;
}
