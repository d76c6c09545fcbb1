#pragma once
// The few online calls the mob side makes, in one place.
#include <cstdint>
#include <functional>
#include <string>

#include <glm/vec3.hpp>

#include "engine/render/types.h"

namespace virla {

class Node;

namespace mob_net {
bool is_guest();
// Who the local player is in kill records (never empty, signed in or not).
std::string account_id();
bool someone_near(const glm::vec3& point, float distance);
void send_hit(int64_t net_id, int64_t amount);
void send_mob_effect(int64_t net_id, const std::string& kind, double amount, double seconds, const Color& tint);
void send_shot(int64_t net_id, const std::string& kind, const glm::vec3& point);

// The developer mirror shows the own mobs as copies without a session: while these are set,
// hits and effects on the copies go straight to the own mobs instead of the session.
struct Mirror {
    std::function<void(int64_t net_id, int64_t amount)> hit;
    std::function<void(int64_t net_id, const std::string& kind, double amount, double seconds, const Color& tint)>
        effect;
};
inline Mirror mirror;
}  // namespace mob_net

}  // namespace virla
