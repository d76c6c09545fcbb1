#pragma once
// The progression tuning file: every tuning number of the game in one record,
// read once at start from "progression.json" and shared read-only afterwards.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/defs/dict_reader.h"
#include "core/defs/vocab.h"
#include "core/util/json.h"

namespace virla {

class TalentsDef;

struct ProgressionConfig {
    // The top-level keys, in file order; the last four may be absent.
    inline static const std::vector<std::string> KEYS = {
        "max_level", "xp", "attributes", "hp", "mp", "armor", "damage", "mitigation",
        "mob_growth", "rarity_mult", "talents", "player", "difficulty", "economy", "world",
        "night", "mobs", "upgrade", "bosses", "mood", "block", "companion", "goose",
        "path_attributes", "barrier", "hybrid", "party", "duel", "traits", "qualities",
        "sea_hunt"};
    inline static const std::vector<std::string> NIGHT_KEYS = {
        "hp", "dmg", "speed", "xp", "gold", "item_chance"};
    inline static const std::vector<std::string> BOSS_RANKS = {"boss", "super"};
    inline static const std::vector<std::string> BOSS_RANK_KEYS = {
        "level_bonus", "hp", "dmg", "armor", "xp", "gold", "scale", "speed", "sight",
        "spell_radius", "aura_color", "glow", "sheen", "beam"};
    // The rows of "path_attributes", in reading order ("axe" may be absent).
    inline static const std::vector<std::string> PATH_ROWS = {"none", "blade", "bow", "staff", "axe"};
    inline static const std::vector<std::string> PATH_ROW_KEYS = {"vit", "ene", "agi_armor", "agi_speed"};
    // Most qualities an item may roll (the top of every count pair).
    static constexpr int64_t MAX_QUALITIES = 5;

    // Boss and super-boss factors.
    struct BossRank {
        int64_t level_bonus = 0;
        double hp = 0.0;
        double dmg = 0.0;
        double armor = 0.0;
        double xp = 0.0;
        double gold = 0.0;
        double scale = 0.0;
        double speed = 0.0;
        double sight = 0.0;
        double spell_radius = 1.0;
        DataColor aura_color{1.0f, 1.0f, 1.0f, 1.0f};
        bool has_aura_color = false;  // else the species' own aura colour
        double glow = 1.0;
        double sheen = 0.0;
        double beam = 0.0;
    };

    // One rollable quality of an item pool.
    struct Quality {
        std::string key;
        double min = 0.0;
        double max = 0.0;
        double step = 0.0;
        std::vector<std::string> slots;  // empty: every item of the pool
    };

    int64_t max_level = 0;

    // xp
    double xp_next_base = 0.0;
    double xp_next_exponent = 0.0;
    double xp_mob_diff_step = 0.0;
    double xp_mob_factor_min = 0.0;
    double xp_mob_factor_max = 0.0;
    double death_penalty = 0.0;

    // attributes
    int64_t attr_base = 0;
    int64_t attr_per_level = 0;
    int64_t stat_points_per_level = 0;

    // hp, mp
    double hp_base = 0.0;
    double hp_per_vit = 0.0;
    double hp_per_level = 0.0;
    double mp_base = 0.0;
    double mp_per_ene = 0.0;
    double mp_per_level = 0.0;

    // armor
    double armor_per_str = 0.0;
    double armor_per_def = 0.0;

    // damage
    double stat_divisor = 0.0;
    double tree_bonus_per_point = 0.0;
    double crit_mult = 0.0;
    double crit_base = 0.0;
    double crit_per_agi = 0.0;
    double crit_max = 0.0;
    double unarmed_min = 0.0;
    double unarmed_max = 0.0;
    double dual_mult = 0.0;

    // mitigation
    double armor_constant = 0.0;

    // mob_growth
    double mob_hp_growth = 0.0;
    double mob_dmg_growth = 0.0;
    double mob_armor_growth = 0.0;

    // rarity -> factor; a rarity missing from a map counts 1.0
    std::map<std::string, double> rarity_mult;
    std::map<std::string, double> rarity_value;

    // talents
    int64_t talent_points_per_level = 0;
    bool tree_requirements_enabled = false;
    double talent_burn_seconds = 0.0;

    // player
    double walk_speed = 0.0;
    double run_speed = 0.0;
    double dodge_speed = 0.0;
    double dodge_time = 0.0;
    double dodge_cooldown = 0.0;
    double potion_cooldown = 0.0;
    double hp_regen_per_sec = 0.0;
    double mp_regen_per_sec = 0.0;
    double respawn_delay = 0.0;
    double target_leash = 0.0;

    // difficulty bands by mob level - player level
    int64_t difficulty_easy = 0;
    int64_t difficulty_even = 0;
    int64_t difficulty_hard = 0;
    int64_t difficulty_deadly = 0;

    // economy
    double sell_ratio = 0.0;

    // world and its weather (pairs are [min, max] seconds)
    double day_cycle_seconds = 0.0;
    double start_time = 0.0;
    std::pair<float, float> weather_clear_seconds{0.0f, 0.0f};
    std::pair<float, float> weather_cloudy_seconds{0.0f, 0.0f};
    std::pair<float, float> weather_rain_seconds{0.0f, 0.0f};
    double weather_rain_chance = 0.0;
    double weather_transition_seconds = 0.0;
    double weather_fog_chance = 0.0;
    double weather_fog_check_seconds = 0.0;
    std::pair<float, float> weather_fog_seconds{0.0f, 0.0f};
    double weather_fog_transition_seconds = 0.0;

