#pragma once
// Text forms shared by messages and logs.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/util/json.h"

namespace virla {

// A float in decimal with at least one digit after the point (1.0, 0.05); "inf" for infinity.
std::string float_text(double v);

// A number with a fixed count of decimals, rounded (1.25 with 1 -> "1.3"; 2 with 2 -> "2.00").
// strf fills only %s and %d, so a fixed-decimal figure is written with this first.
std::string fixed_text(double v, int decimals);

// A JSON value as messages show it: numbers as floats, lists as "[a, b]", texts bare.
std::string value_text(const Json& v);

// One argument of strf: anything with a text form.
struct FmtArg {
    std::string text;
    FmtArg(const std::string& s) : text(s) {}
    FmtArg(const char* s) : text(s) {}
    FmtArg(std::string_view s) : text(s) {}
    FmtArg(int v) : text(std::to_string(v)) {}
    FmtArg(long v) : text(std::to_string(v)) {}
    FmtArg(long long v) : text(std::to_string(v)) {}
    FmtArg(unsigned v) : text(std::to_string(v)) {}
    FmtArg(unsigned long v) : text(std::to_string(v)) {}
    FmtArg(unsigned long long v) : text(std::to_string(v)) {}
    FmtArg(double v) : text(float_text(v)) {}
    FmtArg(float v) : text(float_text(v)) {}
    FmtArg(const Json& v) : text(value_text(v)) {}
};

// Fills %s and %d in order with the arguments' text forms; "%%" is a percent sign.
std::string strf(std::string_view tmpl, std::initializer_list<FmtArg> args);

// Joins texts with a separator.
std::string join(const std::vector<std::string>& parts, std::string_view sep);

// Rounds to the nearest integer, halves away from zero (2.5 gives 3, -2.5 gives -3).
double round_half_away(double v);
int64_t round_to_int(double v);

}  // namespace virla
