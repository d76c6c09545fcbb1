#pragma once
// The lagoon's plants that the nature sets lacked: birches and maples of the ultimate nature
// set, short grass, clover and two round pebbles of the nature set, and the two stylised
// trees (a cherry-blossom tree and an oak), each a scene with one "Mesh" child.
#include <string>
#include <vector>

namespace virla::art {

class LagoonPlants {
public:
    static constexpr const char* ULTIMATE_DIR = "assets/third_party/murvelotan_ultimate_nature/";
    static constexpr const char* NATURE_DIR = "assets/third_party/murvelotan_nature/";
    static constexpr const char* CHERRY_TREE = "assets/game/trees/CherryBlossom.gltf";
    static constexpr const char* OAK_TREE = "assets/game/trees/Oak.gltf";

    static const std::vector<std::string>& ultimate_names();
    static const std::vector<std::string>& nature_names();
    // Every registered path, "res://" form.
    static std::vector<std::string> paths();

    static void install();
};

}  // namespace virla::art
