#pragma once
// Gear stand-ins: weapon, shield and item scenes (one mesh of flat-coloured surfaces,
// modelled along +Y with the grip at the origin), the armour part meshes (palette channel
// in the texture u cell, shade in the vertex colour's red) and the cape reference mesh.
// Weapon and shield scenes are authored WEAPON_AUTHORED_SCALE times their in-hand size:
// whatever holds one scales it by 1 / WEAPON_AUTHORED_SCALE (the equipment view's 0.2).
// Item scenes lie on the ground at real size.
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
    // How many times its in-hand size a weapon or shield scene is modelled.
    static constexpr float WEAPON_AUTHORED_SCALE = 5.0f;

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
