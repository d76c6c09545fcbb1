#pragma once
// The readers of what the channel socket brings: the frames, and the payloads of the events
// other players send. Everything is untrusted: a text is refused by its size and nesting
// before it is parsed, every field is type-checked, numbers must be finite and in range,
// positions inside the world's box, lists are bounded, and names are cut to the character
// name limit and made valid UTF-8 with control characters replaced. A reader never throws;
// a refused message comes back with the reason.
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/net/realtime_protocol.h"
#include "core/util/json.h"

namespace virla {

// What the readers refuse at and cut to.
struct RealtimeLimits {
    // The largest frame taken (the backend's 256 KiB and its envelope).
    static constexpr size_t FRAME_BYTES = 260u * 1024u;
    // Nesting of a whole frame: the envelope's three levels and a character record's.
    static constexpr int FRAME_DEPTH = 24;
    // Nesting of one event payload.
    static constexpr int EVENT_DEPTH = 20;
    // The world's box: metres from the origin on the ground, and height.
    static constexpr double WORLD_HALF = 4000.0;
    static constexpr double WORLD_LOW = -500.0;
    static constexpr double WORLD_HIGH = 2000.0;
    // User ids, event names and skill ids longer than this are refused (a real one is far shorter).
    static constexpr size_t ID_BYTES = 64;
    static constexpr size_t EVENT_NAME_BYTES = 32;
    // Players one presence frame may list.
    static constexpr size_t PRESENCE_ENTRIES = 128;
    // Actions one state may carry, and bytes of each.
    static constexpr size_t STATE_ACTIONS = 16;
    static constexpr size_t ACTION_BYTES = 32;
    // Whole numbers of a state (hit and mana points).
    static constexpr double POINTS_MAX = 1e9;
};

// One received frame: the fields the game reads.
struct RealtimeFrame {
    std::string topic;
    std::string event;
    std::string ref;  // "" when absent or null
    Json payload = Json::object();
};

struct ReplyFrame {
    std::string status;
    Json response = Json::object();  // {} when absent
};

struct PresenceEntry {
    std::string user_id;
    bool has_meta = false;  // a non-empty "metas" list whose first element is an object
    bool has_name = false;
    std::string name;       // the meta's "name" when it carries one
    bool host = false;      // the meta says it hosts the session ("host": true)
};

struct PresenceDiff {
    std::vector<PresenceEntry> joins, leaves;
};

struct BroadcastFrame {
    std::string event;
    Json payload = Json::object();  // {} when not an object
};

struct HelloEvent {
    bool has_name = false;
    std::string name;
    Json character = Json::object();  // {} when absent
};

struct SkillEvent {
    std::string skill;
    double x = 0, z = 0;  // the facing on the ground
};

struct AidEvent {
    std::string to, skill;
    double power = 1.0;  // clamped to 1..10
};

struct TravelEvent {
    std::string place;  // "cumple", "back", "corral", "corral_back"
    bool party = false;
    double x = 0, z = 0;
};

struct HurtEvent {
    std::string to;
    double damage = 0;
    int64_t mob = 0;
};

// A read that either holds its value or says why not.
template <class T>
struct Read {
    std::optional<T> value;
    std::string error;
    explicit operator bool() const { return value.has_value(); }
    const T& operator*() const { return *value; }
    const T* operator->() const { return &*value; }
    static Read fail(std::string why) { return {std::nullopt, std::move(why)}; }
    static Read of(T v) { return {std::move(v), ""}; }
};

class RealtimeReader {
public:
    static Read<RealtimeFrame> frame(std::string_view text);
    static Read<ReplyFrame> reply(const Json& payload);
    // "presence_state": user id -> {"metas": [...]}.
    static Read<std::vector<PresenceEntry>> presence_state(const Json& payload);
    static Read<PresenceDiff> presence_diff(const Json& payload);
    static Read<BroadcastFrame> broadcast(const Json& payload);

    // The sender of an event payload ("id"); refused when absent or not a sane id.
    static Read<std::string> sender(const Json& payload);
    static Read<HelloEvent> hello(const Json& payload);
    // A "state" brought to its checked form: every key present with its type, the
    // position inside the world's box, the actions bounded ("id" kept).
    static Read<Json> state(const Json& payload);
    static Read<SkillEvent> skill(const Json& payload);
    static Read<AidEvent> aid(const Json& payload);
    static Read<TravelEvent> travel(const Json& payload);
    static Read<HurtEvent> hurt(const Json& payload);

    // A name as shown: valid UTF-8, control characters as spaces, at most the character
    // name limit of code points.
    static std::string clean_name(std::string_view text);
    // A checked id: non-empty, valid UTF-8 without control characters, at most `bytes`.
    static bool sane_id(std::string_view text, size_t bytes = RealtimeLimits::ID_BYTES);
    static bool inside_world(double x, double y, double z);
    // What a character record shows of its body: level, appearance, shape, the look fields
    // and the equipment. Two records with the same look need no new body.
    static Json record_look(const Json& character);
};

// Remembers whom a malformed message was logged for, so each sender's is logged once.
class MalformedLog {
public:
    static constexpr size_t MAX_SENDERS = 256;
    // True the first time for a sender (later ones are dropped in silence).
    bool first(const std::string& sender);
    void clear() { seen_.clear(); }

private:
    std::set<std::string> seen_;
};

}  // namespace virla
