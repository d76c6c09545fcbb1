// Bodies of the token requests; the first byte picks the grant type.
#include <cstdint>
#include <string_view>

#include "server/request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* grants[] = {"password", "refresh_token", "other"};
    std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto a = virla::server::parse_auth_body(grants[data[0] % 3], body);
    if (a.ok && a.email.empty() && a.refresh_token.empty()) __builtin_trap();
    return 0;
}
