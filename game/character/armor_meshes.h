#pragma once
// Armour pieces: one skinned, vertex-coloured mesh per worn item and body, built
// from the small part meshes of the item's model block, fitted on the standing pose.
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "core/defs/item_def.h"
#include "engine/anim/skeleton.h"
#include "engine/anim/skin.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "game/services/armor_bodies.h"

namespace virla {

using ItemDefPtr = std::shared_ptr<const ItemDef>;

class ArmorPieces {
public:
    // Palette channels, one per cell of the part meshes' u axis.
    enum Channel { PLATE = 0, TRIM = 1, GLOW = 2, DARK = 3, CLOTH = 4 };

    static constexpr int CELLS = 8;
    static constexpr float ROUGHNESS = 0.7f;
    static inline const Color DARK_COLOR{0.2f, 0.13f, 0.09f, 1.0f};
    static constexpr bool CAST_SHADOW = false;
    // The standing pose the pieces are fitted on: the idle clip file and its take.
    static constexpr const char* REFERENCE = "res://assets/third_party/chatte/anims/idle.fbx";
    static constexpr const char* REFERENCE_TAKE = "rolvex_take";

    // The body kinds pieces can be made for.
    static constexpr const auto& BODIES = ArmorBodies::ALL;

    // The item's armour mesh for the skeleton and body kind, not yet in the scene;
    // null when the item has no pieces or nothing could be built. The caller adds it
    // as a child of the skeleton. Two skeletons of one body scene share mesh and skin.
    static std::unique_ptr<SkinnedMesh3D> build(const ItemDefPtr& def, Skeleton3D& skeleton,
                                                const std::string& body = "gatito");
    // The item's cached armour material (vertex colours, both faces, its metal look);
    // with a glow colour it emits it through the glow mask, on the glow cell's faces only.
    static MaterialPtr material(const ItemDefPtr& def);
    // The cache key of everything fitted to the skeleton's body scene.
    static std::string body_key(const Skeleton3D& skeleton);
    // The global transform of every bone in the standing pose (cached per body key).
    static const std::vector<glm::mat4>& reference_pose(Skeleton3D& skeleton);

    // True when a piece's body list is empty or names the body kind.
    static bool fits(const std::vector<std::string>& part_bodies, const std::string& body) {
        return ArmorBodies::fits(part_bodies, body);
    }
    static bool fits(const ItemPiece& piece, const std::string& body) { return fits(piece.bodies, body); }
    // The part mesh path to load for a body kind: every "{body}" replaced, then the
    // "<path>_<body>.<ext>" variant when an asset exists there.
    static std::string mesh_path(const std::string& path, const std::string& body) {
        return ArmorBodies::mesh_path(path, body);
    }
    // "Left..." <-> "Right..."; any other name unchanged.
    static std::string mirror_bone(const std::string& bone);

    // The placement of a piece on its bone in the standing pose (mirrored or not).
    static glm::mat4 placement(const ItemPiece& piece, Skeleton3D& skeleton, const std::vector<glm::mat4>& pose,
                               bool mirrored);
    // The channel a texture u coordinate paints.
    static int channel_of(float u);
    // The 8 x 1 mask, white at the glow cell.
    static const TexturePtr& glow_mask();
    // Instance name for a slot: "Head_Pieces", "Weapon_Pieces".
    static std::string instance_name(const std::string& slot);
};

}  // namespace virla
