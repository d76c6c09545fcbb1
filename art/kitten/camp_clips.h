#pragma once
// The campfire clips of the kitten: the camp library (seated loops, a wave and a happy
// dance) and five dance files, each a single take of a dance that loops on the beat.
#include <string>
#include <vector>

#include "engine/anim/clip.h"

namespace virla::art {

class CampClips {
public:
    static constexpr const char* CAMP = "res://assets/game/animations/camp";
    // The dance files' keys, in order; each file is "<key>.fbx" in the main clip folder.
    static const std::vector<std::string>& dance_keys();
    static ClipLibraryPtr camp();
    // The library of one dance file (its clip "rolvex_take"); null for an unknown key.
    static ClipLibraryPtr dance(const std::string& key);
    static void install();
};

}  // namespace virla::art
