#pragma once
// What the exchanges between two players (teams, duels, chat, trade) need of the session:
// who we are, the names it knows, sending an event, the current team, the short-message
// line of the local player and the avatars present. `of` links them to the online service;
// tests link two exchanges to each other directly.
#include <functional>
#include <map>
#include <string>

#include "core/util/json.h"
#include "game/services/team.h"

namespace virla {

class Online;
class PlayerCombat;
class RemotePlayer;

struct PeerSession {
    std::function<bool()> in_game;
    std::function<std::string()> my_id;
    // The local character's name.
    std::function<std::string()> my_name;
    // The session's name for a user id; "?" when it knows none.
    std::function<std::string(const std::string& id)> name_of;
    // Every player the session knows by name (user id -> name), the local one included.
    std::function<std::map<std::string, std::string>()> names;
    std::function<void(const std::string& event, const Json& data)> send;
    std::function<Team&()> team;
    std::function<void()> team_changed;
    // A short message for the local player (nothing when there is no local player).
    std::function<void(const std::string& text)> message;
    // The last character record a user sent, or null.
    std::function<const Json*(const std::string& id)> character_of;
    // The local player's combat, or null when there is no local player.
    std::function<PlayerCombat*()> combat;
    // The avatar of a user while it is in the world, else null.
    std::function<RemotePlayer*(const std::string& id)> avatar;

    bool joined() const { return in_game && in_game(); }
    std::string me() const { return my_id ? my_id() : std::string(); }
    std::string name(const std::string& id) const { return name_of ? name_of(id) : std::string("?"); }
    void emit(const std::string& event, const Json& data) const {
        if (send) send(event, data);
    }
    void say(const std::string& text) const {
        if (message) message(text);
    }

    // The live online service of the run and the local player of the current scene.
    static PeerSession of(Online& online);
    // The "to" of an addressed event, or "" when missing or not text.
    static std::string to_of(const Json& data);
    // A text from a peer made fit to log and show: valid UTF-8, control characters replaced.
    static std::string clean(const std::string& text);
};

}  // namespace virla
