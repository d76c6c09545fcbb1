#pragma once
// The online service: its configuration, the account (sign-in, refresh, the account file)
// and the authenticated calls to the backend, plus the face gameplay calls. Outside a
// session it is never a guest nor hosting, nobody is near, there is no team and nothing is
// sent, so callers use it the same way alone and online.
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "core/util/json.h"
#include "engine/render/types.h"
#include "engine/net/http_client.h"
#include "engine/scene/node3d.h"
#include "engine/scene/signal.h"
#include "game/services/account_file.h"
#include "game/services/team.h"

namespace virla {

class Node;

class Online : public Node {
public:
    static constexpr const char* LOCAL_ID = "local";
    static constexpr const char* CONFIG_FILE = "online.json";
    // Seconds before the access token's end at which it is renewed.
    static constexpr double REFRESH_MARGIN = 300.0;
    // Seconds to the next attempt after a refresh starts (a failed one retries then).
    static constexpr double REFRESH_RETRY = 60.0;
    // Every backend request ends by then, answered or not (below the refresh retry).
    static constexpr double REQUEST_TIMEOUT = 15.0;
    // The largest answer the backend may send.
    static constexpr std::size_t MAX_ANSWER_BYTES = 8u << 20;

    // The status texts of the account.
    static constexpr const char* SIGNED_IN = "Sesión iniciada: %s";
    static constexpr const char* SIGNED_OUT = "Sesión cerrada";
    static constexpr const char* NO_CONFIG = "Falta data/online.json";
    static constexpr const char* NO_CONNECTION = "Sin conexión";
    static constexpr const char* NO_ANSWER = "No se pudo (sin respuesta)";
    static constexpr const char* BAD_ANSWER = "Respuesta inválida del servidor";
    static constexpr const char* UNAVAILABLE = "El servicio no está disponible (%d)";
    static constexpr const char* NOT_SECURE = "La dirección del servidor no es segura: hace falta https://";
    static constexpr const char* NOT_ADMIN = "No se pudo (%d): ¿sos admin?";

    // One REST answer: the HTTP status (0 when no answer came) and the parsed body (null
    // when empty or not JSON).
    struct RestAnswer {
        int code = 0;
        Json data;
    };
    using RestDone = std::function<void(const RestAnswer&)>;
    using TextDone = std::function<void(const std::string&)>;
    struct Player {
        std::string email;
        std::string nombre;
    };
    using PlayersDone = std::function<void(const std::vector<Player>&)>;

    // The one online service of the run (null until the start-up makes it).
    static Online* instance;
    // The service, made on first use.
    static Online& get();

    // The signed-in account's id; while no account is signed in, LOCAL_ID, so that the
    // local player's kills always name a known killer.
    std::string user_id = LOCAL_ID;
    std::map<std::string, std::string> names;  // user id -> display name
    bool hosting = false;

    // Who the local player is in kill records: the account, or LOCAL_ID when none is known.
    std::string account_id() const { return user_id.empty() ? LOCAL_ID : user_id; }

    // The account of the run: `file` is where it is kept between runs.
    Online();
    explicit Online(AccountFile file);
    ~Online() override;

    // ---- configuration ("online.json")
    std::string url;  // backend address
    std::string key;  // the backend's public key
    double send_hz = 10.0;
    // Seconds each request may take (REQUEST_TIMEOUT; tests shorten it).
    double request_timeout = REQUEST_TIMEOUT;
    // Reads the configuration file; a missing or invalid one is logged and leaves the defaults.
    void configure(const std::string& config_path);
    // Sets the backend address and key directly (as the file would).
    void configure(const std::string& address, const std::string& public_key);

    // ---- account
    std::string token;   // the access token; "" when signed out
    std::string email;   // the signed-in e-mail
    std::string status;  // the last status text
    Signal<const std::string&> status_changed;
    // A session became usable: a sign-in, or the first refresh of a restored session.
    Signal<> signed_in;

