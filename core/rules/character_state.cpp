/*
 * Applies the rules that change a character's level, gold, points, gear, forged items and kill
 * counts. Point totals are worked out from the level and only the spent amounts are stored, so a
 * drop in level can leave too many spent and force a reset. Talents also act as the gate for gear:
 * equipping asks for the slot's unlock or the item's path, and a talent reset given the tuning
 * sends worn gear that lost its gate back to the bag. For that reason talents have to be cleared
 * before gear is checked.
 */
#include "core/rules/character_state.h"

#include <algorithm>
#include <cmath>

#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/talents_def.h"
#include "core/rules/forge.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "core/util/numbers.h"

namespace virla {

// Hands out the address of the field, so a caller can write through it by name. An unknown key
// gives nullptr. The names match LOOK_KEYS, and a new one there needs its own branch here.
std::string* CharacterState::look(std::string_view key) {
    if (key == "eyes") return &eyes;
    if (key == "fur") return &fur;
    if (key == "pattern") return &pattern;
    if (key == "sex") return &sex;
    if (key == "tuft") return &tuft;
    return nullptr;
}

const std::string* CharacterState::look(std::string_view key) const {
    // The cast is sound because the other overload only picks an address and writes nothing; the
    // result is const again on return.
    return const_cast<CharacterState*>(this)->look(key);
}

// A borrowed pointer that cfg keeps alive, null when the tuning holds no talents.
const TalentsDef* CharacterState::talent_defs(const ProgressionConfig& cfg) const {
    return cfg.talents.get();
}

// ---- creation

CharacterPtr CharacterState::create(const ProgressionConfig& /*cfg*/, const std::string& name) {
    auto c = std::make_shared<CharacterState>();
    c->name = name;
    return c;
}

// ---- experience and levels

int64_t CharacterState::add_xp(const ProgressionConfig& cfg, int64_t gain) {
    // A negative gain counts as 0, so this call cannot be used to take experience away. The return
    // value is levels gained, not experience: going from 3 to 5 answers 2.
    Formulas::LevelXp r = Formulas::add_xp(cfg, level, xp, std::max<int64_t>(0, gain));
    int64_t gained = std::max<int64_t>(0, r.level - level);
    level = r.level;
    xp = r.xp;
    return gained;
}

int64_t CharacterState::set_level(const ProgressionConfig& cfg, int64_t new_level) {
    int64_t old = level;
    // The inner max keeps the upper bound at 1 or more, since std::clamp needs its low bound not
    // to exceed the high one.
    level = std::clamp<int64_t>(new_level, 1, std::max<int64_t>(1, cfg.max_level));
    xp = 0;
    // Runs after the level is set, because the totals derive from it. Overspent points are all
    // given back, not trimmed to fit, and the two kinds are judged separately.
    if (spent_stat_points() > stat_points_total(cfg)) reset_stats();
    if (spent_talent_points() > talent_points_total(cfg)) reset_talents(&cfg);
    return level - old;
}

// Answers the experience lost, as a positive number; the level does not change.
int64_t CharacterState::apply_death_penalty(const ProgressionConfig& cfg) {
    int64_t old = xp;
    xp = Formulas::xp_after_death(cfg, level, xp);
    return std::max<int64_t>(0, old - xp);
}

// ---- gold

std::string CharacterState::buy(const ItemDefPtr& item, int64_t count) {
    if (!item) return std::string(Inventory::ERR_EMPTY);
    if (count < 1) return std::string(Inventory::ERR_EMPTY);
    // mul_fits comes first so that the product is computed only when it cannot overflow. The gold
    // must cover the full count, even if fewer items end up fitting.
    if (!mul_fits(item->price, count) || item->price * count > gold) return std::string(ERR_GOLD);
    int64_t left = inventory.add(ItemInstance(item, "common", count, 0));
    // Only what fitted is paid for: 10 asked at price 5 with 3 left over costs 35. When nothing
    // fits, no gold is taken.
    int64_t fitted = count - left;
    if (fitted <= 0) return Inventory::ERR_FULL;
    gold -= item->price * fitted;
    return "";
}

int64_t CharacterState::sell(const ProgressionConfig& cfg, int64_t index) {
    ItemPtr stack = inventory.remove(index);
    if (!stack || !stack->def) return 0;
    // Paid for the count of the stack that remove handed back, at a unit price set by rarity and
    // upgrade. Product and sum stop at the limit of the range instead of wrapping.
    const int64_t earned = sat_mul(Formulas::sell_price(cfg, stack->def->price, stack->rarity, stack->upgrade),
                                   stack->count);
    gold = sat_add(gold, earned);
    return earned;
}

// ---- attribute points

int64_t CharacterState::stat_points_total(const ProgressionConfig& cfg) const {
    return Formulas::stat_points(cfg, level);
}

int64_t CharacterState::spent_stat_points() const {
    int64_t sum = 0;
    // Held at the top of the range: a damaged record's huge value must still read as too many.
    for (const auto& [attr, n] : stats) sum = sat_add(sum, n);
    return sum;
}

int64_t CharacterState::free_stat_points(const ProgressionConfig& cfg) const {
    // Spending above the total reads as none free: 12 spent of 10 gives 0, not -2.
    return std::max<int64_t>(0, stat_points_total(cfg) - spent_stat_points());
}

// Spends what it can and answers how much: asking for 5 with 3 free spends 3. An unknown attribute
// or a count below 1 spends nothing.
int64_t CharacterState::spend_stat_points(const ProgressionConfig& cfg, std::string_view attr, int64_t count) {
    if (!in_vocab(Formulas::ATTRIBUTES, attr) || count <= 0) return 0;
    int64_t spent = std::min(count, free_stat_points(cfg));
    if (spent > 0) stats[std::string(attr)] += spent;
    return spent;
}

void CharacterState::reset_stats() { stats.clear(); }

std::string CharacterState::use_respec(const ProgressionConfig& cfg, int64_t index) {
    ItemPtr item = inventory.get_item(index);
    if (!item || !item->def) return Inventory::ERR_EMPTY;
    if (!item->def->is_respec()) return std::string(ERR_NOT_RESPEC);
    inventory.remove(index, 1);
    reset_stats();
    // Passing the tuning also stows gear locked by the lost talents, so the loop below has only
    // attribute requirements left to check.
    reset_talents(&cfg);
    std::vector<std::string> slots;
    // The slot names are copied first because unequip changes the map this loop walks.
    for (const auto& [slot, worn] : inventory.equipped) slots.push_back(slot);
    for (const std::string& slot : slots) {
        ItemPtr worn = inventory.equipped_item(slot);
        if (!worn || !worn->def) continue;
        // Attributes are computed anew for each piece, so each check sees the record as the
        // earlier removals left it.
        if (!Formulas::meets_stats(attributes(cfg), worn->def->req_stats)) inventory.unequip(slot);
    }
    return "";
}

// ---- talents and the virla

int64_t CharacterState::talent_points_total(const ProgressionConfig& cfg) const {
    return Formulas::talent_points(cfg, level);
}

int64_t CharacterState::spent_talent_points() const { return Talents::spent(talents); }

int64_t CharacterState::free_talent_points(const ProgressionConfig& cfg) const {
    return std::max<int64_t>(0, talent_points_total(cfg) - spent_talent_points());
}

int64_t CharacterState::points_in_tree(std::string_view tree) const { return Talents::points_in(talents, tree); }

int64_t CharacterState::points_in_path(const ProgressionConfig& cfg, std::string_view path_id) const {
    return Talents::points_in_path(talent_defs(cfg), talents, path_id);
}

bool CharacterState::slot_unlocked(const ProgressionConfig& cfg, std::string_view slot) const {
    return Talents::slot_unlocked(talent_defs(cfg), talents, slot);
}

int64_t CharacterState::talent_rank(const TalentNodeDef* node) const { return Talents::rank(talents, node); }

std::string CharacterState::can_learn_talent(const ProgressionConfig& cfg, const TalentNodeDef* node) const {
    return Talents::check(talent_defs(cfg), talents, free_talent_points(cfg), node);
}

// Raises the node by one rank per call. The first talent learned also sets the virla to its tree;
// later talents in other trees leave it alone until reset_talents empties it.
std::string CharacterState::learn_talent(const ProgressionConfig& cfg, const TalentNodeDef* node) {
    std::string code = can_learn_talent(cfg, node);
    if (!code.empty()) return code;
    int64_t r = talent_rank(node);
    talents[node->tree][node->id] = r + 1;
    if (path.empty()) path = node->tree;
    return "";
}

void CharacterState::reset_talents(const ProgressionConfig* cfg) {
    talents.clear();
    path.clear();
    // Must follow the clearing, since the slot checks read the talents. Without the tuning, worn
    // gear stays where it is.
    if (cfg) stow_locked_slots(*cfg);
}

// An unknown path leaves the record untouched, because both early returns come before the resets.
// After them, attribute points are shared out by weight and talent points go to the tree's root
// and the nodes of this path.
void CharacterState::apply_build(const ProgressionConfig& cfg, std::string_view path_id) {
    const TalentsDef* defs = talent_defs(cfg);
    if (!defs) return;
    auto build_path = defs->path(path_id);
    if (!build_path) return;
    reset_stats();
    reset_talents(&cfg);

    // Taken once, so each share is a part of the full pool and not of what earlier attributes
    // left.
    int64_t free = free_stat_points(cfg);
    double total = 0.0;
    for (const auto& [attr, weight] : build_path->build) total += weight;
    if (total > 0.0) {
        for (const auto& [attr, weight] : build_path->build) {
            // Rounded down so the shares cannot overspend. With 10 free and weights 2 and 1 this
            // gives 6 and 3, and the point left over goes to the first attribute, for 7 and 3.
            spend_stat_points(cfg, attr, clamp_to_int64(std::floor(free * weight / total)));
        }
        // A total above 0 means the build has at least one entry, so front() is valid.
        spend_stat_points(cfg, build_path->build.front().first, free_stat_points(cfg));
    }

    std::shared_ptr<TalentTreeDef> tree;
    // Finds the tree that owns the path, as the path id alone does not name it.
    for (const auto& [tree_id, t] : defs->trees) {
        if (!t) continue;
        for (const auto& p : t->paths) {
            if (p && p->id == path_id) tree = t;
        }
    }
    if (!tree) return;
    std::vector<const TalentNodeDef*> candidates;
    if (tree->root) candidates.push_back(tree->root.get());
    for (const auto& node : tree->nodes) {
        // The root was added above whatever its path, so it is skipped here to avoid listing it
        // twice.
        if (node && node != tree->root && node->path == path_id) candidates.push_back(node.get());
    }
    // Shallow nodes first, then by column; nodes equal in both keep the order of the definitions.
    std::stable_sort(candidates.begin(), candidates.end(), [](const TalentNodeDef* a, const TalentNodeDef* b) {
        if (a->depth != b->depth) return a->depth < b->depth;
        return a->column < b->column;
    });
    bool learned = true;
    // Each success starts again from the top, so a shallow node takes ranks until it is refused
    // before a deeper one gets any. It also gives a node refused earlier another try after each
    // new rank. The loop ends when a whole pass learns nothing.
    while (learned) {
        learned = false;
        for (const TalentNodeDef* node : candidates) {
            if (learn_talent(cfg, node).empty()) {
                learned = true;
                break;
            }
        }
    }
}

std::string CharacterState::main_path() const {
    std::string best = path;
    int64_t best_points = path.empty() ? 0 : points_in_tree(path);
    for (std::string_view tree : Formulas::TREES) {
        int64_t p = points_in_tree(tree);
        // Strictly greater, so the chosen virla wins a tie: at 5 points each it stays, at 5
        // against 6 the other tree is named. With no points anywhere the answer is "", even if a
        // virla is set.
        if (p > best_points) {
            best = std::string(tree);
            best_points = p;
        }
    }
    return best_points > 0 ? best : "";
}

void CharacterState::stow_locked_slots(const ProgressionConfig& cfg) {
    const TalentsDef* defs = talent_defs(cfg);
    for (std::string_view slot_name : TalentPathDef::UNLOCKABLE_SLOTS) {
        std::string slot(slot_name);
        if (!inventory.equipped_item(slot)) continue;
        // Read before unequip, because for the off hand the answer depends on the item still worn
        // there.
        std::string unlock = unlock_of(slot);
        if (slot_unlocked(cfg, unlock)) continue;
        // The warning is logged only when the item really left the slot.
        if (inventory.unequip(slot).empty()) {
            auto by = defs ? defs->path_unlocking(unlock) : nullptr;
            log::warning(strf("[save] %s tenía algo en '%s' sin puntos en %s: vuelve a la bolsa",
                              {name, slot, by ? by->name : unlock}));
        }
    }
    // The weapon is judged by its own path, not by a slot unlock.
    ItemPtr weapon = inventory.equipped_item("weapon");
    if (weapon && weapon->def && !path_allows(cfg, *weapon->def)) {
        if (inventory.unequip("weapon").empty()) {
            log::warning(strf("[save] %s tenía %s sin puntos en su camino: vuelve a la bolsa", {name, weapon->id()}));
        }
    }
}

bool CharacterState::path_allows(const ProgressionConfig& cfg, const ItemDef& item) const {
    return Talents::path_allows(talent_defs(cfg), talents, item.path);
}

// Lists every tree, those with 0 points included, in the form inventory.equip takes.
Inventory::TreePoints CharacterState::tree_points() const {
    Inventory::TreePoints out;
    for (std::string_view tree : Formulas::TREES) out[std::string(tree)] = points_in_tree(tree);
    return out;
}

// ---- equipment and forging

bool CharacterState::can_equip(const ProgressionConfig& cfg, const ItemDef& item, int64_t upgrade) const {
    if (!item.is_equippable()) return false;
    if (!slot_unlocked(cfg, item.slot) || !path_allows(cfg, item)) return false;
    if (!Formulas::meets_stats(attributes(cfg), item.req_stats)) return false;
    // When tree requirements are off, or the item suits any path, its own requirement stands in
    // for the points held: an item asking 5 is compared with 5.
    int64_t points = cfg.tree_requirements_enabled && !item.is_any_path() ? points_in_tree(item.tree)
                                                                          : item.req_tree_points;
    int64_t req = Formulas::upgrade_req_level(cfg, item.req_level, upgrade);
    return Formulas::can_equip(level, req, points, item.req_tree_points);
}

std::string CharacterState::equip(const ProgressionConfig& cfg, int64_t index) {
    ItemPtr item = inventory.get_item(index);
    // Path and attribute refusals are settled here, before inventory is asked to move anything. An
    // empty index or an item that cannot be worn falls through, and inventory.equip gives the
    // answer.
    if (item && item->def && item->def->is_equippable()) {
        if (!slot_unlocked(cfg, item->def->slot) || !path_allows(cfg, *item->def)) return Inventory::ERR_PATH;
        if (!Formulas::meets_stats(attributes(cfg), item->def->req_stats)) return Inventory::ERR_STATS;
    }
    return inventory.equip(index, level, tree_points(), cfg.tree_requirements_enabled, &cfg);
}

std::string CharacterState::equip_offhand(const ProgressionConfig& cfg, int64_t index) {
    ItemPtr item = inventory.get_item(index);
    if (item && item->def) {
        // Only a weapon for the off hand needs the dual unlock; other items go on without a slot
        // check here.
        if (item->def->is_offhand_weapon() && !slot_unlocked(cfg, item->def->dual_unlock()))
            return Inventory::ERR_PATH;
        if (!Formulas::meets_stats(attributes(cfg), item->def->req_stats)) return Inventory::ERR_STATS;
    }
    return inventory.equip_offhand(index, level, tree_points(), cfg.tree_requirements_enabled, &cfg);
}

std::string CharacterState::unequip(const std::string& slot) { return inventory.unequip(slot); }

// A weapon in the off hand is gated by its dual unlock. Anything else, an empty off hand included,
// is gated by the slot's own name.
std::string CharacterState::unlock_of(std::string_view slot) const {
    if (slot == "offhand") {
        ItemPtr left = inventory.equipped_item("offhand");
        if (left && left->def && left->def->is_weapon()) return left->def->dual_unlock();
    }
    return std::string(slot);
}

std::string CharacterState::apply_jewel(const ProgressionConfig& cfg, int64_t jewel_index, const ItemPtr& target,
                                        double roll) {
    ItemPtr jewel = inventory.get_item(jewel_index);
    if (!jewel) return Inventory::ERR_EMPTY;
    // Compares the instances themselves, so a jewel cannot be spent on itself.
    if (jewel == target) return Inventory::ERR_NOT_EQUIPPABLE;
    bool worn = false;
    // Worn means the very same instance sits in a slot. The test on target keeps a null target
    // from matching an empty entry.
    for (const auto& [slot, item] : inventory.equipped) worn = worn || (target && item == target);
    // A worn target passes the character's level; -1 tells the forge that the item is not being
    // worn.
    std::string code = Forge::apply(target.get(), jewel->def.get(), cfg, roll, worn ? level : -1);
    // The result code decides whether the jewel is used up, so this must come after the attempt.
    if (Forge::consumes(code)) inventory.remove(jewel_index, 1);
    return code;
}

// ---- kills

int64_t CharacterState::add_kill(const std::string& mob_id) { return ++kills[mob_id]; }

void CharacterState::drop_unknown_mobs(const std::vector<std::string>& known_ids) {
    auto known = [&](const std::string& id) {
        return std::find(known_ids.begin(), known_ids.end(), id) != known_ids.end();
    };
    // Both counters are filtered by the same list, so a mob missing from it but present in both is
    // logged twice. An empty list empties both.
    for (Counts* counts : {&kills, &bosses_summoned}) {
        Counts kept;
        for (const auto& [id, n] : *counts) {
            if (known(id)) {
                // Survivors go to a fresh map, which keeps their order and avoids erasing from the
                // one being walked.
                kept[id] = n;
            } else {
                log::warning(strf("[save] %s: '%s' ya no está en mobs.json: se descartan sus muertes y jefes",
                                  {name, id}));
            }
        }
        *counts = std::move(kept);
    }
}

}  // namespace virla
