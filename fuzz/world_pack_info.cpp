// The world package's info file: one line of size and md5 from the web server.
#include <string>

#include "game/world/pack_reader.h"
#include "fuzz/support/fuzz_support.h"

using namespace virla;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PackInfo info;
    if (!PackReader::parse_info(fuzz::as_text(data, size), &info).empty()) return 0;
    if (info.size == 0 || info.size > PackReader::MAX_PACK_BYTES) __builtin_trap();
    if (!info.md5.empty() && info.md5.size() != 32) __builtin_trap();
    return 0;
}
