#pragma once
// Small helpers the player's source files share: ground-plane vectors and sound cues.
#include "game/services/ground_math.h"
#include "game/services/sfx.h"

namespace virla::player_math {

using ground::flat;
using ground::flat_unit;
inline float ground_distance(const glm::vec3& a, const glm::vec3& b) { return ground::distance(a, b); }
inline float flat_angle(const glm::vec3& a, const glm::vec3& b) { return ground::angle_between(a, b); }

inline void play_sound(const char* cue) {
    if (Sfx::instance) Sfx::instance->play(cue);
}

}  // namespace virla::player_math
