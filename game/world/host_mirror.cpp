/*
 * Keeps one set of mobs in step between the host and its guests. Each frame process() asks the
 * link for the current role: a host runs countdowns that send the clock and snapshots, a guest
 * drops copies no longer reported. Received events enter through the on_ handlers, which check
 * role or sender, parse with MobWire, clamp what they apply and count what they refuse. Two maps
 * keyed by the same net ids tie it together: own_ holds the mobs simulated here, puppets_ the
 * copies. The developer mirror feeds the local snapshot straight into the guest path.
 */
#include "game/world/host_mirror.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "core/defs/mob_def.h"
#include "core/defs/progression_config.h"
#include "core/rules/bosses.h"
#include "core/rules/character_state.h"
#include "core/rules/peer_bounds.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/scene/node3d.h"
#include "engine/scene/scene_tree.h"
#include "game/mobs/mob.h"
#include "game/mobs/mob_foe.h"
#include "game/mobs/mob_net.h"
#include "game/mobs/mob_night.h"
#include "game/mobs/mob_spawner.h"
#include "game/scenery/weather.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/online.h"
#include "game/services/world_clock.h"
#include "game/world/birthday_party.h"

namespace virla {

namespace {

uint64_t fnv1a_(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

const ProgressionConfig* cfg_() {
    auto* reg = DataRegistry::instance;
    return reg ? reg->progression.get() : nullptr;
}

// Frame times do not add up to a period exactly: a countdown within this of zero is due.
constexpr double EPSILON = 1e-6;

// Whether a countdown ran out; if so it starts its next period, keeping the cadence (a long
// frame does not bring a burst of catch-up periods).
bool due_(double& left, double period) {
    // With a period of 0.25, a countdown at -0.05 restarts at 0.20 and keeps the beat. At -0.60
    // adding a period still leaves -0.35, so the missed periods are dropped and a full 0.25
    // starts.
    if (left > EPSILON) return false;
    left += period;
    if (left <= EPSILON) left = period;
    return true;
}

glm::vec3 vec_(const MobWire::Point& p) {
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

}  // namespace

HostMirror::Link HostMirror::session() {
    Link l;
    l.hosting = [] { return Online::get().is_host(); };
    l.guest = [] { return Online::get().is_guest(); };
    l.send = [](const std::string& event, const Json& data) { Online::get().send_event(event, data); };
    l.character_of = [](const std::string& user) -> const Json* {
        const auto& records = Online::get().characters();
        auto it = records.find(user);
        return it == records.end() ? nullptr : &it->second;
    };
    l.host_id = [] { return Online::get().host_id(); };
    l.own_id = [] { return Online::get().account_id(); };
    l.events = &Online::get();
    return l;
}

HostMirror::HostMirror(Link link, std::string name) : Node(std::move(name)), link_(std::move(link)) {}

HostMirror::~HostMirror() {
    // The hooks in mob_net::mirror are global, so only the instance that installed them clears
    // them. After exit_tree() mirror_ is already empty and nothing happens here.
    if (mirror_) mob_net::mirror = {};
}

void HostMirror::enter_tree() {
    Node::enter_tree();
    if (!link_.events) return;
    using Fn = void (HostMirror::*)(const Json&, const std::string&);
    const std::pair<const char*, Fn> events[] = {{"mobs", &HostMirror::on_mobs}, {"clock", &HostMirror::on_clock},
                                                 {"hit", &HostMirror::on_hit},   {"fx", &HostMirror::on_fx},
                                                 {"shot", &HostMirror::on_shot}, {"hurt", &HostMirror::on_hurt}};
    // Leaving, a lost connection or the host leaving: the copies go at once.
    link_.events->session_ended.connect(this, [this] { leave(); });
    for (const auto& entry : events) {
        const Fn fn = entry.second;
        // The handler captures this, so its handle is kept for exit_tree() to unregister;
        // otherwise an event could reach a node that has left the tree.
        handles_.push_back(link_.events->on_event(entry.first, [this, fn](const Json& data, const std::string& sender) {
            (this->*fn)(data, sender);
        }));
    }
}

void HostMirror::exit_tree() {
    // Handlers go first, so that no late snapshot can make new copies after leave() has removed
    // the old ones.
    if (link_.events)
        for (int h : handles_) link_.events->off_event(h);
    handles_.clear();
    leave();
    if (mirror_) {
        mob_net::mirror = {};
        mirror_.reset();
    }
    Node::exit_tree();
}

std::string HostMirror::own_id_() const { return link_.own_id ? link_.own_id() : std::string(); }

void HostMirror::refuse_(const std::string& sender, const std::string& event) {
    // Each refusal counts, but the log gets one line per sender and event, so a peer that sends
    // bad data several times a second cannot flood it. Returning nothing lets handlers write
    // "return refuse_(...)" to count and stop in one statement.
    ++refusals_;
    if (warned_.insert({sender, event}).second)
        log::warning(strf("[online] %s mandó un \"%s\" fuera de lo permitido: lo recorto o lo ignoro", {sender, event}));
}

// ---------------------------------------------------------------- each frame

void HostMirror::process(double delta) {
    const bool host = link_.hosting && link_.hosting();
    const bool guest = link_.guest && link_.guest();
    if (host) host_tick_(delta);
    // The mirror has copies without being a guest, so it needs the same clean-up.
    if (guest || mirror_) drop_stale();
    if (mirror_) mirror_tick_(delta);
    // Catches the frame in which the guest role is lost, even if no session_ended signal came.
    // Running leave() twice is harmless, since the second call finds the maps already empty.
    if (was_guest_ && !guest) leave();
    was_guest_ = guest;
}

void HostMirror::host_tick_(double delta) {
    // The countdowns start at zero, so the first frame as host sends the clock and a snapshot and
    // retargets at once. The send function is called without a check: a link that can report
    // hosting must provide it.
    clock_left_ -= delta;
    if (due_(clock_left_, CLOCK_EVERY)) link_.send("clock", clock_event());
    mobs_left_ -= delta;
    mobs_since_ += delta;
    if (due_(mobs_left_, 1.0 / MOBS_HZ)) {
        Json data = Json::object();
        data["list"] = snapshot_list();
        const uint64_t sign = fnv1a_(data["list"].dump());
        // An unchanged list is sent again only a second after the last send, which at four ticks a
        // second is every fourth tick. EPSILON keeps a sum just short of 1.0 from slipping to the
        // next tick at 1.25. KEEPALIVE must stay well below PUPPET_TIMEOUT, or guests would let
        // copies of motionless mobs vanish between sends.
        if (!sent_once_ || sign != mobs_sign_ || mobs_since_ >= KEEPALIVE - EPSILON) {
            sent_once_ = true;
            mobs_sign_ = sign;
            mobs_since_ = 0.0;
            link_.send("mobs", data);
        }
    }
    retarget_left_ -= delta;
    if (due_(retarget_left_, RETARGET_EVERY)) retarget();
}

void HostMirror::mirror_tick_(double delta) {
    mirror_left_ -= delta;
    if (!due_(mirror_left_, 1.0 / MOBS_HZ)) return;
    // The payload has the same shape as a received "mobs" event, so the test runs the parsing and
    // copying that a guest uses.
    Json data = Json::object();
    data["list"] = snapshot_list();
    apply_mobs(data, *mirror_);
}

// ---------------------------------------------------------------- host

Json HostMirror::snapshot_list() {
    Json list = Json::array();
    if (!tree()) return list;
    // Entries whose mob has been freed are dropped here, which keeps own_ from growing as mobs
    // come and go.
    for (auto it = own_.begin(); it != own_.end();) it = it->second.get() ? std::next(it) : own_.erase(it);
    for (Node* n : tree()->group_members("mobs")) {
        auto* m = dynamic_cast<Mob*>(n);
        // Copies are left out: otherwise the mirror would take its own copies for mobs to be
        // copied again.
        if (!m || m->puppet || !m->is_visible_in_tree()) continue;
        // Zero means no id yet. An id stays with its mob for life, and the counter is static, so a
        // second HostMirror in the same run continues the numbering instead of reusing ids.
        if (m->net_id == 0) m->net_id = ++next_net_;
        own_[m->net_id] = m;
        list.push_back(m->net_state());
    }
    return list;
}

Json HostMirror::clock_event() const {
    Json j = Json::object();
    WorldClock* clock = WorldClock::instance;
    j["t"] = clock ? clock->time_of_day : 0.0;
    j["v"] = clock ? clock->speed : 1.0;
    // Whether the host is in the birthday area, and in which mode.
    j.update(BirthdayParty::clock_fields());
    // Without a weather node the "w" key is left out; on_clock() changes the guest's weather only
    // when that value is present.
    if (Weather* w = Weather::instance) {
        j["w"] = w->state;
        j["o"] = w->overcast;
        j["r"] = w->rain;
        j["m"] = w->mist;
    }
    return j;
}

void HostMirror::retarget() {
    if (!tree()) return;
    std::vector<Node3D*> players;
    if (auto* me = dynamic_cast<Node3D*>(foe::local_player(this))) players.push_back(me);
    for (Node* n : tree()->group_members("remote_players"))
        if (auto* r = dynamic_cast<Node3D*>(n); r && r->is_inside_tree()) players.push_back(r);
    // With a single player there is no choice to make, so targets stay as they are.
    if (players.size() < 2) return;
    for (Node* n : tree()->group_members("mobs")) {
        auto* m = dynamic_cast<Mob*>(n);
        if (!m || m->puppet || m->is_dead()) continue;
        // Mobs in any other state keep the target they have, so a fight is not pulled over to
        // whoever steps closer.
        if (m->state != Mob::State::IDLE && m->state != Mob::State::WANDER) continue;
        const glm::vec3 at = m->global_position();
        Node3D* best = nullptr;
        float best_d = std::numeric_limits<float>::infinity();
        for (Node3D* p : players) {
            const float d = glm::distance(p->global_position(), at);
            // The strict comparison gives a tie to the earlier entry, and the local player is
            // listed first.
            if (d < best_d) {
                best_d = d;
                best = p;
            }
        }
        m->target = best;
    }
}

// The ids come from other players, so an unknown one, a freed mob and a copy all give null and
// callers need a single check.
Mob* HostMirror::own_mob(int64_t net_id) const {
    auto it = own_.find(net_id);
    Mob* m = it == own_.end() ? nullptr : it->second.get();
    return m && !m->puppet ? m : nullptr;
}

Node3D* HostMirror::avatar_of_(const std::string& user_id) const {
    if (!tree() || user_id.empty()) return nullptr;
    for (Node* n : tree()->group_members("remote_players"))
        if (foe::account_of(n) == user_id) return dynamic_cast<Node3D*>(n);
    return nullptr;
}

std::optional<HostMirror::Reach> HostMirror::reach_of_(const std::string& user_id) {
    auto* reg = DataRegistry::instance;
    const Json* record = link_.character_of ? link_.character_of(user_id) : nullptr;
    if (!reg || !reg->progression || !record) return std::nullopt;
    // The dumped record is the cache key: repeated hits with the same record skip rebuilding the
    // character, while a changed record, such as after a level up, gives a new reach. Each user
    // has one entry, which the newer record overwrites. A record that from_peer() rejects is not
    // cached and gives no reach, so the hit or burn is refused.
    std::string text = record->dump();
    auto cached = reach_cache_.find(user_id);
    if (cached != reach_cache_.end() && cached->second.first == text) return cached->second.second;
    ErrorList errors;
    CharacterPtr c = CharacterState::from_peer(*record, *reg->progression, reg->items, errors);
    if (!c) return std::nullopt;
    Reach r;
    r.blow = PeerBounds::best_blow(*reg->progression, *c, reg->skills);
    r.burn_mult = PeerBounds::burn_mult(*reg->progression, *c, reg->skills);
    reach_cache_[user_id] = {std::move(text), r};
    return r;
}

// Applies a guest's hit to the real mob. The reported damage is only a request: the limit comes
// from the sender's character record, and without a usable record the hit is refused altogether.
void HostMirror::on_hit(const Json& data, const std::string& sender) {
    if (!(link_.hosting && link_.hosting())) return;
    auto hit = MobWire::read_hit(data);
    if (!hit) return refuse_(sender, "hit");
    Mob* m = own_mob(hit->n);
    // The mob may have died or gone while the hit was on its way, so this is dropped without
    // counting as a refusal.
    if (!m || m->is_dead()) return;
    auto reach = reach_of_(sender);
    if (!reach) return refuse_(sender, "hit");
    const int64_t most = PeerBounds::blow_on(reach->blow, m->damage_taken_mult);
    int64_t amount = hit->d;
    // Too much damage is cut, not thrown away: with a limit of 120, a reported 500 counts one
    // refusal and deals 120.
    if (amount > most) {
        refuse_(sender, "hit");
        amount = most;
    }
    // The sender's avatar becomes the attacker; it is null when that player has none in the tree.
    m->take_damage(amount, avatar_of_(sender));
}

void HostMirror::on_fx(const Json& data, const std::string& sender) {
    if (!(link_.hosting && link_.hosting())) return;
    auto fx = MobWire::read_effect(data);
    if (!fx) {
        // Another kind of effect is nothing to refuse: it does nothing.
        if (!data.is_object() || !data.contains("k") || data["k"] == "slow" || data["k"] == "burn")
            refuse_(sender, "fx");
        return;
    }
    Mob* m = own_mob(fx->n);
    if (!m || m->is_dead()) return;
    auto* reg = DataRegistry::instance;
    const ProgressionConfig* cfg = cfg_();
    if (!reg || !cfg) return;
    if (fx->k == "slow") {
        // A slow needs no character record, since its limits come from the configuration and
        // skills alone. Any value changed by the clamping counts as one refusal, and the slow is
        // still applied with the clamped values.
        const double mult = std::clamp(fx->a, 0.0, 1.0);
        const double seconds = std::min(fx->s, PeerBounds::longest_slow(*cfg, reg->skills));
        if (mult != fx->a || seconds != fx->s) refuse_(sender, "fx");
        m->apply_slow(mult, seconds, Color(fx->c[0], fx->c[1], fx->c[2], 1.0f));
        return;
    }
    auto reach = reach_of_(sender);
    if (!reach) return refuse_(sender, "fx");
    const int64_t most = PeerBounds::burn_tick(PeerBounds::blow_on(reach->blow, m->damage_taken_mult), reach->burn_mult);
    // With a limit of 12, a request of 15.7 floors to 15, is cut to 12 and counts as refused,
    // while 12.6 floors to 12 and passes. Negative amounts become 0. The comparison is made in
    // double before the cast, because converting a value too large for int64_t is undefined.
    const double wanted = std::floor(std::max(0.0, fx->a));
    const int64_t tick = wanted >= static_cast<double>(most) ? most : static_cast<int64_t>(wanted);
    const double seconds = std::min(fx->s, PeerBounds::longest_burn(*cfg, reg->skills));
    if (wanted > static_cast<double>(most) || seconds != fx->s) refuse_(sender, "fx");
    m->apply_burn(tick, seconds);
}

// ---------------------------------------------------------------- guest

MobWire::Rules HostMirror::rules_() const {
    MobWire::Rules r;
    const ProgressionConfig* cfg = cfg_();
    // A species missing from the local registry yields no level range, as there is nothing to
    // check its level against.
    r.levels = [](const std::string& species) -> std::optional<std::pair<int64_t, int64_t>> {
        auto* reg = DataRegistry::instance;
        auto d = reg ? reg->mobs.get(species) : nullptr;
        if (!d) return std::nullopt;
        return std::pair<int64_t, int64_t>{d->level_range.first, d->level_range.second};
    };
    if (cfg) {
        r.rank_bonus = PeerBounds::largest_rank_bonus(*cfg);
        r.boss_level_cap = cfg->max_level;
        // A cap of zero or less in the configuration leaves the default of MobWire::Rules in
        // place; DEFAULT_CAP serves only when there is no configuration.
        if (cfg->mobs_max_alive > 0) r.max_entries = static_cast<std::size_t>(cfg->mobs_max_alive);
    } else {
        r.max_entries = DEFAULT_CAP;
    }
    return r;
}

void HostMirror::on_mobs(const Json& data, const std::string& sender) {
    if (link_.hosting && link_.hosting()) return;
    const std::string host = link_.host_id ? link_.host_id() : std::string();
    if (!host.empty() && sender != host) return refuse_(sender, "mobs");
    // Remembered because on_hurt() falls back on it when the link cannot name the host.
    host_id_ = sender;
    // A snapshot with unusable entries counts as one refusal however many there are, and its
    // usable entries have been applied by then.
    if (apply_mobs(data) > 0) refuse_(sender, "mobs");
}

int HostMirror::apply_mobs(const Json& data, const glm::vec3& offset) {
    Node* player = foe::local_player(this);
    // Copies are placed beside the local player in the tree, so snapshots do nothing until that
    // player exists. The next ones make the copies then.
    if (!player || !tree()) return 0;
    Node* holder = player->parent() ? player->parent() : player;
    const MobWire::Rules rules = rules_();
    int skipped = 0;
    const std::vector<MobWire::Entry> entries = MobWire::read_mobs(data, rules, &skipped);
    for (const MobWire::Entry& e : entries) {
        // The checked entry is written back to JSON, so apply_net() gets what passed the rules and
        // not the payload as received.
        Json raw = MobWire::write_entry(e);
        Mob* m = puppet(e.n);
        if (!m) {
            // A mob first heard of when already dead gets no copy.
            if (e.s && *e.s == MobWire::DEAD) continue;
            // The cap stops new copies only. The loop goes on, so later entries still update
            // copies that exist.
            if (puppets_.size() >= rules.max_entries) continue;
            m = make_puppet_(e, holder, offset);
            if (!m) continue;
        }
        m->apply_net(raw, offset);
    }
    return skipped;
}

Mob* HostMirror::make_puppet_(const MobWire::Entry& e, Node* holder, const glm::vec3& offset) {
    auto* reg = DataRegistry::instance;
    auto def = reg ? reg->mobs.get(e.m) : nullptr;
    if (!def) return nullptr;
    const ProgressionConfig* cfg = cfg_();
    std::unique_ptr<Mob> made;
    bool boss = false;
    if (!e.k.empty() && def->has_boss() && cfg) {
        auto rank = cfg->boss_ranks.find(e.k);
        if (rank != cfg->boss_ranks.end() && rank->second) {
            // The level travels with the rank's bonus in it; the stats add it once more.
            const int64_t base = std::max<int64_t>(1, e.l - rank->second->level_bonus);
            auto st = Bosses::stats(*cfg, e.k, def->hp_base, def->dmg_base, def->armor_base, base, MobNight::active,
                                    def->spell_dmg_mult);
            if (st) {
                made = MobSpawner::create_mob(*def, st->level);
                made->make_boss(e.k, *st, *def);
                if (MobNight::active) made->night = true;
                boss = true;
            }
        }
    }
    // Also the way out for an unknown rank, a species without a boss form or missing stats: the
    // copy is then an ordinary mob at the level sent.
    if (!made) made = MobSpawner::create_mob(*def, e.l);
    // Marked as a copy, numbered and placed before add_child(), so it never enters the tree
    // looking like an own mob.
    made->puppet = true;
    made->net_id = e.n;
    made->set_position((e.p ? vec_(*e.p) : glm::vec3(0.0f)) + offset);
    if (e.r) made->set_rotation(glm::vec3(0.0f, static_cast<float>(*e.r), 0.0f));
    Mob* m = holder->add_child(std::move(made));
    puppets_[e.n] = m;
    // Announced last, when the copy is in the tree and puppet() can find it.
    if (boss && EventBus::instance) EventBus::instance->boss_spawned.emit(m);
    return m;
}

Mob* HostMirror::puppet(int64_t net_id) const {
    auto it = puppets_.find(net_id);
    return it == puppets_.end() ? nullptr : it->second.get();
}

void HostMirror::drop_stale() {
    for (auto it = puppets_.begin(); it != puppets_.end();) {
        Mob* m = it->second.get();
        if (!m) {
            it = puppets_.erase(it);
        } else if (!m->is_dead() && m->net_seen > PUPPET_TIMEOUT) {
            m->vanish();
            it = puppets_.erase(it);
        } else {
            ++it;
        }
    }
}

void HostMirror::leave() {
    // The copies are freed through the queue because leave() can run from a signal or in the
    // middle of a frame.
    for (auto& [id, ref] : puppets_)
        if (Mob* m = ref.get()) m->queue_free();
    puppets_.clear();
    host_place_.clear();
    host_id_.clear();
    if (Weather* w = Weather::instance) w->follow.reset();
}

void HostMirror::on_clock(const Json& data, const std::string& sender) {
    if (link_.hosting && link_.hosting()) return;
    const std::string host = link_.host_id ? link_.host_id() : std::string();
    if (!host.empty() && sender != host) return refuse_(sender, "clock");
    auto c = MobWire::read_clock(data);
    if (!c) return refuse_(sender, "clock");
    if (WorldClock* clock = WorldClock::instance) {
        // Fields the host did not send leave the local value as it is.
        if (c->t) clock->time_of_day = *c->t;
        if (c->v) clock->speed = *c->v;
    }
    if (Weather* w = Weather::instance; w && c->w) {
        w->state = static_cast<int>(*c->w);
        // Overcast, rain and mist, in that order. While follow is set the weather takes the host's
        // values; leave() clears it.
        w->follow = glm::vec3(static_cast<float>(c->o), static_cast<float>(c->r), static_cast<float>(c->m));
    }
    if (c->in != host_place_) host_place_ = c->in;
}

void HostMirror::on_shot(const Json& data, const std::string& sender) {
    if (link_.hosting && link_.hosting()) return;
    const std::string host = link_.host_id ? link_.host_id() : host_id_;
    if (!host.empty() && sender != host) return refuse_(sender, "shot");
    auto shot = MobWire::read_shot(data);
    if (!shot) return refuse_(sender, "shot");
    // A shot from a mob that has no copy here has nothing to show and is dropped without a
    // refusal.
    if (Mob* m = puppet(shot->n)) m->show_shot(shot->k, vec_(shot->p));
}

int64_t HostMirror::mob_blow_(const Mob* m) const {
    // The result is an upper limit for on_hurt(), so it takes the largest of the copy's own damage
    // and the night values for its level, for both blows and spells. Without a configuration or
    // definition the copy's own values have to do.
    int64_t most = std::max(m->damage, m->spell_damage);
    const ProgressionConfig* cfg = cfg_();
    const MobDef* d = m->def();
    if (!cfg || !d) return most;
    // The host may be at night while this copy is not.
    if (m->is_boss()) {
        auto rank = cfg->boss_ranks.find(m->boss_rank);
        if (rank != cfg->boss_ranks.end() && rank->second) {
            auto st = Bosses::stats(*cfg, m->boss_rank, d->hp_base, d->dmg_base, d->armor_base,
                                    std::max<int64_t>(1, m->level - rank->second->level_bonus), true,
                                    d->spell_dmg_mult);
            if (st) most = std::max({most, st->dmg, st->spell_dmg});
        }
    } else {
        most = std::max({most, d->dmg_at(*cfg, m->level, true), d->spell_dmg_at(*cfg, m->level, true)});
    }
    return most;
}

void HostMirror::on_hurt(const Json& data, const std::string& sender) {
    const std::string host = link_.host_id ? link_.host_id() : std::string();
    const std::string from = host.empty() ? host_id_ : host;
    // Stricter than the snapshots: while no host is known, by the link or from an earlier
    // snapshot, no blow is accepted.
    if (from.empty() || sender != from) return refuse_(sender, "hurt");
    auto hurt = MobWire::read_hurt(data);
    if (!hurt) return refuse_(sender, "hurt");
    // A blow meant for another player is normal traffic, not a refusal.
    if (hurt->to != own_id_()) return;
    Node* player = foe::local_player(this);
    if (!player) return;
    Mob* attacker = hurt->n > 0 ? puppet(hurt->n) : nullptr;
    // The limit is that of the attacking copy. If there is none, it is the hardest blow of any
    // known mob at the highest level. Without a registry it stays 0, so any positive damage is cut
    // to nothing and counted.
    int64_t most = 0;
    if (attacker) {
        most = mob_blow_(attacker);
    } else if (auto* reg = DataRegistry::instance; reg && reg->progression) {
        most = PeerBounds::hardest_mob_blow(*reg->progression, reg->mobs, reg->progression->max_level);
    }
    int64_t amount = hurt->d;
    if (amount > most) {
        refuse_(sender, "hurt");
        amount = most;
    }
    foe::hurt(player, amount, attacker);
}

// ---------------------------------------------------------------- developer mirror

void HostMirror::start_mirror(const glm::vec3& offset) {
    // Setting the offset is what turns the mirror on: process() checks it each frame, and the zero
    // countdown makes the first copies on the next one.
    mirror_ = offset;
    mirror_left_ = 0.0;
    Online::get().hosting = true;
    log::info(strf("[online] prueba espejo: títeres corridos %s",
                   {strf("(%s, %s, %s)", {offset.x, offset.y, offset.z})}));
    // The hooks are global and could outlive this node, so they hold a weak reference and do
    // nothing once it is gone.
    WeakRef<HostMirror> self(this);
    // A copy carries the net id of the mob it shows, so a hit on the copy finds the real mob in
    // own_. The damage then shows on the copy with the next snapshot.
    mob_net::mirror.hit = [self](int64_t net_id, int64_t amount) {
        HostMirror* me = self.get();
        Mob* m = me ? me->own_mob(net_id) : nullptr;
        if (m) m->take_damage(amount, foe::local_player(me));
    };
    mob_net::mirror.effect = [self](int64_t net_id, const std::string& kind, double amount, double seconds,
                                    const Color& tint) {
        HostMirror* me = self.get();
        Mob* m = me ? me->own_mob(net_id) : nullptr;
        if (!m) return;
        if (kind == "slow") m->apply_slow(amount, seconds, Color(tint.r, tint.g, tint.b, 1.0f));
        else if (kind == "burn") m->apply_burn(static_cast<int64_t>(amount), seconds, foe::local_player(me));
    };
}

}  // namespace virla
