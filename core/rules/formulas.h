#pragma once
// The game's numeric rules: experience, attributes, pools, armour, damage,
// defence, mobs and night, item values, forging, slows and burns, companions and
// traits. Stateless; every number comes from the tuning record and the arguments,
// chance only as rolls in [0, 1) from the caller.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace virla {

struct ProgressionConfig;

class Formulas {
public:
    // The four weapon trees, in the order of every tree list and of tie-breaks.
    static constexpr std::array<std::string_view, 4> TREES = {"blade", "bow", "staff", "axe"};
    // The five attributes, in display and validation order.
    static constexpr std::array<std::string_view, 5> ATTRIBUTES = {"str", "agi", "ene", "vit", "def"};
    // Difficulty bands, easiest first.
    static constexpr std::array<std::string_view, 5> DIFFICULTIES = {
        "trivial", "easy", "even", "hard", "deadly"};
    // Tree -> the attribute that scales its damage (and by default its skills).
    static const std::map<std::string, std::string, std::less<>> PRIMARY_ATTRIBUTE;
    // The primary attribute of a tree; "" for a name that is no tree.
    static std::string primary_attribute(std::string_view tree);

    // One rolled player hit: damage before the target's armour, and whether it was critical.
    struct Hit {
        int64_t dmg = 1;
        bool crit = false;
    };
    // Level and experience after a gain.
    struct LevelXp {
        int64_t level = 1;
        int64_t xp = 0;
    };
    // The slow on a mob: speed factor (1.0 = none) and seconds left.
    struct Slow {
        double mult = 1.0;
        double seconds = 0.0;
    };
    // The burn on a mob: damage per tick and seconds left.
    struct Burn {
        int64_t tick = 0;
        double seconds = 0.0;
    };

    // ---- experience and levels
    static int64_t xp_next(const ProgressionConfig& cfg, int64_t level);
    static int64_t quest_xp(const ProgressionConfig& cfg, double share, int64_t level);
    static int64_t party_xp(const ProgressionConfig& cfg, int64_t xp, int64_t members);
    static int64_t death_xp_loss(const ProgressionConfig& cfg, int64_t level);
    static int64_t xp_after_death(const ProgressionConfig& cfg, int64_t level, int64_t xp);
    static LevelXp add_xp(const ProgressionConfig& cfg, int64_t level, int64_t xp, int64_t gain);

    // ---- attributes and points
    static int64_t base_attr(const ProgressionConfig& cfg, int64_t level);
    static int64_t stat_points(const ProgressionConfig& cfg, int64_t level);
    static int64_t talent_points(const ProgressionConfig& cfg, int64_t level);
    // Every required attribute's total (0 when absent) reaches the requirement, both
    // compared as whole numbers (fractions cut off). Any map of id -> number.
    template <class Totals, class Reqs>
    static bool meets_stats(const Totals& totals, const Reqs& requirements) {
        for (const auto& [key, need] : requirements) {
            auto it = totals.find(key);
            const int64_t have = it == totals.end() ? 0 : static_cast<int64_t>(it->second);
            if (have < static_cast<int64_t>(need)) return false;
        }
        return true;
    }
    static bool can_equip(int64_t level, int64_t req_level, int64_t tree_points, int64_t req_tree_points);

    // ---- pools
    static int64_t hp_max(const ProgressionConfig& cfg, int64_t level, int64_t vit, double bonus = 0.0,
                          std::string_view virla = "");
    static int64_t mp_max(const ProgressionConfig& cfg, int64_t level, int64_t ene, double bonus = 0.0,
                          std::string_view virla = "");
    static double path_attr(const ProgressionConfig& cfg, std::string_view virla, std::string_view key);
    static double hybrid_regen(const ProgressionConfig& cfg, int64_t ene, std::string_view virla);
    static int64_t barrier_max(int64_t hp_max, double share);
    // (barrier left, damage left): the barrier soaks the hit first.
    static std::pair<int64_t, int64_t> absorb(int64_t barrier, int64_t damage);

