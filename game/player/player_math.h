#pragma once
// Small helpers the player's source files share: ground-plane vectors and sound cues.
#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "game/mobs/mob.h"
#include "game/services/sfx.h"

namespace virla::player_math {

// The vector on the ground plane (height dropped).
inline glm::vec3 flat(const glm::vec3& v) { return {v.x, 0.0f, v.z}; }

inline float ground_distance(const glm::vec3& a, const glm::vec3& b) { return Mob::ground_distance(a, b); }

// The unit ground-plane direction, or zero for a vertical or empty vector.
inline glm::vec3 flat_unit(const glm::vec3& v) {
    const glm::vec3 f = flat(v);
    const float len = glm::length(f);
    return len > 1e-6f ? f / len : glm::vec3(0.0f);
}

// The angle between two vectors, 0 when either is empty.
inline float flat_angle(const glm::vec3& a, const glm::vec3& b) {
    const float la = glm::length(a), lb = glm::length(b);
    if (la < 1e-6f || lb < 1e-6f) return 0.0f;
    return std::acos(std::clamp(glm::dot(a / la, b / lb), -1.0f, 1.0f));
}

inline void play_sound(const char* cue) {
    if (Sfx::instance) Sfx::instance->play(cue);
}

}  // namespace virla::player_math
