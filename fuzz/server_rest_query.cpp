// REST queries: a request target read as the server reads it, then its table query.
#include <cstdint>
#include <string>

#include "server/request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace virla::server;
    Target t = parse_target(std::string(reinterpret_cast<const char*>(data), size));
    if (!t.ok) return 0;
    const std::string prefix = "/rest/v1/";
    std::string table = t.path.rfind(prefix, 0) == 0 ? t.path.substr(prefix.size()) : t.path;
    RestQuery q = parse_rest_query(table, t.params);
    if (!q.ok) return 0;
    // Whatever is accepted names only columns of the fixed table list.
    const size_t n = q.table->columns.size();
    for (int c : q.select)
        if (c < 0 || size_t(c) >= n) __builtin_trap();
    for (const auto& [c, desc] : q.order)
        if (c < 0 || size_t(c) >= n) __builtin_trap();
    for (const auto& [c, value] : q.filters)
        if (c < 0 || size_t(c) >= n || value.find('\0') != std::string::npos) __builtin_trap();
    return 0;
}
