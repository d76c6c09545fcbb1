#pragma once
// One prop model placed in the world: the world lays them out, the scenery lights, shades
// and decorates around them.
#include <string>

#include <glm/vec3.hpp>

namespace virla {

struct PlacedProp {
    std::string path;
    glm::vec3 position;
    float yaw;
    float scale = 1.0f;
    bool occluder = false;  // a static body on the camera's occluder layer
};

}  // namespace virla
