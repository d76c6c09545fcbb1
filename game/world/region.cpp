#include "game/world/region.h"

#include <cmath>
#include <cstdio>

#include "core/util/log.h"

namespace virla {

bool Region::is_playable(const glm::vec3& spot, float radius, const glm::vec3& lake_center, const glm::vec2& lake_radii) {
    const glm::vec2 ground(spot.x, spot.z);
    if (radius > 0.0f && std::hypot(ground.x, ground.y) > radius) return false;
    if (lake_radii.x > 0.0f && lake_radii.y > 0.0f) {
        const glm::vec2 q((spot.x - lake_center.x) / lake_radii.x, (spot.z - lake_center.z) / lake_radii.y);
        if (std::hypot(q.x, q.y) < LAKE_CLEARANCE) return false;
    }
    return true;
}

glm::vec3 Region::start_position(const glm::vec3& saved, const glm::vec3& placed, bool in_valley) const {
    if (saved == glm::vec3(0.0f)) return placed;
    if (in_valley || is_playable(saved)) return saved;
    char vec[96];
    std::snprintf(vec, sizeof vec, "(%g, %g, %g)", saved.x, saved.y, saved.z);
    char line[256];
    std::snprintf(line, sizeof line,
                  "[save] la posición guardada %s quedó fuera del mapa o en el lago: aparece en el inicio", vec);
    log::info(line);
    return SPAWN;
}

}  // namespace virla
