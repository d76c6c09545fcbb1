#pragma once
// How an item looks: the "model" block of an item object and its armour pieces.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/defs/dict_reader.h"
#include "core/defs/vocab.h"

namespace virla {

struct ItemDef;

// One armour piece: a small part mesh bound to a bone of the humanoid rig.
struct ItemPiece {
    std::string mesh;                 // asset path; "{body}" stands for the body name
    std::string bone;                 // humanoid bone name
    DataVec3 at;                      // offset in metres from the anchor point
    double along = 0.0;               // anchor along the bone: 0 joint, 1 tail
    bool align = false;               // downward axis follows the bone
    DataVec3 rotation;                // Euler angles in degrees
    DataVec3 scale{1.0f, 1.0f, 1.0f}; // per axis
    bool mirror = false;              // also a mirrored copy on the other side's bone
    std::optional<DataColor> tint;    // plate colour of this piece; none = the item's plate
    std::vector<std::string> bodies;  // bodies that show the piece; empty = every body

    // Whether the piece is shown on a body.
    bool fits_body(std::string_view body) const;
};

// The keys a model block may have.
inline constexpr std::array<std::string_view, 14> MODEL_KEYS = {
    "scene", "tint", "metallic", "roughness", "pieces", "plate", "trim",
    "glow", "glow_energy", "cloth", "rotation", "offset", "scale", "style"};

// The keys of one armour piece.
inline constexpr std::array<std::string_view, 10> PIECE_KEYS = {
    "mesh", "bone", "at", "along", "align", "rotation", "scale", "mirror", "tint", "bodies"};

namespace item_model {

// An optional colour [r, g, b] (each 0 or more, alpha 1); `fallback` when absent or refused.
DataColor read_color(const DictReader& r, const std::string& key, DataColor fallback);
// The same, none when absent or refused.
std::optional<DataColor> read_optional_color(const DictReader& r, const std::string& key);
// An optional triple [x, y, z]; `fallback` when absent or refused.
DataVec3 read_triple(const DictReader& r, const std::string& key, DataVec3 fallback);

// Reads the model block of `item` (its slot already read) into its model fields.
void read_block(const DictReader& model, ItemDef& item);

}  // namespace item_model

}  // namespace virla
