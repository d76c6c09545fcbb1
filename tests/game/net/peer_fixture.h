#pragma once
// Players of one session linked to each other without a socket: each has its own id, team,
// the names the session knows and the short messages it was shown; what one sends waits in
// the bus until `deliver` hands it to every other player, as the channel would.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/scene_tree.h"
#include "game/net/peer_session.h"

namespace virla::test {

struct PeerBus;

struct Peer {
    std::string id;
    Team team;
    int team_changes = 0;
    std::vector<std::string> messages;
    std::vector<std::pair<std::string, Json>> sent;
    // The handler of this player's side: event, payload, sender.
    std::function<void(const std::string&, const Json&, const std::string&)> receive;
    bool joined = true;
    // The avatars this player sees and its own combat (none unless a test gives them).
    std::map<std::string, RemotePlayer*> avatars;
    PlayerCombat* combat = nullptr;
    PeerBus* bus = nullptr;
    PeerSession session();
    const std::string& last_message() const {
        static const std::string none;
        return messages.empty() ? none : messages.back();
    }
    // How many events of a name it sent.
    int sent_count(const std::string& event) const {
        int n = 0;
        for (const auto& [e, d] : sent) n += e == event;
        return n;
    }
};

struct PeerBus {
    std::map<std::string, std::string> names;
    // The character records the players sent in their hellos.
    std::map<std::string, Json> records;
    std::map<std::string, std::unique_ptr<Peer>> peers;
    struct Pending {
        std::string event;
        Json data;
        std::string from;
    };
    std::deque<Pending> queue;
    Peer& add(const std::string& id, const std::string& name) {
        auto& p = peers[id];
        p = std::make_unique<Peer>();
        p->id = id;
        p->bus = this;
        names[id] = name;
        return *p;
    }
    // Hands every waiting event (and what the answers send) to everyone but its sender.
    void deliver(int rounds = 50) {
        while (!queue.empty() && rounds-- > 0) {
            Pending m = queue.front();
            queue.pop_front();
            for (auto& [id, p] : peers)
                if (id != m.from && p->receive) p->receive(m.event, m.data, m.from);
        }
    }
    // Drops what is waiting, as a lost message would be.
    void lose() { queue.clear(); }
};

inline PeerSession Peer::session() {
    PeerSession s;
    s.in_game = [this] { return joined; };
    s.my_id = [this] { return id; };
    s.my_name = [this] { return bus->names[id]; };
    s.name_of = [this](const std::string& who) {
        auto it = bus->names.find(who);
        return it != bus->names.end() ? PeerSession::clean(it->second) : std::string("?");
    };
    s.names = [this] {
        std::map<std::string, std::string> out;
        for (const auto& [who, name] : bus->names) out[who] = PeerSession::clean(name);
        return out;
    };
    s.send = [this](const std::string& event, const Json& data) {
        if (!joined) return;
        sent.emplace_back(event, data);
        bus->queue.push_back({event, data, id});
    };
    s.team = [this]() -> Team& { return team; };
    s.team_changed = [this] { ++team_changes; };
    s.message = [this](const std::string& text) { messages.push_back(text); };
    s.avatar = [this](const std::string& who) -> RemotePlayer* {
        auto it = avatars.find(who);
        return it != avatars.end() ? it->second : nullptr;
    };
    s.character_of = [this](const std::string& who) -> const Json* {
        auto it = bus->records.find(who);
        return it != bus->records.end() ? &it->second : nullptr;
    };
    s.combat = [this] { return combat; };
    return s;
}

}  // namespace virla::test
