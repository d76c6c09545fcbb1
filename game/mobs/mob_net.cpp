/*
 * Forwards the mob side's online calls to the Online service, except that hits and effects go to
 * the mirror's callbacks while those are set.
 */
#include "game/mobs/mob_net.h"

#include "game/services/online.h"

namespace virla::mob_net {

bool is_guest() { return Online::get().is_guest(); }
std::string account_id() { return Online::get().account_id(); }
bool someone_near(const glm::vec3& point, float distance) { return Online::get().someone_near(point, distance); }
void send_hit(int64_t net_id, int64_t amount) {
    // A set callback replaces the session call. Each one is tested separately, so setting only
    // this one leaves effects going online.
    if (mirror.hit) mirror.hit(net_id, amount);
    else Online::get().send_hit(net_id, amount);
}
void send_mob_effect(int64_t net_id, const std::string& kind, double amount, double seconds, const Color& tint) {
    if (mirror.effect) mirror.effect(net_id, kind, amount, seconds, tint);
    else Online::get().send_mob_effect(net_id, kind, amount, seconds, tint);
}
void send_shot(int64_t net_id, const std::string& kind, const glm::vec3& point) {
    Online::get().send_shot(net_id, kind, point);
}

}  // namespace virla::mob_net
