/*
 * Reads and writes JSON and handles the UTF-8 around it. Parsing first scans the raw text for
 * excess nesting, then builds the value through a SAX handler that records the first error, and
 * turns its byte position into a line. The UTF-8 functions all rest on one sequence check, so they
 * agree on which bytes are bad.
 */
#include "core/util/json.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace virla {

namespace {

// Length of the well-formed UTF-8 sequence at text[i], or 0 when the byte starts none.
size_t sequence_length(std::string_view text, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    size_t n;
    // Only the second byte has a range that depends on the first. The narrowed limits below refuse
    // overlong forms (after E0 and F0), surrogates (after ED) and values above U+10FFFF (after
    // F4). C0 and C1 could only start overlong forms, so they are no lead bytes at all.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // Must come before the continuation bytes are read, as a sequence cut off by the end of the
    // text would be read past it.
    if (i + n > text.size()) return 0;
    if (b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (size_t k = 2; k < n; ++k) {
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    }
    return n;
}

template <typename OnBad>
std::string rewrite_bad_bytes(std::string_view text, OnBad on_bad) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t n = sequence_length(text, i);
        if (n == 0) {
            on_bad(out, static_cast<unsigned char>(text[i]));
            // Only one byte is skipped, so the next one may start a sequence of its own: in E2 41
            // the E2 is bad and the "A" is kept.
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

int line_at(const std::string& text, size_t byte) {
    // Newlines before the byte are counted, not one at the byte itself. A position past the end is
    // treated as the end.
    const size_t upto = std::min(byte, text.size());
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(upto), '\n'));
}

// nlohmann opens its messages with "[json.exception.…] parse error at line L, column C: ".
std::string bare_message(const std::string& what) {
    std::string s = what;
    if (s.rfind("[json.exception.", 0) == 0) {
        auto close = s.find("] ");
        if (close != std::string::npos) s = s.substr(close + 2);
    }
    auto colon = s.find(": ");
    // The first ": " ends the position part, which is dropped because the line is reported
    // separately. Messages that do not start with "parse error" keep their full text.
    if (s.rfind("parse error", 0) == 0 && colon != std::string::npos) s = s.substr(colon + 2);
    // The library's message can quote bytes of the input, so it may hold invalid UTF-8 until
    // escaped.
    return utf8_escaped(s);
}

// Builds the value and keeps the first error (syntax, or a number out of range) with its position.
struct ErrorSax : nlohmann::detail::json_sax_dom_parser<Json> {
    // The false turns off the base parser's exceptions, so errors arrive through parse_error
    // instead.
    explicit ErrorSax(Json& into) : json_sax_dom_parser(into, false) {}
    bool parse_error(std::size_t at, const std::string&, const nlohmann::detail::exception& ex) {
        if (!failed) {
            failed = true;
            position = at;
            message = bare_message(ex.what());
        }
        // Returning false stops the parse.
        return false;
    }
    bool failed = false;
    std::size_t position = 0;
    std::string message;
};

// The default handler throws on invalid UTF-8 while dumping; this one writes U+FFFD.
constexpr auto REPLACE = nlohmann::json::error_handler_t::replace;

// Rebuilds the value level by level, because Json keeps insertion order. List order is left alone,
// and signed, unsigned and real numbers keep their kind, so large unsigned values survive.
nlohmann::json sorted_copy(const Json& v) {
    // nlohmann::json (std::map underneath) sorts object keys.
    switch (v.type()) {
        case Json::value_t::object: {
            nlohmann::json out = nlohmann::json::object();
            for (auto it = v.begin(); it != v.end(); ++it) out[it.key()] = sorted_copy(it.value());
            return out;
        }
        case Json::value_t::array: {
            nlohmann::json out = nlohmann::json::array();
            for (const auto& e : v) out.push_back(sorted_copy(e));
            return out;
        }
        case Json::value_t::string: return v.get<std::string>();
        case Json::value_t::boolean: return v.get<bool>();
        case Json::value_t::number_integer: return v.get<int64_t>();
        case Json::value_t::number_unsigned: return v.get<uint64_t>();
        case Json::value_t::number_float: return v.get<double>();
        default: return nullptr;
    }
}

}  // namespace

