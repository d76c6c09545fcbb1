#pragma once
// Where the world's areas lie, for everything that asks where a point is: the village
// inside its palisade (the mobs' safe zone) around the origin, and the snow valley far to
// the west with its camp and its arrival point.
#include <glm/vec3.hpp>

#include "game/services/ground_math.h"

namespace virla {

struct WorldAreas {
    // The disc inside the village palisade; mobs never enter it.
    static constexpr float VILLAGE_RADIUS = 33.0f;
    // The snow valley: its centre, the reach of its area, and where a traveller arrives.
    static inline const glm::vec3 VALLEY_CENTER{-900.0f, 0.0f, 0.0f};
    static constexpr float VALLEY_AREA_RADIUS = 230.0f;
    static inline const glm::vec3 VALLEY_ARRIVAL{0.0f, 0.0f, 4.5f};

    static bool in_valley(const glm::vec3& p) { return ground::distance(p, VALLEY_CENTER) < VALLEY_AREA_RADIUS; }
    // Where a kitten that fell at `p` comes back: the valley's arrival point inside the
    // valley's area, else `village_point`.
    static glm::vec3 respawn_point(const glm::vec3& p, const glm::vec3& village_point) {
        return in_valley(p) ? VALLEY_CENTER + VALLEY_ARRIVAL : village_point;
    }
};

}  // namespace virla
