#pragma once
// The sea animals of the fish pack in their swimming forms: whale, shark, dolphin, manta ray
// and three small fish, each a skinned body on a fish rig whose clip player holds one looping
// clip, "Swim". Registered as "<kind>.gltf" in the pack's glTF folder.
#include <string>
#include <vector>

#include "art/mobs/species.h"

namespace virla::art {

class SeaFauna {
public:
    static constexpr const char* DIR = "assets/third_party/murvelotan_fish/glTF/";
    // The kinds: "Whale", "Shark", "Dolphin", "Manta ray", "Fish1", "Fish2", "Fish3".
    static const std::vector<std::string>& kinds();
    // Where a kind is registered ("res://" form).
    static std::string path(const std::string& kind);
    // The creature of a kind (built once, kept for the run); null for another name.
    static const CreatureModel* model(const std::string& kind);

    static void install();
};

}  // namespace virla::art
