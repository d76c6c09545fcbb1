/*
 * Draws the effects around mobs in two ways: quads in a few multimesh layers, and larger effects
 * taken from a CombatFx pool. The static calls go through the instance now in the tree and do
 * nothing without one. Mist, alerts and warnings are written once into a ring of slots with a
 * birth time and lifetime, measured against the "now" that process hands the shaders. Eyes and
 * auras are placed again on each process, and like trailing mist they need the mob to be
 * registered with add.
 */
#include "game/mobs/mob_fx.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/material.h"
#include "engine/render/multimesh.h"
#include "game/mobs/mob.h"
#include "game/mobs/mob_night.h"
#include "game/mobs/nameplate.h"
#include "game/vfx/body_fx.h"
#include "game/vfx/fx_kit.h"
#include "game/vfx/point_fx.h"
#include "game/vfx/pooled_fx.h"

namespace virla {

MobFx* MobFx::instance = nullptr;

namespace {

// Same layout as the live slots: birth, then lifetime. A birth 100 s before zero with a life of
// 0.01 s marks the slot as long expired.
const glm::vec4 EMPTY_CUSTOM{-100.0f, 0.01f, 0.0f, 0.0f};

glm::mat4 at_(const glm::vec3& p, float size) {
    return glm::scale(glm::translate(glm::mat4(1.0f), p), glm::vec3(size));
}

// A flat quad on the ground: the unit quad laid down, turned about the vertical.
glm::mat4 flat_(const glm::vec3& p, float size, float turn) {
    // The steps apply to the quad from last to first: scale, lay flat, turn, then move. Turning
    // before laying it flat would spin it in its own upright plane.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), p);
    m = glm::rotate(m, turn, glm::vec3(0, 1, 0));
    m = glm::rotate(m, -1.5707963f, glm::vec3(1, 0, 0));
    return glm::scale(m, glm::vec3(size));
}

}  // namespace

MobFx::MobFx(std::string name) : Node3D(std::move(name)) {}

// Clears the pointer only if it is still this object's, since another MobFx may have entered the
// tree and taken it over.
MobFx::~MobFx() {
    if (instance == this) instance = nullptr;
}

// Held at the identity and detached from its parent's transform, so positions written into the
// layers are world positions. The two checks keep a second entry into the tree from building the
// layers and pool again.
void MobFx::enter_tree() {
    instance = this;
    set_as_top_level(true);
    set_global_transform(glm::mat4(1.0f));
    if (!layers_[0]) build_layers_();
    if (!pool_) pool_ = make_child<CombatFx>("Magic");
}

void MobFx::exit_tree() {
    if (instance == this) instance = nullptr;
}

void MobFx::build_layers_() {
    for (int l = 0; l < LAYER_COUNT; ++l) {
        auto mm = std::make_shared<MultiMesh>();
        mm->mesh = FxKit::quad_mesh();
        mm->use_colors = true;
        mm->use_custom_data = true;
        mm->set_instance_count(SLOTS[l]);
        // A fixed box, reaching 300 to each side and from -30 to 50 in height, so culling doesn't
        // depend on where the quads currently lie.
        mm->set_custom_aabb(Aabb{glm::vec3(-300.0f, -30.0f, -300.0f), glm::vec3(600.0f, 80.0f, 600.0f)});
        for (int i = 0; i < SLOTS[l]; ++i) {
            mm->set_instance_transform(i, at_(glm::vec3(0.0f), 0.001f));
            mm->set_instance_custom_data(i, EMPTY_CUSTOM);
            mm->set_instance_color(i, Color(0.0f));
        }
        // Eyes and auras are packed from slot 0 and cut off by the visible count. The ring layers
        // keep every slot in play and rely on expired data to blank the unused ones.
        if (l == EYES || l == AURAS) mm->set_visible_count(0);
        FxKit::Params params;
        if (l == EYES) params["billboard"] = true;
        mats_[l] = FxKit::shader_material(SHADERS[l], params);
        auto node = std::make_unique<MultiMeshInstance3D>(std::string("Layer") + std::to_string(l));
        node->multimesh = mm;
        node->material_override = mats_[l];
        node->cast_shadow = false;
        node->hide();
        layers_[l] = add_child(std::move(node));
    }
}

// Compares the raw address without following it, so an entry whose mob is gone does no harm here.
bool MobFx::tracks(const Mob* mob) const {
    return std::any_of(tracked_.begin(), tracked_.end(), [&](const Tracked& t) { return t.raw == mob; });
}

float MobFx::uniform_(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng_); }

