#pragma once
// One species of mob: its numbers at level 1, spawn levels, senses, attacks and
// spell, temperament, boss forms, loot tables and model.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/defs/dict_reader.h"
#include "core/defs/vocab.h"

namespace virla {

struct ProgressionConfig;

struct MobDef {
    static constexpr std::array<std::string_view, 2> BEHAVIORS = {"melee", "ranged"};
    static constexpr std::array<std::string_view, 6> ANIMS = {"idle", "walk", "run", "attack", "hit", "death"};
    static constexpr std::array<std::string_view, 1> OPTIONAL_ANIMS = {"cast"};
    static constexpr std::array<std::string_view, 3> TEMPERAMENT_KEYS = {"courage", "pack", "flee_hp"};
    static constexpr std::array<std::string_view, 5> BOSS_KEYS = {
        "name", "super_name", "aura_color", "loot_table", "super_loot_table"};
    static constexpr std::array<std::string_view, 6> SPELL_KEYS = {
        "name", "dmg_mult", "radius", "delay", "cooldown", "range"};
    static constexpr std::array<std::string_view, 27> KEYS = {
        "id", "name", "hp_base", "dmg_base", "armor_base", "base_xp", "detection_radius",
        "leash_distance", "move_speed", "attack_range", "attack_cooldown", "level_range",
        "behavior", "staggerable", "respawn_seconds", "projectile_speed", "preferred_distance",
        "loot_table", "model", "knockback", "telegraph", "night_only", "cast_time", "spell",
        "temperament", "boss", "day_only"};
    static constexpr std::array<std::string_view, 11> MODEL_KEYS = {
        "scene", "scale", "anims", "mesh", "material", "library", "mist", "mist_color",
        "fx_color", "cast_bone", "lift"};
    // The boss rank whose name and loot are the super ones.
    static constexpr std::string_view SUPER_RANK = "super";

    std::string id;
    std::string name;
    int64_t hp_base = 0;
    int64_t dmg_base = 0;
    int64_t armor_base = 0;
    int64_t base_xp = 0;
    double detection_radius = 0.0;
    double leash_distance = 0.0;
    double move_speed = 0.0;
    double attack_range = 0.0;
    double attack_cooldown = 0.0;
    std::pair<int, int> level_range{0, 0};
    std::string behavior;
    bool staggerable = false;
    std::pair<float, float> respawn_seconds{0.0f, 0.0f};
    double projectile_speed = 0.0;
    double preferred_distance = 0.0;
    double cast_time = 0.0;
    std::string spell_name;
    double spell_dmg_mult = 0.0;
    double spell_radius = 0.0;
    double spell_delay = 0.0;
    double spell_cooldown = 0.0;
    double spell_range = 0.0;
    std::string loot_table;
    double knockback = 0.0;
    bool telegraph = false;
    bool night_only = false;
    bool day_only = false;
    double courage = 1.0;
    bool pack = false;
    double flee_hp = 0.0;
    std::string boss_name;
    std::string super_name;
    DataColor aura_color{0.7f, 0.4f, 1.0f, 1.0f};
    std::string boss_loot_table;
    std::string super_loot_table;
    std::string model_scene;
    double model_scale = 0.0;
    double model_lift = 0.0;
    std::string model_mesh;
    std::string model_material;
    std::string model_library;
    bool model_mist = false;
    DataColor model_mist_color{0.8f, 0.86f, 1.0f, 0.42f};
    DataColor model_fx_color{0.55f, 1.0f, 0.4f, 1.0f};
    std::string model_cast_bone;
    std::map<std::string, std::string> anims;  // animation role -> clip name

    // Reads one mob object; nullptr when it added any message.
    static std::shared_ptr<MobDef> from_dict(const Json& d, ErrorList& errors);

    // Values at a level (and by night) through the mob rules of Formulas.
    int64_t hp_at(const ProgressionConfig& cfg, int64_t level, bool night = false) const;
    int64_t dmg_at(const ProgressionConfig& cfg, int64_t level, bool night = false) const;
    // 0 when the species has no spell.
    int64_t spell_dmg_at(const ProgressionConfig& cfg, int64_t level, bool night = false) const;
    double speed_at(const ProgressionConfig& cfg, bool night = false) const;
    int64_t armor_at(const ProgressionConfig& cfg, int64_t level) const;
    int64_t xp_for(const ProgressionConfig& cfg, int64_t mob_level, int64_t player_level,
                   bool night = false) const;

    bool has_spell() const { return !spell_name.empty(); }
    bool has_boss() const { return !boss_name.empty(); }
    // The super name and loot table for the rank "super", the boss ones for any other.
    const std::string& boss_name_of(std::string_view rank) const {
        return rank == SUPER_RANK ? super_name : boss_name;
    }
    const std::string& boss_loot_of(std::string_view rank) const {
        return rank == SUPER_RANK ? super_loot_table : boss_loot_table;
    }

    // The translatable text field of that name ("name", "spell_name", "boss_name",
    // "super_name"), or nullptr.
    std::string* text_field(std::string_view field);
};

}  // namespace virla
