// Request targets of the server: path and query, percent-decoded.
#include <cstdint>
#include <string>

#include "core/util/log.h"
#include "server/request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace virla::server;
    std::string text(reinterpret_cast<const char*>(data), size);
    Target t = parse_target(text);
    if (t.ok && (t.path.empty() || t.path.front() != '/')) __builtin_trap();
    std::string decoded;
    // A percent escape turns three characters into one, so decoded text can't outgrow its source:
    // %41 becomes A.
    if (percent_decode(text, decoded) && decoded.size() > text.size()) __builtin_trap();
    return 0;
}
