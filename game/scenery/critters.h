#pragma once
// Small living details, each one instanced mesh built once when it enters the world; their
// shaders do the flying, blinking and falling: butterflies on a ring round the village kept
// out of given zones, glowing fireflies on a ring or at given spots, and tinted leaves falling
// from tree-crown points.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/nodes.h"
#include "game/scenery/decor_kit.h"
#include "game/scenery/grass_field.h"

namespace virla {

class Butterflies : public InstancedDecor {
public:
    explicit Butterflies(std::string name = "Butterflies");
    int count = 26;
    float min_radius = 10.0f, max_radius = 36.0f;
    uint64_t random_seed = 21;
    std::vector<KeepOut> keep_out;

    // The accepted ground spots (drawn as the layout is built).
    static std::vector<glm::vec3> layout(int count, float min_radius, float max_radius, uint64_t seed,
                                         const std::vector<KeepOut>& keep_out);

protected:
    void build() override;
};

class Fireflies : public InstancedDecor {
public:
    explicit Fireflies(std::string name = "Fireflies");
    int count = 90;
    float min_radius = 14.0f, max_radius = 44.0f;
    glm::vec2 height{0.4f, 2.2f};
    uint64_t random_seed = 5;
    // Fixed positions; when given, one firefly at each and nothing is drawn at random.
    std::vector<glm::vec3> spots;
    Color color{0.86f, 1.0f, 0.5f, 1.0f};
    float energy = 2.2f;
    float size = 0.32f;
    float wander = 0.9f;
    float blink = 1.0f;

    std::vector<glm::vec3> positions() const;

protected:
    void build() override;
};

class FallingLeaves : public InstancedDecor {
public:
    static inline const Color DEFAULT_COLOR{0.9f, 0.7f, 0.25f, 1.0f};
    explicit FallingLeaves(std::string name = "FallingLeaves");
    // (x, y, z, w) per leaf: the crown point it falls from, w the instance's vertical scale.
    std::vector<glm::vec4> leaves;
    std::vector<Color> colors;

    // fract(i x 0.618).
    static float phase(int index);

protected:
    void build() override;
};

}  // namespace virla
