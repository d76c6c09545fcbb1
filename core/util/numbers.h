#pragma once
// Whole-number arithmetic that stays defined on extreme values from peers or damaged files.
#include <cstdint>
#include <limits>

namespace virla {

inline constexpr int64_t INT64_TOP = std::numeric_limits<int64_t>::max();
inline constexpr int64_t INT64_BOTTOM = std::numeric_limits<int64_t>::min();

// a + b and a * b, held at the ends of the 64-bit range instead of wrapping.
inline int64_t sat_add(int64_t a, int64_t b) {
    int64_t r;
    if (!__builtin_add_overflow(a, b, &r)) return r;
    return b > 0 ? INT64_TOP : INT64_BOTTOM;
}
inline int64_t sat_mul(int64_t a, int64_t b) {
    int64_t r;
    if (!__builtin_mul_overflow(a, b, &r)) return r;
    return (a < 0) != (b < 0) ? INT64_BOTTOM : INT64_TOP;
}

// True when a + b or a * b fits.
inline bool add_fits(int64_t a, int64_t b) {
    int64_t r;
    return !__builtin_add_overflow(a, b, &r);
}
inline bool mul_fits(int64_t a, int64_t b) {
    int64_t r;
    return !__builtin_mul_overflow(a, b, &r);
}

// A real as a whole number when it converts without leaving the 64-bit range (the
// fraction is cut); false for NaN, infinities and values at or beyond ±2^63.
inline bool to_int64_checked(double v, int64_t* out) {
    if (!(v > -9223372036854775808.0 && v < 9223372036854775808.0)) {
        if (v != -9223372036854775808.0) return false;
    }
    *out = static_cast<int64_t>(v);
    return true;
}

// A real cut into the 64-bit range: NaN gives 0, values beyond the ends give the ends.
inline int64_t clamp_to_int64(double v) {
    int64_t out;
    if (to_int64_checked(v, &out)) return out;
    if (v != v) return 0;
    return v > 0 ? INT64_TOP : INT64_BOTTOM;
}

}  // namespace virla
