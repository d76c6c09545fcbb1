#pragma once
// The kitten body: one skinned surface (painted fur, eyes, ears, muzzle, paws, tail) bound
// to the rig, its sex variants, the head tufts and the rig scene that holds them.
#include <memory>
#include <string>

#include "art/art_registry.h"
#include "engine/anim/skin.h"

namespace virla::art {

class KittenBody {
public:
    // The rig scene: a root "chatte" holding the skeleton "GeneralSkeleton" with the
    // skinned mesh "Body" under it.
    static constexpr const char* SCENE = "res://assets/third_party/chatte/chatte.fbx";
    // Body meshes by sex (same surface count and binds as the scene's own body).
    static constexpr const char* MESH_MALE = "res://assets/game/characters/chatte_macho.mesh";
    static constexpr const char* MESH_FEMALE = "res://assets/game/characters/chatte_hembra.mesh";
    static constexpr const char* MASK = "res://assets/game/characters/chatte_mask.png";
    static constexpr const char* PAINTED = "res://assets/game/characters/chatte_fur.png";
    // The fur shader, served from assets/shaders/kitten_fur.glsl.
    static constexpr const char* FUR_SHADER = "res://assets/game/shaders/kitten_fur";
    static constexpr const char* TUFT_DIR = "res://assets/game/characters/tufts/";

    // The body mesh: the feminine one adds lashes. Meta "kitten_tail" on both:
    // {"bones": [{"name", "parent", "rest"}], "binds": [{"name", "pose"}], "bind_base", "length"},
    // transforms as 16 numbers, column by column. The scene's skin already holds the tail binds
    // after the first "bind_base" ones, so grafting it again changes nothing.
    static MeshAsset body(bool feminine);
    // The body's own painted standard material (surface 0).
    static MaterialPtr material();
    // The skin every body surface is bound to (shared, do not edit).
    static SkinPtr skin();
    // A head tuft by id ("colita", "flequillo", "despeinado", "rulo", "cresta"): positions in
    // the body's space, bone indices into its meta "bind_names".
    static MeshAsset tuft(const std::string& id);
    static std::unique_ptr<Node3D> scene();

    static void install();
};

}  // namespace virla::art
