/*
 * Turns clicks and keys into walking, fighting, dodging and using things, and moves the player's
 * body. unhandled_input() mostly records wishes (target, destination_, pending_, following,
 * click_held_), and physics_process() settles them in a fixed order: movement keys outrank the
 * target, the target outranks the followed node, and that outranks the destination. dash() and
 * leap() fill a record that the same step plays out over time, overriding the chosen direction and
 * speed. focus_ is the mob an attack is aimed at and may differ from target, which is the mob the
 * player has selected.
 */
#include "game/player/player.h"
#include "game/player/remote_peer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/defs/progression_config.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/ui/control.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/collision_object.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "art/art.h"
#include "art/kitten/kitten_body.h"
#include "art/mesh_kit.h"
#include "game/character/kitten_look.h"
#include "game/vfx/upgrade_glow.h"
#include "game/camera/game_camera.h"
#include "game/character/character_model.h"
#include "game/character/equipment_view.h"
#include "game/mobs/companion.h"
#include "game/mobs/mob.h"
#include "game/player/interactable.h"
#include "game/player/player_combat.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/i18n.h"
#include "game/services/online.h"
#include "game/services/sfx.h"
#include "game/services/debug_overlay.h"
#include "game/services/world_areas.h"
#include "game/vfx/body_fx.h"
#include "game/vfx/fx_kit.h"
#include "game/vfx/point_fx.h"
#include "game/vfx/pooled_fx.h"
#include "game/vfx/target_ring.h"
#include "game/player/player_math.h"

