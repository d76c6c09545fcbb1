#pragma once
// One skill of the player: a tree's basic attack, an oath's starter skills, the
// techniques learned from items and the sealed skills of a mastery.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/defs/dict_reader.h"

namespace virla {

struct SkillDef {
    // The blessing's effects in the order of the file.
    using BuffStats = std::vector<std::pair<std::string, double>>;

    static constexpr std::array<std::string_view, 7> TYPES = {
        "combo", "area", "dash", "projectile", "leap", "buff", "heal"};
    static constexpr std::array<std::string_view, 8> BUFF_KEYS = {
        "dmg", "armor_pct", "move_speed", "attack_speed", "crit", "hp_regen", "mp_regen", "barrier"};
    static constexpr std::array<std::string_view, 5> SOURCES = {
        "basic", "starter", "master", "drop", "mastery"};
    static constexpr std::array<std::string_view, 2> TECHNIQUE_SOURCES = {"master", "drop"};
    static constexpr std::array<std::string_view, 7> PROJECTILE_KEYS = {
        "speed", "count", "spread", "pierce", "falloff", "homing", "burst"};
    static constexpr std::array<std::string_view, 6> DASH_KEYS = {
        "seconds", "invulnerable", "through", "push", "back", "shot"};
    static constexpr std::array<std::string_view, 3> LEAP_KEYS = {"seconds", "height", "gap"};
    static constexpr int64_t MAX_KEY = 2;
    static constexpr std::array<std::string_view, 25> KEYS = {
        "id", "name", "type", "skill_mult", "mana_cost", "cooldown", "range", "radius",
        "combo_hits", "animation", "tree", "key", "source", "hit_delay", "projectile",
        "slow", "burn", "angle", "dash", "leap", "scales", "buff", "heal", "party", "path"};

    std::string id;
    std::string name;
    std::string type;
    double skill_mult = 0.0;
    int64_t mana_cost = 0;
    double cooldown = 0.0;
    double reach = 0.0;  // the file's "range"
    double radius = 0.0;
    int64_t combo_hits = 0;
    std::string animation;
    std::string tree = "blade";
    int64_t key = -1;  // 0 the basic attack, 1 or 2 a starter skill, -1 none
    std::string source = "starter";
    double hit_delay = 0.0;
    std::string scales = "str";
    std::string path;
    BuffStats buff_stats;
    double buff_seconds = 0.0;
    double heal_pct = 0.0;
    bool party = false;
    double speed = 0.0;
    int64_t count = 1;
    double spread = 0.0;
    int64_t pierce = 0;
    double falloff = 1.0;
    double homing = 0.0;
    double burst = 0.0;
    double slow_mult = 1.0;
    double slow_seconds = 0.0;
    double burn_mult = 0.0;
    int64_t burn_seconds = 0;
    double angle = 360.0;
    double dash_seconds = 0.3;
    bool dash_invulnerable = false;
    bool dash_through = false;
    double dash_push = 0.0;
    bool dash_back = false;
    bool dash_shot = false;
    double leap_seconds = 0.45;
    double leap_height = 1.8;
    double leap_gap = 1.0;

    // Reads one skill object; nullptr when it added any message.
    static std::shared_ptr<SkillDef> from_dict(const Json& d, ErrorList& errors);

    bool is_basic() const { return key == 0; }
    bool is_technique() const;
    bool is_support() const { return type == "buff" || type == "heal"; }
    bool slows() const { return slow_seconds > 0.0; }
    bool burns() const { return burn_seconds > 0; }

    // The first skill of the map, in its order, of that tree on that key; nullptr when none.
    // Any map that iterates (id, shared_ptr<SkillDef>) pairs in order.
    template <class Map>
    static std::shared_ptr<SkillDef> find(const Map& skills, std::string_view tree, int64_t key) {
        for (const auto& [id, skill] : skills) {
            if (skill && skill->tree == tree && skill->key == key) return skill;
        }
        return nullptr;
    }

    // The translatable text field of that name ("name"), or nullptr.
    std::string* text_field(std::string_view field);
};

}  // namespace virla
