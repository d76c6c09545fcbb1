#pragma once
// The whole atmosphere of the world region in one call: day and night on the region's light
// and environment, the weather with its rain and fog banks, ground mist, the village's night
// lights, ambience sound, the pond, butterflies, fireflies and falling leaves.
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/scenery/placed_prop.h"

namespace virla {

class Node3D;
class DayNight;
class Weather;
class RainFall;
class GroundMist;
class NightLights;
class Ambience;
class Pond;
class Butterflies;
class Fireflies;
class FallingLeaves;

struct Atmosphere {
    static constexpr const char* NODE_NAME = "Atmosfera";
    static constexpr const char* SKY_SHADER = "sky/day_night";

    Node3D* root = nullptr;  // "Atmosfera", under the region
    DayNight* day_night = nullptr;
    Weather* weather = nullptr;
    RainFall* rain = nullptr;
    GroundMist* mist = nullptr;
    NightLights* lights = nullptr;
    Ambience* ambience = nullptr;
    Pond* pond = nullptr;
    Butterflies* butterflies = nullptr;
    Fireflies* fireflies = nullptr;
    Fireflies* pond_fireflies = nullptr;
    FallingLeaves* leaves = nullptr;

    // Where the region's props and pond lie: the lights, leaves and butterflies follow them.
    struct Layout {
        const std::vector<PlacedProp>* village = nullptr;
        const std::vector<PlacedProp>* forest = nullptr;
        glm::vec3 pond_center{0.0f};
        glm::vec2 pond_radii{0.0f};
    };

    // Adds it under the region root, wired to the root's light "Sol", environment "Ambiente"
    // and village "Aldea" (the world clock and weather arguments are read as it runs).
    static Atmosphere add_to(Node3D* region, const Layout& layout);
};

}  // namespace virla
