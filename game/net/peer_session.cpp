/*
 * Binds the session's callbacks to the online service and the local player, and cleans what peers
 * send as text. The callbacks look up their data when called, so one PeerSession follows changes
 * of names, avatars and local player without being rebuilt.
 */
#include "game/net/peer_session.h"

#include "engine/scene/scene_tree.h"
#include "game/mobs/mob_foe.h"
#include "game/net/remote_player.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/services/game_state.h"
#include "game/services/online.h"

namespace virla {

// The callbacks hold a raw pointer to the service, so it must outlive the returned session and its
// copies.
PeerSession PeerSession::of(Online& online) {
    Online* o = &online;
    PeerSession s;
    s.in_game = [o] { return o->in_game(); };
    s.my_id = [o] { return o->user_id; };
    s.name_of = [o](const std::string& id) {
        auto it = o->names.find(id);
        return it != o->names.end() ? clean(it->second) : std::string("?");
    };
    s.my_name = [] {
        const GameState* gs = GameState::instance;
        return gs && gs->character ? gs->character->name : std::string();
    };
    s.names = [o] {
        std::map<std::string, std::string> out;
        for (const auto& [id, name] : o->names) out[id] = clean(name);
        return out;
    };
    s.send = [o](const std::string& event, const Json& data) { o->send_event(event, data); };
    s.team = [o]() -> Team& { return o->current_team; };
    s.team_changed = [o] { o->team_changed.emit(); };
    s.combat = []() -> PlayerCombat* {
        auto* p = dynamic_cast<Player*>(foe::local_player(nullptr));
        return p ? p->combat : nullptr;
    };
    // The combat getter is captured by copy, because s is a local that is returned by value.
    s.message = [combat = s.combat](const std::string& text) {
        if (PlayerCombat* c = combat()) c->say(text);
    };
    // The pointer leads into the service's own map, so use it at once rather than keeping it
    // across later updates.
    s.character_of = [o](const std::string& id) -> const Json* {
        auto it = o->characters().find(id);
        return it != o->characters().end() ? &it->second : nullptr;
    };
    s.avatar = [o](const std::string& id) -> RemotePlayer* {
        auto it = o->remotes.find(id);
        if (it == o->remotes.end()) return nullptr;
        auto* r = dynamic_cast<RemotePlayer*>(it->second.get());
        // An avatar waiting to be deleted counts as absent, so callers don't start using a node
        // about to go.
        return r && !r->is_queued_for_deletion() ? r : nullptr;
    };
    return s;
}

std::string PeerSession::to_of(const Json& data) {
    if (!data.is_object()) return "";
    auto it = data.find("to");
    return it != data.end() && it->is_string() ? it->get<std::string>() : "";
}

std::string PeerSession::clean(const std::string& text) {
    // Repair comes first: the byte tests below rely on well-formed sequences, where 0xc2 can only
    // be a lead byte.
    const std::string valid = utf8_repaired(text);
    std::string out;
    out.reserve(valid.size());
    for (size_t i = 0; i < valid.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(valid[i]);
        if (c < 0x20 || c == 0x7f) {
            // Each control character turns into one space, so a line break in a name can't split a
            // log line: "A\nB" becomes "A B".
            out += ' ';
        } else if (c == 0xc2 && i + 1 < valid.size() && static_cast<unsigned char>(valid[i + 1]) < 0xa0) {
            // C1 controls (U+0080..U+009F)
            out += ' ';
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace virla
