#pragma once
// World props made in code: trees, rocks, bushes and small plants of the nature set, and the
// village and camp pieces (houses, tower, fences, braziers, supplies, signs, flags, benches),
// registered under the paths the game loads them by.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/mesh.h"
#include "engine/scene/node3d.h"

namespace virla::art {

class Props {
public:
    static constexpr const char* NATURE_DIR = "assets/third_party/murvelotan_nature/";
    static constexpr const char* FANTASTIC_DIR = "assets/game/fantastic/";

    // Model names of each folder (the file is the name plus ".gltf").
    static const std::vector<std::string>& nature_names();
    static const std::vector<std::string>& fantastic_names();
    // Every registered prop path, "res://" form.
    static std::vector<std::string> paths();

    // The shared mesh of a prop by model name; null for an unknown name.
    static MeshPtr mesh(const std::string& name);
    // Its coarse copy for far away: fewer segments, same pieces, colours and footing; null when
    // the prop has none (unknown, or not much cheaper than the full mesh).
    static MeshPtr far_mesh(const std::string& name);
    // A scene of the prop: a root with one "Mesh" child; null for an unknown name.
    static std::unique_ptr<Node3D> scene(const std::string& name, bool far = false);
    // Where the coarse copy of the model at `path` is registered: ".far" before the extension.
    static constexpr const char* FAR_SUFFIX = ".far";
    static std::string far_path(const std::string& path);

    static void install();
};

}  // namespace virla::art
