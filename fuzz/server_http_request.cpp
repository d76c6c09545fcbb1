// Whole HTTP requests read as the server reads them, then what the API parses of them.
#include <cstdint>
#include <string_view>

#include "server/http_request.h"
#include "server/request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace virla::server;
    auto req = read_http_request(std::string_view(reinterpret_cast<const char*>(data), size), 64 * 1024);
    if (!req) return 0;
    ApiRequest a = api_request(*req);
    Target t = parse_target(a.target);
    parse_prefer(a.prefer);
    if (t.ok) {
        const std::string prefix = "/rest/v1/";
        if (t.path.rfind(prefix, 0) == 0) parse_rest_query(t.path.substr(prefix.size()), t.params);
        for (const auto& [k, v] : t.params)
            if (k == "grant_type") parse_auth_body(v, a.body);
    }
    return 0;
}
