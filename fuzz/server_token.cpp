// Access tokens and their base64url parts.
#include <cstdint>
#include <string_view>

#include "server/crypto.h"
#include "server/jwt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace virla::server;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto claims = verify_token(text, "fuzz-secret", 0);
    // An accepted token must name its subject.
    if (claims && claims->sub.empty()) __builtin_trap();
    if (auto bytes = base64url_decode(text)) {
        // Compares the decoded bytes, not the text, so an input spelled differently from the
        // encoder's own output still passes.
        if (base64url_decode(base64url_encode(*bytes)) != bytes) __builtin_trap();
    }
    return 0;
}
