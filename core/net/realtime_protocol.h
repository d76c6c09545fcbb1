#pragma once
// The records of the realtime session: the socket address, the channel topic, session codes,
// every frame the game sends on the channel socket, the error text of an auth answer, and the
// player-state payload with its change signature and send test. Stateless: no socket, no
// scene, no clock.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/util/json.h"

namespace virla {

class RealtimeProtocol {
public:
    static constexpr const char* VERSION = "1.0.0";
    static constexpr const char* TOPIC_PREFIX = "realtime:virla:";
    static constexpr const char* HEARTBEAT_TOPIC = "phoenix";
    static constexpr std::array<const char*, 8> WORDS = {"GANSO", "GATO", "LUNA", "BRASA",
                                                         "PLUMA", "VIRLA", "ZARZA", "HONGO"};

    struct Vec3 {
        double x = 0, y = 0, z = 0;
    };

    static std::string socket_url(const std::string& base, const std::string& key);
    static std::string topic(const std::string& code);
    // Each roll in [0, 1); rolls outside are clamped to the first or last choice.
    static std::string make_code(double word_roll, double number_roll);
    static std::string clean_code(const std::string& text);

    static Json join(const std::string& code, const std::string& access_token, const std::string& presence_key,
                     const std::string& ref);
    static Json heartbeat(const std::string& ref);
    static Json broadcast(const std::string& code, const std::string& event, const Json& payload,
                          const std::string& ref, const std::string& join_ref);
    static Json track(const std::string& code, const Json& meta, const std::string& ref, const std::string& join_ref);
    static Json access_token(const std::string& code, const std::string& access_token, const std::string& ref,
                             const std::string& join_ref);
    static Json leave(const std::string& code, const std::string& ref, const std::string& join_ref);

    // The first non-empty text among "error_description", "msg", "message", "error"; "".
    static std::string auth_error(const Json& answer);

    static Json pack_state(const std::string& user_id, const Vec3& position, double yaw, double gait, int64_t hp,
                           int64_t hp_max, double mp, int64_t mp_max, bool sheathed,
                           const std::vector<std::string>& actions);
    // What a change of the state is measured by (actions are not part of it).
    static Json state_sign(const Json& state);
    // `last` null: never sent.
    static bool worth_sending(const Json& last, const Json& sign, double since_sent, double keepalive,
                              bool has_actions = false);

    // To the nearest multiple of `step`, halves upward.
    static double round_to(double value, double step);
};

}  // namespace virla