    bool logged_in() const { return !token.empty(); }
    // Signs in; `done` gets "" or the error text to show.
    void login(const std::string& mail, const std::string& password, TextDone done);
    // Leaves the session and forgets the account; answers still on their way are dropped.
    void logout();
    // Reads the account file and renews its session (what the first frame does).
    void restore();
    // One authenticated REST call; `body` null sends none.
    void rest(const std::string& method, const std::string& path, const Json& body, RestDone done,
              const std::string& prefer = "return=minimal");
    // The allow-list: invited addresses by time added, then players not listed yet.
    void allowed_players(PlayersDone done);
    void allow_player(const std::string& mail, const std::string& display_name, TextDone done);
    void remove_player(const std::string& mail, TextDone done);

    // Seconds to the next refresh (infinite while no token is held).
    double refresh_left() const { return refresh_left_; }
    bool refreshing() const { return refreshing_; }
    // Grows whenever the account changes (sign-in, logout): an answer started under
    // another value belongs to an account that is gone.
    uint64_t account_epoch() const { return epoch_; }
    const AccountFile& account_file() const { return file_; }

    void process(double delta) override;
    bool in_game() const { return false; }
    bool is_guest() const { return in_game() && !hosting; }
    bool is_host() const { return in_game() && hosting; }
    const Team* team() const { return nullptr; }
    bool someone_near(const glm::vec3& at, float distance) const;

    // Broadcasts an event with "id" added; nothing outside a session.
    void send_event(const std::string& event, const Json& data);

    // ---- events received. The layers above register a handler per event name; the session
    // hands every received broadcast to `route_event`, which checks the sender before any
    // handler sees it. `sender` is the checked user id of the player who sent it.
    using EventHandler = std::function<void(const Json& data, const std::string& sender)>;
    // Adds a handler for an event; the returned number removes it again with `off_event`.
    int on_event(const std::string& event, EventHandler handler);
    void off_event(int handle);
    // Whether anyone handles that event now.
    bool handles(const std::string& event) const;
    // Hands a received event to its handlers, once its sender is checked; false when refused
    // (no object, no sender id, one's own echo) or when nobody handles it.
    bool route_event(const std::string& event, const Json& data);
    void send_hit(int64_t net_id, int64_t amount);
    void send_mob_effect(int64_t net_id, const std::string& kind, double amount, double seconds, const Color& tint);
    void send_shot(int64_t net_id, const std::string& kind, const glm::vec3& point);
    void send_hurt(const std::string& account_id, int64_t raw, Node* attacker);
    std::string new_drop_id();

    // ---- avatars of the other players. The session decides when one is made, set up, moved or
    // freed; the layer that knows bodies, gear and pets installs these hooks at start-up
    // (unset hooks make no avatar, so a session without them still runs).
    struct AvatarHooks {
        // Makes the avatar of `user_id` with its shown name and character record and adds
        // it to the world beside the local player; null when it cannot.
        std::function<Node*(const std::string& user_id, const std::string& shown_name, const Json& character)> create;
        // A hello with a new look or record for an existing avatar.
        std::function<void(Node* avatar, const std::string& shown_name, const Json& character)> setup;
        // One "state" payload.
        std::function<void(Node* avatar, const Json& state)> apply_state;
        // A skill replay aimed along the ground direction `aim`.
        std::function<void(Node* avatar, const std::string& skill_id, const glm::vec3& aim)> show_skill;
    };
    static inline AvatarHooks avatar_hooks;

    // Events sent so far (stays 0 outside a session).
    int64_t sent_count() const { return sent_; }

private:
    using AuthDone = std::function<void(const Json& answer)>;
    void auth_(const std::string& path, const Json& body, AuthDone done);
    void refresh_session_();
    void set_status_(const std::string& text);
    void save_account_();
    // Whether the access token of an auth answer and its companions have their types.
    static bool session_answer_ok_(const Json& answer);
    std::vector<std::string> headers_(bool with_token) const;

    int64_t sent_ = 0;
    int64_t drop_counter_ = 0;
    struct Handler {
        int handle;
        std::string event;
        EventHandler fn;
    };
    std::vector<Handler> handlers_;
    int next_handle_ = 1;
    AccountFile file_;
    std::string refresh_token_;
    double refresh_left_ = std::numeric_limits<double>::infinity();
    bool refreshing_ = false;
    bool started_ = false;
    uint64_t epoch_ = 0;
    // Why the configured address is refused ("" when it is usable or empty).
    std::string refusal_;
    HttpClient http_;
};

}  // namespace virla
