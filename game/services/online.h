#pragma once
// The online service: its configuration, the account (sign-in, refresh, the account file)
// and the authenticated calls to the backend, plus the face gameplay calls. Outside a
// session it is never a guest nor hosting, nobody is near, there is no team and nothing is
// sent, so callers use it the same way alone and online.
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "core/net/realtime_readers.h"
#include "core/util/json.h"
#include "engine/render/types.h"
#include "engine/net/http_client.h"
#include "engine/net/websocket_client.h"
#include "engine/scene/node3d.h"
#include "engine/scene/signal.h"
#include "engine/scene/weak_ref.h"
#include "game/services/account_file.h"
#include "game/services/team.h"

namespace virla {

class Node;

class Online : public Node {
public:
    // Who the local player is outside a signed-in account: in kill records, as the owner of
    // its own drops, everywhere a user id is asked for. Never "".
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

    // Who the local player is in kill records and drops: the account, or LOCAL_ID when none is known.
    std::string account_id() const { return user_id.empty() ? LOCAL_ID : user_id; }

    // ---- the session's status texts
    static constexpr const char* NO_SOCKET = "No se pudo conectar";
    static constexpr const char* CONNECTING = "Conectando a %s…";
    static constexpr const char* CONNECTION_LOST = "Se cortó la conexión (%d)";
    static constexpr const char* JOINED_HOST = "En la partida %s · sos el anfitrión: los enemigos son los tuyos";
    static constexpr const char* JOINED_GUEST = "En la partida %s · los enemigos son los del anfitrión";
    static constexpr const char* PREPARING = "Preparando la partida… (intento %d)";
    static constexpr const char* REFUSED = "No se pudo entrar: %s";
    static constexpr const char* HOST_LEFT = "El anfitrión se fue: volviste a tu mundo, con tus enemigos";
    static constexpr const char* LEFT = "Fuera de la partida";
    // The server ended our membership of the channel (an expired token, a refused address).
    static constexpr const char* CHANNEL_CLOSED = "El servidor cerró la partida: %s";

    // ---- the session's cadences (seconds)
    static constexpr double HEARTBEAT = 25.0;
    static constexpr double WHO_EVERY = 2.0;
    static constexpr double LOOK_EVERY = 1.0;
    static constexpr double KEEPALIVE = 1.0;
    static constexpr int JOIN_TRIES = 4;
    static constexpr double JOIN_RETRY = 2.0;
    // A hello answers one asker's "who" at most this often.
    static constexpr double WHO_ANSWER_EVERY = 3.0;
    // Socket messages may be this long: a little above the backend's 256 KiB.
    static constexpr std::size_t MAX_MESSAGE_BYTES = RealtimeLimits::FRAME_BYTES;
    // The events only the session's host may send.
    static constexpr std::array<const char*, 6> HOST_ONLY = {"mobs", "clock", "shot", "travel", "goose", "hunt"};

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
    bool in_game() const { return joined_; }
    bool is_guest() const { return in_game() && !hosting; }
    bool is_host() const { return in_game() && hosting; }
    // The local player's team in this session; none outside one or while alone.
    const Team* team() const { return current_team.size() ? &current_team : nullptr; }
    Team current_team;
    // After every change of the current team.
    Signal<> team_changed;
    // Whether another player's avatar stands closer than `distance` (false outside a session).
    bool someone_near(const glm::vec3& at, float distance) const;

    // ---- the session
    // The cleaned session code; "" outside a session.
    std::string code;
    // The avatars of the other players that have been placed; an entry may name an avatar
    // that is gone (its world was unloaded): read it through the weak reference.
    std::map<std::string, WeakRef<Node>> remotes;
    // A fresh session code.
    static std::string new_code();
    // Leaves any session, then connects to the one of `code`, as its host when asked.
    void join(const std::string& session_code, bool as_host = false);
    // Leaves the session and clears everything of it.
    void leave();
    // Handles one message as the socket brought it.
    void receive_frame(const std::string& text);
    // The players the channel reports as present, and their last character records.
    bool present(const std::string& user) const { return present_.count(user) > 0; }
    const std::map<std::string, Json>& characters() const { return characters_; }
    // The host as this guest knows it ("" when not known).
    const std::string& host_id() const { return host_id_; }
    // The socket is open and the join accepted, or on its way.
    bool connected() const { return socket_ != nullptr; }

    // What the session reads of the local player (its position, bars and gear), installed by
    // the player layer; without it (or when it answers none) there is no local player.
    struct PlayerView {
        glm::vec3 position{0.0f};
        glm::vec3 forward{0.0f, 0.0f, 1.0f};  // facing on the ground
        float yaw = 0.0f;
        float gait = 0.0f;
        int64_t hp = 0, hp_max = 1;
        double mp = 0.0;
        int64_t mp_max = 0;
        bool sheathed = true;
    };
    static inline std::function<std::optional<PlayerView>()> local_player;
    // The local player's model started an action ("attack", a named action, "blink"): it
    // goes out with the next state.
    void note_action(const std::string& action);

    // Someone's presence, name or record changed.
    Signal<> players_changed;
    // A player left the session (its drops, trades, duels and team place go with it).
    Signal<const std::string&> player_left;
    // One's own session ended (leave, lost connection, the host leaving): the world's
    // copies of others (drops, puppets) go, and the weather stops following the host.
    Signal<> session_ended;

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
    // ---- the session (online_session.cpp)
    void pump_(double delta);
    void send_frame_(const Json& frame);
    std::string next_ref_();
    void send_join_();
    void handle_reply_(const RealtimeFrame& f);
    void handle_presence_(const std::vector<PresenceEntry>& entries, bool greet);
    void remember_name_(const PresenceEntry& e);
    void forget_player_(const std::string& user);
    void drop_session_();
    void send_hello_();
    void send_state_();
    void spawn_pending_();
    void malformed_(const std::string& sender, const std::string& what);
    void relay_skill_(const std::string& skill);
    bool skill_hooked_ = false;
    // The events the session itself answers; false when refused.
    bool session_event_(const std::string& event, const Json& data, const std::string& sender);
    Json look_sign_() const;
    std::string character_name_() const;

    std::unique_ptr<WebSocketClient> socket_;
    int64_t ref_ = 0;
    bool joined_ = false;
    std::string join_ref_;
    int join_tries_ = 0;
    // The pending rejoin: seconds left and the join it was made for.
    double retry_left_ = -1.0;
    std::string retry_for_;
    std::string host_id_;
    std::set<std::string> present_;
    std::map<std::string, Json> characters_;
    std::map<std::string, Json> looks_;  // the look of each avatar's last setup
    std::map<std::string, double> who_answered_;  // asker -> seconds before answering again
    std::map<std::string, std::string> meta_hosts_;  // who said in its presence it hosts
    double beat_ = 0.0;
    double send_left_ = 0.0;
    double state_since_ = 0.0;
    Json state_sign_;  // null before the first state
    std::vector<std::string> actions_;
    double look_left_ = 0.0;
    Json sent_look_;
    double who_left_ = 0.0;
    MalformedLog malformed_log_;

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
