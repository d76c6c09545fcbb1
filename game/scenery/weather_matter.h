#pragma once
// The weather's visible matter, each one instanced mesh built once when it enters the world;
// all motion is left to the shaders: rain streaks in a box that follows the viewer, a ring of
// flat mist sheets low over the ground far round the village, and fog sheets in a box shown in
// misty weather.
#include <cstdint>
#include <string>

#include "engine/render/nodes.h"
#include "game/scenery/decor_kit.h"

namespace virla {

class RainFall : public InstancedDecor {
public:
    static constexpr glm::vec3 BOX{34.0f, 16.0f, 34.0f};
    explicit RainFall(std::string name = "RainFall");
    int count = 900;
    uint64_t random_seed = 17;

protected:
    void build() override;
};

class GroundMist : public InstancedDecor {
public:
    explicit GroundMist(std::string name = "GroundMist");
    int count = 22;
    float min_radius = 52.0f, max_radius = 72.0f;
    glm::vec2 size{9.0f, 15.0f};
    glm::vec2 heights{0.45f, 1.35f};  // a low sheet, a high sheet
    uint64_t random_seed = 11;

protected:
    void build() override;
};

class FogBanks : public InstancedDecor {
public:
    explicit FogBanks(std::string name = "FogBanks");
    int count = 12;
    glm::vec2 box{44.0f, 44.0f};
    glm::vec2 size{10.0f, 16.0f};
    glm::vec2 heights{0.4f, 1.5f};
    uint64_t random_seed = 23;

protected:
    void build() override;
};

}  // namespace virla