// Wrapped the same way as "now" in process, because the two are compared in the shader as floats,
// and a float loses fine steps of time as it grows.
double MobFx::birth_() const { return std::fmod(clock_, WRAP); }

// A second add of the same mob is ignored; otherwise its eyes, aura and mist would be doubled. The
// random starting fraction keeps mobs added together from releasing their motes in unison.
void MobFx::add(Mob* mob) {
    MobFx* h = instance;
    if (!h || !mob || h->tracks(mob)) return;
    h->tracked_.push_back({WeakRef<Mob>(mob), mob, h->uniform_(0.0f, 1.0f)});
}

// Matches by address, which also works when the weak reference to the mob is already dead. Other
// entries whose mob is gone are dropped along the way.
void MobFx::forget(Mob* mob) {
    MobFx* h = instance;
    if (!h) return;
    h->tracked_.erase(std::remove_if(h->tracked_.begin(), h->tracked_.end(),
                                     [&](const Tracked& t) { return t.raw == mob || !t.mob.valid(); }),
                      h->tracked_.end());
}

void MobFx::clear_slot_(Layer l, int slot) {
    auto& mm = layers_[l]->multimesh;
    mm->set_instance_transform(slot, at_(glm::vec3(0.0f), 0.001f));
    mm->set_instance_custom_data(slot, EMPTY_CUSTOM);
}

// Slots are reused in a ring, so with more than MIST_POOL motes alive the oldest gives way. The
// custom data has room for drift in x and z, and its height is dropped.
void MobFx::mote_(const glm::vec3& at, const glm::vec3& drift, float size, double life, const Color& color) {
    auto& mm = layers_[MIST]->multimesh;
    int slot = next_mist_;
    next_mist_ = (next_mist_ + 1) % MIST_POOL;
    double birth = birth_();
    mm->set_instance_transform(slot, at_(at, size));
    mm->set_instance_custom_data(slot, glm::vec4(static_cast<float>(birth), static_cast<float>(life), drift.x, drift.z));
    mm->set_instance_color(slot, color);
    // Takes the later of the two ends, so a short mote can't hide the layer while a longer one
    // still lives.
    mist_until_ = std::max(mist_until_, clock_ + life);
    layers_[MIST]->show();
}

void MobFx::warning_(const glm::vec3& at, float size, float turn, double seconds, const Color& color) {
    auto& mm = layers_[WARNINGS]->multimesh;
    int slot = next_warn_;
    next_warn_ = (next_warn_ + 1) % WARN_POOL;
    // Raised 0.04 above the point so that the quad doesn't share a plane with the floor and
    // flicker.
    mm->set_instance_transform(slot, flat_(at + glm::vec3(0.0f, 0.04f, 0.0f), size, turn));
    mm->set_instance_custom_data(slot, glm::vec4(static_cast<float>(birth_()), static_cast<float>(seconds), 0, 0));
    mm->set_instance_color(slot, color);
    // The layer outlasts the warning by a quarter second: one of 2 s raised at clock 10 keeps it
    // shown until 12.25.
    warn_until_ = std::max(warn_until_, clock_ + seconds + 0.25);
    layers_[WARNINGS]->show();
}

