#pragma once
// The mob bodies registered under the model paths the mob data names. Each model scene is
// a root named after the creature holding the skeleton "Skeleton" with the skinned mesh
// "Body" under it, and the clip player "AnimationPlayer" whose default library holds the
// role clips under the names the data gives. The body mesh's meta lists the eyes ("eyes",
// "eye_bone", "eye_size"); its material (the mob body shader) reads the per-object values
// "dissolve", "night", "aura" and "aura_color".
#include <memory>
#include <string>
#include <vector>

#include "art/mobs/species.h"

namespace virla::art {

class MobBodies {
public:
    static constexpr const char* SHADER = "game/mobs/mob_body";
    // The goose's scene and its clip library.
    static constexpr const char* GOOSE_SCENE = "res://assets/game/ganso/ganso";
    static constexpr const char* GOOSE_CLIPS = "res://assets/game/ganso/ganso_anims";
    // The hen's own material.
    static constexpr const char* CHICKEN_MATERIAL = "res://assets/game/companions/chicken_mob";

    // Every registered model scene path ("res://" form).
    static const std::vector<std::string>& scene_paths();
    // The creature built for a model path (built once, kept for the run); null for another path.
    static const CreatureModel* model(const std::string& path);
    // A fresh scene of a built creature (mesh, skin and clips shared between copies).
    static std::unique_ptr<Node3D> scene(const CreatureModel& model);
    // The model scene at a path; where nothing is there, the stand-in body (a plain grey
    // creature with every role clip), with one warning per path.
    static std::unique_ptr<Node3D> load(const std::string& path);
    // The stand-in's own scene path.
    static constexpr const char* STAND_IN = "res://assets/game/mobs/stand_in";

    static void install();
};

}  // namespace virla::art
