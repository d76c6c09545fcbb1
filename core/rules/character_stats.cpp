// Derived fighting values of a character, its timed buffs and the talent bonus cache.
#include <algorithm>
#include <functional>

#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/talents_def.h"
#include "core/rules/character_state.h"
#include "core/util/format.h"

namespace virla {

namespace {

// Each step folds shifted copies of h back in, so the order of calls shapes the result: equal
// ranks must be visited in the same order to give the same signature.
void hash_mix(uint64_t& h, uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); }

// Identity of the talent definitions plus the rank map by content.
uint64_t rank_signature(const TalentsDef* defs, const TalentRanks& ranks) {
    // Only the address of the definitions goes in, not their content. Another TalentsDef object
    // changes the signature, while an edit inside the same object does not.
    uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(defs));
    std::hash<std::string> hs;
    for (const auto& [tree, nodes] : ranks) {
        hash_mix(h, hs(tree));
        for (const auto& [id, r] : nodes) {
            hash_mix(h, hs(id));
            hash_mix(h, static_cast<uint64_t>(r));
        }
        // Closes the node list of one tree, so the name of the next tree is not mixed in directly
        // after the last rank as if it were one more node.
        hash_mix(h, 0xabcdefULL);
    }
    // -1 marks an empty cache.
    return h == static_cast<uint64_t>(-1) ? 0 : h;
}

}  // namespace

double CharacterState::set_bonus(std::string_view key) const { return inventory.set_value(std::string(key)); }

double CharacterState::quality_bonus(std::string_view key) const {
    return inventory.equipped_quality(std::string(key));
}

// Different buffs stack by plain addition: two ids giving "crit" 0.05 and 0.10 yield 0.15.
// Re-applying the same id does not stack, because add_buff merges it into one entry.
double CharacterState::buff_bonus(std::string_view key) const {
    double sum = 0.0;
    for (const auto& [id, buff] : buffs) {
        auto it = buff.stats.find(std::string(key));
        if (it != buff.stats.end()) sum += it->second;
    }
    return sum;
}

// Sums the talent effect for a key through a cache that is filled even though the method is const.
// The signature is recomputed on every call, so a change of ranks needs no explicit reset: the
// next lookup sees another signature and drops all cached values. Without definitions the result
// is 0 and the cache stays untouched.
double CharacterState::talent_bonus(const ProgressionConfig& cfg, std::string_view key, std::string_view tree) const {
    const TalentsDef* defs = talent_defs(cfg);
    if (!defs) return 0.0;
    uint64_t sig = rank_signature(defs, talents);
    if (sig != bonus_key_) {
        bonus_key_ = sig;
        bonus_.clear();
    }
    std::string cache_key(key);
    // A tree-limited lookup gets its own entry, such as "dmg:blade" beside "dmg", because the same
    // key can give different sums with and without a tree.
    if (!tree.empty()) {
        cache_key += ':';
        cache_key += tree;
    }
    auto it = bonus_.find(cache_key);
    if (it != bonus_.end()) return it->second;
    double v = Talents::bonus(defs, talents, key, tree);
    bonus_.emplace(std::move(cache_key), v);
    return v;
}

// Adds the level base, spent points, worn gear and the talent bonus. Only the talent part is
// fractional and it is rounded alone, before the sum: 12 + 5 + 3 + 2.2 gives 22. An attribute
// without spent points counts as 0 there.
int64_t CharacterState::attribute(const ProgressionConfig& cfg, std::string_view attr) const {
    std::string a(attr);
    auto spent = stats.find(a);
    return Formulas::base_attr(cfg, level) + (spent == stats.end() ? 0 : spent->second) +
           inventory.equipped_attribute(a) + round_to_int(talent_bonus(cfg, attr));
}

AttributeMap CharacterState::attributes(const ProgressionConfig& cfg) const {
    AttributeMap out;
    for (std::string_view a : Formulas::ATTRIBUTES) out[std::string(a)] = attribute(cfg, a);
    return out;
}

