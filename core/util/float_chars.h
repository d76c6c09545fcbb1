#pragma once
// Shortest round-trip text of a double and its reading back, in the "C" form of
// std::to_chars / std::from_chars; standard libraries without the floating-point
// overloads (libc++ before 17, the web build's) get a printf/strtod version.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace virla {

#if !defined(_LIBCPP_VERSION) || _LIBCPP_VERSION >= 170000
inline std::string shortest_text(double v, bool fixed) {
    char buf[400];
    auto res = fixed ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                     : std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

inline bool read_double(const char* first, const char* last, double* out) {
    auto res = std::from_chars(first, last, *out);
    return res.ec == std::errc() && res.ptr == last;
}
#else
// The fewest digits that read back as the same value (finite values only).
inline std::string shortest_text(double v, bool fixed) {
    char buf[400];
    for (int p = fixed ? 0 : 1; p < 350; ++p) {
        std::snprintf(buf, sizeof buf, fixed ? "%.*f" : "%.*g", p, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

// The from_chars grammar: no leading '+' or blanks, no hexadecimal.
inline bool read_double(const char* first, const char* last, double* out) {
    if (first == last || *first == '+' || *first == ' ' || *first == '\t') return false;
    std::string s(first, last);
    const std::size_t digits = s[0] == '-' ? 1 : 0;
    if (s.size() > digits + 1 && s[digits] == '0' && (s[digits + 1] == 'x' || s[digits + 1] == 'X')) return false;
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size()) return false;
    *out = d;
    return true;
}
#endif

}  // namespace virla
