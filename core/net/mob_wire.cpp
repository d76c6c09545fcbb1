/*
 * Turns JSON messages about mobs, the clock and combat into typed values, and mob entries back
 * into JSON. The small helpers check a field's type and the readers add ranges and required fields
 * on top. Most readers refuse the whole message with nullopt when a present field is bad, while
 * the clock reader ignores the bad field and keeps the default. Optional fields that are absent
 * stay unset or at their default. No state is kept between calls.
 */
#include "core/net/mob_wire.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace virla {

namespace {

constexpr double TAU = 6.283185307179586;

// Keeps three cases apart: an absent key gives "", a string gives its text, and any other type
// gives nullopt. Callers that need the field must also test for empty.
std::optional<std::string> text_(const Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end()) return std::string();
    if (!it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// An id-like text: "" when absent, else a sane id (valid UTF-8, no control characters, no
// longer than MAX_ID).
std::optional<std::string> id_(const Json& obj, const char* key) {
    auto t = text_(obj, key);
    if (!t || (!t->empty() && !RealtimeReader::sane_id(*t, MobWire::MAX_ID))) return std::nullopt;
    return t;
}

// Points into obj, so the result is valid only while that JSON value lives unchanged.
const Json* field_(const Json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

double clamp01_(double v) { return std::clamp(v, 0.0, 1.0); }

}  // namespace

// 1.237 becomes 1.24; halves round away from zero.
double MobWire::round2(double v) { return std::round(v * 100.0) / 100.0; }

// The limits are inclusive. The two horizontal axes share one symmetric limit, while height, p[1],
// has its own low and high bounds.
bool MobWire::in_world(const Point& p) {
    return std::abs(p[0]) <= WORLD_HALF && std::abs(p[2]) <= WORLD_HALF && p[1] >= WORLD_LOW && p[1] <= WORLD_HIGH;
}

// Unsigned values come first because is_number_integer is also true for them, and a value above
// the int64 maximum would otherwise wrap to a negative. A number written as 3.0 is a float and is
// refused.
std::optional<int64_t> MobWire::integer(const Json& v) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<int64_t>();
    return std::nullopt;
}

std::optional<double> MobWire::number(const Json& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

// Needs exactly three finite numbers. Whether the place lies in the world is left to the caller.
std::optional<MobWire::Point> MobWire::point(const Json& v) {
    if (!v.is_array() || v.size() != 3) return std::nullopt;
    Point p{};
    for (std::size_t i = 0; i < 3; ++i) {
        auto d = number(v[i]);
        if (!d) return std::nullopt;
        p[i] = *d;
    }
    return p;
}

// ---------------------------------------------------------------- snapshots

std::optional<MobWire::Entry> MobWire::read_entry(const Json& j, const Rules& rules) {
    if (!j.is_object()) return std::nullopt;
    Entry e;
    const Json* n = field_(j, "n");
    auto id = n ? integer(*n) : std::nullopt;
    if (!id || *id <= 0) return std::nullopt;
    e.n = *id;

    auto species = id_(j, "m");
    if (!species || species->empty()) return std::nullopt;
    e.m = *species;
    // With no levels callback, or no range for this species, the entry is refused, since its level
    // could not be checked.
    auto range = rules.levels ? rules.levels(e.m) : std::nullopt;
    if (!range) return std::nullopt;

    auto rank = id_(j, "k");
    if (!rank) return std::nullopt;
    e.k = *rank;

    if (const Json* l = field_(j, "l")) {
        auto lv = integer(*l);
        if (!lv) return std::nullopt;
        e.l = *lv;
    }
    // For a range of 5 to 10, a boss cap of 20 and a bonus of 2, the top is 12 without a rank and
    // 22 with one. A negative bonus counts as 0, and the lowest level is never under 1. An absent
    // "l" leaves the default level, which must pass too.
    int64_t top = range->second;
    if (!e.k.empty()) top = std::max(top, rules.boss_level_cap);
    top += std::max<int64_t>(0, rules.rank_bonus);
    if (e.l < std::max<int64_t>(1, range->first) || e.l > top) return std::nullopt;

    if (const Json* p = field_(j, "p")) {
        auto pt = point(*p);
        if (!pt || !in_world(*pt)) return std::nullopt;
        e.p = pt;
    }
    if (const Json* r = field_(j, "r")) {
        // The stored yaw lies between about -3.14 and 3.14: 7.0 becomes roughly 0.717.
        auto yaw = number(*r);
        if (!yaw) return std::nullopt;
        // Any turn is the same turn within one round.
        e.r = std::remainder(*yaw, TAU);
    }
    if (const Json* h = field_(j, "h")) {
        auto v = integer(*h);
        if (!v || *v < 0) return std::nullopt;
        e.h = v;
    }
    if (const Json* mx = field_(j, "H")) {
        auto v = integer(*mx);
        if (!v || *v < 0) return std::nullopt;
        e.H = v;
    }
    // Compared only when both are given, as either may be sent alone.
    if (e.h && e.H && *e.h > *e.H) return std::nullopt;
    if (const Json* s = field_(j, "s")) {
        auto v = integer(*s);
        if (!v || *v < 0 || *v > MAX_STATE) return std::nullopt;
        e.s = v;
    }
    auto by = id_(j, "by");
    if (!by) return std::nullopt;
    e.by = *by;
    return e;
}

std::vector<MobWire::Entry> MobWire::read_mobs(const Json& data, const Rules& rules, int* skipped) {
    std::vector<MobWire::Entry> out;
    int left_out = 0;
    const Json* list = data.is_object() ? field_(data, "list") : nullptr;
    if (list && list->is_array()) {
        std::set<int64_t> seen;
        for (const Json& j : *list) {
            // Once the limit is reached the rest are counted but not parsed, so a long list costs
            // little.
            if (out.size() >= rules.max_entries) {
                ++left_out;
                continue;
            }
            auto e = read_entry(j, rules);
            // The number is marked as seen only after the entry passes. A faulty entry with n 4
            // therefore does not block a good one after it, while a second good one is left out.
            if (!e || !seen.insert(e->n).second) {
                ++left_out;
                continue;
            }
            out.push_back(std::move(*e));
        }
    }
    if (skipped) *skipped = left_out;
    return out;
}

// The optional fields are written only when set, so a reader can tell an unset value from 0.
// Positions and yaw are cut to two decimals to keep messages short.
Json MobWire::write_entry(const Entry& e) {
    Json j = Json::object();
    j["n"] = e.n;
    j["m"] = e.m;
    j["l"] = e.l;
    j["k"] = e.k;
    if (e.p) j["p"] = Json::array({round2((*e.p)[0]), round2((*e.p)[1]), round2((*e.p)[2])});
    if (e.r) j["r"] = round2(*e.r);
    if (e.h) j["h"] = *e.h;
    if (e.H) j["H"] = *e.H;
    if (e.s) j["s"] = *e.s;
    j["by"] = e.by;
    return j;
}

// ---------------------------------------------------------------- clock

std::optional<MobWire::Clock> MobWire::read_clock(const Json& data) {
    if (!data.is_object()) return std::nullopt;
    Clock c;
    if (const Json* t = field_(data, "t"))
        if (auto v = number(*t)) {
            // Wraps into 0 up to but not including 1: 1.25 gives 0.25 and -0.25 gives 0.75. The
            // last test is needed because a tiny negative plus 1 can round to exactly 1.
            double w = std::fmod(*v, 1.0);
            if (w < 0.0) w += 1.0;
            if (w >= 1.0) w = 0.0;
            c.t = w;
        }
    if (const Json* v = field_(data, "v"))
        if (auto s = number(*v)) c.v = std::clamp(*s, 0.0, MAX_CLOCK_SPEED);
    if (auto in = text_(data, "in"); in && *in == "cumple") c.in = *in;
    if (const Json* f = field_(data, "f"); f && f->is_boolean()) c.f = f->get<bool>();
    if (const Json* w = field_(data, "w")) {
        if (auto s = integer(*w)) c.w = std::clamp<int64_t>(*s, 0, MAX_WEATHER);
    }
    // Must come after w is read, since o, r and m are taken only when c.w tests true. Each is held
    // between 0 and 1. The braced list needs all three members to have one type.
    if (c.w) {
        for (auto [key, out] : {std::pair{"o", &c.o}, std::pair{"r", &c.r}, std::pair{"m", &c.m}})
            if (const Json* v = field_(data, key))
                if (auto d = number(*v)) *out = clamp01_(*d);
    }
    return c;
}

// ---------------------------------------------------------------- combat

std::optional<MobWire::Hit> MobWire::read_hit(const Json& data) {
    if (!data.is_object()) return std::nullopt;
    const Json* n = field_(data, "n");
    auto id = n ? integer(*n) : std::nullopt;
    if (!id || *id <= 0) return std::nullopt;
    Hit h;
    h.n = *id;
    if (const Json* d = field_(data, "d")) {
        auto v = integer(*d);
        if (!v) return std::nullopt;
        // A negative amount is raised to 0 and not refused: -5 is stored as 0.
        h.d = std::max<int64_t>(0, *v);
    }
    return h;
}

std::optional<MobWire::Effect> MobWire::read_effect(const Json& data) {
    if (!data.is_object()) return std::nullopt;
    const Json* n = field_(data, "n");
    auto id = n ? integer(*n) : std::nullopt;
    if (!id || *id <= 0) return std::nullopt;
    auto kind = text_(data, "k");
    if (!kind || (*kind != "slow" && *kind != "burn")) return std::nullopt;
    Effect e;
    e.n = *id;
    e.k = *kind;
    // The default for an absent "a" depends on the kind, 1 for slow and 0 for burn, so it is set
    // before the field is read.
    e.a = e.k == "slow" ? 1.0 : 0.0;
    if (const Json* a = field_(data, "a")) {
        auto v = number(*a);
        if (!v) return std::nullopt;
        e.a = *v;
    }
    if (const Json* s = field_(data, "s")) {
        auto v = number(*s);
        if (!v) return std::nullopt;
        e.s = std::max(0.0, *v);
    }
    if (const Json* c = field_(data, "c")) {
        if (!c->is_string()) return std::nullopt;
        // A present colour must be valid; a bad one refuses the whole effect.
        auto rgb = rgb_of(c->get<std::string>());
        if (!rgb) return std::nullopt;
        e.c = *rgb;
    }
    return e;
}

std::optional<MobWire::Shot> MobWire::read_shot(const Json& data) {
    if (!data.is_object()) return std::nullopt;
    const Json* n = field_(data, "n");
    auto id = n ? integer(*n) : std::nullopt;
    if (!id || *id <= 0) return std::nullopt;
    // An absent kind is accepted as "", but the point is required and must lie in the world.
    auto kind = id_(data, "k");
    const Json* p = field_(data, "p");
    auto pt = p ? point(*p) : std::nullopt;
    if (!kind || !pt || !in_world(*pt)) return std::nullopt;
    return Shot{*id, *kind, *pt};
}

std::optional<MobWire::Hurt> MobWire::read_hurt(const Json& data) {
    if (!data.is_object()) return std::nullopt;
    auto to = id_(data, "to");
    if (!to || to->empty()) return std::nullopt;
    Hurt h;
    h.to = *to;
    if (const Json* d = field_(data, "d")) {
        auto v = integer(*d);
        if (!v) return std::nullopt;
        h.d = std::max<int64_t>(0, *v);
    }
    // Unlike the other combat messages, this one may come without n, and a negative n becomes 0.
    if (const Json* n = field_(data, "n")) {
        auto v = integer(*n);
        if (!v) return std::nullopt;
        h.n = std::max<int64_t>(0, *v);
    }
    return h;
}

// ---------------------------------------------------------------- tints

std::string MobWire::hex_of(const std::array<float, 3>& rgb) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    for (float c : rgb) {
        // Clamping first keeps each channel at two digits. 0.5 scales to 127.5, rounds to 128 and
        // is written as "80".
        const int v = static_cast<int>(std::lround(std::clamp(static_cast<double>(c), 0.0, 1.0) * 255.0));
        out += DIGITS[v >> 4];
        out += DIGITS[v & 15];
    }
    return out;
}

// Takes exactly six digits in either case, without a prefix. "ff8000" gives 1, about 0.502 and 0,
// and hex_of turns that back into the same text.
std::optional<std::array<float, 3>> MobWire::rgb_of(const std::string& hex) {
    if (hex.size() != 6) return std::nullopt;
    auto digit = [](char ch) -> int {
        if (ch >= '0' && ch <= '9') return ch - '0';
        if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
        return -1;
    };
    std::array<float, 3> out{};
    for (std::size_t i = 0; i < 3; ++i) {
        const int hi = digit(hex[2 * i]), lo = digit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return out;
}

}  // namespace virla