// Talent and quality shares are added before they multiply the pool, so 0.10 and 0.05 give 15%
// more, not 15.5%. Buffs do not enter here.
int64_t CharacterState::hp_max(const ProgressionConfig& cfg) const {
    return Formulas::hp_max(cfg, level, attribute(cfg, "vit"), talent_bonus(cfg, "hp_pct") + quality_bonus("hp_pct"),
                            path);
}

int64_t CharacterState::mp_max(const ProgressionConfig& cfg) const {
    return Formulas::mp_max(cfg, level, attribute(cfg, "ene"), talent_bonus(cfg, "mp_pct") + quality_bonus("mp_pct"),
                            path);
}

// The barrier is a share of the finished hp_max, so whatever raises health raises it too. With 400
// health and shares of 0.10 and 0.05 it is 60; without any share it is 0.
int64_t CharacterState::barrier_max(const ProgressionConfig& cfg) const {
    return Formulas::barrier_max(hp_max(cfg),
                                 talent_bonus(cfg, "barrier") + set_bonus("barrier") + buff_bonus("barrier"));
}

// Strength, agility and defence each feed armour beside the worn gear. The bonus is a share that
// multiplies their whole sum, not just the gear.
double CharacterState::armor(const ProgressionConfig& cfg) const {
    double bonus = talent_bonus(cfg, "armor_pct") + buff_bonus("armor_pct") + quality_bonus("armor_pct");
    return Formulas::armor(cfg, inventory.equipped_armor(cfg), attribute(cfg, "str"), bonus, attribute(cfg, "agi"),
                           path, attribute(cfg, "def"));
}

// The cap inside Formulas::attack_speed covers the agility part only. Buff and quality shares
// multiply afterwards, so 1.5 from agility with shares of 0.2 gives 1.8 even if attack_speed_max
// is 1.5.
double CharacterState::attack_speed(const ProgressionConfig& cfg) const {
    return Formulas::attack_speed(cfg, attribute(cfg, "agi"), path) *
           (1.0 + buff_bonus("attack_speed") + quality_bonus("attack_speed"));
}

double CharacterState::crit_chance(const ProgressionConfig& cfg) const {
    double bonus = talent_bonus(cfg, "crit") + buff_bonus("crit") + quality_bonus("crit");
    return std::min(cfg.crit_max, Formulas::crit_chance(cfg, attribute(cfg, "agi"), bonus));
}

double CharacterState::move_speed(const ProgressionConfig& cfg, double base_speed) const {
    return Formulas::move_speed(base_speed,
                                talent_bonus(cfg, "move_speed") + buff_bonus("move_speed") + quality_bonus("move_speed"));
}

int64_t CharacterState::life_steal_heal(const ProgressionConfig& cfg, int64_t damage) const {
    return Formulas::life_steal(damage,
                                talent_bonus(cfg, "life_steal") + buff_bonus("life_steal") + quality_bonus("life_steal"));
}

// The terms are flat amounts per second, not shares. The hybrid term adds 0 unless the path is
// listed in hybrid_paths, and mp_regen has no counterpart to it.
double CharacterState::hp_regen(const ProgressionConfig& cfg) const {
    double v = cfg.hp_regen_per_sec;
    v += talent_bonus(cfg, "hp_regen");
    v += Formulas::hybrid_regen(cfg, attribute(cfg, "ene"), path);
    v += buff_bonus("hp_regen");
    v += quality_bonus("hp_regen");
    return v;
}

double CharacterState::mp_regen(const ProgressionConfig& cfg) const {
    double v = cfg.mp_regen_per_sec;
    v += talent_bonus(cfg, "mp_regen");
    v += buff_bonus("mp_regen");
    v += quality_bonus("mp_regen");
    return v;
}

// Returns health first, then mana, each as a share of the full pool and not of what is missing:
// 500 health with 0.03 gives 15. Nothing is clamped to the current pool here.
std::pair<int64_t, int64_t> CharacterState::kill_heal(const ProgressionConfig& cfg) const {
    return {round_to_int(static_cast<double>(hp_max(cfg)) * quality_bonus("hp_on_kill")),
            round_to_int(static_cast<double>(mp_max(cfg)) * quality_bonus("mp_on_kill"))};
}

double CharacterState::gold_find_mult() const { return 1.0 + quality_bonus("gold_find"); }

