#pragma once
// The authored world region "scenes/world/region_01": the village disc inside its palisade,
// the lake, the forest in rings of rising danger, paths, clearings and landmarks. The layout
// is data here (spots, spawner rows, prop placements); `build` turns it into the scene.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/scenery/placed_prop.h"
#include "game/services/world_areas.h"

namespace virla {

class Node;
class Node3D;
class Player;
class SceneRegistry;

struct RegionScene {
    static constexpr const char* PATH = "scenes/world/region_01";
    static constexpr float VILLAGE_RADIUS = WorldAreas::VILLAGE_RADIUS;  // the disc inside the palisade
    static constexpr float PALISADE_RADIUS = 33.6f;
    static constexpr float PLAYABLE_RADIUS = 127.0f;
    static constexpr float FOREST_RADIUS = 58.0f;      // the trees close in from here
    static constexpr float DEAD_RADIUS = 108.0f;       // dead trees beyond
    static constexpr float PATH_HALF_WIDTH = 1.6f;
    static constexpr float PATH_END = 128.0f;
    static constexpr float EXIT_HALF_ANGLE = 0.1396f;  // radians, each gate of the palisade
    static constexpr float PLAZA_RADIUS = 12.0f;
    static constexpr float HILL_START = 132.0f;        // the hills rise beyond the playable disc
    static constexpr float HILL_END = 230.0f;
    static constexpr float HILL_HEIGHT = 12.0f;
    static constexpr float HILL_VARIATION = 6.0f;
    static inline const glm::vec3 POND_CENTER{-21.0f, 0.0f, 46.0f};
    // The hay bale the village archer shoots at, out from her spot.
    static inline const glm::vec3 ARCHERY_TARGET{-12.0f, 0.0f, -12.0f};
    static inline const glm::vec2 POND_RADII{13.0f, 8.5f};
    // Ground directions of the paths out of the village (radians from +z toward +x).
    static const std::vector<float>& path_angles();

    // A service point or marker placed in the village; the interactables and NPCs of the
    // world stand on these (kind: "vendor", "giver", "stash", "sample_chest", "path_altar",
    // "guide", "portal_valley", "player_start").
    struct Spot {
        std::string kind;
        std::string id;  // vendor or giver id; empty for the others
        std::string name;  // node name
        glm::vec3 position;
        float yaw;
    };
    static const std::vector<Spot>& spots();

    // One mob spawner: species, count, radius, level range and ground position.
    struct SpawnRow {
        std::string mob_id;
        int count;
        float radius;
        int level_min, level_max;
        glm::vec3 position;
    };
    static const std::vector<SpawnRow>& spawns();

    // One placed prop model.
    using Prop = PlacedProp;
    // The village and its edge (houses, tower, palisade, gate braziers, stalls, signs).
    static const std::vector<Prop>& village_props();
    // The forest: trees, rocks and bushes, drawn as one instanced batch per model.
    static const std::vector<Prop>& forest_props();
    // Whether a ground point lies on a path out of the village, or in the lake ellipse
    // enlarged 1.2 times, within `margin` metres.
    static bool on_path(const glm::vec3& p, float margin = 0.0f);
    static bool in_lake(const glm::vec3& p, float margin = 0.0f);

    // Height of the ground at a point: 0 on the playable ground, the hills' beyond it.
    static float ground_height(const glm::vec3& p);
    // The painted ground, village, forest, grass and horizon.
    static void build_decor(Node3D* root);
    // The service points on the spots, with the figures who keep them.
    static void place_services(Node3D* root);

    // The whole scene; null never.
    static std::unique_ptr<Node> build();
    static void install(SceneRegistry& registry);
};

}  // namespace virla
