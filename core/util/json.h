#pragma once
// JSON values as the game reads them: objects keep the order of their keys.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace virla {

using Json = nlohmann::ordered_json;

struct JsonParseResult {
    bool ok = false;
    Json value;
    int line = 0;          // 1-based line of the error
    std::string message;   // what is wrong, as valid UTF-8 (bad bytes shown as \xNN)
};

// Limits for text from outside; 0 means no limit.
struct JsonLimits {
    int max_depth = 0;  // nesting of lists and objects
};

// Nesting allowed in text that comes from the network.
inline constexpr int NETWORK_JSON_DEPTH = 64;

// Nesting allowed in a save file or a character record (a real one nests 6 deep). A deeper one
// is damaged: its readers stop there instead of recursing into it.
inline constexpr int SAVE_JSON_DEPTH = 64;

// How deep lists and objects nest outside strings. Counting stops at the first level past
// `limit` (then *at, when given, is that bracket's byte), so a hostile text costs no more.
int json_nesting_depth(std::string_view text, int limit, size_t* at = nullptr);

// How deep lists and objects nest in a parsed value (a scalar is 0, an empty list 1), walked
// without recursion; counting stops at the first level past `limit`.
int json_value_depth(const Json& value, int limit);

// Parses a whole document. Every failure (syntax, a number out of range, bad UTF-8, nesting
// beyond the limit) comes back as a message with its 1-based line; nothing is thrown.
JsonParseResult parse_json(const std::string& text, JsonLimits limits = {});

// Writes a value as indented JSON with its keys in sorted order (one tab per level); text that
// is not valid UTF-8 is written with U+FFFD in place of the bad bytes, never thrown.
std::string dump_json_sorted(const Json& value);

// One-line JSON with the same repair of bad UTF-8.
std::string dump_json(const Json& value);

// True when text is well-formed UTF-8.
bool utf8_valid(std::string_view text);

// The text with every byte that is not part of a well-formed UTF-8 sequence shown as \xNN:
// safe to log or show when it may come from a damaged file.
std::string utf8_escaped(std::string_view text);

// The text with every bad byte replaced by U+FFFD.
std::string utf8_repaired(std::string_view text);

// Number of code points in the text, a byte outside any well-formed sequence counting as one.
size_t utf8_code_points(std::string_view text);

// The first `count` code points of the text (counted as utf8_code_points does).
std::string utf8_prefix(std::string_view text, size_t count);

}  // namespace virla
