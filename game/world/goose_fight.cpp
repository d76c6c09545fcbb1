// The fighting half of the goose event: the waves, the goose boss's turns, its four
// telegraphed abilities and their landings, rage, tiredness and the frenzy of its body.
#include <algorithm>
#include <cmath>

#include "core/defs/mob_def.h"
#include "core/defs/progression_config.h"
#include "core/rules/goose.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/render/mesh.h"
#include "engine/render/nodes.h"
#include "engine/render/particles.h"
#include "engine/scene/scene_tree.h"
#include "game/camera/game_camera.h"
#include "game/mobs/boss_director.h"
#include "game/mobs/combat_text.h"
#include "game/mobs/mob.h"
#include "game/mobs/mob_fx.h"
#include "game/mobs/mob_spawner.h"
#include "game/mobs/projectile.h"
#include "game/player/player.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/player/remote_peer.h"
#include "game/services/online.h"
#include "game/vfx/fx_kit.h"
#include "game/vfx/one_shot_fx.h"
#include "game/world/goose_corral.h"
#include "game/world/goose_event.h"
#include "game/world/goose_frenzy.h"

namespace virla {

namespace {

constexpr float TAU = 6.2831853f;

// Two decimals are enough for a spot on the ground: 3.14159 becomes 3.14. The boss's own machine
// plays abilities from the same rounded points it sends, so both sides read equal numbers.
double r2(double v) { return std::round(v * 100.0) / 100.0; }
Json point_json(const glm::vec3& p) { return Json::array({r2(p.x), r2(p.y), r2(p.z)}); }

glm::vec3 flat(const glm::vec3& v) { return glm::vec3(v.x, 0.0f, v.z); }

// Moves each channel the fraction f of its way to white and leaves alpha alone: with f = 0.35 a
// channel of 0.6 becomes 0.6 + 0.4 * 0.35 = 0.74.
Color lightened(const Color& c, float f) {
    return Color(c.r + (1.0f - c.r) * f, c.g + (1.0f - c.g) * f, c.b + (1.0f - c.b) * f, c.a);
}

void shake(Player* p, float strength) {
    if (p && p->camera) p->camera->shake(strength);
}

// Accepts null, so the result of a weak reference can be passed straight in. A mob waiting for
// deletion counts as gone although its pointer still works.
bool alive(const Mob* m) { return m && !m->is_dead() && !m->is_queued_for_deletion(); }

// The charge's run: moves the boss along its line (unless it is a mirrored copy) and tests
// the local player against it at every step until it has been hit once.
class ChargeRun : public Node {
public:
    ChargeRun(GooseEvent* event, Mob* boss, Player* player, glm::vec3 from, glm::vec3 to, double seconds, int64_t damage)
        : Node("ChargeRun"), event_(event), boss_(boss), player_(player), from_(from), to_(to), seconds_(seconds),
          damage_(damage) {}

protected:
    void process(double delta) override {
        // Progress is a fraction of the whole run, capped at 1, so the last step puts the boss
        // exactly on to_ whatever the frame rate. The floor of 1e-3 avoids a division by zero
        // seconds.
        t_ = std::min(1.0, t_ + delta / std::max(seconds_, 1e-3));
        Mob* b = boss_.get();
        if (alive(b)) {
            // A puppet is not moved here; the hit test below then uses wherever the copy currently
            // stands.
            if (!b->puppet) b->set_global_position(glm::mix(from_, to_, static_cast<float>(t_)));
            Player* p = player_.get();
            if (!hit_ && p && !p->is_dead() &&
                Mob::ground_distance(p->global_position(), b->global_position()) <= b->hit_radius + 0.8f) {
                hit_ = true;
                p->take_damage(damage_, b);
                // The tiny x offset keeps normalize from dividing by zero when both ends are the
                // same point; the direction then comes out as +x.
                const glm::vec3 dir = glm::normalize(flat(to_ - from_) + glm::vec3(1e-6f, 0, 0));
                glm::vec3 side = glm::cross(dir, glm::vec3(0, 1, 0));
                // Throws the player out of the lane on the side they already stand on. For a run
                // along +z the cross product gives -x; a player at +x makes the dot product
                // negative, so the push flips to +x.
                if (glm::dot(side, flat(p->global_position() - b->global_position())) < 0.0f) side = -side;
                p->dash(side, 3.0f, 0.25f, false, nullptr, false, -side);
                shake(p, 0.4f);
            }
        }
        if (t_ >= 1.0) {
            // The crash is effects alone, the damage having come from contact during the run. It
            // plays for a boss that died on the way too, as long as it is still in the tree;
            // alive() here just picks the feather size.
            if (b && b->is_inside_tree()) {
                MobFx::shockwave(to_, 3.0f, GooseEvent::CHARGE_COLOR, 0.4f);
                MobFx::slam(to_, GooseEvent::CHARGE_CRASH);
                MobFx::impact(to_ + glm::vec3(0, 1.2f, 0), GooseEvent::CHARGE_COLOR, 2.2f);
                if (GooseEvent* e = event_.get(); e && e->arena())
                    FeatherBurst::spawn(e->arena(), to_ + glm::vec3(0, 1.0f, 0), 16, alive(b) ? 0.8f * MobFx::boss_size(b) : 1.0f);
            }
            queue_free();
            // queue_free removes the node later, so processing stops now to keep the ending from
            // playing twice.
            set_process(false);
        }
    }

private:
    // Weak, because the event, the boss or the player may be freed while the run is under way.
    WeakRef<GooseEvent> event_;
    WeakRef<Mob> boss_;
    WeakRef<Player> player_;
    glm::vec3 from_, to_;
    double seconds_;
    int64_t damage_;
    double t_ = 0.0;
    bool hit_ = false;
};

// The one egg mesh of every egg rain.
const MeshPtr& egg_mesh() {
    static MeshPtr mesh = [] {
        auto mat = StandardMaterial::make(Color(0.99f, 0.95f, 0.84f, 1.0f));
        mat->roughness = 0.35f;
        mat->rim_enabled = true;
        mat->rim = 0.4f;
        Surface s = primitives::sphere(0.55f, 1.5f, 12, 8);
        s.material = mat;
        return Mesh::from_surface(std::move(s));
    }();
    return mesh;
}

// One falling egg: hidden until its fall starts, then down to 0.4 m above its spot by its landing.
class FallingEgg : public MeshInstance3D {
public:
    FallingEgg(glm::vec3 spot, double delay) : MeshInstance3D("Egg"), spot_(spot), delay_(delay) {
        mesh = egg_mesh();
        set_visible(false);
    }
    // Called once, at delay_ seconds, while the egg is still in the tree; the damage and splash
    // are set by egg_rain_.
    std::function<void()> landed;

protected:
    void enter_tree() override { set_global_position(spot_ + glm::vec3(0, GooseEvent::EGG_DROP, 0)); }
    void process(double delta) override {
        age_ += delta;
        // A delay shorter than EGG_FALL starts the fall at once and squeezes it into the delay, so
        // the landing time holds either way.
        const double start = std::max(0.0, delay_ - GooseEvent::EGG_FALL);
        if (age_ >= start && !visible()) {
            set_visible(true);
            auto sp = FxKit::sparks(20, 0.35f, lightened(GooseEvent::EGG_COLOR, 0.35f), 0.2f);
            sp->set_name("Trail");
            CpuParticles3D* trail = add_child(std::move(sp));
            trail->set_emitting(true);
        }
        if (visible()) {
            // u runs from 0 to 1 over the fall. At u = 0.5 the squared drop is 0.25, a quarter of
            // the way down; at u = 1 the height is exactly 0.4 m and the egg has made one full
            // turn.
            const double u = std::clamp((age_ - start) / std::max(1e-3, delay_ - start), 0.0, 1.0);
            const float drop = static_cast<float>(u * u);  // quadratic ease-in
            set_global_position(spot_ + glm::vec3(0, GooseEvent::EGG_DROP + (0.4f - GooseEvent::EGG_DROP) * drop, 0));
            set_rotation(glm::vec3(0.0f, 0.0f, TAU * static_cast<float>(u)));
        }
        if (age_ >= delay_) {
            // Stops processing before the callback, so landed cannot run again while the egg waits
            // to be freed.
            set_process(false);
            if (landed) landed();
            queue_free();
        }
    }

private:
    glm::vec3 spot_;
    double delay_;
    double age_ = 0.0;
};

}  // namespace

double GooseEvent::roll_() {
    // A roll function set from outside replaces the generator, which makes the egg spots
    // repeatable. Its result is clamped below 1 to keep the same half-open range as the
    // distribution.
    if (roll) return std::clamp(roll(), 0.0, 0.999999);
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
}

// Pulls a point back to 1.5 m inside the fence along its own direction from the centre and keeps
// its height. A point at twice the limit has its ground offset halved; one within the limit is
// unchanged.
glm::vec3 GooseEvent::inside_arena(const glm::vec3& p) {
    glm::vec3 off = flat(p - GooseCorral::CENTER);
    const float lim = GooseCorral::RADIUS - 1.5f;
    const float len = glm::length(off);
    if (len > lim) off *= lim / len;
    return glm::vec3(GooseCorral::CENTER.x + off.x, p.y, GooseCorral::CENTER.z + off.z);
}

// Reads a point that may come from a message. Anything but an array of three finite numbers gives
// the arena's centre; otherwise the height is clamped to -10..30 and the ground position goes
// through inside_arena, so [0, 50, 0] is read with y = 30.
glm::vec3 GooseEvent::read_point(const Json& value) {
    if (!value.is_array() || value.size() != 3) return GooseCorral::CENTER;
    for (const Json& v : value)
        if (!v.is_number() || !std::isfinite(v.get<double>())) return GooseCorral::CENTER;
    const glm::vec3 p(value[0].get<float>(), std::clamp(value[1].get<float>(), -10.0f, 30.0f), value[2].get<float>());
    return inside_arena(p);
}

float GooseEvent::frenzy_level() const {
    GooseFrenzy* f = frenzy_.get();
    return f ? f->crazy : 0.0f;
}

// Does nothing without an arena, since the burst needs it as parent. A count below 1 still gives
// one feather, and a living boss scales the burst with its size.
void GooseEvent::feathers_(const glm::vec3& at, int count) {
    GooseCorral* a = arena_.get();
    if (!a) return;
    Mob* b = boss_.get();
    FeatherBurst::spawn(a, at, std::max(1, count), alive(b) ? 0.8f * MobFx::boss_size(b) : 1.0f);
}

// ---- waves

void GooseEvent::next_wave_() {
    const ProgressionConfig& c = cfg_();
    GooseCorral* a = arena_.get();
    DataRegistry* reg = DataRegistry::instance;
    // wave_ counts from 0 here and in the Goose rules; the note and the log add 1 for display.
    const int64_t size = Goose::wave_size(c, wave_);
    const int64_t forest = Goose::forest_count(c, wave_);
    Player* p = player_();
    if (a && reg) {
        const auto points = a->spawn_points(static_cast<int>(size));
        for (int64_t i = 0; i < size; ++i) {
            // The first `forest` places cycle through FOREST and the rest go by i % 3. With size 6
            // and forest 2: FOREST[0], FOREST[1], gallina, gansito, gansito, gallina.
            const std::string id = i < forest ? FOREST[static_cast<std::size_t>(i % 3)] : (i % 3 == 2 ? "gallina" : "gansito");
            auto def = reg->mobs.get(id);
            if (!def) {
                log::warning(strf("[goose] falta el mob '%s' en data/mobs.json", {id}));
                continue;
            }
            auto mob = MobSpawner::create_mob(*def, level_());
            // The position is local to the corral the mob is about to join, so the centre is taken
            // off; home keeps the world point.
            mob->set_position(points[static_cast<std::size_t>(i)] - GooseCorral::CENTER);
            mob->home = points[static_cast<std::size_t>(i)];
            if (p) mob->target = p;
            Mob* m = a->add_child(std::move(mob));
            GooseFrenzy::attach(m);
            // on_killed_ empties this list to learn that the wave is over, so a mob missing from
            // it would not count towards the clear.
            alive_.push_back(m);
        }
    }
    phase = Phase::WAVES;
    note_(NOTE_WAVE, Json::array({wave_ + 1, c.goose_waves}));
    log::info(strf("[goose] oleada %d: %d enemigos (%d del bosque)", {wave_ + 1, size, forest}));
}

void GooseEvent::on_killed_(Node* node) {
    auto* mob = dynamic_cast<Mob*>(node);
    if (!mob) return;
    // The boss is not in alive_, so its death has to be caught before the lookup below.
    if (phase == Phase::BOSS && mob == boss_.get()) {
        win_();
        return;
    }
    auto it = std::find_if(alive_.begin(), alive_.end(), [&](const WeakRef<Mob>& w) { return w.get() == mob; });
    // Goslings called by the boss live in goslings_, not here, so their deaths end at this line.
    if (it == alive_.end()) return;
    alive_.erase(it);
    // Also drops mobs freed without a kill, which would otherwise keep the list from ever becoming
    // empty.
    std::erase_if(alive_, [](const WeakRef<Mob>& w) { return !w.valid(); });
    if (phase != Phase::WAVES || !alive_.empty()) return;
    // After this wave_ is the number of waves cleared: with goose_waves = 3 the third clear makes
    // it 3 and calls the boss instead of a pause.
    ++wave_;
    if (wave_ >= cfg_().goose_waves) {
        summon_boss_();
    } else {
        pause_left_ = cfg_().goose_pause;
        phase = Phase::PAUSE;
        note_(NOTE_CLEARED);
    }
}

// Jumps ahead from a wave or a pause and refuses in other phases, so a running boss fight is not
// started twice. The wave's mobs vanish and the list is emptied before the boss comes.
bool GooseEvent::skip_to_boss() {
    if (phase != Phase::PAUSE && phase != Phase::WAVES) return false;
    for (auto& m : alive_)
        if (Mob* mob = m.get(); alive(mob)) mob->vanish();
    alive_.clear();
    summon_boss_();
    return true;
}

void GooseEvent::summon_boss_() {
    BossDirector* d = BossDirector::instance;
    Mob* b = d ? d->summon("gansito", "boss", GooseCorral::CENTER + glm::vec3(0.0f, 0.0f, -6.0f), level_()) : nullptr;
    // Without a director or a boss the event is won on the spot, so it cannot hang waiting for a
    // death that will not come.
    if (!b) {
        win_();
        return;
    }
    if (Player* p = player_()) b->target = p;
    const ProgressionConfig& c = cfg_();
    boss_ = b;
    // Delayed callbacks capture this number and compare it when they fire, so anything left over
    // from an earlier fight does nothing in this one.
    ++fight_;
    _assembly_left = c.goose_assembly_every;
    _ability_left = c.goose_ability_every;
    // used_ picks the next ability and decides when the boss tires; calls_ feeds the assembly
    // size. Both restart with the fight, along with rage, burst and tiredness.
    used_ = 0;
    calls_ = 0;
    raged_ = false;
    frenzy_base_ = BOSS_FRENZY;
    burst_left_ = 0.0;
    tired_left_ = 0.0;
    find_frenzy_();
    phase = Phase::BOSS;
    note_(NOTE_BOSS);
    log::info("[goose] sale el Ganso Loco");
}

void GooseEvent::find_frenzy_() {
    frenzy_.reset();
    Mob* b = boss_.get();
    if (!b) return;
    // attach returns the modifier already on the boss or adds one. It gives null for a skeleton
    // that does not qualify, which frenzy_level and frenzy_step_ allow for.
    frenzy_ = GooseFrenzy::attach(b);
}

void GooseEvent::win_() {
    // The boss may be null here, because summon_boss_ also ends in a win when the summon fails.
    // fight_ stays the same, so callbacks still pending rely on their own checks that the boss is
    // alive.
    if (Mob* b = boss_.get(); b && b->is_inside_tree()) feathers_(b->global_position() + glm::vec3(0, 1.5f, 0), 40);
    for (auto& g : goslings_)
        if (Mob* m = g.get(); alive(m)) m->vanish();
    goslings_.clear();
    phase = Phase::WON;
    won_left_ = cfg_().goose_return_after;
    note_(NOTE_WON);
    if (EventBus::instance) EventBus::instance->goose_event_ended.emit(true);
    log::info("[goose] ganó");
}

// ---- the boss's turns

void GooseEvent::boss_step_(double delta) {
    // Order matters in this step. Tiredness runs out first, so the boss is awake before its turns
    // are tried, and the frenzy goes last, so it sees bursts set by the assembly, the ability or
    // the rage of the same step.
    if (tired_left_ > 0.0) {
        tired_left_ -= delta;
        if (tired_left_ <= 0.0) wake_();
    }
    _assembly_left -= delta;
    if (_assembly_left <= 0.0) _assembly();
    _ability_left -= delta;
    if (_ability_left <= 0.0) _boss_ability();
    rage_check_();
    frenzy_step_(delta);
}

void GooseEvent::_assembly() {
    const ProgressionConfig& c = cfg_();
    _assembly_left = c.goose_assembly_every;
    // Dead goslings go first, since the assembly size depends on how many are still alive.
    std::erase_if(goslings_, [](const WeakRef<Mob>& w) { return !alive(w.get()); });
    if (tired_left_ > 0.0) {
        // A tired boss puts the call off until one second after waking: with 4 s left the timer
        // becomes 5. calls_ is not raised, so the put-off call is not lost.
        _assembly_left = tired_left_ + 1.0;
        return;
    }
    const int64_t size = Goose::assembly_size(c, calls_, static_cast<int64_t>(goslings_.size()));
    ++calls_;
    Mob* b = boss_.get();
    if (size <= 0 || !alive(b)) return;
    b->play_once("SpellSummon");
    MobFx::cast(b, 1.4, GOOSE_COLOR, true);
    GooseCorral* a = arena_.get();
    DataRegistry* reg = DataRegistry::instance;
    auto def = reg ? reg->mobs.get("gansito") : nullptr;
    Player* p = player_();
    const glm::vec3 at = b->global_position();
    for (int64_t i = 0; a && def && i < size; ++i) {
        // Goslings stand in rings of six, each ring 1.2 m further out and turned half a place more
        // than the one before. Gosling 7 is in ring 1, place 1: the angle is 1.5 / 6 of a turn, 90
        // degrees, at 3.7 m, which puts it straight towards -z before the arena clamp.
        const int64_t ring = i / 6;
        const float th = TAU * (static_cast<float>(i % 6) + 0.5f * static_cast<float>(ring)) / 6.0f;
        const float dist = 2.5f + 1.2f * static_cast<float>(ring);
        const glm::vec3 point = inside_arena(at + glm::vec3(dist * std::cos(th), 0.0f, -dist * std::sin(th)));
        auto mob = MobSpawner::create_mob(*def, level_());
        mob->set_position(point - a->global_position());
        mob->home = point;
        if (p) mob->target = p;
        Mob* m = a->add_child(std::move(mob));
        GooseFrenzy::attach(m);
        goslings_.push_back(m);
        MobFx::pillar(m, GOOSE_COLOR);
        MobFx::shockwave(point, 1.6f, GOOSE_COLOR, 0.4f);
    }
    // Taking the larger value keeps a longer burst that is already running.
    burst_left_ = std::max(burst_left_, 1.2);
    feathers_(at + glm::vec3(0, 2.0f, 0), static_cast<int>(10 + 2 * size));
    CombatText::gain(b, strf("×%d", {size}), GOOSE_COLOR);
    note_(NOTE_ASSEMBLY);
    log::info(strf("[goose] asamblea %d: %d gansitos", {calls_, size}));
}

void GooseEvent::_boss_ability() {
    const ProgressionConfig& c = cfg_();
    Mob* b = boss_.get();
    // The wait until the next ability follows the boss's health share. A missing boss counts as
    // full health, and the floor of 1 avoids dividing by zero.
    const double frac = b ? static_cast<double>(b->hp) / static_cast<double>(std::max<int64_t>(1, b->max_hp)) : 1.0;
    _ability_left = Goose::ability_every(c, frac);
    if (tired_left_ > 0.0) {
        _ability_left = tired_left_ + 1.0;
        return;
    }
    Node3D* target = nullptr;
    // A remote player the boss is after comes first, otherwise the living local player. With no
    // target the turn is skipped without raising used_, so the same ability comes up again after
    // the wait set above.
    if (b && dynamic_cast<RemotePeer*>(b->target.get())) target = b->target.get();
    if (!target)
        if (Player* p = player_(); p && !p->is_dead()) target = p;
    if (!alive(b) || !target) return;
    const std::string ability = Goose::next_ability(used_);
    ++used_;
    // Uses the count with this ability included. The delay covers the warning and a whole charge
    // plus one second, so the boss does not drop in the middle of its run.
    if (Goose::tired_now(c, used_) && tree()) {
        const uint64_t fight = fight_;
        tree()->after(c.goose_warn_seconds + c.goose_charge_seconds + 1.0, this, [this, fight] {
            if (fight == fight_) tire_();
        });
    }
    const glm::vec3 start = b->global_position();
    Json ab{{"k", "ab"}, {"a", ability}};
    if (ability == "honk") {
        ab["at"] = point_json(start);
    } else if (ability == "charge") {
        const glm::vec3 aim = flat(target->global_position() - start);
        // A target within 0.1 m gives no usable direction, so the charge then goes towards -z.
        const glm::vec3 dir = glm::length(aim) > 0.1f ? glm::normalize(aim) : glm::vec3(0.0f, 0.0f, -1.0f);
        ab["from"] = point_json(start);
        // The run's length does not depend on the target's distance: with a length of 12 a target
        // 5 m away is overrun by 7 m, unless the arena's edge cuts the line short.
        ab["to"] = point_json(inside_arena(start + dir * static_cast<float>(c.goose_charge_length)));
    } else if (ability == "eggs") {
        const glm::vec3 t = target->global_position();
        Json spots = Json::array();
        // The first egg aims at the target itself and the others fall around it, so standing still
        // is punished.
        spots.push_back(point_json(inside_arena(t)));
        const int64_t n = c.goose_eggs_count - 1;
        for (int64_t j = 0; j < n; ++j) {
            // The angle is rolled before the distance, an order that matters when roll is supplied
            // from outside. Distances run from 2.5 to 6.5 m.
            const double r = roll_();
            const double d = 2.5 + 4.0 * roll_();
            // Each egg keeps its own slice of the circle and strays at most 0.6 of it. With n = 4,
            // j = 1 and r = 0.5 the angle is 1.3 / 4 of a turn, 117 degrees.
            const double ang = TAU * (static_cast<double>(j) + 0.6 * r) / static_cast<double>(std::max<int64_t>(1, n));
            spots.push_back(point_json(inside_arena(
                t + glm::vec3(static_cast<float>(d * std::cos(ang)), 0.0f, static_cast<float>(-d * std::sin(ang))))));
        }
        ab["spots"] = spots;
    }
    // The message carries all rolled and aimed points, so the receiver needs no dice of its own.
    // The local boss then plays the very same object.
    send_("goose", ab);
    play_ability(ab);
    log::info(strf("[goose] el Ganso Loco prepara: %s", {ability}));
}

void GooseEvent::play_ability(const Json& ab) {
    Mob* b = boss_.get();
    // The description may come from a message, so a dead boss, a wrong type or an unknown ability
    // name ends here, before last_ab_ or the boss is touched.
    if (!alive(b) || !ab.is_object()) return;
    auto a = ab.find("a");
    if (a == ab.end() || !a->is_string()) return;
    const std::string ability = a->get<std::string>();
    if (std::find(Goose::ABILITIES.begin(), Goose::ABILITIES.end(), ability) == Goose::ABILITIES.end()) return;
    last_ab_ = ab;
    const ProgressionConfig& c = cfg_();
    const double warn = c.goose_warn_seconds;
    const Color clear(1.0f, 1.0f, 1.0f, 0.0f);
    // Holds the boss back while the warning shows, so it stays near the telegraphed spot. The
    // colour is fully transparent.
    b->apply_slow(0.05, warn, clear);
    if (const std::string clip = spell_clip(ability); !clip.empty())
        b->play_once(clip);
    else
        burst_left_ = std::max(burst_left_, warn + 0.5);
    const uint64_t fight = fight_;
    SceneTree* t = tree();
    if (!t) return;
    if (ability == "honk") {
        // A missing key becomes a null Json, which read_point turns into the arena's centre.
        const glm::vec3 at = read_point(ab.contains("at") ? ab["at"] : Json());
        MobFx::zone(at, static_cast<float>(c.goose_honk_radius), warn, HONK_COLOR);
        MobFx::cast(b, warn, HONK_COLOR, true);
        t->after(warn, this, [this, fight, at] {
            if (fight == fight_) honk_land_(at);
        });
    } else if (ability == "charge") {
        const glm::vec3 from = read_point(ab.contains("from") ? ab["from"] : Json());
        const glm::vec3 to = read_point(ab.contains("to") ? ab["to"] : Json());
        GooseCorral* arena = arena_.get();
        DangerLine::spawn(arena ? static_cast<Node*>(arena) : this, from, to, 2.0f * b->hit_radius + 1.0f,
                          static_cast<float>(warn), CHARGE_COLOR);
        MobFx::zone(to, CHARGE_CRASH, warn + c.goose_charge_seconds, CHARGE_COLOR);
        MobFx::cast(b, warn, CHARGE_COLOR, false);
        // Stretches the slow over the run as well; ChargeRun sets the position directly, so the
        // slow does not hold the charge back.
        b->apply_slow(0.05, warn + c.goose_charge_seconds, clear);
        t->after(warn, this, [this, fight, from, to] {
            if (fight == fight_) charge_run_(from, to);
        });
    } else if (ability == "eggs") {
        std::vector<glm::vec3> spots;
        // Needs a name of its own: list is a reference and must have something that outlives this
        // line to refer to.
        const Json empty = Json::array();
        const Json& list = ab.contains("spots") && ab["spots"].is_array() ? ab["spots"] : empty;
        // A guest drops no more eggs than its own tuning throws.
        const std::size_t most = static_cast<std::size_t>(std::max<int64_t>(1, c.goose_eggs_count));
        for (std::size_t i = 0; i < list.size() && i < most; ++i) spots.push_back(read_point(list[i]));
        egg_rain_(spots);
    } else if (ability == "feathers") {
        MobFx::cast(b, warn, FEATHER_COLOR, true);
        t->after(warn, this, [this, fight] {
            if (fight == fight_) feather_ring_(0);
        });
        // The second ring comes 0.45 s after the first and flies through its gaps.
        t->after(warn + 0.45, this, [this, fight] {
            if (fight == fight_) feather_ring_(1);
        });
    }
}

// Lands where the warning was drawn, even if the boss has moved since. Effects and shake play for
// a dead or distant player too; the early return below limits the damage and the push to a living
// one within the radius.
void GooseEvent::honk_land_(const glm::vec3& at) {
    Mob* b = boss_.get();
    Player* p = player_();
    if (!alive(b) || !p) return;
    const ProgressionConfig& c = cfg_();
    const float r = static_cast<float>(c.goose_honk_radius);
    CombatText::gain(b, "¡HONK!", GOOSE_COLOR);
    const Color rings[3] = {Color(1, 1, 1, 1), HONK_COLOR, CHARGE_COLOR};
    for (int i = 0; i < 3; ++i) {
        // The rings grow over time: with r = 10 they reach 8, 10 and 12 m at 0, 0.12 and 0.24 s.
        // The hit test stays at r.
        const float rr = r * (0.8f + 0.2f * static_cast<float>(i));
        const Color col = rings[i];
        if (i == 0)
            MobFx::shockwave(at, rr, col, 0.5f);
        else if (tree())
            tree()->after(0.12 * i, this, [at, rr, col] { MobFx::shockwave(at, rr, col, 0.5f); });
    }
    MobFx::slam(at, r);
    const float bs = MobFx::boss_size(b);
    const glm::vec3 beak = at + glm::vec3(0, 2.0f * bs, 0);
    MobFx::impact(beak, GOOSE_COLOR, bs);
    if (tree()) {
        tree()->after(0.08, this, [beak, bs] { MobFx::impact(beak, Color(1, 1, 1, 1), 2.4f * bs); });
        tree()->after(0.18, this, [beak, bs] { MobFx::impact(beak, HONK_COLOR, 3.6f * bs); });
    }
    feathers_(at + glm::vec3(0, 1.5f, 0), 24);
    shake(p, 0.45f);
    if (p->is_dead() || Mob::ground_distance(p->global_position(), at) > r) return;
    p->take_damage(Goose::ability_damage(b->damage, c.goose_honk_mult), b);
    if (c.goose_honk_push > 0.0) {
        glm::vec3 away = flat(p->global_position() - at);
        // A player standing almost on the centre has no direction to be pushed in, so +z is used.
        away = glm::length(away) < 0.1f ? glm::vec3(0, 0, 1) : glm::normalize(away);
        p->dash(away, static_cast<float>(c.goose_honk_push), 0.3f, false, nullptr, false, -away);
    }
}

void GooseEvent::charge_run_(const glm::vec3& from, const glm::vec3& to) {
    Mob* b = boss_.get();
    if (!alive(b)) return;
    const ProgressionConfig& c = cfg_();
    CombatText::gain(b, "¡A LA CARGA!", GOOSE_COLOR);
    const glm::vec3 dir = flat(to - from);
    // Yaw 0 faces +z, so a run along +x gives a quarter turn. When both ends were clamped to the
    // same point the boss keeps its facing.
    if (glm::length(dir) > 1e-3f) b->set_rotation(glm::vec3(0.0f, std::atan2(dir.x, dir.z), 0.0f));
    MobFx::wind(b, glm::length(dir) > 1e-3f ? glm::normalize(dir) : glm::vec3(0, 0, -1), glm::length(dir),
                static_cast<float>(c.goose_charge_seconds));
    // The damage is fixed as the run starts, so later changes to the boss's damage do not alter
    // it.
    add_child(std::make_unique<ChargeRun>(this, b, player_(), from, to, c.goose_charge_seconds,
                                          Goose::ability_damage(b->damage, c.goose_charge_mult)));
}

void GooseEvent::egg_rain_(const std::vector<glm::vec3>& spots) {
    Mob* b = boss_.get();
    const ProgressionConfig& c = cfg_();
    const double warn = c.goose_warn_seconds;
    if (alive(b)) {
        MobFx::cast(b, warn, EGG_COLOR, true);
        CombatText::gain(b, "¡LLUVIA DE HUEVOS!", EGG_COLOR);
    }
    // Everything hangs under the arena when there is one, otherwise under the event itself.
    Node* holder = arena_.get() ? static_cast<Node*>(arena_.get()) : this;
    const float radius = static_cast<float>(c.goose_egg_radius);
    const double mult = c.goose_egg_mult;
    for (std::size_t i = 0; i < spots.size(); ++i) {
        const glm::vec3 spot = spots[i];
        // Eggs land one after another, 0.15 s apart: with a warning of 1.5 s the third one lands
        // at 1.8 s. The zone gets the same delay, so it ends as the egg arrives.
        const double delay = warn + 0.15 * static_cast<double>(i);
        MobFx::zone(spot, radius, delay, EGG_COLOR);
        auto* egg = holder->add_child(std::make_unique<FallingEgg>(spot, delay));
        WeakRef<GooseEvent> self(this);
        const uint64_t fight = fight_;
        // The event is held weakly because an egg under the arena may outlive it. holder can be a
        // plain pointer, since the egg is its child and runs this from its own process step.
        egg->landed = [self, fight, spot, radius, mult, holder] {
            GooseEvent* e = self.get();
            if (!e) return;
            MobFx::impact(spot + glm::vec3(0, 0.4f, 0), YOLK, 1.8f);
            MobFx::shockwave(spot, radius * 1.15f, YOLK, 0.45f);
            MobFx::slam(spot, radius);
            auto dust = FxKit::dust(12, 0.7f, YOLK);
            dust->set_name("Yolk");
            CpuParticles3D* d = holder->add_child(std::move(dust));
            d->set_global_position(spot + glm::vec3(0, 0.3f, 0));
            d->restart();
            if (SceneTree* t = e->tree()) {
                WeakRef<CpuParticles3D> dw(d);
                t->after(1.2, e, [dw] {
                    if (auto* x = dw.get()) x->queue_free();
                });
            }
            Mob* b = e->boss_.get();
            Player* p = e->player_();
            // The splash is shown regardless, but an egg from an earlier fight or a dead boss does
            // no harm.
            if (fight != e->fight_ || !alive(b) || !p || p->is_dead()) return;
            shake(p, 0.2f);
            if (Mob::ground_distance(p->global_position(), spot) <= radius)
                p->take_damage(Goose::ability_damage(b->damage, mult), b);
        };
    }
}

void GooseEvent::feather_ring_(int ring) {
    Mob* b = boss_.get();
    if (!alive(b)) return;
    const ProgressionConfig& c = cfg_();
    GooseCorral* a = arena_.get();
    Node* holder = a ? static_cast<Node*>(a) : this;
    const glm::vec3 point = b->global_position() + glm::vec3(0, 1.3f, 0);
    const int64_t n = std::max<int64_t>(1, c.goose_feather_count);
    const int64_t dmg = Goose::ability_damage(b->damage, c.goose_feather_mult);
    for (int64_t i = 0; i < n; ++i) {
        // Ring 1 is turned half a step: with n = 12 the first ring flies at 0, 30, 60 degrees and
        // so on, the second at 15, 45, 75.
        const float ang = TAU * (static_cast<float>(i) + 0.5f * static_cast<float>(ring)) / static_cast<float>(n);
        const glm::vec3 dir(std::sin(ang), 0.0f, std::cos(ang));
        auto* bolt = holder->add_child(std::make_unique<Projectile>());
        bolt->remote_hits = false;
        // Feathers start inside the body, at 0.6 of its hit radius, and the second point just sets
        // the outward direction.
        bolt->launch(point + dir * (0.6f * b->hit_radius), point + dir * 10.0f, dmg, b,
                     static_cast<float>(c.goose_feather_speed), 2.0f * GooseCorral::RADIUS, FEATHER_COLOR);
        bolt->as_feather(FEATHER_LENGTH);
    }
    // The shout and the big effects belong to the ability, so they play with the first ring and
    // are not repeated for the second.
    if (ring == 0) {
        const float bs = MobFx::boss_size(b);
        CombatText::gain(b, "¡PLUMAS FILOSAS!", FEATHER_COLOR);
        feathers_(point, 20);
        MobFx::moons(b, 3.5f * bs, 0.2f);
        MobFx::shockwave(point, 4.5f, FEATHER_COLOR, 0.5f);
        MobFx::impact(point, FEATHER_COLOR, 2.4f);
    }
}

// ---- rage, tiredness, frenzy

void GooseEvent::rage_check_() {
    Mob* b = boss_.get();
    // raged_ makes this happen once per fight, even if the boss's health rises above the limit and
    // falls again.
    if (!alive(b) || raged_) return;
    const double frac = static_cast<double>(b->hp) / static_cast<double>(std::max<int64_t>(1, b->max_hp));
    if (frac > cfg_().goose_rage_hp) return;
    raged_ = true;
    // Brings the next ability forward to at most 1.5 s away; one that is due sooner keeps its
    // time.
    _ability_left = std::min(_ability_left, 1.5);
    note_(NOTE_RAGE);
    send_("goose", Json{{"k", "rage"}});
    rage_fx_();
    log::info("[goose] se volvió loco");
}

void GooseEvent::rage_fx_() {
    Mob* b = boss_.get();
    // Set before the alive check. The base level stays raised for the rest of the fight, while the
    // burst on top lasts 2 s.
    frenzy_base_ = RAGE_FRENZY;
    burst_left_ = 2.0;
    if (!alive(b)) return;
    const glm::vec3 at = b->global_position();
    MobFx::shockwave(at, 7.0f, GOOSE_COLOR, 0.7f);
    MobFx::slam(at, 6.0f);
    MobFx::pillar(b, RAGE_COLOR, MobFx::boss_size(b));
    MobFx::beam(b, RAGE_COLOR, RAGE_BEAM);
    feathers_(at + glm::vec3(0, 2.0f, 0), 40);
    shake(player_(), 0.5f);
}

void GooseEvent::tire_() {
    Mob* b = boss_.get();
    // Runs from a delayed callback, so the fight may be over or the boss already resting by now.
    if (!alive(b) || phase != Phase::BOSS || tired_left_ > 0.0) return;
    const ProgressionConfig& c = cfg_();
    tired_left_ = c.goose_tired_seconds;
    // Both turns wait until at least one second after waking, and a longer wait is kept. Being
    // tired for 5 s makes each timer 6 or more.
    _ability_left = std::max(_ability_left, tired_left_ + 1.0);
    _assembly_left = std::max(_assembly_left, tired_left_ + 1.0);
    send_("goose", Json{{"k", "tired"}});
    tired_fx_();
    log::info(strf("[goose] el Ganso Loco se cansó (%s s)", {float_text(c.goose_tired_seconds)}));
}

// Shows the rest and opens the boss to extra damage, but leaves tired_left_ to be set elsewhere.
// wake_ undoes the damage factor and the aura, and it comes when that timer runs out.
void GooseEvent::tired_fx_() {
    Mob* b = boss_.get();
    if (!alive(b)) return;
    const ProgressionConfig& c = cfg_();
    const double secs = c.goose_tired_seconds;
    b->play_once("FallenIdle", secs);
    b->apply_slow(0.05, secs, Color(1.0f, 1.0f, 1.0f, 0.0f));
    b->damage_taken_mult = c.goose_tired_damage;
    b->dim_aura(TIRED_AURA);
    burst_left_ = 0.0;
    const float bs = MobFx::boss_size(b);
    Node* holder = arena_.get() ? static_cast<Node*>(arena_.get()) : this;
    auto dust = FxKit::dust(14, 1.1f, TIRED_DUST);
    dust->set_name("TiredDust");
    dust->system.ring_inner_radius = 0.4f * bs;
    dust->system.ring_radius = 0.9f * bs;
    CpuParticles3D* d = holder->add_child(std::move(dust));
    d->set_global_position(b->global_position() + glm::vec3(0, 0.3f, 0));
    d->restart();
    if (tree()) {
        WeakRef<CpuParticles3D> dw(d);
        // Held weakly, because the dust may already be gone together with its parent.
        tree()->after(1.6, this, [dw] {
            if (auto* x = dw.get()) x->queue_free();
        });
    }
    feathers_(b->global_position() + glm::vec3(0, bs, 0), 10);
    DizzyStars::spawn(holder, b, 1.1f * bs, 0.55f * bs, static_cast<float>(secs));
}

void GooseEvent::wake_() {
    // Cleared before the alive check, so the timer does not stay set when the boss died while
    // resting.
    tired_left_ = 0.0;
    Mob* b = boss_.get();
    if (!alive(b)) return;
    b->damage_taken_mult = 1.0;
    b->dim_aura(1.0f);
    burst_left_ = 1.0;
    CombatText::gain(b, "¡HONK!", GOOSE_COLOR);
    MobFx::shockwave(b->global_position(), 3.0f * MobFx::boss_size(b), GOOSE_COLOR, 0.5f);
    feathers_(b->global_position() + glm::vec3(0, 2.0f, 0), 16);
    log::info("[goose] el Ganso Loco se levantó");
}

// Finds the mirrored boss on a guest and remembers it. While the remembered one lives the search
// is skipped; otherwise the mob group is scanned for a living puppet boss, and null comes back
// until one appears.
Mob* GooseEvent::guest_boss_() {
    if (Mob* b = boss_.get(); alive(b)) return b;
    boss_.reset();
    if (!tree()) return nullptr;
    for (Node* n : tree()->nodes_in_group("mobs")) {
        auto* m = dynamic_cast<Mob*>(n);
        if (m && m->puppet && m->is_boss() && m->mob_id == "gansito" && alive(m)) {
            boss_ = m;
            // The guest's copy gets its own frenzy modifier here, since summon_boss_ did not set
            // one up for it.
            frenzy_ = GooseFrenzy::attach(m);
            frenzy_base_ = BOSS_FRENZY;
            return m;
        }
    }
    return nullptr;
}

void GooseEvent::frenzy_step_(double delta) {
    burst_left_ = std::max(0.0, burst_left_ - delta);
    // When visiting, tiredness is counted down here; otherwise boss_step_ does it. Letting both
    // run would wake the boss in half the time.
    if (visiting_ && tired_left_ > 0.0) {
        tired_left_ -= delta;
        if (tired_left_ <= 0.0) wake_();
    }
    GooseFrenzy* f = frenzy_.get();
    if (!f) return;
    // Tiredness beats a burst, and a burst beats the base level. This is just the goal;
    // GooseFrenzy eases the body towards it.
    f->crazy = tired_left_ > 0.0 ? 0.0f : (burst_left_ > 0.0 ? 1.0f : frenzy_base_);
}

}  // namespace virla
