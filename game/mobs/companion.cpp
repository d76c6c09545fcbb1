/*
 * Moves the pet one physics step at a time: it rereads the worn item, picks a foe, then walks,
 * bites or returns to its place by the player. The bus handlers only store a flag or the selected
 * mob, and physics_process acts on them, so a model is never swapped in the middle of a signal.
 * Nothing past the item check runs until a model exists. A bite works out a raw hit, takes armor
 * off it for the damage, and passes the raw value on to the ability. Roles such as "walk" stand
 * between the movement code and whatever clip names a model brings.
 */
#include "game/mobs/combat_text.h"
#include "game/mobs/companion.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <set>

#include <glm/geometric.hpp>

#include "art/art_registry.h"
#include "core/rules/formulas.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/anim/clip_player.h"
#include "engine/anim/skeleton.h"
#include "engine/render/material.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"
#include "game/mobs/mob.h"
#include "game/mobs/mob_foe.h"
#include "game/mobs/mob_fx.h"
#include "game/services/data_registry.h"
#include "game/services/ground_math.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/vfx/point_fx.h"
#include "game/vfx/pooled_fx.h"


namespace virla {

// The keys must match the strings use_ability_ compares. An ability missing here is drawn in
// white; one that use_ability_ does not know still spends its cooldown and shows its ring, but
// does nothing to the targets.
const std::map<std::string, Color> Companion::ABILITY_COLORS = {
    {"distract", Color(0.95f, 0.85f, 0.4f, 1.0f)}, {"slow", Color(0.55f, 0.85f, 1.0f, 1.0f)},
    {"stun", Color(1.0f, 0.95f, 0.6f, 1.0f)},      {"burn", Color(1.0f, 0.45f, 0.15f, 1.0f)},
    {"push", Color(0.75f, 1.0f, 0.6f, 1.0f)},
};

namespace {

constexpr double BLEND = 0.15;

// The cast to unsigned char is required: std::tolower is undefined for negative values, which a
// signed char gives for bytes outside ASCII.
std::string lower_(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Empty when p is null, is no MobFoe, or the MobFoe has no lead to give. Each caller has its own
// fallback for that case.
std::optional<MobFoe::Lead> lead_of_(Node3D* p) {
    auto* foe = dynamic_cast<MobFoe*>(p);
    return foe ? foe->companion_lead() : std::nullopt;
}

// The player's facing on the ground.
glm::vec3 facing_(Node3D* p) {
    if (auto lead = lead_of_(p)) return ground::flat(lead->facing);
    // Column 2 of the transform is the node's local +Z axis in world space. It carries the node's
    // scale, so spot() normalises it before use.
    return ground::flat(glm::vec3(p->global_transform()[2]));
}

// The lead's own pool comes first, then the one MobFx shares. Both may be absent, so the result
// must be tested for null.
CombatFx* player_pool_(Node3D* p) {
    if (auto lead = lead_of_(p); lead && lead->effects) return lead->effects;
    return MobFx::instance ? MobFx::instance->pool() : nullptr;
}

// Visits parents before children. The child list is iterated in place, so fn must not add or
// remove nodes under the one being walked.
template <class T, class Fn>
void walk_(Node* node, Fn&& fn) {
    if (auto* t = dynamic_cast<T*>(node)) fn(t);
    for (const auto& c : node->children()) walk_<T>(c.get(), fn);
}

}  // namespace

// ---------------------------------------------------------------- model

std::unique_ptr<Node3D> CompanionModel::create(const std::string& id) {
    // Kept for the whole run, so a pet that is built again and again warns once per id.
    static std::set<std::string> warned;
    const art::MeshAsset* bundle = art::ArtRegistry::mesh(DIR + id);
    std::unique_ptr<Node3D> model;
    const Json* meta = bundle && bundle->meta.is_object() ? &bundle->meta : nullptr;
    if (meta && meta->contains("source")) model = art::ArtRegistry::instantiate((*meta)["source"].get<std::string>());
    if (!model) {
        if (warned.insert(id).second)
            log::warning(strf("[companion] no encuentro la mascota '%s'; uso una provisional", {id}));
        model = std::make_unique<Node3D>("Pet");
        auto* body = model->make_child<MeshInstance3D>("Body");
        Surface s = primitives::sphere(0.25f, 0.5f, 12, 6);
        s.material = StandardMaterial::make(Color(0.9f, 0.8f, 0.6f, 1.0f));
        body->mesh = Mesh::from_surface(std::move(s));
        body->set_position(glm::vec3(0.0f, 0.3f, 0.0f));
        return model;
    }
    MaterialPtr outline;
    // A single outline material serves all surfaces of this pet. If the shader is not found it
    // stays null and the surfaces get no further pass.
    if (auto sh = art::ArtRegistry::shader(OUTLINE)) {
        auto m = std::make_shared<ShaderMaterial>();
        m->shader = sh;
        outline = m;
    }
    TexturePtr texture;
    if (meta->contains("texture")) texture = art::ArtRegistry::texture((*meta)["texture"].get<std::string>());
    if (meta->contains("meshes") && (*meta)["meshes"].is_object()) {
        // Each key is a node path inside the model and each value the mesh asset to put there. An
        // entry whose node or mesh is not found is skipped, and the rest still apply.
        for (const auto& [path, mesh_path] : (*meta)["meshes"].items()) {
            auto* mi = model->get_node_as<MeshInstance3D>(path);
            const art::MeshAsset* asset = art::ArtRegistry::mesh(mesh_path.get<std::string>());
            if (!mi || !asset || !asset->mesh) continue;
            mi->mesh = asset->mesh;
            for (int i = 0; i < mi->mesh->surface_count(); ++i) {
                // Every surface gets a material of its own because next_pass is written below;
                // writing it on the mesh's material would change everyone else who draws that
                // shared mesh. A texture in meta wins over the mesh's own material.
                MaterialPtr mat;
                if (texture) {
                    auto sm = StandardMaterial::make(Color(1.0f));
                    sm->albedo_texture = texture;
                    mat = sm;
                } else if (auto own = mi->mesh->surface_material(i)) {
                    if (auto* st = dynamic_cast<StandardMaterial*>(own.get())) mat = std::make_shared<StandardMaterial>(*st);
                    else if (auto* sh = dynamic_cast<ShaderMaterial*>(own.get())) mat = std::make_shared<ShaderMaterial>(*sh);
                }
                if (!mat) mat = StandardMaterial::make(Color(1.0f));
                mat->next_pass = outline;
                mi->set_surface_override_material(i, mat);
            }
        }
    }
    if (meta->contains("attach") && (*meta)["attach"].is_object()) {
        // Each entry reads node path to [skeleton path, bone name] and hangs that node from the
        // bone, so it follows the animation.
        for (const auto& [path, where] : (*meta)["attach"].items()) {
            auto* node = model->get_node_as<Node3D>(path);
            if (!node || !where.is_array() || where.size() < 2) continue;
            auto* skel = model->get_node_as<Skeleton3D>(where[0].get<std::string>());
            if (!skel) continue;
            std::string bone = where[1].get<std::string>();
            int b = skel->find_bone(bone);
            if (b < 0) continue;
            // Both transforms are taken relative to the model and before the node is detached,
            // because afterwards its old place can no longer be worked out.
            glm::mat4 rel = transform_relative_to(node, model.get());
            glm::mat4 at = transform_relative_to(skel, model.get()) * skel->bone_global_rest(b);
            auto* holder = skel->make_child<BoneAttachment3D>(bone, "Attach" + node->name());
            auto owned = node->parent()->remove_child(node);
            auto* placed = holder->add_child(std::move(owned));
            // Undoes the bone's rest transform so the node does not jump when it changes parent.
            // With an unrotated bone resting at height 1.0 and a node at 1.2, the node ends up 0.2
            // above its holder.
            static_cast<Node3D*>(placed)->set_transform(glm::inverse(at) * rel);
        }
    }
    float scale = meta->contains("scale") ? (*meta)["scale"].get<float>() : 1.0f;
    model->set_scale(model->scale() * scale);
    return model;
}

// ---------------------------------------------------------------- pet

Companion::Companion(std::string name) : Node3D(std::move(name)) {}

// As a top-level node the pet does not inherit its parent's movement; it walks in world space by
// itself. A check is requested at once, so the first physics step builds the model.
void Companion::enter_tree() {
    set_as_top_level(true);
    check_now_ = true;
    if (EventBus* bus = EventBus::instance) {
        bus->item_equipped.connect(this, [this](const std::string&) { check_now_ = true; });
        bus->character_changed.connect(this, [this] { check_now_ = true; });
        // The cast gives null when the new target is nothing or is not a Mob, which clears the
        // selection.
        bus->target_changed.connect(this, [this](Node* n) { selected_ = dynamic_cast<Mob*>(n); });
    }
}

// The handlers capture this, so they must be gone before the pet is. Leaving them would also
// connect each one twice when the pet enters a tree again.
void Companion::exit_tree() {
    if (EventBus* bus = EventBus::instance) {
        bus->item_equipped.disconnect_all(this);
        bus->character_changed.disconnect_all(this);
        bus->target_changed.disconnect_all(this);
    }
}

glm::vec3 Companion::spot() const {
    Node3D* p = player.get();
    if (!p) return global_position();
    const ProgressionConfig* cfg = Mob::config();
    glm::vec3 f = facing_(p);
    f = glm::length(f) > 1e-5f ? glm::normalize(f) : glm::vec3(0, 0, 1);
    glm::vec3 side = glm::cross(f, glm::vec3(0, 1, 0));
    side = glm::length(side) > 1e-5f ? glm::normalize(side) : glm::vec3(1, 0, 0);
    float behind = cfg ? static_cast<float>(cfg->companion_follow) : 2.2f;
    return p->global_position() - f * behind + side * 0.7f * side_;
}

// If there is a lead, its target counts even when it is null; the selection heard on the bus is
// used only when there is no lead.
Mob* Companion::player_target_() const {
    if (auto lead = lead_of_(player.get())) return lead->target;
    return selected_.get();
}

// Prefers the player's target while it is alive, in the tree and in sight; otherwise takes the
// nearest live mob that is targeting the player. Distances are measured from the player, not the
// pet, so the pet is not drawn further and further away. A mob distracted onto the pet is not
// found by the second search, since its target is no longer the player.
Mob* Companion::foe() {
    Node3D* p = player.get();
    const ProgressionConfig* cfg = Mob::config();
    if (!p || !cfg || !tree()) return nullptr;
    const float sight = static_cast<float>(cfg->companion_sight);
    glm::vec3 pp = p->global_position();
    Mob* t = player_target_();
    if (t && !t->is_dead() && t->is_inside_tree() && glm::length(t->global_position() - pp) <= sight) return t;
    Mob* best = nullptr;
    float best_d = std::numeric_limits<float>::infinity();
    for (Node* n : tree()->nodes_in_group("mobs")) {
        auto* m = dynamic_cast<Mob*>(n);
        if (!m || m->is_dead() || m->target.get() != p) continue;
        float d = glm::length(m->global_position() - pp);
        if (d <= sight && d < best_d) {
            best = m;
            best_d = d;
        }
    }
    return best;
}

void Companion::check_item_() {
    GameState* gs = GameState::instance;
    const ProgressionConfig* cfg = Mob::config();
    ItemPtr worn = gs && gs->character && cfg ? gs->character->companion(*cfg) : nullptr;
    // The same item, or still none, leaves model and timers alone. The periodic check would
    // otherwise rebuild the pet every half second.
    if (worn == item_) return;
    if (Node3D* old = model_.get()) old->free_now();
    model_.reset();
    // clips_ is a plain pointer into the model just freed, and roles_ names that model's clips, so
    // both must be emptied with it.
    clips_ = nullptr;
    roles_.clear();
    // Stored before the early return, so an item without a definition is not processed again at
    // every check.
    item_ = worn;
    if (!item_ || !item_->def) return;
    const ItemCompanion& rec = item_->def->companion;
    Node3D* m = add_child(CompanionModel::create(rec.model));
    model_ = m;
    walk_<ClipPlayer>(m, [&](ClipPlayer* c) {
        if (!clips_) clips_ = c;
    });
    pick_clips_();
    set_global_position(spot());
    // Putting a pet on does not give its ability at once: with a cooldown of 10 the first use
    // comes with the first bite after 5 seconds.
    ability_left_ = rec.cooldown * 0.5;
    log::info(strf("[companion] %s acompaña (%s)", {item_->def->name, rec.ability}));
}

// Matches clip names by lower-case substring, and the order of the words is the order of
// preference: for "walk", a clip containing "walk" beats one containing "running" wherever they
// stand in the list. A model with nothing but a flying clip uses it for both idle and walk. A role
// without a match stays out of roles_, and play_ ignores it.
void Companion::pick_clips_() {
    if (!clips_) return;
    const std::vector<std::string> names = clips_->clip_names();
    const std::map<std::string, std::vector<std::string>> wants = {
        {"idle", {"idle", "flying"}}, {"walk", {"walk", "running", "flying", "idle"}}, {"attack", {"attack", "bite"}}};
    for (const auto& [role, words] : wants) {
        for (const auto& w : words) {
            auto it = std::find_if(names.begin(), names.end(),
                                   [&](const std::string& n) { return lower_(n).find(w) != std::string::npos; });
            if (it != names.end()) {
                roles_[role] = *it;
                break;
            }
        }
    }
    // Attack is left out, so that looping is switched on only for the clips that have to last.
    for (const char* r : {"idle", "walk"})
        if (auto it = roles_.find(r); it != roles_.end())
            if (auto clip = clips_->find_clip(it->second)) clip->loop = true;
}

// Asked for on every step, so a clip that is already running is left alone; restarting it would
// freeze it on its first frames. An attack does start over, since each bite needs its full motion.
void Companion::play_(const std::string& role) {
    auto it = roles_.find(role);
    if (!clips_ || it == roles_.end()) return;
    if (role == "attack" || clips_->current() != it->second || !clips_->is_playing()) {
        clips_->play(it->second, BLEND);
        if (role == "attack") clips_->seek(0.0);
    }
}

void Companion::turn_to_(const glm::vec3& point, double delta) {
    glm::vec3 v = ground::flat(point - global_position());
    // Nearly on top of the point the direction is mostly noise, so the yaw is kept.
    if (glm::length(v) < 0.1f) return;
    // With x as the first argument, yaw 0 looks along +Z and a point along +X gives a quarter
    // turn.
    float want = std::atan2(v.x, v.z);
    set_rotation(glm::vec3(0.0f, ground::turn_yaw(rotation().y, want, 10.0, delta), 0.0f));
}

// The step is capped at the distance left, so the pet cannot overshoot and jitter. Height eases
// towards the player's by a share that does not depend on the frame rate: at 60 steps a second, 1
// - exp(-8/60) closes about 12 percent of the gap each step.
void Companion::walk_to_(const glm::vec3& point, double delta) {
    glm::vec3 me = global_position();
    glm::vec3 v = ground::flat(point - me);
    float d = glm::length(v);
    if (d > 1e-5f) me += v / d * std::min(d, SPEED * static_cast<float>(delta));
    if (Node3D* p = player.get())
        me.y += (p->global_position().y - me.y) * static_cast<float>(1.0 - std::exp(-8.0 * delta));
    set_global_position(me);
    turn_to_(point, delta);
    play_("walk");
}

void Companion::physics_process(double delta) {
    Node3D* p = player.get();
    if (!p) return;
    check_in_ -= delta;
    // The flag answers the bus events at the next step; the timer catches changes that came
    // without an event.
    if (check_now_ || check_in_ <= 0.0) {
        check_now_ = false;
        check_in_ = CHECK_EVERY;
        check_item_();
    }
    if (!model_.valid()) return;
    const ProgressionConfig* cfg = Mob::config();
    if (!cfg) return;
    // The timers run only while a pet is out, and stop at zero so that waiting does not build up
    // extra attacks.
    attack_left_ = std::max(0.0, attack_left_ - delta);
    ability_left_ = std::max(0.0, ability_left_ - delta);
    if (glm::length(global_position() - p->global_position()) > cfg->companion_teleport) set_global_position(spot());
    if (Mob* f = foe()) {
        float reach = static_cast<float>(cfg->companion_reach) + f->reach_bonus();
        if (Mob::ground_distance(f->global_position(), global_position()) > reach) {
            walk_to_(f->global_position(), delta);
        } else {
            // Between bites no other role is asked for, which lets the attack clip play out.
            turn_to_(f->global_position(), delta);
            if (attack_left_ <= 0.0) attack_(f);
        }
        return;
    }
    glm::vec3 s = spot();
    // The 0.4 of slack keeps small movements of the player from flipping the pet between walking
    // and idle.
    if (Mob::ground_distance(s, global_position()) > 0.4f) walk_to_(s, delta);
    else play_("idle");
}

void Companion::attack_(Mob* f) {
    const ProgressionConfig* cfg = Mob::config();
    GameState* gs = GameState::instance;
    if (!cfg || !gs || !gs->character) return;
    attack_left_ = cfg->companion_attack_every;
    play_("attack");
    double roll = std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
    // hit is the value before the foe's armor and goes on to use_ability_; dmg is what the foe
    // loses, at least 1 however strong its armor.
    int64_t hit = gs->character->companion_hit(*cfg, roll);
    int64_t dmg = std::max<int64_t>(1, Formulas::damage_taken(*cfg, hit, static_cast<double>(f->armor), false));
    // A killing blow runs the handlers of the mob's death inside take_damage, so whether the mob
    // still exists is asked through this reference afterwards.
    WeakRef<Mob> foe_ref(f);
    // Counted as the player's hit: the mob turns on the player and a kill is theirs.
    f->take_damage(dmg, player.get());
    CombatText::damage(foe_ref.get(), dmg, false, false);
    if (EventBus::instance) EventBus::instance->damage_dealt.emit(f, dmg, false);
    Mob* still = foe_ref.get();
    // Abilities are used only as part of a bite, and only on a foe that survived it.
    if (ability_left_ <= 0.0 && still && !still->is_dead()) use_ability_(still, hit);
}

void Companion::use_ability_(Mob* f, int64_t hit) {
    const ProgressionConfig* cfg = Mob::config();
    GameState* gs = GameState::instance;
    if (!cfg || !gs || !gs->character || !item_ || !item_->def) return;
    const ItemCompanion& rec = item_->def->companion;
    ability_left_ = gs->character->companion_cooldown(*cfg, rec.cooldown);
    // The targets are gathered as weak references before any effect is applied. The effects can
    // kill or remove mobs, which must not disturb the group being iterated or leave a stale
    // pointer behind. The radius is measured from the bitten foe, not from the pet.
    std::vector<WeakRef<Mob>> targets{WeakRef<Mob>(f)};
    if (rec.radius > 0.0 && tree()) {
        for (Node* n : tree()->nodes_in_group("mobs")) {
            auto* m = dynamic_cast<Mob*>(n);
            if (!m || m == f || m->is_dead()) continue;
            if (glm::length(m->global_position() - f->global_position()) <= rec.radius) targets.emplace_back(m);
        }
    }
    auto color_it = ABILITY_COLORS.find(rec.ability);
    Color color = color_it != ABILITY_COLORS.end() ? color_it->second : Color(1.0f);
    const std::string foe_name = f->display_name;
    for (auto& w : targets) {
        Mob* m = w.get();
        if (!m || m->is_dead()) continue;
        if (rec.ability == "distract") {
            // The 1 point of damage is the means, not the aim: Mob::take_damage makes the attacker
            // the mob's target, and here the attacker is the pet.
            m->take_damage(1, this);
            WeakRef<Companion> self(this);
            WeakRef<Node3D> owner = player;
            if (tree())
                tree()->after(rec.seconds, this, [w, self, owner] {
                    // The target goes back to the player only if it is still the pet; a mob that
                    // has since turned on someone else is left alone.
                    Mob* mob = w.get();
                    if (mob && !mob->is_dead() && mob->target.get() == self.get()) mob->target = owner.get();
                });
        } else if (rec.ability == "slow") {
            m->apply_slow(rec.power, rec.seconds, color);
        } else if (rec.ability == "stun") {
            // A stun is a slow with power 0; the item's own power is not read.
            m->apply_slow(0.0, rec.seconds, color);
        } else if (rec.ability == "burn") {
            // Based on the raw hit, so the foe's armor does not reduce it at this point. The
            // player is passed as the source, as with the bite.
            m->apply_burn(Formulas::burn_tick(hit, rec.power), rec.seconds, player.get());
        } else if (rec.ability == "push") {
            // The direction runs from the pet to the mob, so mobs scatter away from the pet rather
            // than from the player.
            m->push(m->global_position() - global_position(), static_cast<float>(rec.power));
        }
    }
    // Without a pool only the ring is lost. The minimum of 1.2 keeps it visible for abilities that
    // have a radius of 0.
    if (CombatFx* pool = player_pool_(player.get()))
        pool->take<Shockwave>()->play(f->global_position(), std::max(1.2f, static_cast<float>(rec.radius)), color, 0.5f);
    log::info(strf("[companion] %s usa %s en %s", {item_->def->name, rec.ability, foe_name}));
}

}  // namespace virla