    // ---- armour and speed
    static double armor(const ProgressionConfig& cfg, double gear_armor, int64_t strength, double bonus = 0.0,
                        int64_t agility = 0, std::string_view virla = "", int64_t defence = 0);
    static double attack_speed(const ProgressionConfig& cfg, int64_t agility, std::string_view virla = "");
    static double move_speed(double speed, double bonus);

    // ---- damage
    static double crit_chance(const ProgressionConfig& cfg, int64_t agility, double bonus = 0.0);
    static Hit player_damage(const ProgressionConfig& cfg, double dmg_low, double dmg_high, double dmg_roll,
                             int64_t scaling_attr, double skill_mult, int64_t tree_points, int64_t agility,
                             double crit_roll, double dmg_bonus = 0.0, double crit_bonus = 0.0);
    static double dual_damage(double main, double off_hand, double dual_mult);
    static double skill_power(const ProgressionConfig& cfg, int64_t attribute);
    static int64_t heal_amount(int64_t hp_max, double share, double power);
    static int64_t life_steal(int64_t damage, double share);

    // ---- defence
    static int64_t damage_taken(const ProgressionConfig& cfg, int64_t damage, double armor, bool invulnerable,
                                double pass = 1.0);
    static double block_chance(const ProgressionConfig& cfg, double shield_block, int64_t strength,
                               double bonus = 0.0, int64_t defence = 0);
    static bool blocks(double chance, double roll);
    static double block_pass(const ProgressionConfig& cfg, double bonus = 0.0);
    static double guard_pass(const ProgressionConfig& cfg, double block_pass, int64_t defence);

    // ---- mobs and night
    static double night_mult(double mult, bool night);
    static int64_t mob_hp(const ProgressionConfig& cfg, int64_t base, int64_t level, bool night = false);
    static int64_t mob_dmg(const ProgressionConfig& cfg, int64_t base, int64_t level, bool night = false);
    static int64_t mob_armor(const ProgressionConfig& cfg, int64_t base, int64_t level);
    static int64_t mob_spell_dmg(const ProgressionConfig& cfg, int64_t base, int64_t level, double spell_mult,
                                 bool night = false);
    static double mob_speed(const ProgressionConfig& cfg, double speed, bool night);
    static int64_t xp_mob(const ProgressionConfig& cfg, int64_t base, int64_t mob_level, int64_t player_level,
                          bool night = false);
    static int64_t rescale_hp(int64_t hp, int64_t old_max, int64_t new_max);
    // "trivial", "easy", "even", "hard" or "deadly" for mob level - player level.
    static std::string difficulty(const ProgressionConfig& cfg, int64_t mob_level, int64_t player_level);

    // ---- items and prices
    static double rarity_mult(const ProgressionConfig& cfg, std::string_view rarity);
    static int64_t sell_price(const ProgressionConfig& cfg, int64_t price, std::string_view rarity,
                              int64_t upgrade = 0);
    static double upgrade_mult(const ProgressionConfig& cfg, int64_t upgrade);

    // ---- forging
    static int64_t drop_upgrade(const ProgressionConfig& cfg, double roll);
    static int64_t upgrade_req_level(const ProgressionConfig& cfg, int64_t req_level, int64_t upgrade);
    static double upgrade_success(const ProgressionConfig& cfg, int64_t upgrade);

    // ---- status effects and skills
    static double pierce_mult(double skill_mult, double falloff, int64_t index);
    static Slow combine_slow(double cur_mult, double cur_left, double new_mult, double new_seconds);
    static int64_t burn_tick(int64_t damage, double mult);
    static Burn combine_burn(int64_t cur_tick, double cur_left, int64_t new_tick, double new_seconds);
    static double leap_distance(double distance, double reach, double gap);

    // ---- companions
    static int64_t companion_damage(double low, double high, double roll, double bonus = 0.0);
    static double companion_cooldown(double base, double bonus);

    // ---- traits
    static double far_shot_mult(const ProgressionConfig& cfg, double distance, double reach);
    static double fury_speed(const ProgressionConfig& cfg, int64_t stacks);
    static double fury_steal(const ProgressionConfig& cfg, int64_t stacks);
};

}  // namespace virla
