#pragma once
// Fire holders made in code: the village's bonfire, the props' iron wall torch and the
// standing lantern, and the wizard's model with its staff, registered under the paths the
// scenes load them by. Each is vertex-coloured, rounded and chunky like the rest of the set.
#include <memory>
#include <string>

#include "engine/scene/node3d.h"

namespace virla::art {

class FireProps {
public:
    static constexpr const char* BONFIRE = "assets/third_party/murvelotan_village/Bonfire.glb";
    static constexpr const char* TORCH_METAL = "assets/third_party/murvelotan_props/Torch_Metal.gltf";
    static constexpr const char* LANTERN = "assets/third_party/lantern_for_videogames/scene.gltf";
    static constexpr const char* WIZARD = "assets/third_party/murvelotan_adventurers/Wizard.gltf";
    // The mesh of the wizard's model that holds the staff, modelled along +z with the grip at
    // the origin (turned upright by -90 degrees about x).
    static constexpr const char* WIZARD_STAFF = "Wizard_Staff";
    // Where the torch's flame sits in its own space: above the cup, out from the wall plate.
    static inline const glm::vec3 TORCH_FLAME{0.0f, 0.3f, 0.27f};
    // Height of the lantern's flame above its foot.
    static constexpr float LANTERN_FLAME = 0.8f;

    static std::unique_ptr<Node3D> bonfire();
    static std::unique_ptr<Node3D> torch_metal();
    static std::unique_ptr<Node3D> lantern();
    static std::unique_ptr<Node3D> wizard();

    static void install();
};

}  // namespace virla::art
