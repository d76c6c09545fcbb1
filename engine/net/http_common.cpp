// What the desktop and the web HTTP clients share.
#include <algorithm>
#include <cctype>

#include "engine/net/http_client.h"

namespace virla {

namespace {

// The unsigned char parameter matters, because std::tolower is undefined for negative values.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

bool http_supported_url(const std::string& url) {
    const std::string l = lower(url.substr(0, 8));
    return (l.rfind("http://", 0) == 0 && url.size() > 7) || (l.rfind("https://", 0) == 0 && url.size() > 8);
}

const char* http_result_name(HttpResult result) {
    switch (result) {
        case HttpResult::SUCCESS: return "success";
        case HttpResult::CANT_CONNECT: return "cant_connect";
        case HttpResult::CANT_RESOLVE: return "cant_resolve";
        case HttpResult::CONNECTION_ERROR: return "connection_error";
        case HttpResult::TLS_ERROR: return "tls_error";
        case HttpResult::TIMEOUT: return "timeout";
        case HttpResult::BODY_SIZE_LIMIT_EXCEEDED: return "body_size_limit_exceeded";
        case HttpResult::REDIRECT_LIMIT_REACHED: return "redirect_limit_reached";
        case HttpResult::REQUEST_FAILED: return "request_failed";
    }
    // Reached only by a number outside the enumeration, as the switch covers each enumerator.
    return "request_failed";
}

// Returns the first match in stored order. "" can mean a missing header or an empty one, and
// repeated headers have to be read from headers itself.
std::string HttpResponse::header(const std::string& name) const {
    const std::string want = lower(name);
    for (const auto& [k, v] : headers)
        if (lower(k) == want) return v;
    return "";
}

}  // namespace virla
