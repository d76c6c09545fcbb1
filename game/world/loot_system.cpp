/*
 * Turns mob deaths into loot on the ground. A death reported by the event bus is matched to its
 * loot table, the rolls are drawn up front, the rules resolve them into drops, and the results are
 * placed as children of this node on the floor near the mob. Bosses take a separate path that
 * resolves several item rolls at once, and both paths end with a companion roll. Item choice,
 * scatter and companions consume one shared roll sequence, so adding, removing or reordering a
 * draw changes what a given seed yields.
 */
#include "game/world/loot_system.h"

#include <vector>

#include "core/defs/item_def.h"
#include "core/rules/formulas.h"
#include "core/rules/loot.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_tree.h"
#include "game/mobs/mob.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "game/services/sfx.h"
#include "game/world/loot_drop.h"

namespace virla {



namespace {
// Colour of the floating text that announces a companion drop.
const Color KIT_GOLD{0.95f, 0.78f, 0.38f, 1.0f};
}

LootSystem::LootSystem(std::string name) : Node3D(std::move(name)) {}

void LootSystem::ready() {
    // Quest rewards that do not fit the bag land on the ground the way loot does.
    PlayerCombat::floor_drop = [](Node* parent, ItemPtr item, const glm::vec3& at) {
        // The lambda captures nothing, so the hook does not depend on this object's lifetime; the
        // item goes under the parent it is given, not under this node, and without scatter.
        world::LootDrop::spawn_dropped(parent, std::move(item), at);
    };
    // The subscription is made once, here, so the event bus must already exist; without it deaths
    // reach this object only through direct calls to on_mob_killed.
    if (EventBus::instance) EventBus::instance->mob_killed.connect(this, [this](Node* mob) { on_mob_killed(mob); });
}

// A given roll_source replaces the generator completely: rng_ does not advance while it is set.
double LootSystem::roll_() {
    if (roll_source) return roll_source();
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
}

void LootSystem::play_(const std::string& cue) {
    if (Sfx::instance) Sfx::instance->play(cue);
}

// The ray starts 1 above the point, so a point lying exactly on the floor still finds it, and ends
// 500 below: a point at height 2 is searched from 3 down to -498. Outside a tree or without a
// physics world the answer is the fallback.
float LootSystem::floor_below(const glm::vec3& point, float fallback) const {
    PhysicsWorld* world = tree() ? PhysicsWorld::of(tree()) : nullptr;
    if (!world) return fallback;
    RayQuery q;
    q.from = point + glm::vec3(0.0f, 1.0f, 0.0f);
    q.to = point - glm::vec3(0.0f, 500.0f, 0.0f);
    q.collision_mask = Mob::SOLID_LAYER;
    // Bosses join the ground layer: the ray passes through every mob.
    for (Node* n : tree()->nodes_in_group("mobs"))
        if (auto* m = dynamic_cast<const CollisionObject3D*>(n)) q.exclude.push_back(m);
    auto hit = world->intersect_ray(q);
    return hit ? hit->position.y : fallback;
}

world::LootDrop* LootSystem::place_(std::unique_ptr<world::LootDrop> drop, Node3D* mob, float scatter) {
    const glm::vec3 at = mob->global_position();
    const float dx = static_cast<float>(roll_() * 2.0 - 1.0) * scatter;
    const float dz = static_cast<float>(roll_() * 2.0 - 1.0) * scatter;
    glm::vec3 p(at.x + dx, 0.0f, at.z + dz);
    // The search starts from the mob's own height, so on stacked floors the drop lands on the
    // level where the mob died; 0 is used when no floor is hit.
    p.y = floor_below({p.x, at.y, p.z}, 0.0f);
    // Ownership passes to this node; the drop joins the tree before its global position is set,
    // since that position is worked out against its parent.
    world::LootDrop* raw = add_child(std::move(drop));
    raw->set_global_position(p);
    return raw;
}

ItemPtr LootSystem::make_item_(const std::shared_ptr<const ItemDef>& def, const std::string& rarity, int64_t upgrade) {
    ItemPtr it = ItemInstance::make(def, rarity, 1, upgrade);
    // The qualities are rolled by GameState from the definition and rarity alone, so neither
    // roll_source nor the seed set here is handed to them.
    it->qualities = GameState::roll_qualities(*def, rarity);
    return it;
}

// A node that is not a mob, missing data or an unknown loot table ends the call before any roll is
// drawn. These checks also cover boss_loot_, which dereferences the same pointers without
// repeating them.
void LootSystem::on_mob_killed(Node* node) {
    auto* mob = dynamic_cast<Mob*>(node);
    const DataRegistry* data = DataRegistry::instance;
    if (!mob || !data || !data->progression) return;
    auto table = data->loot_tables.get(mob->loot_table);
    if (!table) return;
    if (mob->is_boss()) {
        boss_loot_(mob);
        return;
    }
    const ProgressionConfig& cfg = *data->progression;
    const CharacterState* c = GameState::instance ? GameState::instance->character.get() : nullptr;
    // The multipliers combine by product, and a missing character counts as 1: a night factor of
    // 1.5 with a gold find of 1.2 gives 1.8.
    const double gold_mult = Formulas::night_mult(cfg.night_gold, mob->night) * (c ? c->gold_find_mult() : 1.0);
    const double item_mult = Formulas::night_mult(cfg.night_item_chance, mob->night);
    // All eight rolls are drawn, needed or not, so resolving always starts from the same number of
    // draws. Separate declarators run from left to right; calling roll_ inside the argument list
    // of resolve would leave the order unspecified.
    const double gold_roll = roll_(), amount_roll = roll_(), item_roll = roll_(), rarity_roll = roll_(),
                 pick_roll = roll_(), technique_roll = roll_(), jewel_roll = roll_(), upgrade_roll = roll_();
    const Loot::Drop d = Loot::resolve(*table, mob->level, gold_roll, amount_roll, item_roll, rarity_roll, pick_roll,
                                       gold_mult, item_mult, technique_roll, jewel_roll, upgrade_roll, &cfg,
                                       &data->items);
    if (d.gold > 0) place_(world::LootDrop::create_gold(d.gold), mob, SCATTER);
    if (d.has_item())
        if (auto def = data->items.get(d.item_id)) {
            ItemPtr it = make_item_(def, d.rarity, d.upgrade);
            place_(world::LootDrop::create_item(it), mob, SCATTER);
            play_("drop");
            if (d.upgrade > 0 || !it->qualities.empty())
                log::info(strf("[loot] cayó %s con %d cualidades",
                               {it->display_name(), static_cast<int>(it->qualities.size())}));
            if (d.rarity == "legendary") {
                play_("legendary");
                log::info(strf("[loot] ¡cayó algo legendario! %s", {it->display_name()}));
            }
        }
    // An id without a definition needs no check here, because drop_technique and drop_jewel ignore
    // a null definition.
    if (d.has_technique()) drop_technique(data->items.get(d.technique_id), mob);
    if (d.has_jewel()) drop_jewel(data->items.get(d.jewel_id), mob);
    // Comes after the placements, each of which used two rolls: with gold and an item on the
    // ground the companion roll is the 13th draw, with nothing dropped it is the 9th.
    companion_roll_(mob, mob->loot_table, item_mult);
}

void LootSystem::boss_loot_(Mob* mob) {
    const DataRegistry* data = DataRegistry::instance;
    const ProgressionConfig& cfg = *data->progression;
    auto table = data->loot_tables.get(mob->loot_table);
    auto rank_it = cfg.boss_ranks.find(mob->boss_rank);
    // A rank that is not configured, or has a null entry, leaves the gold unchanged.
    const double rank_gold = rank_it != cfg.boss_ranks.end() && rank_it->second ? rank_it->second->gold : 1.0;
    const CharacterState* c = GameState::instance ? GameState::instance->character.get() : nullptr;
    const double gold_mult =
        Formulas::night_mult(cfg.night_gold, mob->night) * (c ? c->gold_find_mult() : 1.0) * rank_gold;
    const double item_mult = Formulas::night_mult(cfg.night_item_chance, mob->night);
    const double gold_roll = roll_(), amount_roll = roll_();
    const int64_t n = std::max<int64_t>(0, table->item_rolls);
    std::vector<double> item_rolls, upgrade_rolls;
    // Three rolls go to each item and one more to its upgrade. With n = 2 the draws are 2 for
    // gold, 6 for items, 2 for technique and jewel and 2 for upgrades, 12 in all. A negative
    // item_rolls counts as 0.
    for (int64_t i = 0; i < 3 * n; ++i) item_rolls.push_back(roll_());
    const double technique_roll = roll_(), jewel_roll = roll_();
    for (int64_t i = 0; i < n; ++i) upgrade_rolls.push_back(roll_());
    const auto drops = Loot::resolve_rolls(*table, mob->level, gold_roll, amount_roll, item_rolls, gold_mult,
                                           item_mult, technique_roll, jewel_roll, upgrade_rolls, &cfg, &data->items);
    // The front entry is read for gold, technique and jewel, the later ones for items, which is
    // why the loop below starts at 1. An empty result becomes a default Drop.
    const Loot::Drop first = drops.empty() ? Loot::Drop{} : drops.front();
    if (first.gold > 0) place_(world::LootDrop::create_gold(first.gold), mob, SCATTER);
    std::vector<std::string> shown;
    for (size_t i = 1; i < drops.size(); ++i) {
        const Loot::Drop& d = drops[i];
        auto def = d.has_item() ? data->items.get(d.item_id) : nullptr;
        if (!def) continue;
        ItemPtr it = make_item_(def, d.rarity, d.upgrade);
        // Boss items spread wider than SCATTER so they clear the body: a hit radius of 1.5 allows
        // up to 2.5 on each axis.
        place_(world::LootDrop::create_item(it), mob, 1.0f + mob->hit_radius);
        shown.push_back(strf("%s (%s, %d cualidades)",
                             {it->display_name(), d.rarity, static_cast<int>(it->qualities.size())}));
        if (d.rarity == "legendary") play_("legendary");
    }
    // Sounds once for the whole pile, while the legendary cue sounds for each legendary item.
    play_("drop");
    log::info(strf("[loot] botín de %s: %d de oro y %s", {mob->display_name, first.gold, join(shown, ", ")}));
    if (first.has_technique()) drop_technique(data->items.get(first.technique_id), mob);
    if (first.has_jewel()) drop_jewel(data->items.get(first.jewel_id), mob);
    companion_roll_(mob, mob->loot_table, item_mult);
}

void LootSystem::companion_roll_(Mob* mob, const std::string& table_id, double item_mult) {
    auto table = DataRegistry::instance->loot_tables.get(table_id);
    if (!table) return;
    // The roll is drawn whenever the table exists, even if it lists no companion; an empty id
    // means none dropped.
    const std::string id = Loot::pick_companion(*table, roll_(), item_mult);
    if (!id.empty()) drop_companion(id, mob);
}

// Ignores a null definition or one that is not a technique, so callers may pass the result of a
// lookup directly.
void LootSystem::drop_technique(const std::shared_ptr<const ItemDef>& def, Node3D* mob) {
    if (!def || !def->is_technique() || !mob) return;
    place_(world::LootDrop::create_item(ItemInstance::make(def)), mob, SCATTER);
    auto obj = world::LootDrop::TECHNIQUE_OBJECTS.find(def->tree);
    // The phrase for the tree is translated first and then inserted into the translated sentence;
    // a tree without an entry uses the generic phrase.
    const std::string object = I18n::t(obj != world::LootDrop::TECHNIQUE_OBJECTS.end() ? obj->second : "una técnica");
    const std::string text = strf(I18n::t("¡Cayó %s!"), {object});
    announced.emit(mob, text, world::LootDrop::tree_color(def->tree), ANNOUNCE_DELAY);
    log::info(strf("[loot] %s (%s)", {text, def->name}));
    const DataRegistry* data = DataRegistry::instance;
    auto skill = data && !def->teaches.empty() ? data->skills.get(def->teaches) : nullptr;
    // The message naming the taught skill goes to the first player in the group that has combat,
    // and the loop stops there.
    if (skill && tree())
        for (Node* n : tree()->nodes_in_group("player"))
            if (auto* p = dynamic_cast<Player*>(n); p && p->combat) {
                p->combat->say(strf(I18n::t("%s Enseña %s"), {text, skill->name}));
                break;
            }
    play_("level_up");
}

void LootSystem::drop_jewel(const std::shared_ptr<const ItemDef>& def, Node3D* mob) {
    if (!def || !def->is_jewel() || !mob) return;
    place_(world::LootDrop::create_item(ItemInstance::make(def)), mob, SCATTER);
    announced.emit(mob, strf("¡%s!", {def->name}), world::LootDrop::jewel_color(def->id), ANNOUNCE_DELAY);
    log::info(strf("[loot] ¡cayó una joya! %s", {def->name}));
    play_("drop");
}

// Takes an id rather than a definition, so it does its own lookup; an unknown id or an item that
// is not a companion drops nothing.
void LootSystem::drop_companion(const std::string& item_id, Node3D* mob) {
    const DataRegistry* data = DataRegistry::instance;
    if (item_id.empty() || !data || !mob) return;
    auto def = data->items.get(item_id);
    if (!def || !def->is_companion()) return;
    place_(world::LootDrop::create_item(ItemInstance::make(def)), mob, SCATTER);
    announced.emit(mob, strf("¡%s!", {def->name}), KIT_GOLD, ANNOUNCE_DELAY);
    log::info(strf("[loot] ¡cayó un compañero! %s", {def->name}));
    play_("legendary");
}

}  // namespace virla
