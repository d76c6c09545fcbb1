#include "game/services/online.h"

#include <algorithm>

#include "core/util/format.h"

namespace virla {

Online* Online::instance = nullptr;

Online& Online::get() {
    static Online offline;
    if (!instance) instance = &offline;
    return *instance;
}

bool Team::has(const std::string& user) const {
    return !user.empty() && std::find(members.begin(), members.end(), user) != members.end();
}

bool Team::earns_kill(const Team* team, const std::string& me, const std::string& killer) {
    if (killer.empty()) return false;
    if (killer == me) return true;
    return team && team->has(me) && team->has(killer);
}

bool Online::someone_near(const glm::vec3&, float) const { return false; }

void Online::send_event(const std::string&, const Json&) {
    if (!in_game()) return;
    ++sent_;
}

void Online::send_hit(int64_t, int64_t) {
    if (!in_game()) return;
    ++sent_;
}

void Online::send_mob_effect(int64_t, const std::string&, double, double, const Color&) {
    if (!in_game()) return;
    ++sent_;
}

void Online::send_shot(int64_t net_id, const std::string&, const glm::vec3&) {
    if (!is_host() || net_id == 0) return;
    ++sent_;
}

void Online::send_hurt(const std::string&, int64_t, Node*) {
    if (!in_game()) return;
    ++sent_;
}

std::string Online::new_drop_id() {
    ++drop_counter_;
    return strf("%s-%d", {user_id.substr(0, 8), drop_counter_});
}

void RemotePlayer::take_damage(int64_t raw, Node* attacker) {
    if (is_dead()) return;
    Online::get().send_hurt(user_id, raw, attacker);
}

}  // namespace virla
