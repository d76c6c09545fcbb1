#pragma once
// The records of the host's world as they travel between players: mob snapshot entries,
// the clock event, and the hits, effects, shots and hurts aimed at mobs and players. Every
// reader takes a payload from another machine, checks types and bounds, and gives back only
// what is usable: a bad entry is skipped and a bad value left out or clamped, never thrown.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/net/realtime_readers.h"
#include "core/util/json.h"

namespace virla {

struct MobWire {
    using Point = std::array<double, 3>;

    // The box every reported position must lie in (metres from the world's origin).
    static constexpr double WORLD_HALF = RealtimeLimits::WORLD_HALF;
    static constexpr double WORLD_LOW = RealtimeLimits::WORLD_LOW;
    static constexpr double WORLD_HIGH = RealtimeLimits::WORLD_HIGH;
    // The longest text kept from an id field (user ids, mob ids, ranks).
    static constexpr std::size_t MAX_ID = RealtimeLimits::ID_BYTES;
    // The highest state number ("s"): IDLE 0 .. COWER 9.
    static constexpr int64_t MAX_STATE = 9;
    static constexpr int64_t DEAD = 6;
    // The fastest clock a host may report, and the weather states 0 clear .. 3 fog.
    static constexpr double MAX_CLOCK_SPEED = 300.0;
    static constexpr int64_t MAX_WEATHER = 3;

    // Rounds to hundredths (what positions and yaws travel as).
    static double round2(double v);
    static bool in_world(const Point& p);

    // ---- mob snapshots ("mobs": {"list": [entry, ...]})
    struct Entry {
        int64_t n = 0;  // net id, above 0
        std::string m;  // species id, known to the reader
        int64_t l = 1;  // level
        std::string k;  // boss rank, "" for an ordinary mob
        std::optional<Point> p;
        std::optional<double> r;
        std::optional<int64_t> h;
        std::optional<int64_t> H;
        std::optional<int64_t> s;
        std::string by;  // the killer's user id
    };
    // What the reader needs to know about the world.
    struct Rules {
        // The level range of a known species (nullopt for one the reader does not know).
        std::function<std::optional<std::pair<int64_t, int64_t>>(const std::string& species)> levels;
        // The largest level bonus a boss rank adds.
        int64_t rank_bonus = 0;
        // The highest level a boss can be summoned at besides its species' range (quest bosses
        // take the character's level); 0 for none.
        int64_t boss_level_cap = 0;
        // At most this many entries are read from one list.
        std::size_t max_entries = 60;
    };
    // The usable entries of a snapshot payload, in order; a net id seen twice keeps its
    // first entry. `skipped` (when given) counts what was left out.
    static std::vector<Entry> read_mobs(const Json& data, const Rules& rules, int* skipped = nullptr);
    // One entry; nullopt when it is unusable.
    static std::optional<Entry> read_entry(const Json& entry, const Rules& rules);
    // The entry back in its wire form.
    static Json write_entry(const Entry& e);

    // ---- the clock event ("clock")
    struct Clock {
        std::optional<double> t;  // wrapped into [0, 1)
        std::optional<double> v;  // clamped to [0, MAX_CLOCK_SPEED]
        std::string in;           // "cumple" or ""
        bool f = false;
        std::optional<int64_t> w;  // clamped to [0, MAX_WEATHER]; absent: the weather is left alone
        double o = 0.0, r = 0.0, m = 0.0;  // each clamped to [0, 1]
    };
    static std::optional<Clock> read_clock(const Json& data);

    // ---- combat between players and mobs
    struct Hit {
        int64_t n = 0;
        int64_t d = 0;  // 0 or more
    };
    static std::optional<Hit> read_hit(const Json& data);

    struct Effect {
        int64_t n = 0;
        std::string k;  // "slow" or "burn"
        double a = 0.0;
        double s = 0.0;
        std::array<float, 3> c{1.0f, 1.0f, 1.0f};  // tint, red green blue in [0, 1]
    };
    // "a" defaults to 1 for a slow and 0 for a burn, "s" to 0, "c" to white; the amount and
    // seconds are left for the receiver to bound. nullopt for any other kind.
    static std::optional<Effect> read_effect(const Json& data);

    struct Shot {
        int64_t n = 0;
        std::string k;
        Point p{};
    };
    static std::optional<Shot> read_shot(const Json& data);

    struct Hurt {
        std::string to;
        int64_t d = 0;
        int64_t n = 0;
    };
    static std::optional<Hurt> read_hurt(const Json& data);

    // A tint as six hexadecimal digits ("ff8800"), and back (nullopt for anything else).
    static std::string hex_of(const std::array<float, 3>& rgb);
    static std::optional<std::array<float, 3>> rgb_of(const std::string& hex);

    // A whole number of a payload: an integer that fits, or nullopt.
    static std::optional<int64_t> integer(const Json& v);
    // A finite number, or nullopt.
    static std::optional<double> number(const Json& v);
    // Three finite numbers, or nullopt.
    static std::optional<Point> point(const Json& v);
};

}  // namespace virla