// The slot remembers its mob so that alerts_ can move the sign along with it. A mood that is
// neither "fight" nor "wary" gets the afraid colour.
void MobFx::alert(Mob* mob, const std::string& mood) {
    MobFx* h = instance;
    if (!h || !mob) return;
    int slot = h->next_alert_;
    h->next_alert_ = (h->next_alert_ + 1) % ALERT_POOL;
    h->alert_slots_[slot] = {WeakRef<Mob>(mob), h->clock_};
    Color c = mood == "fight" ? ALERT_COLOR : (mood == "wary" ? WARY_COLOR : AFRAID_COLOR);
    auto& mm = h->layers_[ALERTS]->multimesh;
    glm::vec3 p = mob->nameplate ? mob->nameplate->global_position() : mob->global_position();
    mm->set_instance_transform(slot, at_(p + glm::vec3(0.0f, ALERT_LIFT, 0.0f), ALERT_SIZE));
    mm->set_instance_custom_data(
        slot, glm::vec4(static_cast<float>(h->birth_()), static_cast<float>(ALERT_LIFE), mood == "fight" ? 0.0f : 1.0f, 0));
    mm->set_instance_color(slot, c);
    h->layers_[ALERTS]->show();
}

// Scale for effects on bosses, never below 1: with a BASE_HIT_RADIUS of 0.5, a boss with radius
// 1.5 gives 3. Other mobs, and null, give 1.
float MobFx::boss_size(const Mob* mob) {
    if (!mob || !mob->is_boss()) return 1.0f;
    return std::max(1.0f, mob->hit_radius / Mob::BASE_HIT_RADIUS);
}

void MobFx::appear(Mob* mob) {
    MobFx* h = instance;
    if (!h || !mob) return;
    float s = boss_size(mob);
    // The number of motes stops growing at size 3, while their spread and size follow s in full. A
    // boss of size 5 thus gets three times the motes over five times the distance, which spares
    // the ring.
    int n = static_cast<int>(std::lround(APPEAR_MOTES * std::min(s, 3.0f)));
    Color c = mob->mist ? mob->mist_color : MIST_COLOR;
    c.a = 0.6f;
    glm::vec3 base = mob->global_position();
    for (int i = 0; i < n; ++i) {
        float a = h->uniform_(0.0f, 6.2831853f);
        glm::vec3 dir(std::cos(a), 0.0f, std::sin(a));
        glm::vec3 p = base + dir * h->uniform_(0.2f, 0.8f) * s + glm::vec3(0.0f, h->uniform_(0.05f, 0.6f) * s, 0.0f);
        glm::vec3 drift = dir * h->uniform_(0.1f, 0.35f) * s;
        float size = h->uniform_(0.4f, 0.75f) * s;
        double life = MIST_LIFE * h->uniform_(1.1f, 1.6f);
        h->mote_(p, drift, size, life, c);
    }
}

// Lays the mark in front of the mob, using the same yaw convention as its facing. A reach of 2
// puts the centre 1.1 ahead with a width of 2.6, so it runs from 0.2 behind the mob to 2.4 in
// front.
void MobFx::warn(Mob* mob, float reach, double seconds) {
    MobFx* h = instance;
    if (!h || !mob) return;
    float yaw = mob->rotation().y;
    glm::vec3 fwd(std::sin(yaw), 0.0f, std::cos(yaw));
    glm::vec3 at = mob->global_position() + fwd * 0.55f * reach;
    h->warning_(at, 1.3f * reach, yaw, seconds, mob->is_boss() ? mob->aura_color : WARN_COLOR);
}

void MobFx::warn_at(const glm::vec3& point, float radius, double seconds, const Color& color) {
    MobFx* h = instance;
    if (!h) return;
    // warning_ takes a full width, so the radius is doubled here. The seal below takes the radius
    // itself.
    h->warning_(point, 2.0f * radius, 0.0f, seconds, color);
    if (h->pool_) {
        auto* seal = h->pool_->take<MagicSeal>();
        seal->set_global_position(point + glm::vec3(0.0f, 0.05f, 0.0f));
        seal->play(nullptr, color, static_cast<float>(seconds), radius);
    }
}

void MobFx::shockwave(const glm::vec3& point, float radius, const Color& color, float duration) {
    if (!instance || !instance->pool_) return;
    instance->pool_->take<Shockwave>()->play(point, radius, color, duration);
}

