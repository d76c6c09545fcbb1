/*
 * Turns mob deaths into boss fights. A death from the event bus raises the character's kill count,
 * try_summon_ compares that with the bosses already counted, and summon builds the boss as a child
 * of this node. The count of bosses goes up when a counted one falls, not when it appears, so one
 * that leaves early is still owed. Nightfall, dawn and joining the tree lead to a new pass over
 * the species. The counts live in the character, while this node holds only the living bosses and
 * the places of the last deaths.
 */
#include "game/mobs/boss_director.h"

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "core/rules/bosses.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/scene/scene_tree.h"
#include "game/mobs/notices.h"
#include "game/mobs/mob.h"
#include "game/mobs/mob_foe.h"
#include "game/mobs/mob_net.h"
#include "game/mobs/mob_night.h"
#include "game/mobs/mob_spawner.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"

namespace virla {

BossDirector* BossDirector::instance = nullptr;

namespace {

std::string point_text_(const glm::vec3& p) {
    return strf("(%s, %s, %s)", {std::to_string(std::lround(p.x)), std::to_string(std::lround(p.y)),
                                 std::to_string(std::lround(p.z))});
}

// Looks up without inserting, so asking about a species that was never killed gives 0 and adds no
// entry to the character's data.
int64_t count_of_(const CharacterState::Counts& c, const std::string& id) {
    auto it = c.find(id);
    return it == c.end() ? 0 : it->second;
}

CharacterState* character_() {
    GameState* gs = GameState::instance;
    return gs && gs->character ? gs->character.get() : nullptr;
}

}  // namespace

BossDirector::BossDirector(std::string name) : Node(std::move(name)) {}

// Clears the pointer only if it is still this node's, since another director may have entered the
// tree and taken it over.
BossDirector::~BossDirector() {
    if (instance == this) instance = nullptr;
}

// Reuses the current director unless it has left the tree or is queued for deletion; otherwise it
// makes a new one. The static pointer is set in enter_tree, so a director made under a parent
// outside the tree isn't registered until that parent enters.
BossDirector* BossDirector::ensure(Node* parent) {
    if (instance && instance->is_inside_tree() && !instance->is_queued_for_deletion()) return instance;
    if (!parent) return nullptr;
    return parent->make_child<BossDirector>();
}

// A species with neither flag is in season at any hour. If both were set, night_only would decide,
// as it is tested first.
bool BossDirector::_active_now(const MobDef& def) {
    if (def.night_only) return MobNight::active;
    if (def.day_only) return !MobNight::active;
    return true;
}

void BossDirector::enter_tree() {
    instance = this;
    // The banner that tells a boss waking and falling.
    if (!find_child("BossNotice")) make_child<BossNotice>();
    // These connections are undone in exit_tree. The pair has to stay matched, or a director that
    // enters the tree again would count each kill twice.
    if (EventBus* bus = EventBus::instance) {
        bus->mob_killed.connect(this, &BossDirector::on_killed_);
        bus->night_fell.connect(this, [this] { on_season_(); });
        bus->dawn_broke.connect(this, [this] { on_season_(); });
    }
    // The first check waits until the tree has finished the current work, because it may add
    // bosses as children. The weak reference covers the node being gone by then.
    WeakRef<BossDirector> self(this);
    if (tree())
        tree()->call_deferred([self] {
            if (auto* d = self.get()) d->check_all();
        });
}

void BossDirector::exit_tree() {
    if (instance == this) instance = nullptr;
    if (EventBus* bus = EventBus::instance) {
        bus->mob_killed.disconnect_all(this);
        bus->night_fell.disconnect_all(this);
        bus->dawn_broke.disconnect_all(this);
    }
}

// Gives null for a species with no entry, for a mob that no longer exists and for one that is dead
// but still listed.
Mob* BossDirector::alive_boss(const std::string& mob_id) const {
    auto it = live_.find(mob_id);
    if (it == live_.end()) return nullptr;
    Mob* m = it->second.get();
    return m && !m->is_dead() ? m : nullptr;
}

// Picks the nearest spawner of the species, measured from the last death, else from the local
// player, else from the world's origin. No result means that the node is outside the tree or that
// the species has no spawner there.
std::optional<glm::vec3> BossDirector::spawn_point(const std::string& mob_id) {
    if (!tree()) return std::nullopt;
    glm::vec3 ref(0.0f);
    if (auto it = last_death_.find(mob_id); it != last_death_.end()) {
        ref = it->second;
    } else if (auto* p = dynamic_cast<Node3D*>(foe::local_player(this))) {
        ref = p->global_position();
    }
    MobSpawner* best = nullptr;
    float best_d = std::numeric_limits<float>::infinity();
    for (Node* n : tree()->nodes_in_group(MobSpawner::GROUP)) {
        auto* s = dynamic_cast<MobSpawner*>(n);
        if (!s || s->mob_id != mob_id) continue;
        float d = glm::length(s->global_position() - ref);
        if (d < best_d) {
            best_d = d;
            best = s;
        }
    }
    if (!best) return std::nullopt;
    float a = std::uniform_real_distribution<float>(0.0f, 6.2831853f)(rng_);
    // The point lies on a circle of half the spawner's radius: a radius of 10 puts the boss 5
    // away, in a random direction.
    glm::vec3 p = best->global_position() + glm::vec3(std::cos(a), 0.0f, std::sin(a)) * (best->radius * 0.5f);
    const float min_r = Mob::SAFE_ZONE_RADIUS + SAFE_GAP;
    glm::vec2 g(p.x, p.z);
    float len = glm::length(g);
    // A point too close to the origin is pushed straight outwards on the ground plane, keeping its
    // height. If min_r were 20, (6, 8) with length 10 would become (12, 16).
    if (len < min_r) {
        // This near the centre there is no usable direction and the division below could be by
        // zero, so the boss goes out along x.
        if (len < 0.01f) return glm::vec3(min_r, p.y, 0.0f);
        g = g / len * min_r;
        p = glm::vec3(g.x, p.y, g.y);
    }
    return p;
}

// Doesn't look for a living boss of the species: callers ask alive_boss first, because the new one
// takes over the entry in live_. A given position is used as it is, without the push away from the
// origin that spawn_point applies.
Mob* BossDirector::summon(const std::string& mob_id, const std::string& rank, std::optional<glm::vec3> at,
                          int64_t level_max) {
    DataRegistry* reg = DataRegistry::instance;
    auto def = reg ? reg->mobs.get(mob_id) : nullptr;
    if (!def || !def->has_boss() || !reg->progression) {
        log::warning(strf("[boss] '%s' no tiene jefe en data/mobs.json", {mob_id}));
        return nullptr;
    }
    std::optional<glm::vec3> point = at ? at : spawn_point(mob_id);
    if (!point) {
        log::warning(strf("[boss] no hay dónde invocar al jefe de '%s' (ningún spawner de su especie)", {mob_id}));
        return nullptr;
    }
    // A positive level_max replaces the top of the species' range. For a range of 3 to 6, the
    // default -1 gives 6 and a level_max of 9 gives 9.
    int64_t top = level_max > 0 ? level_max : def->level_range.second;
    auto stats = Bosses::stats(*reg->progression, rank, def->hp_base, def->dmg_base, def->armor_base, top,
                               MobNight::active, def->spell_dmg_mult);
    if (!stats) return nullptr;
    auto boss = MobSpawner::create_mob(*def, stats->level);
    boss->make_boss(rank, *stats, *def);
    if (MobNight::active) boss->night = true;
    boss->set_position(*point);
    boss->set_rotation(glm::vec3(0.0f, std::uniform_real_distribution<float>(0.0f, 6.2831853f)(rng_), 0.0f));
    boss->appear_in_mist = true;
    boss->target = dynamic_cast<Node3D*>(foe::local_player(this));
    boss->rng().seed(rng_());
    // The boss is fully set up before it joins the tree. The move hands it to the tree, so only m
    // may be used from here on.
    Mob* m = add_child(std::move(boss));
    live_[mob_id] = m;
    log::info(strf("[boss] aparece %s (%s, Nv.%d, %d de vida, %d de daño) en %s",
                   {m->display_name, rank == "super" ? "súper jefe" : "jefe", m->level, m->max_hp, m->damage,
                    point_text_(*point)}));
    // Emitted before try_summon_ puts the boss in the COUNTED group, so a listener that runs
    // during the emit can't yet tell a counted boss from a quest one.
    if (EventBus::instance) EventBus::instance->boss_spawned.emit(m);
    return m;
}

// A boss's death and a common kill part ways here: the boss returns early, so it neither adds to
// the species' kills nor moves last_death_.
void BossDirector::on_killed_(Node* node) {
    auto* mob = dynamic_cast<Mob*>(node);
    if (!mob) return;
    CharacterState* ch = character_();
    const std::string id = mob->mob_id;
    if (mob->is_boss()) {
        // The entry is dropped only if it still points to this mob, so the fall of an older boss
        // can't remove a newer one.
        if (auto it = live_.find(id); it != live_.end() && it->second.get() == mob) live_.erase(it);
        if (mob->is_in_group(COUNTED) && ch) ch->bosses_summoned[id] = count_of_(ch->bosses_summoned, id) + 1;
        log::info(strf("[boss] cae %s", {mob->display_name}));
        if (EventBus::instance) EventBus::instance->boss_killed.emit(mob);
        // Kills made during the fight may already have earned the next boss, so the species is
        // tried again once the current work is done. The id is captured by value because the mob
        // may be gone by then.
        WeakRef<BossDirector> self(this);
        if (tree())
            tree()->call_deferred([self, id] {
                if (auto* d = self.get()) d->try_summon_(id, false);
            });
        return;
    }
    if (!ch) return;
    int64_t count = ch->add_kill(id);
    // Stored before try_summon_, which may need it at once: spawn_point looks for the spawner
    // nearest to this place.
    last_death_[id] = mob->global_position();
    if (count > 0 && count % 25 == 0) log::info(strf("[boss] %d muertes de %s", {count, id}));
    try_summon_(id, true);
}

// Every automatic summon passes through here, so the limits live here: no guests, one living boss
// per species, and only in season. A refusal changes no count, and a later kill or check tries
// again.
void BossDirector::try_summon_(const std::string& mob_id, bool from_kill) {
    if (mob_net::is_guest()) return;
    CharacterState* ch = character_();
    DataRegistry* reg = DataRegistry::instance;
    if (!ch || !reg || !reg->progression) return;
    auto def = reg->mobs.get(mob_id);
    if (!def || !def->has_boss() || alive_boss(mob_id) || !_active_now(*def)) return;
    int64_t kills = count_of_(ch->kills, mob_id);
    int64_t summoned = count_of_(ch->bosses_summoned, mob_id);
    const ProgressionConfig& cfg = *reg->progression;
    if (!Bosses::due(kills, summoned, cfg.bosses_every)) {
        // A quest boss comes only right after a kill, with the plain rank and the character's
        // level as its top. It isn't put in COUNTED, so its fall doesn't use up one earned by
        // kills.
        if (from_kill && ch->quests.wants_boss(reg->quests, mob_id)) summon(mob_id, "boss", std::nullopt, ch->level);
        return;
    }
    // The rank is asked for the boss about to come: with 4 already counted, this is number 5.
    std::string rank = Bosses::rank(summoned + 1, cfg.bosses_super_every);
    if (Mob* m = summon(mob_id, rank)) m->add_to_group(COUNTED);
}

void BossDirector::check_all() {
    DataRegistry* reg = DataRegistry::instance;
    if (!reg) return;
    for (const auto& id : reg->mobs.keys()) try_summon_(id, false);
}

// Sends away living bosses whose season has ended. Their entries go at once, so alive_boss no
// longer holds back the species, and bosses_summoned stays untouched, which keeps the boss due.
void BossDirector::on_season_() {
    DataRegistry* reg = DataRegistry::instance;
    for (auto it = live_.begin(); it != live_.end();) {
        Mob* m = it->second.get();
        auto def = reg ? reg->mobs.get(it->first) : nullptr;
        if (m && !m->is_dead() && def && !_active_now(*def)) {
            log::info(strf("[boss] %s se va en la bruma: queda pendiente", {m->display_name}));
            m->vanish();
            // erase returns the next entry, so the iterator moves on in just one of the two
            // branches.
            it = live_.erase(it);
        } else {
            ++it;
        }
    }
    // The same pass brings in species whose season has just begun, including bosses that were sent
    // away in an earlier one.
    WeakRef<BossDirector> self(this);
    if (tree())
        tree()->call_deferred([self] {
            if (auto* d = self.get()) d->check_all();
        });
}

}  // namespace virla
