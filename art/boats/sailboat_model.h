#pragma once
// The lagoon's sailboat, built in code: a hull of two polylines with painted bands, a mast with
// a boom and a pennant, a main sail and a jib of billowing cloth, a deck rail, a cabin with
// portholes, a garland of twinkling bulbs and the boat's name on both sides. Sizes are in hull
// units: the hull node is scaled by the boat. Forward (the bow) is -z, starboard +x.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/types.h"
#include "engine/scene/node3d.h"

namespace virla::art {

class SailboatModel {
public:
    static inline const Color WOOD{0.42f, 0.24f, 0.14f, 1.0f};
    static inline const Color DECK{0.7f, 0.5f, 0.32f, 1.0f};
    static inline const Color STRIPE{0.97f, 0.96f, 0.92f, 1.0f};
    static inline const Color WATERLINE{0.25f, 0.42f, 0.62f, 1.0f};
    static inline const Color SAIL{0.98f, 0.97f, 0.93f, 1.0f};
    static inline const Color PENNANT{1.0f, 0.45f, 0.65f, 1.0f};
    static inline const Color JIB{1.0f, 0.86f, 0.92f, 1.0f};
    static inline const Color BULBS[5] = {
        {1.0f, 0.55f, 0.7f, 1.0f}, {1.0f, 0.85f, 0.4f, 1.0f}, {0.55f, 0.85f, 1.0f, 1.0f},
        {0.7f, 0.95f, 0.6f, 1.0f}, {0.85f, 0.65f, 1.0f, 1.0f},
    };
    static constexpr const char* SAIL_SHADER = "assets/game/shaders/sail_cloth";
    static constexpr const char* BULB_SHADER = "assets/game/shaders/sail_bulbs";
    static constexpr int SAIL_STEPS = 6;
    static constexpr int BULB_COUNT = 32;
    static constexpr int RAIL_POINTS = 10;  // per side

    // What sailing moves each frame.
    struct Parts {
        Node3D* boom_pivot = nullptr;     // turned about the vertical
        Node3D* pennant_pivot = nullptr;  // its world yaw set downwind
        std::shared_ptr<ShaderMaterial> main_sail, jib, pennant;
    };
    // Builds every part under `hull`; an empty name writes nothing on the hull.
    static Parts build(Node3D* hull, const std::string& boat_name);

    // The hull: side bands, bottom, deck and transom, coloured per vertex.
    static Surface hull_surface();
    // A triangular sail of `steps` rows from tack to head and clew, with the surface
    // coordinates (toward the clew, toward the head) in its texture coordinates.
    static Surface sail_surface(const glm::vec3& tack, const glm::vec3& head, const glm::vec3& clew, int steps = SAIL_STEPS);
    // The rail's points: the port side's ten, then the starboard side's.
    static std::vector<glm::vec3> rail_points();
    // Bulb `index` of the garland (position in hull units).
    static glm::vec3 bulb_point(int index);
    // A new sail material of the cloth shader.
    static std::shared_ptr<ShaderMaterial> sail_material(const Color& color, float stripe_height, float billow, float flutter);
};

}  // namespace virla::art
