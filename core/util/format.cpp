/*
 * Turns numbers, JSON values and message templates into text. strf only pastes in text its
 * arguments already hold, since each FmtArg converts itself on construction through float_text or
 * value_text.
 */
#include "core/util/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/util/float_chars.h"
#include "core/util/numbers.h"

namespace virla {

std::string float_text(double v) {
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    if (std::isnan(v)) return "nan";
    std::string s = shortest_text(v, true);
    // The shortest text of 1.0 is "1", so the missing ".0" is added; 0.05 already has its point.
    if (s.find_first_of(".en") == std::string::npos) s += ".0";
    return s;
}

std::string fixed_text(double v, int decimals) {
    char buf[400];
    // The largest double has 309 digits before the point; with sign, point and 17 decimals that is
    // 328 characters, within the buffer.
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 17), v);
    return buf;
}

std::string value_text(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    if (v.is_null()) return "null";
    if (v.is_number()) return float_text(v.get<double>());
    if (v.is_array()) {
        std::string out = "[";
        bool first = true;
        for (const auto& e : v) {
            if (!first) out += ", ";
            first = false;
            // Texts are quoted only inside a list: ["a", 1] shows as ['a', 1.0].
            out += e.is_string() ? "'" + e.get<std::string>() + "'" : value_text(e);
        }
        return out + "]";
    }
    return dump_json(v);
}

std::string strf(std::string_view tmpl, std::initializer_list<FmtArg> args) {
    std::string out;
    out.reserve(tmpl.size() + 32);
    auto it = args.begin();
    for (size_t i = 0; i < tmpl.size(); ++i) {
        char c = tmpl[i];
        if (c == '%' && i + 1 < tmpl.size()) {
            char n = tmpl[i + 1];
            if (n == '%') { out += '%'; ++i; continue; }
            if (n == 's' || n == 'd') {
                // A placeholder with no argument left writes nothing, and surplus arguments are
                // ignored. Other characters after '%' pass through unchanged.
                if (it != args.end()) out += (it++)->text;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

double round_half_away(double v) { return std::round(v); }

// NaN gives 0, and values beyond the 64-bit range give its ends.
int64_t round_to_int(double v) { return clamp_to_int64(std::round(v)); }

}  // namespace virla