    // night factors
    double night_hp = 0.0;
    double night_dmg = 0.0;
    double night_speed = 0.0;
    double night_xp = 0.0;
    double night_gold = 0.0;
    double night_item_chance = 0.0;

    // mobs
    int64_t mobs_max_alive = 0;
    double mobs_strong_hit = 0.0;
    int64_t mobs_max_awake = 0;

    // bosses
    int64_t bosses_every = 0;
    int64_t bosses_super_every = 0;
    std::map<std::string, std::shared_ptr<BossRank>> boss_ranks;  // "boss", "super"

    // mood
    int64_t mood_afraid_diff = 0;
    double mood_per_courage = 0.0;
    double mood_pack_bonus = 0.0;
    int64_t mood_pack_max = 0;
    double mood_pack_radius = 0.0;
    double mood_night_bonus = 0.0;
    double mood_wary_band = 0.0;

    // upgrade (index = upgrade level)
    int64_t upgrade_max = 0;
    std::vector<double> upgrade_mult;
    std::vector<double> upgrade_success;
    std::vector<int64_t> upgrade_req_level_add;
    std::vector<double> upgrade_drop_weights;

    // qualities: rarity -> [min, max] count, and the two pools
    std::map<std::string, std::pair<int64_t, int64_t>> quality_counts;
    std::vector<std::shared_ptr<Quality>> quality_weapon;
    std::vector<std::shared_ptr<Quality>> quality_armor;

    // block
    double block_per_str = 0.0;
    double block_per_def = 0.0;
    double block_max = 0.0;
    double block_pass = 0.0;
    double block_pass_min = 0.0;
    double block_arc_deg = 0.0;
    double block_guard_pass = 1.0;

    // path_attributes: row ("none", a tree) -> vit, ene, agi_armor, agi_speed
    double attack_speed_max = 0.0;
    std::map<std::string, std::map<std::string, double>> path_attributes;

    // hybrid
    int64_t hybrid_from = 0;
    double hybrid_hp_regen_per_ene = 0.0;
    std::vector<std::string> hybrid_paths;

    // barrier
    double barrier_delay = 0.0;
    double barrier_regen = 0.0;

    // party
    double party_radius = 0.0;
    double party_bonus = 0.0;

    // traits (optional section)
    double trait_far_shot_max = 0.0;
    int64_t trait_fury_stacks = 0;
    double trait_fury_speed = 0.0;
    double trait_fury_steal = 0.0;
    double trait_fury_decay = 0.0;
    double trait_fell_mult = 1.0;
    double trait_fell_slow = 1.0;
    double trait_fell_stun = 0.0;

    // duel (optional section)
    double duel_seconds = 60.0;
    double duel_countdown = 3.0;
    double duel_damage_mult = 0.5;

    // goose event
    int64_t goose_waves = 0;
    int64_t goose_first = 0;
    int64_t goose_grow = 0;
    int64_t goose_forest_from = 0;
    double goose_forest_share = 0.0;
    double goose_pause = 0.0;
    double goose_time_limit = 0.0;
    double goose_return_after = 0.0;
    double goose_assembly_every = 0.0;
    int64_t goose_assembly_max = 0;
    double goose_ability_every = 0.0;
    double goose_warn_seconds = 0.0;
    double goose_honk_radius = 0.0;
    double goose_honk_push = 0.0;
    double goose_honk_mult = 0.0;
    double goose_charge_length = 0.0;
    double goose_charge_seconds = 0.0;
    double goose_charge_mult = 0.0;
    int64_t goose_eggs_count = 0;
    double goose_egg_radius = 0.0;
    double goose_egg_mult = 0.0;
    int64_t goose_feather_count = 0;
    double goose_feather_mult = 0.0;
    double goose_feather_speed = 0.0;
    double goose_rage_hp = 0.0;
    double goose_rage_every = 0.0;
    int64_t goose_tired_after = 0;  // 0: never tires
    double goose_tired_seconds = 0.0;
    double goose_tired_damage = 1.0;

    // companion
    double companion_attack_every = 0.0;
    double companion_reach = 0.0;
    double companion_follow = 0.0;
    double companion_sight = 0.0;
    double companion_teleport = 0.0;

    // sea hunt (optional section; zero and empty without it)
    double sea_round_seconds = 0.0;
    int64_t sea_alive = 0;
    int64_t sea_alive_per_player = 0;
    double sea_respawn_every = 0.0;
    double sea_boss_at = 0.0;
    double sea_spawn_distance = 0.0;
    std::map<std::string, int64_t> sea_points;   // mob id -> points; the sea species
    std::map<std::string, int64_t> sea_weights;  // mob id -> spawn weight
    std::string sea_boss;
    double sea_pvp_steal = 0.0;
    int64_t sea_prize_gold = 0;
    int64_t sea_gold_per_point = 0;
    std::string sea_prize_jewel;
    std::string sea_harpoon_item;
    double sea_harpoon_mult = 0.0;
    double sea_harpoon_range = 0.0;
    double sea_harpoon_speed = 0.0;
    double sea_harpoon_radius = 0.0;
    double sea_harpoon_homing = 0.0;
    double sea_harpoon_cooldown = 0.0;

    // Filled by the registry with the loaded talent trees, never read from this file.
    std::shared_ptr<TalentsDef> talents;

    // Reads the parsed file; nullptr when any message was appended to errors.
    static std::shared_ptr<ProgressionConfig> from_dict(const Json& d, ErrorList& errors);
};

}  // namespace virla
