/*
 * Builds the text and JSON that the game puts on its channel socket, from the address to connect
 * to down to the final leave frame. A caller opens the address, sends the join frame and keeps
 * that frame's ref, because broadcast, track, access_token and leave carry it as join_ref. For
 * movement, pack_state makes the payload, state_sign reduces it to a coarser fingerprint, and
 * worth_sending compares that with the fingerprint last sent. Nothing is remembered between calls,
 * so refs, the last sign and elapsed time belong to the caller.
 */
#include "core/net/realtime_protocol.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace virla {

namespace {

// The casts to unsigned char matter: isspace is undefined for negative values, which a UTF-8 byte
// can be where char is signed. Text made only of spaces gives "".
std::string trimmed(const std::string& text) {
    size_t a = 0, b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
    return text.substr(a, b - a);
}

// Works byte by byte, so a UTF-8 "é" (C3 A9) becomes "%C3%A9" and a space "%20".
std::string percent_encoded(const std::string& text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

// `prefix` must already be lower case, since only `text` is lowered before the comparison.
bool starts_with_nocase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Maps a roll to 0..count - 1: with 8 choices 0.5 gives 4, and 1.0 gives 8, clamped to 7. `count`
// must be at least 1, or the clamp's bounds would cross.
int clamped_index(double roll, int count) {
    // Written as a negated >= so that NaN fails it too; casting NaN to int below would be
    // undefined.
    if (!(roll >= 0.0)) return 0;  // NaN and negatives
    const double whole = std::floor(roll * count);
    return static_cast<int>(std::clamp(whole, 0.0, static_cast<double>(count - 1)));
}

}  // namespace

// `step` must not be zero. Adding a half and flooring sends ties upward on both sides of zero:
// with step 1, 2.5 gives 3 and -2.5 gives -2.
double RealtimeProtocol::round_to(double value, double step) {
    const double k = std::floor(value / step + 0.5);
    // A step of 1/n divides by n, which keeps the decimal form short (0.07 rather than
    // 0.07000000000000001).
    const double n = std::round(1.0 / step);
    // Steps 0.01, 0.05 and 0.1 have a whole inverse (100, 20, 10) and take the division. 0.03 has
    // 33.33, so it falls through to the product.
    if (n >= 1.0 && std::abs(1.0 / step - n) < 1e-9) return k / n;
    return k * step;
}

std::string RealtimeProtocol::socket_url(const std::string& base, const std::string& key) {
    std::string address = trimmed(base);
    if (!address.empty() && address.back() == '/') address.pop_back();
    if (starts_with_nocase(address, "https://")) address = "wss://" + address.substr(8);
    else if (starts_with_nocase(address, "http://")) address = "ws://" + address.substr(7);
    return address + "/realtime/v1/websocket?apikey=" + percent_encoded(key) + "&vsn=" + VERSION;
}

std::string RealtimeProtocol::topic(const std::string& code) { return TOPIC_PREFIX + code; }

// Numbers run from 10 to 99, so they always have two digits. Rolls of 0.5 and 0.5 pick word 4 and
// 10 + 45: "PLUMA-55".
std::string RealtimeProtocol::make_code(double word_roll, double number_roll) {
    const int word = clamped_index(word_roll, static_cast<int>(WORDS.size()));
    const int number = 10 + clamped_index(number_roll, 90);
    return std::string(WORDS[word]) + "-" + std::to_string(number);
}

// Brings typed text to the form make_code writes: " luna - 42 " becomes "LUNA-42". It does not
// check that the word or number exists.
std::string RealtimeProtocol::clean_code(const std::string& text) {
    std::string out;
    for (char c : trimmed(text)) {
        if (c == ' ') continue;
        out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return out;
}

// The join's ref serves as its own join_ref; later frames on the channel repeat it so the server
// can match them to this join.
Json RealtimeProtocol::join(const std::string& code, const std::string& access_token,
                            const std::string& presence_key, const std::string& ref) {
    // With self off, the sender's own broadcasts are not echoed back, and with ack off they get no
    // reply. The presence key becomes the map key that the presence readers take as the user id.
    Json config = {{"broadcast", {{"self", false}, {"ack", false}}},
                   {"presence", {{"key", presence_key}, {"enabled", true}}},
                   {"postgres_changes", Json::array()},
                   {"private", true}};
    return {{"topic", topic(code)},
            {"event", "phx_join"},
            {"payload", {{"config", config}, {"access_token", access_token}}},
            {"ref", ref},
            {"join_ref", ref}};
}

// Has no join_ref because it belongs to the connection and not to a joined channel.
Json RealtimeProtocol::heartbeat(const std::string& ref) {
    return {{"topic", HEARTBEAT_TOPIC}, {"event", "heartbeat"}, {"payload", Json::object()}, {"ref", ref}};
}

// The game's event name sits inside the payload, under the outer "broadcast" event;
// RealtimeReader::broadcast unwraps this inner level.
Json RealtimeProtocol::broadcast(const std::string& code, const std::string& event, const Json& payload,
                                 const std::string& ref, const std::string& join_ref) {
    return {{"topic", topic(code)},
            {"event", "broadcast"},
            {"payload", {{"type", "broadcast"}, {"event", event}, {"payload", payload}}},
            {"ref", ref},
            {"join_ref", join_ref}};
}

Json RealtimeProtocol::track(const std::string& code, const Json& meta, const std::string& ref,
                             const std::string& join_ref) {
    return {{"topic", topic(code)},
            {"event", "presence"},
            {"payload", {{"type", "presence"}, {"event", "track"}, {"payload", meta}}},
            {"ref", ref},
            {"join_ref", join_ref}};
}

// Hands a fresh token to a channel that is already joined, so the session need not rejoin when the
// old one runs out.
Json RealtimeProtocol::access_token(const std::string& code, const std::string& token, const std::string& ref,
                                    const std::string& join_ref) {
    return {{"topic", topic(code)},
            {"event", "access_token"},
            {"payload", {{"access_token", token}}},
            {"ref", ref},
            {"join_ref", join_ref}};
}

Json RealtimeProtocol::leave(const std::string& code, const std::string& ref, const std::string& join_ref) {
    return {{"topic", topic(code)}, {"event", "phx_leave"}, {"payload", Json::object()}, {"ref", ref},
            {"join_ref", join_ref}};
}

std::string RealtimeProtocol::auth_error(const Json& answer) {
    if (!answer.is_object()) return "";
    for (const char* field : {"error_description", "msg", "message", "error"}) {
        auto it = answer.find(field);
        // A field that is present but not text, such as an object under "error", is passed over
        // and the next one tried.
        if (it != answer.end() && it->is_string() && !it->get<std::string>().empty()) return it->get<std::string>();
    }
    return "";
}

// RealtimeReader::state reads these same short keys, so a key renamed here must be renamed there
// and in state_sign.
Json RealtimeProtocol::pack_state(const std::string& user_id, const Vec3& position, double yaw, double gait,
                                  int64_t hp, int64_t hp_max, double mp, int64_t mp_max, bool sheathed,
                                  const std::vector<std::string>& actions) {
    Json a = Json::array();
    for (const std::string& name : actions) a.push_back(name);
    return {{"id", user_id},
            {"p", {round_to(position.x, 0.01), round_to(position.y, 0.01), round_to(position.z, 0.01)}},
            {"r", round_to(yaw, 0.01)},
            {"g", round_to(gait, 0.1)},
            {"hp", hp},
            {"hm", hp_max},
            {"mp", static_cast<int64_t>(std::trunc(mp))},
            {"mm", mp_max},
            {"s", sheathed},
            {"a", a}};
}

// Positions are rounded to 0.05 and yaw to 0.03, coarser than the 0.01 they are sent with, so tiny
// jitter does not count as a change: x of 1.01 and 1.02 both give 1.0, while 1.03 gives 1.05.
// Absent parts become 0 or null, which keeps the array at ten elements in a fixed order.
Json RealtimeProtocol::state_sign(const Json& state) {
    Json sign = Json::array();
    const Json p = state.is_object() ? state.value("p", Json::array()) : Json::array();
    for (size_t i = 0; i < 3; ++i) {
        const double v = p.is_array() && i < p.size() && p[i].is_number() ? p[i].get<double>() : 0.0;
        sign.push_back(round_to(v, 0.05));
    }
    const Json yaw = state.is_object() ? state.value("r", Json(0.0)) : Json(0.0);
    sign.push_back(round_to(yaw.is_number() ? yaw.get<double>() : 0.0, 0.03));
    for (const char* key : {"g", "hp", "hm", "mp", "mm", "s"})
        sign.push_back(state.is_object() && state.contains(key) ? state[key] : Json());
    return sign;
}

bool RealtimeProtocol::worth_sending(const Json& last, const Json& sign, double since_sent, double keepalive,
                                     bool has_actions) {
    // Actions are tested first because the sign leaves them out; a player standing still who acts
    // would otherwise look unchanged.
    if (has_actions) return true;
    if (since_sent >= keepalive) return true;
    return last.is_null() || last != sign;
}

}  // namespace virla
