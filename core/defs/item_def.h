#pragma once
// One kind of item of "items.json": gear, capes, companions, consumables,
// techniques, jewels and ammunition.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/defs/dict_reader.h"
#include "core/defs/item_model.h"
#include "core/defs/vocab.h"
#include "core/util/json.h"

namespace virla {

struct SetDef;

// Maps in the order of the data file.
using NumberMap = nlohmann::ordered_map<std::string, double>;
using IntMap = nlohmann::ordered_map<std::string, int64_t>;

// The companion block of a companion item.
struct ItemCompanion {
    std::string model;    // companion model id
    std::string ability;  // one of COMPANION_ABILITIES
    double cooldown = 0.0;
    double power = 0.0;
    double seconds = 0.0;
    double radius = 0.0;
};

struct ItemDef {
    std::string id;
    std::string name;
    std::string slot;
    int64_t tier = 0;
    std::string tree;
    int64_t req_level = 0;
    int64_t req_tree_points = 0;
    std::string teaches;
    std::string teaches_path;  // filled by the registry
    IntMap req_stats;
    NumberMap values;
    int64_t price = 0;
    int64_t stack_max = 0;

    std::string model_scene;
    DataColor model_tint{1.0f, 1.0f, 1.0f, 1.0f};
    double model_metallic = -1.0;   // below 0: not given
    double model_roughness = -1.0;  // below 0: not given
    std::vector<ItemPiece> model_pieces;
    DataColor model_plate{1.0f, 1.0f, 1.0f, 1.0f};
    DataColor model_trim{0.7f, 0.7f, 0.7f, 1.0f};
    DataColor model_glow{0.0f, 0.0f, 0.0f, 1.0f};
    double model_glow_energy = 1.0;
    DataColor model_cloth{0.55f, 0.55f, 0.55f, 1.0f};
    std::string model_style;

    NumberMap traits;

    DataVec3 model_rotation;
    DataVec3 model_offset;
    double model_scale = 1.0;

    bool two_handed = false;
    std::string path;
    ItemCompanion companion;
    std::shared_ptr<SetDef> item_set;  // filled by the registry

    static constexpr const std::array<std::string_view, 13>& SLOTS = virla::SLOTS;
    static constexpr const std::array<std::string_view, 9>& EQUIP_SLOTS = virla::EQUIP_SLOTS;
    static constexpr const std::array<std::string_view, 5>& ARMOR_SLOTS = virla::ARMOR_SLOTS;
    static constexpr const std::array<std::string_view, 8>& CAPE_STYLES = virla::CAPE_STYLES;
    static constexpr std::string_view SHIELD_TREE = virla::SHIELD_TREE;
    static constexpr const std::array<std::string_view, 4>& RARITIES = virla::RARITIES;
    static constexpr std::string_view COMPANION_TREE = virla::COMPANION_TREE;
    static constexpr const std::array<std::string_view, 5>& COMPANION_ABILITIES =
        virla::COMPANION_ABILITIES;
    static constexpr const std::array<std::string_view, 6>& COMPANION_KEYS = virla::COMPANION_KEYS;
    static constexpr const std::array<std::string_view, 5>& ATTRIBUTE_KEYS = virla::ATTRIBUTE_KEYS;
    static constexpr std::array<std::string_view, 17> KEYS = {
        "id", "name", "slot", "tier", "tree", "req_level", "req_tree_points", "values", "price",
        "stack_max", "model", "teaches", "req_stats", "two_handed", "companion", "path", "traits"};
    static constexpr const std::array<std::string_view, 14>& MODEL_KEYS = virla::MODEL_KEYS;
    static constexpr const std::array<std::string_view, 10>& PIECE_KEYS = virla::PIECE_KEYS;

    // Reads one item object; nullptr when it added any message to `errors`.
    static std::shared_ptr<ItemDef> from_dict(const Json& d, ErrorList& errors);

    // The number of the values block under `key`, 0 when absent.
    double value(std::string_view key) const;

    bool is_weapon() const { return slot == "weapon"; }
    bool is_gloves() const { return is_weapon() && !model_pieces.empty(); }
    bool is_armor() const { return in_vocab(virla::ARMOR_SLOTS, slot); }
    bool is_cape() const { return slot == "back"; }
    bool is_shield() const { return slot == "offhand"; }
    bool is_gear() const { return is_weapon() || is_armor() || is_shield() || is_cape(); }
    bool is_offhand_weapon() const { return is_weapon() && weapon_offhand(tree, two_handed); }
    // Asked of the main weapon about an item for the offhand slot.
    bool allows_offhand(const ItemDef& left) const;
    // The talent unlock needed to wear this weapon in the offhand slot.
    std::string dual_unlock() const { return std::string(dual_unlock_of(tree)); }
    bool fits(std::string_view slot_name) const;
    bool is_two_handed() const { return is_weapon() && weapon_two_handed(tree, two_handed); }
    bool is_any_path() const { return (is_armor() || is_cape()) && tree.empty(); }
    bool is_consumable() const { return slot == "consumable"; }
    bool is_technique() const { return slot == "technique"; }
    bool is_jewel() const { return slot == "jewel"; }
    bool is_companion() const { return slot == "companion"; }
    bool is_ammo() const { return slot == "ammo"; }
    bool is_respec() const { return is_consumable() && value("respec") > 0.0; }
    bool is_equippable() const { return in_vocab(virla::EQUIP_SLOTS, slot); }

    // The translatable text field of that name, or nullptr.
    std::string* text_field(std::string_view field);
};

}  // namespace virla
