#include "core/util/json.h"

#include <algorithm>

namespace virla {

JsonParseResult parse_json(const std::string& text) {
    JsonParseResult r;
    try {
        r.value = Json::parse(text);
        r.ok = true;
    } catch (const Json::parse_error& e) {
        size_t upto = std::min<size_t>(e.byte == 0 ? 0 : e.byte - 1, text.size());
        r.line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(upto), '\n'));
        std::string what = e.what();
        // nlohmann opens with "[json.exception.parse_error.101] parse error at line L, column C: "
        auto colon = what.find(": ");
        r.message = colon == std::string::npos ? what : what.substr(colon + 2);
    }
    return r;
}

namespace {
nlohmann::json sorted_copy(const Json& v) {
    // nlohmann::json (std::map underneath) sorts object keys.
    if (v.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        for (auto it = v.begin(); it != v.end(); ++it) out[it.key()] = sorted_copy(it.value());
        return out;
    }
    if (v.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& e : v) out.push_back(sorted_copy(e));
        return out;
    }
    return nlohmann::json::parse(v.dump());
}
}  // namespace

std::string dump_json_sorted(const Json& value) {
    return sorted_copy(value).dump(1, '\t');
}

}  // namespace virla
