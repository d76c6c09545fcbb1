#pragma once
// Vocabularies shared by the definition records and the rules: slots, rarities,
// weapon trees, quality keys and the hand rule of weapons. Data only.
#include <array>
#include <string>
#include <string_view>

namespace virla {

// A colour read from data: red, green, blue, alpha (lists of three get alpha 1).
struct DataColor {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
    friend bool operator==(const DataColor&, const DataColor&) = default;
};

// A 3-vector read from data (offsets, Euler angles in degrees, per-axis scales).
struct DataVec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    friend bool operator==(const DataVec3&, const DataVec3&) = default;
};

// Every asset path in the data begins with this prefix (the engine's resource root).
inline constexpr std::string_view ASSET_PREFIX = "res://";

// Item kinds by slot. "offhand" holds a shield (or a second weapon), "back" a cape.
inline constexpr std::array<std::string_view, 13> SLOTS = {
    "head", "chest", "legs", "hands", "feet", "weapon", "consumable",
    "technique", "jewel", "offhand", "companion", "ammo", "back"};

// The slots of worn equipment.
inline constexpr std::array<std::string_view, 9> EQUIP_SLOTS = {
    "head", "chest", "legs", "hands", "feet", "weapon", "offhand", "companion", "back"};

// The five armour slots.
inline constexpr std::array<std::string_view, 5> ARMOR_SLOTS = {
    "head", "chest", "legs", "hands", "feet"};

// Rarities, lowest first.
inline constexpr std::array<std::string_view, 4> RARITIES = {
    "common", "magic", "rare", "legendary"};

// The four weapon trees; this order is the order of every tree list and of tie-breaks.
inline constexpr std::array<std::string_view, 4> TREES = {"blade", "bow", "staff", "axe"};

// The five attributes.
inline constexpr std::array<std::string_view, 5> ATTRIBUTE_KEYS = {
    "str", "agi", "ene", "vit", "def"};

// The 20 quality keys, in order: item traits and rolled qualities.
inline constexpr std::array<std::string_view, 20> QUALITY_KEYS = {
    "dmg", "crit", "attack_speed", "life_steal", "str", "agi", "ene", "vit",
    "def", "hp_pct", "mp_pct", "armor_pct", "dmg_reduction", "hp_regen",
    "mp_regen", "move_speed", "block", "gold_find", "hp_on_kill", "mp_on_kill"};

// Cape emblem styles.
inline constexpr std::array<std::string_view, 8> CAPE_STYLES = {
    "plain", "leaf", "crown", "flame", "diamond", "shield", "feather", "moon"};

// Companion items: their tree, abilities and the keys of their block.
inline constexpr std::string_view COMPANION_TREE = "bow";
inline constexpr std::array<std::string_view, 5> COMPANION_ABILITIES = {
    "distract", "slow", "stun", "burn", "push"};
inline constexpr std::array<std::string_view, 6> COMPANION_KEYS = {
    "model", "ability", "cooldown", "power", "seconds", "radius"};

// The hand rule. A shield belongs to the blade tree; blade weapons are one-handed
// unless flagged, every other tree is two-handed; an unflagged blade or axe may be
// worn as a second weapon once the talent unlock "dual" (blade) or "dual_axe" opens.
inline constexpr std::string_view SHIELD_TREE = "blade";
inline constexpr std::string_view UNLOCK_DUAL = "dual";
inline constexpr std::string_view UNLOCK_DUAL_AXE = "dual_axe";

constexpr bool weapon_two_handed(std::string_view tree, bool flagged) {
    return flagged || tree != SHIELD_TREE;
}
constexpr bool weapon_offhand(std::string_view tree, bool flagged) {
    return !flagged && (tree == "blade" || tree == "axe");
}
constexpr std::string_view dual_unlock_of(std::string_view tree) {
    return tree == "axe" ? UNLOCK_DUAL_AXE : UNLOCK_DUAL;
}

// Membership and position in a vocabulary (-1 when absent).
template <size_t N>
constexpr bool in_vocab(const std::array<std::string_view, N>& list, std::string_view v) {
    for (std::string_view x : list) {
        if (x == v) return true;
    }
    return false;
}
template <size_t N>
constexpr int vocab_index(const std::array<std::string_view, N>& list, std::string_view v) {
    for (size_t i = 0; i < N; ++i) {
        if (list[i] == v) return static_cast<int>(i);
    }
    return -1;
}

// The vocabulary joined by ", ", as messages list the valid choices.
template <size_t N>
std::string vocab_text(const std::array<std::string_view, N>& list) {
    std::string out;
    for (size_t i = 0; i < N; ++i) {
        if (i) out += ", ";
        out += list[i];
    }
    return out;
}

}  // namespace virla
