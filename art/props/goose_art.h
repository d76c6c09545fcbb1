#pragma once
// The art the goose corral loads: the oak and the cherry-blossom tree of the stylised
// trees, the companion chicken's body mesh, the guard's scene, and the repeating noise
// texture of the global shader value "world_noise" that the corral's ground reads.
#include <memory>

#include "engine/render/texture.h"

namespace virla::art {

class GooseArt {
public:
    static constexpr const char* OAK = "res://assets/addons/stylised_trees/oak";
    static constexpr const char* SAKURA = "res://assets/addons/stylised_trees/sakura";
    static constexpr const char* CHICKEN_MESH = "res://assets/game/companions/chicken_mesh";
    static constexpr const char* GUARD = "res://game/world/npcs/guardia";
    static constexpr const char* NOISE = "world_noise";
    static constexpr int NOISE_SIZE = 128;

    // The noise: four independent channels of smooth value noise that wrap at the edges.
    static std::shared_ptr<Texture> make_noise(int size = NOISE_SIZE);
    static void install();
};

}  // namespace virla::art
