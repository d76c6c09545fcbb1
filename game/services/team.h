#pragma once
// A team of players in a session, as the online service holds it: at most five user ids with
// a leader. Its invitations are the online play's own (game/net).
#include <cstddef>
#include <string>
#include <vector>

#include "core/util/json.h"

namespace virla {

// A team of players in a session (no team outside one). Never holds an empty id, an id twice
// or more than MAX ids; a team of one does not exist; the leader is always a member.
struct Team {
    static constexpr std::size_t MAX = 5;

    std::string leader;                // "" when there is no team
    std::vector<std::string> members;  // user ids, in order of joining

    bool has(const std::string& user) const;
    std::size_t size() const { return members.size(); }
    bool is_full() const { return members.size() >= MAX; }
    // Appends a member (the first one leads); false for an empty id, a member or a full team.
    bool add(const std::string& user);
    // Drops a member; under two members the team empties, a leaving leader hands over to
    // the first one left.
    void remove(const std::string& user);
    void clear();
    // The wire form {"l": leader, "m": members}.
    Json to_dict() const;
    // A roster as received; anything that breaks the rules above reads as no team.
    static Team from_dict(const Json& data);

    // Whether `me` earns a kill made by `killer`: its own kill, or a mate's.
    // An unknown (empty) killer earns nobody anything.
    static bool earns_kill(const Team* team, const std::string& me, const std::string& killer);
};

}  // namespace virla
