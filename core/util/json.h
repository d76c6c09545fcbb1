#pragma once
// JSON values as the game reads them: objects keep the order of their keys.
#include <nlohmann/json.hpp>
#include <string>

namespace virla {

using Json = nlohmann::ordered_json;

struct JsonParseResult {
    bool ok = false;
    Json value;
    int line = 0;          // 1-based line of the syntax error
    std::string message;   // the parser's description of the error
};

// Parses a whole document; on a syntax error tells the 1-based line.
JsonParseResult parse_json(const std::string& text);

// Writes a value as indented JSON with its keys in sorted order (one tab per level).
std::string dump_json_sorted(const Json& value);

}  // namespace virla
