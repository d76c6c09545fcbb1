/*
 * Holds the arithmetic of the game rules as stateless functions: each result depends on the
 * arguments, the config and one constant table. Random rolls are passed in by the caller, which
 * keeps results repeatable. Small helpers such as path_attr, skill_power, night_mult and the crit
 * and block formulas feed the larger ones, and fractional results are rounded once at the end of a
 * formula. Bonuses are shares, so 0.1 means 10%, and missing config entries mostly fall back to
 * neutral values.
 */
#include "core/rules/formulas.h"

#include <algorithm>
#include <cmath>

#include "core/defs/progression_config.h"
#include "core/util/format.h"
#include "core/util/numbers.h"

namespace virla {

namespace {

int64_t R(double v) { return round_to_int(v); }

// The lower bound is tested first and wins if the bounds are crossed, a case std::clamp leaves
// undefined.
double clampd(double v, double lo, double hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

// Indexes past either end take the nearest entry. The list must not be empty: last would be -1 and
// the clamp bounds would cross, so callers test for that first.
template <class T>
T list_at(const std::vector<T>& list, int64_t index) {
    const int64_t last = static_cast<int64_t>(list.size()) - 1;
    return list[static_cast<size_t>(std::clamp<int64_t>(index, 0, last))];
}

}  // namespace

const std::map<std::string, std::string, std::less<>> Formulas::PRIMARY_ATTRIBUTE = {
    {"blade", "str"}, {"bow", "agi"}, {"staff", "ene"}, {"axe", "str"}};

// An unknown tree gives an empty string, leaving the choice of a default to the caller.
std::string Formulas::primary_attribute(std::string_view tree) {
    auto it = PRIMARY_ATTRIBUTE.find(tree);
    return it == PRIMARY_ATTRIBUTE.end() ? std::string() : it->second;
}

// ---- experience and levels

int64_t Formulas::xp_next(const ProgressionConfig& cfg, int64_t level) {
    // Level 1 costs exactly xp_next_base, since 1 to any power is 1. With base 100 and exponent
    // 1.5, level 4 costs 800.
    return R(cfg.xp_next_base * std::pow(static_cast<double>(level), cfg.xp_next_exponent));
}

int64_t Formulas::quest_xp(const ProgressionConfig& cfg, double share, int64_t level) {
    return R(share * static_cast<double>(xp_next(cfg, level)));
}

// Gives the share of one member, not the party total. Each member beyond the first enlarges the
// pot before it is split: 100 xp, a bonus of 0.1 and two members give 110 / 2 = 55 each.
int64_t Formulas::party_xp(const ProgressionConfig& cfg, int64_t xp, int64_t members) {
    if (members <= 1) return xp;
    const double m = static_cast<double>(members);
    return R(static_cast<double>(xp) * (1.0 + cfg.party_bonus * (m - 1.0)) / m);
}

int64_t Formulas::death_xp_loss(const ProgressionConfig& cfg, int64_t level) {
    return R(cfg.death_penalty * static_cast<double>(xp_next(cfg, level)));
}

// Death can empty the progress within a level but never takes a level away.
int64_t Formulas::xp_after_death(const ProgressionConfig& cfg, int64_t level, int64_t xp) {
    return std::max<int64_t>(0, xp - death_xp_loss(cfg, level));
}

// Spends xp level by level and returns the new level with the remainder. If levels 1 and 2 cost
// 100 and 200, then 50 xp at level 1 plus 300 makes 350, which ends at level 3 with 50 left.
// Negative xp or gain counts as 0.
Formulas::LevelXp Formulas::add_xp(const ProgressionConfig& cfg, int64_t level, int64_t xp, int64_t gain) {
    if (level >= cfg.max_level) return {cfg.max_level, 0};
    xp = sat_add(std::max<int64_t>(0, xp), std::max<int64_t>(0, gain));
    while (level < cfg.max_level) {
        const int64_t need = xp_next(cfg, level);
        if (xp < need) break;
        xp -= need;
        ++level;
    }
    // No progress is kept at the top level, matching the early return above.
    if (level >= cfg.max_level) xp = 0;
    return {level, xp};
}

// ---- attributes and points

int64_t Formulas::base_attr(const ProgressionConfig& cfg, int64_t level) {
    return cfg.attr_base + cfg.attr_per_level * (level - 1);
}

// Nothing is granted at level 1, unlike talent_points, which multiplies by the full level and so
// starts with one grant.
int64_t Formulas::stat_points(const ProgressionConfig& cfg, int64_t level) {
    return cfg.stat_points_per_level * (level - 1);
}

int64_t Formulas::talent_points(const ProgressionConfig& cfg, int64_t level) {
    return cfg.talent_points_per_level * level;
}

bool Formulas::can_equip(int64_t level, int64_t req_level, int64_t tree_points, int64_t req_tree_points) {
    return level >= req_level && tree_points >= req_tree_points;
}

// ---- pools

double Formulas::path_attr(const ProgressionConfig& cfg, std::string_view virla, std::string_view key) {
    // Neutral values for a missing entry: 1 for the factors on vitality and energy, and 0 for the
    // agility extras, which switches those terms off.
    const double fallback = (key == "vit" || key == "ene") ? 1.0 : 0.0;
    const std::string row_name = virla.empty() ? "none" : std::string(virla);
    auto row = cfg.path_attributes.find(row_name);
    // The "none" row replaces only a row that is missing altogether. A row that exists but lacks
    // the key goes straight to the fallback.
    if (row == cfg.path_attributes.end()) row = cfg.path_attributes.find("none");
    if (row == cfg.path_attributes.end()) return fallback;
    auto v = row->second.find(std::string(key));
    return v == row->second.end() ? fallback : v->second;
}

// The path factor scales only the vitality term, while the bonus scales the whole sum. With base
// 50, 20 vit at 5 each, factor 1.2 and level 10 at 8 each, the sum is 50 + 120 + 80 = 250; a bonus
// of 0.1 makes it 275.
int64_t Formulas::hp_max(const ProgressionConfig& cfg, int64_t level, int64_t vit, double bonus,
                         std::string_view virla) {
    const double raw = cfg.hp_base + static_cast<double>(vit) * cfg.hp_per_vit * path_attr(cfg, virla, "vit") +
                       static_cast<double>(level) * cfg.hp_per_level;
    return R(raw * (1.0 + bonus));
}

int64_t Formulas::mp_max(const ProgressionConfig& cfg, int64_t level, int64_t ene, double bonus,
                         std::string_view virla) {
    const double raw = cfg.mp_base + static_cast<double>(ene) * cfg.mp_per_ene * path_attr(cfg, virla, "ene") +
                       static_cast<double>(level) * cfg.mp_per_level;
    return R(raw * (1.0 + bonus));
}

// Only paths in hybrid_paths gain health regeneration from energy, and only for points above
// hybrid_from: 60 energy with a threshold of 40 and 0.05 per point gives 1 per second.
double Formulas::hybrid_regen(const ProgressionConfig& cfg, int64_t ene, std::string_view virla) {
    if (virla.empty()) return 0.0;
    if (std::find(cfg.hybrid_paths.begin(), cfg.hybrid_paths.end(), virla) == cfg.hybrid_paths.end()) return 0.0;
    return static_cast<double>(std::max<int64_t>(0, ene - cfg.hybrid_from)) * cfg.hybrid_hp_regen_per_ene;
}

int64_t Formulas::barrier_max(int64_t hp_max, double share) { return R(static_cast<double>(hp_max) * share); }

// Returns the barrier left and the damage that gets through. A barrier of 30 against 50 damage
// gives {0, 20}; against 10 it gives {20, 0}.
std::pair<int64_t, int64_t> Formulas::absorb(int64_t barrier, int64_t damage) {
    const int64_t taken = std::min(barrier, damage);
    return {barrier - taken, damage - taken};
}

// ---- armour and speed

double Formulas::armor(const ProgressionConfig& cfg, double gear_armor, int64_t strength, double bonus,
                       int64_t agility, std::string_view virla, int64_t defence) {
    return (gear_armor + static_cast<double>(strength) * cfg.armor_per_str +
            static_cast<double>(defence) * cfg.armor_per_def +
            static_cast<double>(agility) * path_attr(cfg, virla, "agi_armor")) *
           (1.0 + bonus);
}

double Formulas::attack_speed(const ProgressionConfig& cfg, int64_t agility, std::string_view virla) {
    // A cap of 0 or less in the config means no gain from agility, not a speed of 0.
    const double cap = cfg.attack_speed_max > 0.0 ? cfg.attack_speed_max : 1.0;
    // Only agility above the starting value speeds up attacks, so a fresh character has exactly
    // 1.0.
    const double above = static_cast<double>(std::max<int64_t>(0, agility - cfg.attr_base));
    return std::min(cap, 1.0 + above * path_attr(cfg, virla, "agi_speed"));
}

double Formulas::move_speed(double speed, double bonus) { return speed * (1.0 + bonus); }

// ---- damage

double Formulas::crit_chance(const ProgressionConfig& cfg, int64_t agility, double bonus) {
    return std::min(cfg.crit_max, cfg.crit_base + static_cast<double>(agility) * cfg.crit_per_agi + bonus);
}

// Multiplies weapon roll, attribute, skill, tree and crit factors. Range 10 to 20 at roll 0.5 is
// 15; 50 attribute over a divisor of 100 is 1.5; skill 2; 10 points at 0.01 plus a bonus of 0.1 is
// 1.2. That makes 54, or 108 with a crit factor of 2.
Formulas::Hit Formulas::player_damage(const ProgressionConfig& cfg, double dmg_low, double dmg_high,
                                      double dmg_roll, int64_t scaling_attr, double skill_mult,
                                      int64_t tree_points, int64_t agility, double crit_roll, double dmg_bonus,
                                      double crit_bonus) {
    const double base = dmg_low + dmg_roll * (dmg_high - dmg_low);
    const double stat = 1.0 + static_cast<double>(scaling_attr) / cfg.stat_divisor;
    // The damage bonus adds to the tree points instead of forming its own factor, so the two do
    // not compound.
    const double tree = 1.0 + static_cast<double>(tree_points) * cfg.tree_bonus_per_point + dmg_bonus;
    const bool critical = crit_roll < crit_chance(cfg, agility, crit_bonus);
    const double crit = critical ? cfg.crit_mult : 1.0;
    Hit hit;
    // Rounding comes last, and a hit deals at least 1.
    hit.dmg = std::max<int64_t>(1, R(base * stat * skill_mult * tree * crit));
    hit.crit = critical;
    return hit;
}

double Formulas::dual_damage(double main, double off_hand, double dual_mult) { return main + off_hand * dual_mult; }

double Formulas::skill_power(const ProgressionConfig& cfg, int64_t attribute) {
    return 1.0 + static_cast<double>(attribute) / cfg.stat_divisor;
}

int64_t Formulas::heal_amount(int64_t hp_max, double share, double power) {
    return std::max<int64_t>(1, R(static_cast<double>(hp_max) * share * power));
}

// The floor is 0 here, not 1 as in heal_amount, so a small hit may return no health.
int64_t Formulas::life_steal(int64_t damage, double share) {
    return std::max<int64_t>(0, R(static_cast<double>(damage) * share));
}

// ---- defence

int64_t Formulas::damage_taken(const ProgressionConfig& cfg, int64_t damage, double armor, bool invulnerable,
                               double pass) {
    if (invulnerable) return 0;
    const double denom = cfg.armor_constant + armor;
    // Armour at or below -constant leaves mitigation undefined: let the hit through whole.
    const double m = denom > 0.0 ? cfg.armor_constant / denom : 1.0;
    // Only invulnerability gives 0; even a pass of 0 leaves 1 damage.
    return std::max<int64_t>(1, R(static_cast<double>(damage) * m * pass));
}

double Formulas::block_chance(const ProgressionConfig& cfg, double shield_block, int64_t strength, double bonus,
                              int64_t defence) {
    // Without a shield value no strength, defence or bonus can create a chance to block.
    if (shield_block <= 0.0) return 0.0;
    return std::min(cfg.block_max, shield_block + static_cast<double>(strength) * cfg.block_per_str +
                                       static_cast<double>(defence) * cfg.block_per_def + bonus);
}

// The strict comparison means a chance of 0 does not block even on a roll of 0.
bool Formulas::blocks(double chance, double roll) { return roll < chance; }

// The result is the fraction of damage that still passes, so a bonus lowers it: 0.5 with 0.1 gives
// 0.4. The floor keeps blocks from absorbing everything when block_pass_min is above 0.
double Formulas::block_pass(const ProgressionConfig& cfg, double bonus) {
    return std::max(cfg.block_pass_min, cfg.block_pass - bonus);
}

// Guarding shrinks the block fraction further, and defence divides it: 0.4 * 0.5 / 1.25 is 0.16,
// which a floor of 0.2 raises back to 0.2.
double Formulas::guard_pass(const ProgressionConfig& cfg, double block_pass, int64_t defence) {
    return std::max(cfg.block_pass_min, block_pass * cfg.block_guard_pass / skill_power(cfg, defence));
}

// ---- mobs and night

double Formulas::night_mult(double mult, bool night) { return night ? mult : 1.0; }

// Growth is linear and counts from level 1, where the base holds unchanged. Base 100 with growth
// 0.2 at level 6 is 200, and a night factor of 1.5 makes it 300.
int64_t Formulas::mob_hp(const ProgressionConfig& cfg, int64_t base, int64_t level, bool night) {
    return R(static_cast<double>(base) * (1.0 + cfg.mob_hp_growth * static_cast<double>(level - 1)) *
             night_mult(cfg.night_hp, night));
}

int64_t Formulas::mob_dmg(const ProgressionConfig& cfg, int64_t base, int64_t level, bool night) {
    return R(static_cast<double>(base) * (1.0 + cfg.mob_dmg_growth * static_cast<double>(level - 1)) *
             night_mult(cfg.night_dmg, night));
}

int64_t Formulas::mob_armor(const ProgressionConfig& cfg, int64_t base, int64_t level) {
    return R(static_cast<double>(base) * (1.0 + cfg.mob_armor_growth * static_cast<double>(level - 1)));
}

// Repeats the mob_dmg product instead of calling it, so the spell factor applies before the single
// rounding.
int64_t Formulas::mob_spell_dmg(const ProgressionConfig& cfg, int64_t base, int64_t level, double spell_mult,
                                bool night) {
    return R(static_cast<double>(base) * (1.0 + cfg.mob_dmg_growth * static_cast<double>(level - 1)) *
             night_mult(cfg.night_dmg, night) * spell_mult);
}

double Formulas::mob_speed(const ProgressionConfig& cfg, double speed, bool night) {
    return speed * night_mult(cfg.night_speed, night);
}

int64_t Formulas::xp_mob(const ProgressionConfig& cfg, int64_t base, int64_t mob_level, int64_t player_level,
                         bool night) {
    // Stronger mobs pay more and weaker ones less, within the configured limits. With step 0.1, a
    // level 8 mob against a level 5 player gives 1.3, so base 10 pays 10 * 8 * 1.3 = 104.
    const double factor = clampd(1.0 + cfg.xp_mob_diff_step * static_cast<double>(mob_level - player_level),
                                 cfg.xp_mob_factor_min, cfg.xp_mob_factor_max);
    return R(static_cast<double>(base) * static_cast<double>(mob_level) * factor * night_mult(cfg.night_xp, night));
}

// Keeps the filled share when the maximum changes: 50 of 100 becomes 75 of 150. Zero health stays
// zero, and a living character never rounds down to 0.
int64_t Formulas::rescale_hp(int64_t hp, int64_t old_max, int64_t new_max) {
    if (hp <= 0 || old_max <= 0) return std::max<int64_t>(0, std::min(hp, new_max));
    const int64_t scaled = R(static_cast<double>(hp) * static_cast<double>(new_max) / static_cast<double>(old_max));
    // Clamp to [1, new_max] with 1 winning when new_max is below 1.
    return std::max<int64_t>(1, std::min(scaled, new_max));
}

std::string Formulas::difficulty(const ProgressionConfig& cfg, int64_t mob_level, int64_t player_level) {
    const int64_t diff = mob_level - player_level;
    // Tested from the highest threshold down, so the config values must fall from deadly to easy
    // or some labels can never be reached.
    if (diff >= cfg.difficulty_deadly) return "deadly";
    if (diff >= cfg.difficulty_hard) return "hard";
    if (diff >= cfg.difficulty_even) return "even";
    if (diff >= cfg.difficulty_easy) return "easy";
    return "trivial";
}

// ---- items and prices

double Formulas::rarity_mult(const ProgressionConfig& cfg, std::string_view rarity) {
    auto it = cfg.rarity_mult.find(std::string(rarity));
    return it == cfg.rarity_mult.end() ? 1.0 : it->second;
}

// The forge level is the index, so the first entry belongs to an unforged item, and levels past
// the end use the last entry.
double Formulas::upgrade_mult(const ProgressionConfig& cfg, int64_t upgrade) {
    if (cfg.upgrade_mult.empty()) return 1.0;
    return list_at(cfg.upgrade_mult, upgrade);
}

int64_t Formulas::sell_price(const ProgressionConfig& cfg, int64_t price, std::string_view rarity,
                             int64_t upgrade) {
    auto it = cfg.rarity_value.find(std::string(rarity));
    const double value = it == cfg.rarity_value.end() ? 1.0 : it->second;
    // Rarity and forge level multiply the reduced price: 200 at ratio 0.25, rarity value 2 and
    // forge factor 1.1 sells for 110. The result is at least 1.
    return std::max<int64_t>(1, R(static_cast<double>(price) * cfg.sell_ratio * value * upgrade_mult(cfg, upgrade)));
}

// ---- forging

int64_t Formulas::upgrade_req_level(const ProgressionConfig& cfg, int64_t req_level, int64_t upgrade) {
    if (upgrade <= 0 || cfg.upgrade_req_level_add.empty()) return req_level;
    const int64_t extra = list_at(cfg.upgrade_req_level_add, upgrade);
    // The extra levels stop at max_level so that a forged item stays wearable: 48 + 5 with a
    // maximum of 50 asks 50. The outer max keeps an item that already asks more from becoming
    // easier to wear.
    return std::max(req_level, std::min(cfg.max_level, req_level + extra));
}

// Indexed by the current level, before the upgrade. Unlike upgrade_mult, a level beyond the table
// does not reuse the last entry but gives 0, so the attempt fails.
double Formulas::upgrade_success(const ProgressionConfig& cfg, int64_t upgrade) {
    const int64_t top = std::min<int64_t>(cfg.upgrade_max, static_cast<int64_t>(cfg.upgrade_success.size()));
    if (upgrade < 0 || upgrade >= top) return 0.0;
    return cfg.upgrade_success[static_cast<size_t>(upgrade)];
}

// Weighted pick that returns a forge level from 1 up, or 0 when there are no positive weights in
// total. Weights 6, 3, 1 and roll 0.7 give a target of 7; the running sums are 6 and 9, so the
// second entry wins and the level is 2.
int64_t Formulas::drop_upgrade(const ProgressionConfig& cfg, double roll) {
    double total = 0.0;
    for (double w : cfg.upgrade_drop_weights) total += w;
    if (total <= 0.0) return 0;
    const double target = roll * total;
    double sum = 0.0;
    for (size_t i = 0; i < cfg.upgrade_drop_weights.size(); ++i) {
        sum += cfg.upgrade_drop_weights[i];
        // The strict comparison keeps a leading weight of 0 from being picked on a roll of 0.
        if (sum > target) return static_cast<int64_t>(i) + 1;
    }
    // Reached when the target is not below the full sum, as with a roll of 1; the last level is
    // used.
    return static_cast<int64_t>(cfg.upgrade_drop_weights.size());
}

// ---- status effects and skills

double Formulas::pierce_mult(double skill_mult, double falloff, int64_t index) {
    // The first target has index 0 and takes the full multiplier. With 2.0 and falloff 0.5, the
    // third takes 0.5.
    return skill_mult * std::pow(falloff, static_cast<double>(index));
}

// A smaller multiplier is the stronger slow. Strength and time are chosen separately: 0.5 for 1
// second met by 0.8 for 4 seconds becomes 0.5 for 4 seconds.
Formulas::Slow Formulas::combine_slow(double cur_mult, double cur_left, double new_mult, double new_seconds) {
    // An expired slow must be ignored, or its old multiplier would come back with the new
    // duration.
    if (cur_left <= 0.0) return {new_mult, new_seconds};
    return {std::min(cur_mult, new_mult), std::max(cur_left, new_seconds)};
}

int64_t Formulas::burn_tick(int64_t damage, double mult) {
    return std::max<int64_t>(1, R(static_cast<double>(damage) * mult));
}

// Burns do not stack: the larger tick and the longer time survive, each chosen on its own, as in
// combine_slow but with the larger value as the stronger.
Formulas::Burn Formulas::combine_burn(int64_t cur_tick, double cur_left, int64_t new_tick, double new_seconds) {
    if (cur_left <= 0.0) return {new_tick, new_seconds};
    return {std::max(cur_tick, new_tick), std::max(cur_left, new_seconds)};
}

// Stops gap short of the target and no further than reach: distance 5, gap 1 and reach 3 give 3.
// Inside the gap the result is 0, so a leap never goes backwards.
double Formulas::leap_distance(double distance, double reach, double gap) {
    // Clamp to [0, reach] with 0 winning for a negative reach.
    return std::max(0.0, std::min(distance - gap, reach));
}

// ---- companions

int64_t Formulas::companion_damage(double low, double high, double roll, double bonus) {
    return std::max<int64_t>(1, R((low + roll * (high - low)) * (1.0 + bonus)));
}

// Bonuses can at most halve the wait: base 4 with a bonus of 0.7 gives 2, not 1.2.
double Formulas::companion_cooldown(double base, double bonus) { return base * std::max(0.5, 1.0 - bonus); }

// ---- traits

double Formulas::far_shot_mult(const ProgressionConfig& cfg, double distance, double reach) {
    // Grows linearly up to full reach: a maximum of 0.3 at 5 of 10 gives 1.15. The lower limit on
    // reach avoids dividing by zero.
    return 1.0 + cfg.trait_far_shot_max * clampd(distance / std::max(reach, 0.01), 0.0, 1.0);
}

double Formulas::fury_speed(const ProgressionConfig& cfg, int64_t stacks) {
    // Stacks above the configured limit add nothing, and a negative count or limit gives 0.
    // fury_steal counts stacks the same way, so both must change together.
    const int64_t n = std::max<int64_t>(0, std::min(stacks, cfg.trait_fury_stacks));
    return cfg.trait_fury_speed * static_cast<double>(n);
}

double Formulas::fury_steal(const ProgressionConfig& cfg, int64_t stacks) {
    const int64_t n = std::max<int64_t>(0, std::min(stacks, cfg.trait_fury_stacks));
    return cfg.trait_fury_steal * static_cast<double>(n);
}

}  // namespace virla
