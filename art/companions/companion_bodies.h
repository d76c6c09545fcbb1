#pragma once
// The pets of the companion items. Each companion id has a bundle at
// "res://assets/game/companions/<id>": a mesh asset (the pet's body) whose meta is the
// bundle's: "source" (the model scene), "meshes" (node path in the model -> mesh path) and
// "scale". The model scene is laid out like a mob body (root, "Skeleton/Body",
// "AnimationPlayer" with "Idle", "Walk" or "Flying", and "Attack"). The outline material
// every pet surface takes as its next pass is at OUTLINE.
#include <string>
#include <vector>

#include "art/art_registry.h"

namespace virla::art {

class CompanionBodies {
public:
    static constexpr const char* DIR = "res://assets/game/companions/";
    static constexpr const char* OUTLINE = "res://assets/game/mobs/outline";
    static constexpr const char* OUTLINE_SHADER = "game/mobs/outline";

    // The companion ids with a pet ("pollito", "huron", "jabato", "buho", "fenix").
    static const std::vector<std::string>& ids();
    static std::string bundle_path(const std::string& id);
    static std::string scene_path(const std::string& id);
    static std::string mesh_path(const std::string& id);

    static void install();
};

}  // namespace virla::art
