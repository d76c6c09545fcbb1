#pragma once
// The online service as gameplay calls it. This build is its offline face:
// there is no session, so it is never a guest nor hosting, nobody is near,
// there is no team and nothing is sent. The session code fills it in behind
// the same names.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "core/util/json.h"
#include "engine/render/types.h"
#include "engine/scene/node3d.h"

namespace virla {

class Node;

// A team of players in a session (no team outside one).
struct Team {
    std::string id;
    std::vector<std::string> members;  // user ids
    bool has(const std::string& user) const;
    // Whether `me` earns a kill made by `killer`: its own kill, or a mate's.
    // An unknown (empty) killer earns nobody anything.
    static bool earns_kill(const Team* team, const std::string& me, const std::string& killer);
};

class Online {
public:
    static constexpr const char* LOCAL_ID = "local";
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

    bool logged_in() const { return false; }
    bool in_game() const { return false; }
    bool is_guest() const { return in_game() && !hosting; }
    bool is_host() const { return in_game() && hosting; }
    const Team* team() const { return nullptr; }
    bool someone_near(const glm::vec3& at, float distance) const;

    // Broadcasts an event with "id" added; nothing outside a session.
    void send_event(const std::string& event, const Json& data);
    void send_hit(int64_t net_id, int64_t amount);
    void send_mob_effect(int64_t net_id, const std::string& kind, double amount, double seconds, const Color& tint);
    void send_shot(int64_t net_id, const std::string& kind, const glm::vec3& point);
    void send_hurt(const std::string& account_id, int64_t raw, Node* attacker);
    std::string new_drop_id();

    // Events sent so far (stays 0 outside a session).
    int64_t sent_count() const { return sent_; }

private:
    int64_t sent_ = 0;
    int64_t drop_counter_ = 0;
};

// Another player of the session (none exist outside one).
class RemotePlayer : public Node3D {
public:
    static constexpr const char* GROUP = "remote_players";
    explicit RemotePlayer(std::string name = "RemotePlayer") : Node3D(std::move(name)) {}
    std::string user_id;
    std::string display_name;
    bool dead = false;
    bool is_dead() const { return dead; }
    // Sends "hurt" for that player unless it is dead.
    void take_damage(int64_t raw, Node* attacker);

protected:
    void enter_tree() override { add_to_group(GROUP); }
};

// A duel between two players of a session; never fighting outside one.
class Duel {
public:
    static constexpr float BODY_RADIUS = 0.5f;
    static bool fighting(const std::string& = "") { return false; }
    static RemotePlayer* foe() { return nullptr; }
    static void lose() {}
    static void send_hit(int64_t) {}
};

// The chat line of a session.
class ChatBox {
public:
    // True while the chat input is being typed in.
    static inline bool typing = false;
};

}  // namespace virla