// Re-applying an active buff merges it key by key and keeps the larger value. An old {crit 0.2,
// dmg 0.1} met by a new {crit 0.1} ends as {crit 0.2, dmg 0.1}, so a weaker cast does not lower a
// positive bonus.
void CharacterState::add_buff(const std::string& id, const BuffStats& new_stats, double seconds) {
    BuffStats merged = new_stats;
    auto active = buffs.find(id);
    if (active != buffs.end()) {
        for (const auto& [key, value] : active->second.stats) {
            auto it = merged.find(key);
            double fresh = it == merged.end() ? 0.0 : it->second;
            merged[key] = std::max(fresh, value);
        }
    }
    // The time left is replaced by the new duration, not added or compared: 8 seconds left and a
    // new cast of 5 leaves 5, for the kept older values as well.
    buffs[id] = Buff{std::move(merged), seconds};
}

// Returns true when at least one buff ran out, which tells the caller that values derived from
// buffs may have changed. A buff that reaches exactly 0 is removed in the same tick.
bool CharacterState::tick_buffs(double delta) {
    bool ended = false;
    for (auto it = buffs.begin(); it != buffs.end();) {
        it->second.left -= delta;
        if (it->second.left <= 0.0) {
            // Erasing invalidates the iterator, so the loop continues from the one erase returns
            // and advances by hand only when the buff stays.
            it = buffs.erase(it);
            ended = true;
        } else {
            ++it;
        }
    }
    return ended;
}

// Yields the left-hand item only if it is a weapon and the unlock named by its own definition is
// open. A shield or a locked weapon gives null, which the damage methods read as fighting with one
// hand.
ItemPtr CharacterState::offhand_weapon(const ProgressionConfig& cfg) const {
    ItemPtr left = inventory.equipped_item("offhand");
    if (!left || !left->def || !left->def->is_weapon()) return nullptr;
    return slot_unlocked(cfg, left->def->dual_unlock()) ? left : nullptr;
}

// Without a main weapon the unarmed value stands in, and a valid off-hand weapon still adds its
// dual_mult share: 10 in the main hand and 8 in the other at 0.5 give 14. weapon_dmg_max must
// follow the same steps to keep the range consistent.
double CharacterState::weapon_dmg_min(const ProgressionConfig& cfg) const {
    ItemPtr weapon = inventory.equipped_item("weapon");
    double main = weapon ? weapon->dmg_min(cfg) : cfg.unarmed_min;
    ItemPtr off = offhand_weapon(cfg);
    return off ? Formulas::dual_damage(main, off->dmg_min(cfg), cfg.dual_mult) : main;
}

double CharacterState::weapon_dmg_max(const ProgressionConfig& cfg) const {
    ItemPtr weapon = inventory.equipped_item("weapon");
    double main = weapon ? weapon->dmg_max(cfg) : cfg.unarmed_max;
    ItemPtr off = offhand_weapon(cfg);
    return off ? Formulas::dual_damage(main, off->dmg_max(cfg), cfg.dual_mult) : main;
}

// An unarmed character fights in the tree of its path, so that tree's points and bonuses apply to
// bare hands. The result can be empty when the path is.
std::string CharacterState::weapon_tree() const {
    ItemPtr weapon = inventory.equipped_item("weapon");
    return weapon && weapon->def ? weapon->def->tree : path;
}

// A tree without an entry in the table, an empty one included, falls back to "str", so roll_damage
// always has an attribute to scale with.
std::string CharacterState::primary_attribute() const {
    std::string a = Formulas::primary_attribute(weapon_tree());
    return a.empty() ? "str" : a;
}

