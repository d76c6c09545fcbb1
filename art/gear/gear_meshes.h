#pragma once
// Gear stand-ins: weapon, shield and item scenes (one mesh of flat-coloured surfaces,
// modelled along +Y with the grip at the origin), the armour part meshes (palette channel
// in the texture u cell, shade in the vertex colour's red) and the cape reference mesh.
#include <memory>
#include <string>
#include <vector>

#include "art/art_registry.h"

namespace virla::art {

class GearMeshes {
public:
    static constexpr const char* WEAPON_DIR = "res://assets/third_party/murvelotan_weapons/";
    static constexpr const char* STAFF_DIR = "res://assets/game/weapons/";
    static constexpr const char* ITEM_DIR = "res://assets/game/items/";
    static constexpr const char* PIECE_DIR = "res://assets/game/armor/pieces/";
    static constexpr const char* CAPE_REFERENCE = "res://assets/game/armor/cape_long_gatito";

    // Palette channels of part meshes, one per u cell of 8.
    enum Channel { PLATE = 0, TRIM = 1, GLOW = 2, DARK = 3, CLOTH = 4 };

    static const std::vector<std::string>& weapon_names();  // "Sword", "Axe_Double", ...
    static const std::vector<std::string>& staff_names();
    static const std::vector<std::string>& item_names();
    static const std::vector<std::string>& piece_names();    // "cap", "boot", ...

    // A scene: root node named after the model with one child "Mesh"; null when unknown.
    static std::unique_ptr<Node3D> weapon_scene(const std::string& name);
    static std::unique_ptr<Node3D> item_scene(const std::string& name);
    static MeshAsset piece(const std::string& name);
    static MeshAsset cape_reference();

    static void install();
};

}  // namespace virla::art
