// The Prefer header of REST requests.
#include <cstdint>
#include <string_view>

#include "server/request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    virla::server::parse_prefer(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