namespace virla {

namespace {

using namespace player_math;

// May be null; the code below then does without a dodge, a leash or a walking speed instead of
// making up values.
const ProgressionConfig* progression() {
    return DataRegistry::instance ? DataRegistry::instance->progression.get() : nullptr;
}

bool live_mob(const Mob* m) { return m && !m->is_dead(); }

}  // namespace

Player::Player(std::string name) : CharacterBody3D(std::move(name)) {}

Player::~Player() = default;

// Builds the node tree and wires the siblings by raw pointer, which holds because one parent owns
// them all. enter_tree() and ready() look the parts up again by the names given here, so a renamed
// child must be renamed there too.
std::unique_ptr<Player> Player::build_scene() {
    auto p = std::make_unique<Player>("Player");
    auto body = std::make_unique<CharacterModel>("Model");
    body->add_child(art::ArtRegistry::instantiate(art::KittenBody::SCENE));
    auto* m = p->add_child(std::move(body));
    auto* view = p->make_child<EquipmentView>("EquipmentView");
    auto* gear = p->make_child<EquipmentController>("EquipmentController");
    auto* look = p->make_child<KittenAppearance>("KittenAppearance");
    view->model = m;
    view->equipment = gear;
    view->kitten = look;
    look->model = m;
    // Can still be null at this point; ready() asks again once the rig exists.
    gear->skeleton = m->skeleton();
    p->make_child<PlayerCombat>("Combat");
    auto sil = std::make_unique<PlayerSilhouette>();
    sil->set_name("Silhouette");
    auto* silhouette = p->add_child(std::move(sil));
    silhouette->set_model(m);
    silhouette->set_view(view);
    p->make_child<CollisionShape3D>("Shape", Shape3D::capsule(0.35f, 1.2f))->set_position(glm::vec3(0.0f, 0.6f, 0.0f));
    p->set_collision_layer(2);
    p->set_collision_mask(1);
    return p;
}

// Each appearance builds the same tree; the scene name stored as metadata is the one thing that
// differs.
void Player::register_scene(SceneRegistry& registry) {
    for (const auto& a : GameState::APPEARANCES)
        registry.add(std::string(a.scene), [scene = std::string(a.scene)] {
            std::unique_ptr<Player> p = build_scene();
            p->set_meta("scene", scene);
            return std::unique_ptr<Node>(p.release());
        });
}

void Player::enter_tree() {
    CharacterBody3D::enter_tree();
    // A part that is absent or of another type gives null, and the methods below test these
    // pointers before using them.
    model = dynamic_cast<CharacterModel*>(find_child("Model"));
    combat = dynamic_cast<PlayerCombat*>(find_child("Combat"));
    equipment_view = dynamic_cast<EquipmentView*>(find_child("EquipmentView"));
    if (combat) combat->player = this;
    add_to_group("player");
    // The session reads the player's state through this while it is in the world.
    WeakRef<Player> me(this);
    Online::local_player = [me]() -> std::optional<Online::PlayerView> {
        const Player* p = me.get();
        // The callback may outlive the player, and a living player may be outside the tree; both
        // report no player. A missing model or combat part leaves its fields at their defaults.
        if (!p || !p->is_inside_tree()) return std::nullopt;
        Online::PlayerView v;
        v.position = p->global_position();
        v.forward = p->forward();
        if (p->model) {
            v.yaw = p->model->rotation().y;
            v.gait = p->model->gait();
            v.sheathed = p->model->sheathed;
        }
        if (p->combat) {
            v.hp = p->combat->hp;
            v.hp_max = p->combat->hp_max();
            v.mp = static_cast<double>(p->combat->mp);
            v.mp_max = p->combat->mp_max();
        }
        return v;
    };
}

void Player::ready() {
    CharacterBody3D::ready();
    // The rig exists once the body has entered the tree; the armour hangs on it.
    if (auto* gear = dynamic_cast<EquipmentController*>(find_child("EquipmentController")))
        if (!gear->skeleton && model) gear->skeleton = model->skeleton();
    if (equipment_view && GameState::instance && GameState::instance->character)
        equipment_view->refresh(*GameState::instance->character);
    keep_shadow_copy_();
    auto ring = std::make_unique<TargetRing>();
    // Top level, so the ring keeps its own place at the mob it follows and does not move and turn
    // with the player.
    ring->set_as_top_level(true);
    ring_ = add_child(std::move(ring));
    refresh_attack_speed_();
    if (auto* silhouette = dynamic_cast<PlayerSilhouette*>(find_child("Silhouette")))
        if (GameCamera* cam = camera.get()) silhouette->set_camera(cam);
    auto pet = std::make_unique<Companion>();
    pet->player = this;
    add_child(std::move(pet));
    // The actions the model starts go out with the next state of the session.
    if (model) model->acted.connect(this, [](const std::string& action) { Online::get().note_action(action); });
    if (EventBus::instance) {
        // The model keeps its own copy of the attack speed, so a change of character or equipment
        // has to be pushed to it.
        EventBus::instance->character_changed.connect(this, [this] { refresh_attack_speed_(); });
        EventBus::instance->item_equipped.connect(this, [this](const std::string&) { refresh_attack_speed_(); });
    }
}

// Undoes what reaches beyond this node. The cursor shape belongs to the shared Input, so the cross
// of a hovered mob would otherwise remain after the player has left.
void Player::exit_tree() {
    Online::local_player = nullptr;
    hovered.reset();
    Input::instance().set_default_cursor_shape(CursorShape::ARROW);
    CharacterBody3D::exit_tree();
}

// The body's shadow comes from its coarse copy, kept up with the body mesh the looks put on.
void Player::keep_shadow_copy_() {
    MeshInstance3D* b = model ? model->body() : nullptr;
    if (!b || !b->mesh) return;
    // This is asked every physics step, so the copy is rebuilt only when the body has another mesh
    // (id), the mesh was changed (version) or the copy is gone.
    if (b->mesh->id() == shadow_copy_of_ && b->mesh->version() == shadow_copy_version_ && b->lod_mesh) return;
    shadow_copy_of_ = b->mesh->id();
    shadow_copy_version_ = b->mesh->version();
    b->lod_mesh = art::coarse_mesh(b->mesh);
    b->shadow_lod = true;
}

void Player::refresh_attack_speed_() {
    const auto* cfg = progression();
    if (!model || !cfg || !GameState::instance || !GameState::instance->character) return;
    model->set_attack_speed(static_cast<float>(GameState::instance->character->attack_speed(*cfg)));
}

// Two sources count: the model's death and combat's wait to respawn. Either one keeps the player
// dead for input and movement.
bool Player::is_dead() const { return (model && model->is_dead()) || (combat && combat->respawning()); }

glm::vec3 Player::respawn_point() const {
    return WorldAreas::respawn_point(global_position(), PlayerCombat::RESPAWN_POINT);
}

bool Player::in_safe_zone() const { return Mob::is_safe(global_position()); }

bool Player::showcase_() const { return camera && camera->showcase(); }

bool Player::can_act_() const { return !showcase_() && !(model && model->is_busy()); }

bool Player::shield_in_hand_() const { return model && model->shield_in_hand(); }

// Yaw 0 looks along +Z and a quarter turn along +X. This matches the atan2(x, z) used where the
// yaw is set; swapping the arguments in one place would turn the body away from its movement.
glm::vec3 Player::forward() const {
    const float yaw = model ? model->rotation().y : 0.0f;
    return {std::sin(yaw), 0.0f, std::cos(yaw)};
}

// The focus is kept after the mob dies, so read it through here, where a dead or deleted mob
// counts as none.
Mob* Player::attack_focus() const {
    Mob* f = focus_.get();
    return live_mob(f) ? f : nullptr;
}

std::optional<glm::vec3> Player::aim_point() const {
    if (Mob* f = attack_focus()) return f->global_position();
    return cursor_;
}

glm::vec3 Player::aim_direction() const {
    if (auto p = aim_point()) {
        const glm::vec3 d = flat(*p - global_position());
        // A point almost underfoot has no dependable direction, and normalizing a zero vector
        // would give NaN, so the body's facing serves instead.
        if (glm::length(d) > 0.1f) return glm::normalize(d);
    }
    return forward();
}

// Mark on the mob, ring, event and debug line change together here, so assigning target directly
// would leave them out of step. Null clears the selection.
void Player::set_target(Mob* mob) {
    if (target.get() == mob) return;
    if (Mob* old = target.get()) old->set_targeted(false);
    target = mob;
    if (mob) {
        mob->set_targeted(true);
        log::info(strf("[combat] objetivo: %s Nv.%d", {mob->display_name, mob->level}));
    }
    if (ring_) ring_->follow(mob);
    if (EventBus::instance) EventBus::instance->target_changed.emit(mob);
    DebugOverlay::set_value("Objetivo", mob ? mob->display_name : std::string("—"));
}

bool Player::target_nearest(float radius) {
    if (!tree()) return false;
    Mob* best = nullptr;
    float best_d = radius;
    for (Node* n : tree()->nodes_in_group("mobs")) {
        auto* m = dynamic_cast<Mob*>(n);
        if (!live_mob(m) || !m->is_visible_in_tree()) continue;
        // The distance runs to the mob's edge, not its centre: with a reach bonus of 2, a mob 7
        // away counts as 5 and beats a plain one 6 away. Starting from best_d = radius leaves out
        // mobs at or beyond the radius.
        const float d = ground_distance(m->global_position(), global_position()) - m->reach_bonus();
        if (d < best_d) {
            best_d = d;
            best = m;
        }
    }
    // With nobody in range the earlier target stays selected.
    if (best) set_target(best);
    return best != nullptr;
}

// Hands over a full second as the step, so one call gets a second's worth of turning.
void Player::face_now(const glm::vec3& point) { turn_toward_(point, 1.0); }

// Picks the focus in order: the live target, then the live mob under the cursor, then none.
// Without a focus the body turns to the cursor's ground point, if there is one.
void Player::aim_at_focus() {
    Mob* t = target.get();
    Mob* h = hovered.get();
    focus_ = live_mob(t) ? t : (live_mob(h) ? h : nullptr);
    if (Mob* f = attack_focus())
        face_now(f->global_position());
    else if (cursor_)
        face_now(*cursor_);
}

bool Player::can_take_damage() const { return combat && !combat->respawning() && !is_dead(); }

std::optional<MobFoe::Lead> Player::companion_lead() const {
    return Lead{forward(), combat ? combat->fx : nullptr, target.get()};
}

std::string Player::account_id() const { return Online::get().account_id(); }

void Player::take_damage(int64_t raw, Node* attacker) {
    if (combat) combat->take_damage(raw, attacker);
}

// Clears what would drag the body off the new spot in the next step: target, click goal, dash and
// leap. An interrupted leap loses its landing callback without calling it.
void Player::teleport(const glm::vec3& point) {
    set_target(nullptr);
    destination_.reset();
    click_held_ = false;
    pending_.reset();
    dash_ = DashRun{};
    leap_ = LeapRun{};
    model_lift_ = 0.0f;
    if (model) model->set_position({model->position().x, 0.0f, model->position().z});
    velocity = glm::vec3(0.0f);
    set_global_position(point);
}

// Records a dash that physics_process() carries out, replacing a running one together with its
// list of touched mobs. With through set, contact is called once for each mob met; otherwise the
// first mob ends the dash. A zero facing lets the body turn the way it moves.
void Player::dash(const glm::vec3& direction, float distance, float duration, bool invulnerable_during,
                  Contact contact, bool through, const glm::vec3& facing) {
    destination_.reset();
    dash_ = DashRun{};
    dash_.dir = flat_unit(direction);
    dash_.facing = flat_unit(facing);
    // The lower bound keeps the division below finite. The speed follows from the distance: 6
    // units in 0.3 seconds give 20 per second.
    const double d = std::max(static_cast<double>(duration), 1e-4);
    dash_.speed = static_cast<float>(distance / d);
    dash_.left = d;
    dash_.invulnerable = invulnerable_during;
    dash_.contact = std::move(contact);
    dash_.through = through;
}

// Records a leap toward a point. The velocity is purely horizontal, since the height is shown on
// the model alone; landing runs once when the time is up, after the last movement.
void Player::leap(const glm::vec3& to, float duration, float height, std::function<void()> landing) {
    destination_.reset();
    dash_ = DashRun{};
    leap_ = LeapRun{};
    leap_.total = std::max(static_cast<double>(duration), 0.05);
    leap_.left = leap_.total;
    const glm::vec3 off = flat(to - global_position());
    leap_.velocity = off / static_cast<float>(leap_.total);
    leap_.height = height;
    leap_.running = true;
    leap_.landing = std::move(landing);
    if (glm::length(off) > 0.1f) face_now(to);
}

void Player::follow(Node3D* node) {
    following = node;
    // The step serves a target before the followed node, so a target left selected would keep the
    // following from starting.
    set_target(nullptr);
    destination_.reset();
    if (combat && node) {
        auto* remote = dynamic_cast<RemotePeer*>(node);
        std::string name = remote ? remote->display_name : node->name();
        combat->say(strf(I18n::t("Seguís a %s (moverte lo corta)"), {name}));
    }
}

void Player::dodge() {
    const auto* cfg = progression();
    if (!cfg) return;
    const glm::vec3 aim = aim_direction();
    // last_dir_ keeps its value after the body stops, so it counts only while a key or the click
    // is still held. A player standing still dodges straight away from the aim.
    const bool moving = glm::length(last_dir_) > 0.0f &&
                        (click_held_ || glm::length(Input::instance().get_vector("move_left", "move_right",
                                                                                  "move_forward", "move_back")) > 0.0f);
    const glm::vec3 dir = moving ? last_dir_ : -aim;
    // The dot product is 1 toward the aim and -1 straight away from it, so the dodge from standing
    // always gives -1.
    const bool back_roll = glm::dot(dir, aim) < BACK_DODGE;
    // The body turns to the aim at once and is given it as facing below, so it rolls backward with
    // its eyes on the foe.
    if (back_roll && model) model->set_rotation({0.0f, std::atan2(aim.x, aim.z), 0.0f});
    const float distance = static_cast<float>(cfg->dodge_speed * cfg->dodge_time);
    dash(dir, distance, static_cast<float>(cfg->dodge_time), true, nullptr, false,
         back_roll ? aim : glm::vec3(0.0f));
    // The wait counts from the start of the dodge, so it includes the dodge itself: a time of 0.25
    // and a cooldown of 0.75 allow the next one after 1 second.
    dodge_wait_ = cfg->dodge_time + cfg->dodge_cooldown;
    play_sound("dodge");
    if (model && model->weapon() == "staff") {
        blink_fx(this, global_position(), global_position() + dir * distance, static_cast<float>(cfg->dodge_time),
                 combat ? combat->fx : nullptr);
        // No model action is played for a blink, so the signal is raised by hand; ready() has tied
        // it to the session, which passes the action on.
        model->acted.emit("blink");
    } else if (model) {
        model->play_action(back_roll ? "back_roll" : "dodge");
    }
}

void Player::blink_fx(Node3D* body, const glm::vec3& from, const glm::vec3& to, float seconds, CombatFx* fx) {
    if (!body) return;
    if (fx) {
        const glm::vec3 lift(0.0f, 0.05f, 0.0f);
        for (const glm::vec3& at : {from, to}) {
            auto* seal = fx->take<MagicSeal>();
            seal->play(nullptr, FxKit::ASTRAL, seconds + 0.3f, 1.1f);
            seal->set_global_position(at + lift);
        }
        fx->take<ImpactBurst>()->play(from + glm::vec3(0.0f, 0.9f, 0.0f), FxKit::ASTRAL, 1.7f);
    }
    body->hide();
    SceneTree* t = body->tree();
    if (!t) return;
    // Body and effect pool may both be gone when the timer fires, hence the weak references.
    WeakRef<Node3D> b(body);
    WeakRef<CombatFx> pool(fx);
    t->after(seconds, nullptr, [b, pool] {
        Node3D* n = b.get();
        if (!n) return;
        // The closing burst is placed where the body really is, not at the planned end, because a
        // wall can stop the dash short.
        n->show();
        if (CombatFx* p = pool.get())
            p->take<ImpactBurst>()->play(n->global_position() + glm::vec3(0.0f, 0.9f, 0.0f), FxKit::ASTRAL, 1.9f);
    });
}

// --- Picking ---

std::optional<glm::vec3> Player::cursor_at_(const glm::vec2& screen) const {
    // Meets the cursor's ray with the level plane at the player's own height. From a camera 10
    // above it with dir.y = -0.5, t is 20. A ray level with the plane, or one that meets it behind
    // the camera, gives no point.
    GameCamera* cam = camera.get();
    if (!cam) return std::nullopt;
    glm::vec3 origin, dir;
    cam->project_ray(screen, viewport, &origin, &dir);
    const float h = global_position().y;
    if (std::abs(dir.y) < 1e-6f) return std::nullopt;
    const float t = (h - origin.y) / dir.y;
    if (t < 0.0f) return std::nullopt;
    return origin + dir * t;
}

namespace {

// Nearest live, visible mob within the pick slack of a point; bosses optional.
Mob* nearest_to_point(SceneTree* tree, const glm::vec3& point, bool bosses) {
    Mob* best = nullptr;
    float best_d = Player::PICK_SLACK;
    for (Node* n : tree->group_members("mobs")) {
        auto* m = dynamic_cast<Mob*>(n);
        if (!live_mob(m) || !m->is_visible_in_tree() || (!bosses && m->is_boss())) continue;
        const float d = ground_distance(m->global_position(), point) - m->reach_bonus();
        if (d < best_d) {
            best_d = d;
            best = m;
        }
    }
    return best;
}

}  // namespace

// The exact ray comes first, then the mob nearest to the ground point within PICK_SLACK, so a near
// miss still selects.
Mob* Player::mob_under(const glm::vec2& screen) const {
    GameCamera* cam = camera.get();
    if (!cam || !tree()) return nullptr;
    const auto point = cursor_at_(screen);
    glm::vec3 origin, dir;
    cam->project_ray(screen, viewport, &origin, &dir);
    RayQuery q;
    q.from = origin;
    q.to = origin + dir * RAY_LENGTH;
    q.collision_mask = Mob::LAYER;
    Mob* hit = nullptr;
    if (auto* world = PhysicsWorld::of(tree()))
        if (auto r = world->intersect_ray(q)) {
            // The collider may be a child of the mob, so the search climbs through the parents.
            for (Node* n = r->collider; n; n = n->parent())
                if (auto* m = dynamic_cast<Mob*>(n)) {
                    hit = m;
                    break;
                }
        }
    if (live_mob(hit)) {
        // A boss's body can cover the small mobs around it, so a small one close to the ground
        // point wins over the boss the ray hit.
        if (!hit->is_boss() || !point) return hit;
        Mob* small = nearest_to_point(tree(), *point, false);
        return small ? small : hit;
    }
    if (!point) return nullptr;
    return nearest_to_point(tree(), *point, true);
}

// Follows the cursor's ray through the areas of the usable layer, front to back, and offers each
// hit and its parents to take, which returns the wanted node or null. After eight areas without a
// match it gives up.
Node* Player::on_usable_layer_(const glm::vec2& screen, const std::function<Node*(Node*)>& take) const {
    GameCamera* cam = camera.get();
    if (!cam || !tree()) return nullptr;
    glm::vec3 origin, dir;
    cam->project_ray(screen, viewport, &origin, &dir);
    RayQuery q;
    q.from = origin;
    q.to = origin + dir * RAY_LENGTH;
    q.collision_mask = Interactable::LAYER;
    q.collide_with_bodies = false;
    q.collide_with_areas = true;
    auto* world = PhysicsWorld::of(tree());
    if (!world) return nullptr;
    // Areas on the layer that are not what is looked for (a gold drop's wide pick-up sphere)
    // do not hide what stands behind them.
    for (int tries = 0; tries < 8; ++tries) {
        auto r = world->intersect_ray(q);
        if (!r) return nullptr;
        for (Node* n = r->collider; n; n = n->parent())
            if (Node* found = take(n)) return found;
        q.exclude.push_back(r->collider);
    }
    return nullptr;
}

// The cast to Node3D needs nodes that are in the group and implement Interactable to be 3D nodes.
Node3D* Player::interactable_under_(const glm::vec2& screen) const {
    return static_cast<Node3D*>(on_usable_layer_(screen, [](Node* n) -> Node* {
        return n->is_in_group("interactables") && dynamic_cast<Interactable*>(n) ? n : nullptr;
    }));
}

RemotePeer* Player::peer_under(const glm::vec2& screen) const {
    return static_cast<RemotePeer*>(on_usable_layer_(screen, [](Node* n) -> Node* {
        auto* peer = dynamic_cast<RemotePeer*>(n);
        // A peer already queued for deletion is passed over, so that no menu or action is tied to
        // a node about to vanish.
        return peer && !peer->is_queued_for_deletion() ? peer : nullptr;
    }));
}

RemotePeer* Player::teammate_under_cursor() const { return peer_under(Input::instance().mouse_position()); }

// Gives the nearest one however far it is; the caller compares distance with its reach. With none
// found, distance is the largest float, and outside a tree it is left untouched, so test the
// returned node first.
Node3D* Player::nearest_interactable_(float* distance) const {
    Node3D* best = nullptr;
    float best_d = std::numeric_limits<float>::max();
    if (!tree()) return nullptr;
    for (Node* n : tree()->nodes_in_group("interactables")) {
        if (!n->is_3d() || !dynamic_cast<Interactable*>(n)) continue;
        auto* node = static_cast<Node3D*>(n);
        const float d = ground_distance(node->global_position(), global_position());
        if (d < best_d) {
            best_d = d;
            best = node;
        }
    }
    if (distance) *distance = best_d;
    return best;
}

void Player::use_interactable_(Node3D* node) {
    if (auto* use = dynamic_cast<Interactable*>(node)) use->interact();
}

void Player::update_hover_() {
    // The showcase view counts as pointing at nothing, so entering it takes the highlight off a
    // mob.
    Mob* now = showcase_() ? nullptr : mob_under(Input::instance().mouse_position());
    if (hovered.get() == now) return;
    if (Mob* old = hovered.get()) old->set_highlighted(false);
    hovered = now;
    if (now) now->set_highlighted(true);
    // A cross over a mob, else the arrow.
    Input::instance().set_default_cursor_shape(now ? CursorShape::CROSS : CursorShape::ARROW);
}

// --- Input ---

void Player::unhandled_input(InputEvent& event) {
    // A key bound to the same action carries no position, so the mouse's current one is used.
    const glm::vec2 at = event.is_mouse_button() ? event.position : Input::instance().mouse_position();
    if (event.is_action_pressed("move_click")) {
        // Another player is no place to walk to nor a thing to use.
        if (event.is_mouse_button() && peer_under(at)) {
            if (tree()) tree()->set_input_as_handled();
            return;
        }
        // A usable object outranks a mob under the same cursor. pending_ remembers it until the
        // step has walked the body into its reach.
        Node3D* use = interactable_under_(at);
        pending_ = use;
        following.reset();
        Mob* mob = use ? nullptr : mob_under(at);
        // A double click makes the walk to the clicked point a run; the choice holds until the
        // next mouse press for moving.
        if (event.is_mouse_button()) click_run_ = event.double_click;
        if (mob) {
            set_target(mob);
            // The way to a mob comes from engage_(), which follows it as it moves, so no fixed
            // goal is set.
            click_held_ = false;
            destination_.reset();
        } else {
            set_target(nullptr);
            // Holding the button on open ground makes the step drag the goal along with the
            // cursor; on a usable object the goal stays put.
            click_held_ = use == nullptr;
            // The press itself sets the goal: a release before the next physics step
            // (a quick click, or a frame without a step) still walks there.
            if (use)
                destination_ = use->global_position();
            else if (auto point = cursor_at_(at); point && !showcase_() && !is_dead())
                destination_ = point;
        }
        return;
    }
    if (event.is_action_released("move_click")) {
        // Letting go stops the dragging but leaves destination_, so the body finishes its walk.
        click_held_ = false;
        return;
    }
    // Without a target the event is not marked as handled and remains open to others.
    if (event.is_action_pressed("target_clear") && target.valid()) {
        set_target(nullptr);
        if (tree()) tree()->set_input_as_handled();
        return;
    }
    // Selecting and clearing targets above still work in the showcase and while dead; fighting,
    // dodging and using do not.
    if (showcase_() || is_dead()) return;
    if (event.is_action_pressed("attack")) {
        // The mouse over another player opens its menu (unless that player is the duel foe).
        if (event.is_mouse_button() && PeerLinks::open_menu)
            if (RemotePeer* peer = peer_under(at); peer && !PeerLinks::fighting(peer->user_id)) {
                PeerLinks::open_menu(peer, at);
                if (tree()) tree()->set_input_as_handled();
                return;
            }
        destination_.reset();
        following.reset();
        if (in_safe_zone()) {
            if (combat) combat->say(I18n::t("En la aldea no se pelea"));
            return;
        }
        // The attack goes to the mob under the cursor, not to the selected target. With none
        // there, aim_point() falls back to the cursor's ground point.
        focus_ = hovered.get();
        if (model) model->attack();
        return;
    }
    if (event.is_action_pressed("dodge")) {
        // With a shield in hand this action is the guard, which the physics step reads as a held
        // key, so no dodge starts.
        if (shield_in_hand_()) {
            following.reset();
            return;
        }
        if (dodge_wait_ <= 0.0 && !is_dashing() && !aboard.valid()) {
            set_target(nullptr);
            following.reset();
            dodge();
        }
        return;
    }
    if (event.is_action_pressed("interact")) {
        float d = 0.0f;
        // The key is more generous than walking up by click: with a reach of 2, the object is used
        // from anything under 3.2. The cast cannot fail, as nearest_interactable_() returns only
        // nodes that pass it.
        if (Node3D* n = nearest_interactable_(&d))
            if (d < dynamic_cast<Interactable*>(n)->reach() + 1.2f) use_interactable_(n);
    }
}

// --- Physics step ---

bool Player::engage_(Mob* mob, glm::vec3& dir, bool& chasing) {
    // The mob's edge counts, and APPROACH scales the weapon's reach to set where the body stops
    // and strikes: a reach of 2, a factor of 0.9 and a bonus of 1 would give 2.8.
    const float reach = (combat ? combat->attack_reach() : PlayerCombat::DEFAULT_REACH) * APPROACH + mob->reach_bonus();
    const float d = ground_distance(mob->global_position(), global_position());
    const bool safe = in_safe_zone();
    // Inside the safe zone no blow starts even at arm's length; the body walks toward the mob
    // instead.
    if (d > reach || safe) {
        if (!safe && combat && combat->can_harpoon(mob, d)) {
            // The focus is set before the throw, so that aiming finds this mob. The throw takes
            // the place of walking for this step.
            focus_ = mob;
            combat->throw_harpoon();
            dir = glm::vec3(0.0f);
            return false;
        }
        dir = flat_unit(mob->global_position() - global_position());
        // Standing exactly on the mob gives a zero direction, which must not count as chasing.
        chasing = glm::length(dir) > 0.0f;
        return chasing;
    }
    focus_ = mob;
    start_attack_();
    dir = glm::vec3(0.0f);
    return false;
}

void Player::start_attack_() {
    if (model) model->attack();
}

// Runs on each step of a dash and calls contact for live mobs within DASH_CONTACT plus their
// bonus. The distance includes height, unlike the ground distance used for picking and reach.
void Player::dash_contacts_() {
    if (!dash_.contact || !tree()) return;
    for (Node* n : tree()->nodes_in_group("mobs")) {
        auto* m = dynamic_cast<Mob*>(n);
        if (!live_mob(m)) continue;
        bool seen = false;
        for (const auto& t : dash_.touched) seen = seen || t.get() == m;
        if (seen) continue;
        if (glm::length(m->global_position() - global_position()) >= DASH_CONTACT + m->reach_bonus()) continue;
        if (dash_.through) {
            // The mob is noted before the call, so it is not struck again on the next step of the
            // same dash.
            dash_.touched.emplace_back(m);
            // Called through a copy, because the callback may start another dash or teleport and
            // so replace the function while it runs. If no contact is left afterwards, the loop
            // ends.
            auto call = dash_.contact;
            call(m);
            if (!dash_.contact) return;
        } else {
            // The dash is ended before the call, not after, so a dash begun by the callback is not
            // wiped out.
            Contact call = std::move(dash_.contact);
            dash_.contact = nullptr;
            dash_.left = 0.0;
            call(m);
            return;
        }
    }
}

void Player::turn_toward_(const glm::vec3& goal, double delta) {
    if (!model) return;
    const glm::vec3 off = flat(goal - global_position());
    // Goals nearer than 0.1 are ignored, since tiny offsets would make the body spin on the spot.
    if (glm::length(off) <= 0.1f) return;
    const float want = std::atan2(off.x, off.z);
    model->set_rotation({0.0f, ground::turn_yaw(model->rotation().y, want, TURN_SPEED, delta), 0.0f});
}

void Player::physics_process(double delta) {
    const auto* cfg = progression();
    const float dt = static_cast<float>(delta);
    Input& input = Input::instance();
    keep_shadow_copy_();
    // 1
    dodge_wait_ = std::max(0.0, dodge_wait_ - delta);
    // These three answers are taken once so the choices below agree with each other. is_dead() is
    // asked again near the end, because contact and landing callbacks may have changed it.
    const bool can_act = can_act_();
    const bool showcase = showcase_();
    const bool dead = is_dead();
    // Worked out anew each step, as the camera and the player's height change the point even while
    // the mouse rests.
    cursor_ = cursor_at_(input.mouse_position());
    // 2
    const bool safe = in_safe_zone();
    if (model && model->sheathed != safe) model->set_sheathed(safe);
    // 3
    guarding = can_act && shield_in_hand_() && input.is_action_pressed("dodge") && !PeerLinks::typing && !is_dashing() &&
               !is_leaping();
    if (model) model->guarding = guarding;
    // 4
    update_hover_();
    // 5
    if (Mob* t = target.get()) {
        // Without a configuration the huge value means in practice no leash.
        const float leash = cfg ? static_cast<float>(cfg->target_leash) : 1e9f;
        if (t->is_dead() || dead || ground_distance(t->global_position(), global_position()) > leash)
            set_target(nullptr);
    } else if (target.valid() == false && ring_ && ring_->target()) {
        set_target(nullptr);
    }
    // 6
    if (click_held_ && can_act && cursor_) destination_ = cursor_;
    // Comes after the held click has set the goal, so holding the button cannot walk a dead or
    // showcased body.
    if (showcase || dead) destination_.reset();
    // 7
    glm::vec2 move(0.0f);
    // Movement keys do nothing during typing, aboard something or in the middle of an action.
    if (can_act && !aboard.valid() && !PeerLinks::typing)
        move = input.get_vector("move_left", "move_right", "move_forward", "move_back");
    glm::vec3 dir(0.0f);
    if (glm::length(move) > 0.0f) {
        glm::vec3 right(1.0f, 0.0f, 0.0f), back(0.0f, 0.0f, 1.0f);
        if (GameCamera* cam = camera.get()) {
            // Columns 0 and 2 of the camera's basis are its right and backward axes, so the keys
            // move relative to the view. flat_unit() takes out the camera's tilt, which would
            // otherwise slow the walk.
            const glm::mat3 b = cam->global_basis();
            right = b[0];
            back = b[2];
        }
        dir = flat_unit(right * move.x + back * move.y);
    }
    // 8
    bool chasing = false;
    bool by_destination = false;
    // One source of movement wins. Keys cancel the click goal, the following and the target, so
    // none of them takes over again when the keys are released.
    if (glm::length(dir) > 0.0f) {
        destination_.reset();
        following.reset();
        if (target.valid()) set_target(nullptr);
    } else if (Mob* t = target.get(); t && can_act) {
        // Within reach this leaves dir at zero, and the body stands and fights even if a
        // destination remains.
        engage_(t, dir, chasing);
    } else if (Node3D* f = following.get(); f && can_act) {
        const float gap = ground_distance(f->global_position(), global_position());
        if (gap > FOLLOW_GAP) dir = flat_unit(f->global_position() - global_position());
        // Two thresholds: beyond FOLLOW_GAP the body walks after the other, and beyond FOLLOW_RUN
        // chasing makes it run.
        chasing = gap > FOLLOW_RUN;
    } else if (destination_ && can_act) {
        if (ground_distance(*destination_, global_position()) < ARRIVE_DISTANCE) {
            destination_.reset();
        } else {
            dir = flat_unit(*destination_ - global_position());
            by_destination = true;
        }
    }
    // 9
    if (guarding) {
        dir = glm::vec3(0.0f);
        // Dropping the goal keeps the body from walking off once the guard ends, unless the button
        // is still held.
        destination_.reset();
    }
    // Stored before dash and leap override dir, so dodge() gets the direction the player chose.
    if (glm::length(dir) > 0.0f) last_dir_ = dir;
    // 10
    if (!destination_) {
        // Whatever ended the walk, be it keys, death or arrival, also cancels the use waiting at
        // its end.
        pending_.reset();
    } else if (Node3D* p = pending_.get()) {
        if (auto* use = dynamic_cast<Interactable*>(p);
            use && ground_distance(p->global_position(), global_position()) < use->reach()) {
            // Both are cleared first, so the object is used once and a goal set inside interact()
            // survives.
            pending_.reset();
            destination_.reset();
            use->interact();
        }
    }
    // 11
    const bool running = input.is_action_pressed("run") || chasing || (by_destination && click_run_);
    // Stays 0 without a configuration or character: the body then cannot walk, though dash and
    // leap bring their own speed.
    float speed = 0.0f;
    if (cfg && GameState::instance && GameState::instance->character)
        speed = static_cast<float>(
            GameState::instance->character->move_speed(*cfg, running ? cfg->run_speed : cfg->walk_speed));
    // 12
    bool landed = false;
    // A leap outranks a dash, and both replace the direction and speed chosen above.
    if (leap_.running) {
        leap_.left -= delta;
        const double s = std::clamp(1.0 - leap_.left / leap_.total, 0.0, 1.0);
        // A parabola over the share s of the time gone: nothing at both ends, three quarters of
        // the height at s = 0.25 and the full height at s = 0.5.
        model_lift_ = static_cast<float>(leap_.height * 4.0 * s * (1.0 - s));
        const float lv = glm::length(leap_.velocity);
        dir = lv > 0.0f ? leap_.velocity / lv : glm::vec3(0.0f);
        speed = lv;
        if (leap_.left <= 0.0) {
            // The last step belongs to the leap only in part. With 0.004 left and a delta of
            // 0.016, left becomes -0.012 and the speed is cut to a quarter, so the body does not
            // overshoot its landing point.
            speed *= static_cast<float>(std::max(0.0, (delta + leap_.left) / delta));
            leap_.running = false;
            leap_.left = 0.0;
            landed = true;
        }
        invulnerable = false;
    } else if (dash_.left > 0.0) {
        const double before = dash_.left;
        dash_.left -= delta;
        invulnerable = dash_.invulnerable && dash_.left > 0.0;
        dir = dash_.dir;
        speed = dash_.speed;
        // The same trimming as for the leap: the last step covers just the time that was left.
        if (dash_.left < 0.0) speed *= static_cast<float>(before / delta);
        dash_contacts_();
        // Comes after the contacts, because one of them may have set a new dash with time of its
        // own, which this leaves alone.
        if (dash_.left <= 0.0) dash_.left = 0.0;
    } else {
        invulnerable = false;
    }
    // 13
    glm::vec3 horizontal = dir * speed;
    // Aboard something the body makes no movement of its own, without gravity or sliding, and
    // goals given meanwhile are dropped.
    if (aboard.valid()) {
        velocity = glm::vec3(0.0f);
        dir = glm::vec3(0.0f);
        destination_.reset();
        following.reset();
    } else {
        velocity.x = horizontal.x;
        velocity.z = horizontal.z;
        // In the air the fall builds up; on the floor just upward speed is cut.
        if (!is_on_floor())
            velocity.y -= GRAVITY * dt;
        else
            velocity.y = std::min(velocity.y, 0.0f);
        move_and_slide(delta);
    }
    // The arc of a leap lifts the model alone, while the body and its collision shape stay at
    // ground level.
    if (model) model->set_position({model->position().x, model_lift_, model->position().z});
    // 14
    if (landed) {
        model_lift_ = 0.0f;
        if (model) model->set_position({model->position().x, 0.0f, model->position().z});
        // Runs after the movement, so the callback sees the final position. It is moved out first,
        // so the callback may begin another leap with a landing of its own.
        auto call = std::move(leap_.landing);
        leap_.landing = nullptr;
        if (call) call();
    }
    // 15
    const bool moving = glm::length(dir) > 0.0f;
    // The first match names the state. An action outranks guard and movement, so a body sliding
    // along during an attack shows no walking gait and makes no step sounds.
    if (leap_.running)
        state = "leap";
    else if (dash_.left > 0.0)
        state = "dash";
    else if (is_dead())
        state = "dead";
    else if (model && model->is_busy())
        state = model->is_attacking() ? "attack" : "action";
    else if (guarding)
        state = "guard";
    else if (!moving)
        state = "idle";
    else
        state = running ? "run" : "walk";
    if (model) model->set_gait(state == "walk" ? 1.0f : state == "run" ? 2.0f : 0.0f);
    if ((state == "walk" || state == "run") && is_on_floor()) {
        // Adds up distance and not time, so steps sound faster at higher speed: 6 per second with
        // a stride of 1.5 gives about four a second.
        stride_ += glm::length(horizontal) * dt;
        const float len = state == "run" ? RUN_STRIDE : WALK_STRIDE;
        if (stride_ >= len) {
            stride_ = 0.0f;
            play_sound("step");
        }
    }
    // 16
    std::optional<glm::vec3> goal;
    const glm::vec3 here = global_position();
    // A dash with a facing comes first, or a backward roll would turn the body toward its
    // movement. Then come the cursor while guarding, the direction of movement, the focus of an
    // action and last the selected target.
    if (dash_.left > 0.0 && glm::length(dash_.facing) > 0.0f)
        goal = here + dash_.facing;
    else if (guarding)
        goal = cursor_;
    else if (moving)
        goal = here + dir;
    else if (model && model->is_busy())
        goal = attack_focus() ? std::optional<glm::vec3>(attack_focus()->global_position()) : cursor_;
    else if (Mob* t = target.get())
        goal = t->global_position();
    if (goal && !showcase && !is_dead()) turn_toward_(*goal, delta);
    // 17
    DebugOverlay::set_value("Jugador", state);
}

}  // namespace virla