void MobFx::wind(Node3D* node, const glm::vec3& direction, float distance, float seconds) {
    if (!instance || !instance->pool_ || !node) return;
    instance->pool_->take<WindDash>()->play(node, direction, distance, seconds);
}

void MobFx::cast(Mob* mob, double seconds, const Color& color, bool big) {
    if (!instance || !instance->pool_ || !mob) return;
    float s = boss_size(mob);
    auto* seal = instance->pool_->take<MagicSeal>();
    // A radius of 1.3 for a big cast and 0.9 for a plain one, times the boss scale: a big cast by
    // a boss of size 2 gives 2.6.
    seal->play(mob, color, static_cast<float>(seconds), (big ? 1.3f : 0.9f) * s);
    instance->pool_->take<CastGlow>()->play(mob->fx_body(), static_cast<float>(seconds), color, big, s);
}

void MobFx::beam(Mob* mob, const Color& color, float height) {
    if (!instance || !instance->pool_ || !mob || height <= 0.0f) return;
    instance->pool_->take<BossBeam>()->play(mob->fx_body(), color, height);
}

void MobFx::impact(const glm::vec3& point, const Color& color, float size) {
    if (!instance || !instance->pool_) return;
    instance->pool_->take<ImpactBurst>()->play(point, color, size);
}

void MobFx::thorns(const glm::vec3& point, float radius, const Color& color) {
    if (!instance || !instance->pool_) return;
    instance->pool_->take<BrambleBurst>()->play(point, radius, color);
    instance->pool_->take<Shockwave>()->play(point, radius * 1.15f, color, 0.5f);
}

void MobFx::zone(const glm::vec3& point, float radius, double seconds, const Color& color) {
    if (!instance || !instance->pool_) return;
    instance->pool_->take<SpellZone>()->play(point, radius, static_cast<float>(seconds), color);
}

void MobFx::slam(const glm::vec3& point, float radius) {
    if (!instance || !instance->pool_) return;
    instance->pool_->take<GroundSlam>()->play(point, radius);
}

void MobFx::pillar(Node3D* node, const Color& color, float size) {
    if (!instance || !instance->pool_ || !node) return;
    auto* p = instance->pool_->take<LevelPillar>();
    p->play(node, color);
    p->set_scale(glm::vec3(size));
}

void MobFx::moons(Node3D* node, float radius, float seconds) {
    if (!instance || !instance->pool_ || !node) return;
    instance->pool_->take<MoonSlash>()->play(node, radius, seconds);
}

// Rebuilds the layer from nothing on each call, so mobs that died or went out of sight leave no
// eyes behind. With almost no night glow nothing is placed and the layer hides.
void MobFx::eyes_() {
    auto& mm = layers_[EYES]->multimesh;
    int placed = 0;
    float glow = MobNight::glow;
    if (glow > 0.01f) {
        for (auto& t : tracked_) {
            Mob* m = t.mob.get();
            if (!m || m->is_dead() || !m->is_visible_in_tree()) continue;
            for (const auto& e : m->eye_positions()) {
                if (placed >= MAX_EYES) break;
                mm->set_instance_transform(placed, at_(e, EYE_HALO * m->eye_size));
                mm->set_instance_color(placed, Color(EYE_NIGHT.r, EYE_NIGHT.g, EYE_NIGHT.b, glow));
                ++placed;
            }
            // The inner break leaves just this mob's eyes; this one ends the search once the layer
            // is full.
            if (placed >= MAX_EYES) break;
        }
    }
    mm->set_visible_count(placed);
    layers_[EYES]->set_visible(placed > 0);
}

void MobFx::auras_() {
    auto& mm = layers_[AURAS]->multimesh;
    int placed = 0;
    for (auto& t : tracked_) {
        if (placed >= MAX_AURAS) break;
        Mob* m = t.mob.get();
        if (!m || !m->is_boss() || m->is_dead() || !m->is_visible_in_tree()) continue;
        mm->set_instance_transform(placed, flat_(m->global_position() + glm::vec3(0, 0.05f, 0),
                                                 m->hit_radius * AURA_SIZE, 0.0f));
        Color c = m->aura_color;
        c.a = 0.8f;
        mm->set_instance_color(placed, c);
        ++placed;
    }
    mm->set_visible_count(placed);
    layers_[AURAS]->set_visible(placed > 0);
}