int json_nesting_depth(std::string_view text, int limit, size_t* at) {
    int depth = 0, deepest = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // Skips the escaped character, so \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // Both bracket kinds share one counter and need not match here; a mismatch is left to
            // the parser. "[[1],[2]]" gives 2, and with limit 1 the scan stops at byte 1.
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) {
                if (at) *at = i;
                return deepest;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A stray closing bracket must not push the depth below zero, which would hide later
            // nesting.
            --depth;
        }
    }
    return deepest;
}

int json_value_depth(const Json& value, int limit) {
    std::vector<std::pair<const Json*, int>> todo{{&value, 0}};
    int deepest = 0;
    while (!todo.empty()) {
        // Copied out before pop_back destroys the entry. The number is how many containers enclose
        // this value, so a container itself reaches depth + 1.
        const auto [v, depth] = todo.back();
        todo.pop_back();
        if (!v->is_structured()) continue;
        deepest = std::max(deepest, depth + 1);
        if (deepest > limit) return deepest;
        for (const Json& child : *v)
            if (child.is_structured()) todo.emplace_back(&child, depth + 1);
    }
    return deepest;
}

JsonParseResult parse_json(const std::string& text, JsonLimits limits) {
    JsonParseResult r;
    size_t deep_at = 0;
    if (limits.max_depth > 0 && json_nesting_depth(text, limits.max_depth, &deep_at) > limits.max_depth) {
        r.line = line_at(text, deep_at);
        r.message = "anidamiento de más de " + std::to_string(limits.max_depth) + " niveles";
        return r;
    }
    try {
        ErrorSax sax(r.value);
        r.ok = Json::sax_parse(text, &sax) && !sax.failed;
        if (!r.ok) {
            // Discards whatever was built before the error, so a failed parse never hands out a
            // partial value.
            r.value = nullptr;
            // The position counts bytes read, so the offending byte is one before it: position 5
            // counts the newlines in the first 4 bytes.
            r.line = line_at(text, sax.position == 0 ? 0 : sax.position - 1);
            r.message = sax.message.empty() ? "documento incompleto" : sax.message;
        }
    } catch (const std::exception& e) {
        r.ok = false;
        r.value = nullptr;
        r.line = 1;
        r.message = utf8_escaped(e.what());
    }
    return r;
}

std::string dump_json_sorted(const Json& value) { return sorted_copy(value).dump(1, '\t', false, REPLACE); }

std::string dump_json(const Json& value) { return value.dump(-1, ' ', false, REPLACE); }

bool utf8_valid(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t n = sequence_length(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string utf8_escaped(std::string_view text) {
    static const char* HEX = "0123456789ABCDEF";
    return rewrite_bad_bytes(text, [](std::string& out, unsigned char c) {
        out += "\\x";
        // High half first, then low: byte E9 becomes \xE9.
        out += HEX[c >> 4];
        out += HEX[c & 15];
    });
}

std::string utf8_repaired(std::string_view text) {
    return rewrite_bad_bytes(text, [](std::string& out, unsigned char) { out += "\xEF\xBF\xBD"; });
}

size_t utf8_code_points(std::string_view text) {
    size_t count = 0;
    // A bad byte has length 0; the minimum of 1 counts it and keeps the loop moving.
    for (size_t i = 0; i < text.size(); ++count) i += std::max<size_t>(1, sequence_length(text, i));
    return count;
}

std::string utf8_prefix(std::string_view text, size_t count) {
    size_t i = 0;
    // Steps over whole sequences, so the cut never splits a character: "aéb" with count 2 keeps 3
    // bytes. A count past the end gives the whole text.
    for (size_t n = 0; n < count && i < text.size(); ++n) i += std::max<size_t>(1, sequence_length(text, i));
    return std::string(text.substr(0, i));
}

}  // namespace virla
