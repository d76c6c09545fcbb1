/*
 * Fills a group up to its count through single spawn attempts, which also serve deaths, retries
 * and season changes. An attempt checks season and caps, then builds a mob, places it and adds it
 * as a child; the spawner itself keeps only weak references. A death removes the mob from the list
 * and schedules a later attempt. Separately, a timed distance check switches processing and
 * visibility for the whole group.
 */
#include "game/mobs/mob_spawner.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/scene/scene_tree.h"
#include "game/mobs/boss_director.h"
#include "game/mobs/mob.h"
#include "game/mobs/mob_foe.h"
#include "game/mobs/mob_net.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"

namespace virla {

MobSpawner::MobSpawner(std::string name) : Node3D(std::move(name)) {}

// Null when there is no registry or the id is unknown, so callers must test the result.
const MobDef* MobSpawner::def_() const {
    DataRegistry* reg = DataRegistry::instance;
    return reg ? reg->mobs.get(mob_id).get() : nullptr;
}

bool MobSpawner::in_season_() const {
    const MobDef* d = def_();
    return d && BossDirector::_active_now(*d);
}

// Counts across the whole tree and not just one spawner's group, which is what the shared cap
// needs. Null means the current tree, and no tree gives 0.
int MobSpawner::alive_in_region(const Node* anywhere) {
    SceneTree* tree = anywhere ? anywhere->tree() : SceneTree::current();
    if (!tree) return 0;
    int n = 0;
    for (Node* node : tree->group_members("mobs"))
        if (auto* m = dynamic_cast<Mob*>(node); m && !m->is_dead()) ++n;
    return n;
}

// Physics processing serves as the sign of being awake, because set_awake_ switches it.
int MobSpawner::awake_in_region(const Node* anywhere) {
    SceneTree* tree = anywhere ? anywhere->tree() : SceneTree::current();
    if (!tree) return 0;
    int n = 0;
    for (Node* node : tree->group_members("mobs"))
        if (auto* m = dynamic_cast<Mob*>(node); m && !m->is_dead() && m->is_physics_processing()) ++n;
    return n;
}

std::vector<Mob*> MobSpawner::members() const {
    std::vector<Mob*> out;
    for (const auto& w : members_)
        if (Mob* m = w.get()) out.push_back(m);
    return out;
}

// Settings 1-4 with a species range of 3-6 give 3-4. With a range of 6-9 the overlap is empty (6 >
// 4), so the species' own 6-9 is used.
std::pair<int, int> MobSpawner::level_bounds() const {
    const MobDef* d = def_();
    if (!d) return {level_min, level_max};
    int lo = std::max(level_min, d->level_range.first);
    int hi = std::min(level_max, d->level_range.second);
    if (lo > hi) return d->level_range;
    return {lo, hi};
}

void MobSpawner::enter_tree() {
    add_to_group(GROUP);
    const MobDef* d = def_();
    if (!d) {
        if (!broken_)
            log::error(strf("[mobs] MobSpawner '%s': no existe el enemigo '%s' en data/mobs.json", {name(), mob_id}));
        broken_ = true;
        return;
    }
    // Computed again here because level_bounds() hides an empty overlap behind its fallback, and
    // the warning needs to see it.
    auto [lo, hi] = std::pair{std::max(level_min, d->level_range.first), std::min(level_max, d->level_range.second)};
    if (lo > hi && !range_warned_) {
        range_warned_ = true;
        log::warning(strf("[mobs] MobSpawner '%s': niveles %d-%d fuera del rango de '%s' (%d-%d); uso el de la especie",
                          {name(), level_min, level_max, mob_id, d->level_range.first, d->level_range.second}));
    }
    if ((d->night_only || d->day_only) && EventBus::instance) {
        // Disconnecting first keeps a spawner that enters the tree again from reacting twice to
        // one event.
        EventBus::instance->night_fell.disconnect_all(this);
        EventBus::instance->dawn_broke.disconnect_all(this);
        EventBus::instance->night_fell.connect(this, [this] { on_season_(); });
        EventBus::instance->dawn_broke.connect(this, [this] { on_season_(); });
    }
}

void MobSpawner::ready() {
    if (broken_ || !in_season_()) return;
    for (int i = 0; i < count; ++i) spawn_attempt(false);
}

// pending_ goes up here and comes down when the timer fires. The weak reference covers a spawner
// that is gone by then.
void MobSpawner::schedule_(double seconds) {
    if (!tree()) return;
    ++pending_;
    WeakRef<MobSpawner> self(this);
    tree()->after(seconds, this, [self] {
        if (auto* s = self.get()) {
            --s->pending_;
            s->spawn_attempt(true);
        }
    });
}

void MobSpawner::spawn_attempt(bool mist) {
    if (broken_) return;
    const MobDef* d = def_();
    // An attempt that falls due out of season ends without a retry; on_season_ refills the group
    // later.
    if (!d || !BossDirector::_active_now(*d)) return;
    // Emptied references must go first, or they would count as members and block a replacement.
    members_.erase(std::remove_if(members_.begin(), members_.end(), [](const WeakRef<Mob>& w) { return !w.valid(); }),
                   members_.end());
    const ProgressionConfig* cfg = Mob::config();
    int have = static_cast<int>(members_.size());
    bool capped = have >= count;
    if (cfg) {
        // The awake cap matters only to an awake group, since a sleeping one adds no awake mob.
        capped = capped || alive_in_region(this) >= cfg->mobs_max_alive ||
                 (awake_ && awake_in_region(this) >= cfg->mobs_max_awake);
    }
    if (capped) {
        // Retry only while the group is short. A full group needs no timer, as the next death
        // schedules its own.
        if (have < count) schedule_(RETRY);
        return;
    }
    auto [lo, hi] = level_bounds();
    int lvl = std::uniform_int_distribution<int>(lo, hi)(rng_);
    auto mob = create_mob(*d, lvl);
    float a = std::uniform_real_distribution<float>(0.0f, 6.2831853f)(rng_);
    // The square root spreads mobs evenly over the disc instead of crowding the centre. With
    // radius 5, a draw of 0.25 gives 2.5, and that inner circle holds exactly a quarter of the
    // area.
    float r = radius * std::sqrt(std::uniform_real_distribution<float>(0.0f, 1.0f)(rng_));
    mob->set_position(glm::vec3(std::cos(a) * r, 0.0f, std::sin(a) * r));
    mob->set_rotation(glm::vec3(0.0f, std::uniform_real_distribution<float>(0.0f, 6.2831853f)(rng_), 0.0f));
    mob->target = dynamic_cast<Node3D*>(foe::local_player(this));
    mob->appear_in_mist = mist;
    // Seeding from the spawner's generator makes the mob's own draws follow from the spawner's
    // seed.
    mob->rng().seed(rng_());
    mob->died.connect(this, &MobSpawner::on_died_);
    // Done before add_child, so a mob born into a sleeping group enters the scene already asleep.
    if (!awake_) {
        mob->set_process(false);
        mob->set_physics_process(false);
        mob->hide();
    }
    Mob* m = add_child(std::move(mob));
    members_.emplace_back(m);
}

void MobSpawner::on_died_(Mob* mob) {
    // The dead mob is matched by pointer because its object still exists while this handler runs.
    members_.erase(std::remove_if(members_.begin(), members_.end(),
                                  [&](const WeakRef<Mob>& w) { return !w.valid() || w.get() == mob; }),
                   members_.end());
    const MobDef* d = def_();
    double lo = d ? d->respawn_seconds.first : RETRY;
    double hi = d ? d->respawn_seconds.second : RETRY;
    // The distribution requires its lower bound first, so a reversed pair in the data is put in
    // order.
    if (hi < lo) std::swap(lo, hi);
    schedule_(lo == hi ? lo : std::uniform_real_distribution<double>(lo, hi)(rng_));
}

void MobSpawner::process(double delta) {
    check_in_ -= delta;
    if (check_in_ > 0.0) return;
    check_in_ = CHECK_EVERY;
    sleep_check_();
}

void MobSpawner::sleep_check_() {
    bool on = false;
    // On a guest the group always counts as out of reach, so its mobs are put to sleep.
    if (!mob_net::is_guest()) {
        glm::vec3 me = global_position();
        if (auto* p = dynamic_cast<Node3D*>(foe::local_player(this)))
            on = glm::length(p->global_position() - me) < sleep_distance;
        // The online query runs only when the local player is not close enough, and lets another
        // player keep the group awake.
        if (!on) on = mob_net::someone_near(me, sleep_distance);
    }
    if (on != awake_) set_awake_(on);
}

void MobSpawner::set_awake_(bool on) {
    awake_ = on;
    for (Mob* m : members()) {
        m->set_process(on);
        m->set_physics_process(on);
        m->set_visible(on);
    }
}

void MobSpawner::on_season_() {
    if (in_season_()) {
        // Asking for the full count is fine with survivors present, because spawn_attempt stops at
        // the cap.
        for (int i = 0; i < count; ++i) spawn_attempt(true);
        return;
    }
    // members() returns a copy, so the loop does not depend on members_ staying unchanged.
    for (Mob* m : members()) m->vanish();
    members_.clear();
}

}  // namespace virla