// Motes come at a rate that climbs with horizontal speed and levels off at 3.5. The accumulator
// carries fractions between frames: 0.9 plus 12 per second over 0.05 s makes 1.5, so one mote is
// released and 0.5 stays.
void MobFx::mist_(double delta) {
    for (auto& t : tracked_) {
        Mob* m = t.mob.get();
        if (!m || !m->mist || m->is_dead() || !m->is_visible_in_tree()) continue;
        glm::vec3 v = m->velocity;
        float speed = glm::length(glm::vec2(v.x, v.z));
        t.mist_acc += (MIST_IDLE + MIST_RATE * std::clamp(speed / 3.5f, 0.0f, 1.0f)) * delta;
        glm::mat3 basis = m->global_basis();
        while (t.mist_acc >= 1.0) {
            t.mist_acc -= 1.0;
            // The offset is in the mob's own axes and reaches further back than forward, so mist
            // gathers toward its tail. The basis below turns it to match the mob's facing.
            glm::vec3 local(uniform_(-0.22f, 0.22f), uniform_(0.1f, 0.65f), uniform_(-0.75f, 0.35f));
            glm::vec3 p = m->global_position() + basis * (local * m->fx_scale);
            // Drifts against the movement at a fifth of its speed, plus a little scatter, so the
            // mist trails behind.
            glm::vec3 drift = -0.2f * v + glm::vec3(uniform_(-0.12f, 0.12f), 0.0f, uniform_(-0.12f, 0.12f));
            float size = uniform_(MIST_SIZE_MIN, MIST_SIZE_MAX) * m->fx_scale;
            double life = MIST_LIFE * uniform_(0.8f, 1.2f);
            mote_(p, drift, size, life, m->mist_color);
        }
    }
}

// Keeps live alerts above their mobs as they move and hides the layer once none is left.
void MobFx::alerts_() {
    if (!layers_[ALERTS]->visible()) return;
    auto& mm = layers_[ALERTS]->multimesh;
    bool any = false;
    for (int i = 0; i < ALERT_POOL; ++i) {
        auto& s = alert_slots_[i];
        if (clock_ - s.raised >= ALERT_LIFE) continue;
        Mob* m = s.mob.get();
        if (!m || m->is_dead()) {
            clear_slot_(ALERTS, i);
            // Far enough in the past for the slot to count as expired from the next frame on, so a
            // dead mob's sign isn't cleared again and again.
            s.raised = -1e9;
            continue;
        }
        glm::vec3 p = m->nameplate ? m->nameplate->global_position() : m->global_position();
        mm->set_instance_transform(i, at_(p + glm::vec3(0.0f, ALERT_LIFT, 0.0f), ALERT_SIZE));
        any = true;
    }
    layers_[ALERTS]->set_visible(any);
}

// The clock moves first so that everything below works with one time. clock_ itself isn't wrapped,
// which lets the layer end times be compared with it directly.
void MobFx::process(double delta) {
    clock_ += delta;
    float now = static_cast<float>(std::fmod(clock_, WRAP));
    for (Layer l : {MIST, ALERTS, WARNINGS}) mats_[l]->set_param("now", now);
    // Drops mobs that no longer exist before the layers go through the list.
    tracked_.erase(std::remove_if(tracked_.begin(), tracked_.end(), [](const Tracked& t) { return !t.mob.valid(); }),
                   tracked_.end());
    eyes_();
    auras_();
    mist_(delta);
    alerts_();
    // Checked after mist_, which may have added motes and moved the end time forward.
    layers_[MIST]->set_visible(clock_ < mist_until_);
    layers_[WARNINGS]->set_visible(clock_ < warn_until_);
}

}  // namespace virla
