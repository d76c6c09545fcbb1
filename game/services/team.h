#pragma once
// A team of players in a session, as the online service holds it: the ids of its members.
// Its invitations and the team window are the online play's own (game/net, game/ui).
#include <string>
#include <vector>

namespace virla {

// A team of players in a session (no team outside one).
struct Team {
    std::string id;
    std::vector<std::string> members;  // user ids
    bool has(const std::string& user) const;
    // Whether `me` earns a kill made by `killer`: its own kill, or a mate's.
    // An unknown (empty) killer earns nobody anything.
    static bool earns_kill(const Team* team, const std::string& me, const std::string& killer);
};

}  // namespace virla