// Draws nothing at random itself: both rolls come from the caller, so equal rolls and state give
// an equal hit. An empty attr means the primary attribute of the weapon in use.
Formulas::Hit CharacterState::roll_damage(const ProgressionConfig& cfg, double skill_mult, double dmg_roll,
                                          double crit_roll, std::string_view attr) const {
    std::string tree = weapon_tree();
    double dmg_bonus = talent_bonus(cfg, "dmg", tree) + buff_bonus("dmg") + quality_bonus("dmg");
    ItemPtr weapon = inventory.equipped_item("weapon");
    // The two-handed talent is looked up without a tree, so the tree test here is what limits it
    // to blades and axes.
    if (weapon && weapon->def && weapon->def->two_handed && (tree == "blade" || tree == "axe"))
        dmg_bonus += talent_bonus(cfg, "dmg_2h");
    double crit_bonus = talent_bonus(cfg, "crit") + buff_bonus("crit") + quality_bonus("crit");
    // The view may point into the temporary string from primary_attribute, which lives until the
    // end of this statement. Storing the view in a variable first would leave it dangling.
    int64_t scaling = attribute(cfg, attr.empty() ? std::string_view(primary_attribute()) : attr);
    return Formulas::player_damage(cfg, weapon_dmg_min(cfg), weapon_dmg_max(cfg), dmg_roll, scaling, skill_mult,
                                   points_in_tree(tree), attribute(cfg, "agi"), crit_roll, dmg_bonus, crit_bonus);
}

// Damage rolls of 0 and 1 give the two ends. The crit roll of 1 stays out of reach of any chance
// up to 1, so the range shows plain hits.
std::pair<int64_t, int64_t> CharacterState::damage_range(const ProgressionConfig& cfg) const {
    return {roll_damage(cfg, 1.0, 0.0, 1.0).dmg, roll_damage(cfg, 1.0, 1.0, 1.0).dmg};
}

ItemPtr CharacterState::companion(const ProgressionConfig& cfg) const {
    ItemPtr pet = inventory.equipped_item("companion");
    return pet && slot_unlocked(cfg, "companion") ? pet : nullptr;
}

// The companion scales with its own damage range and two bonus shares; the wearer's attributes and
// buffs play no part. No companion, or a locked slot, gives 0, whereas a real hit is at least 1.
int64_t CharacterState::companion_hit(const ProgressionConfig& cfg, double roll) const {
    ItemPtr pet = companion(cfg);
    if (!pet) return 0;
    return Formulas::companion_damage(pet->dmg_min(cfg), pet->dmg_max(cfg), roll,
                                      talent_bonus(cfg, "companion_dmg") + set_bonus("companion_dmg"));
}

double CharacterState::companion_cooldown(const ProgressionConfig& cfg, double base) const {
    return Formulas::companion_cooldown(base, talent_bonus(cfg, "companion_cd"));
}

int64_t CharacterState::damage_taken(const ProgressionConfig& cfg, int64_t damage, bool invulnerable, bool blocked,
                                     bool guarding) const {
    double pass = 1.0;
    // Guarding matters only for a hit that was blocked; by itself it changes nothing.
    if (blocked) pass = guarding ? guard_pass(cfg) : block_pass(cfg);
    // The floor at 0 keeps a reduction above 1 from turning the damage negative.
    pass *= std::max(0.0, 1.0 - quality_bonus("dmg_reduction"));
    return Formulas::damage_taken(cfg, damage, armor(cfg), invulnerable, pass);
}

// A left-hand item whose definition has no positive "block" value ends at 0 in
// Formulas::block_chance, whatever the bonuses are.
double CharacterState::block_chance(const ProgressionConfig& cfg) const {
    ItemPtr left = inventory.equipped_item("offhand");
    if (!left || !left->def || !slot_unlocked(cfg, "offhand")) return 0.0;
    double bonus = talent_bonus(cfg, "block") + set_bonus("block") + quality_bonus("block");
    return Formulas::block_chance(cfg, left->def->value("block"), attribute(cfg, "str"), bonus,
                                  attribute(cfg, "def"));
}

bool CharacterState::roll_block(const ProgressionConfig& cfg, double roll) const {
    return Formulas::blocks(block_chance(cfg), roll);
}

double CharacterState::block_pass(const ProgressionConfig& cfg) const {
    return Formulas::block_pass(cfg, talent_bonus(cfg, "block_dmg"));
}

double CharacterState::guard_pass(const ProgressionConfig& cfg) const {
    return Formulas::guard_pass(cfg, block_pass(cfg), attribute(cfg, "def"));
}

}  // namespace virla
