/*
 * Keeps a roster of user ids and its leader consistent through `add` and `remove`, and rebuilds
 * received rosters through the same `add`, so both paths obey one set of rules.
 */
#include "game/services/team.h"

#include <algorithm>

namespace virla {

bool Team::has(const std::string& user) const {
    return !user.empty() && std::find(members.begin(), members.end(), user) != members.end();
}

bool Team::add(const std::string& user) {
    if (user.empty() || has(user) || is_full()) return false;
    members.push_back(user);
    // A first `add` leaves a roster of one, which lasts only until the second joins; `from_dict`
    // refuses that state.
    if (members.size() == 1) leader = user;
    return true;
}

void Team::remove(const std::string& user) {
    auto it = std::find(members.begin(), members.end(), user);
    if (user.empty() || it == members.end()) return;
    members.erase(it);
    if (members.size() < 2) {
        clear();
        return;
    }
    if (leader == user) leader = members.front();
}

void Team::clear() {
    members.clear();
    leader.clear();
}

Json Team::to_dict() const {
    Json m = Json::array();
    for (const std::string& id : members) m.push_back(id);
    return Json{{"l", leader}, {"m", m}};
}

Team Team::from_dict(const Json& data) {
    Team t;
    if (!data.is_object()) return t;
    auto m = data.find("m");
    if (m != data.end() && m->is_array()) {
        for (const Json& e : *m) {
            // A duplicate, empty or sixth id makes `add` fail, and the whole roster is dropped
            // rather than trimmed.
            if (!e.is_string() || !t.add(e.get<std::string>())) return Team{};
        }
    }
    auto l = data.find("l");
    const std::string lead = l != data.end() && l->is_string() ? l->get<std::string>() : "";
    if (t.size() < 2 || !t.has(lead)) return Team{};
    t.leader = lead;
    return t;
}

bool Team::earns_kill(const Team* team, const std::string& me, const std::string& killer) {
    if (killer.empty()) return false;
    // Checked before the team, so a solo player with a null team still earns their own kills.
    if (killer == me) return true;
    return team && team->has(me) && team->has(killer);
}

}  // namespace virla
