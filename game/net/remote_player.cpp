/*
 * Splits what arrives about a remote player from what is drawn. RemotePlayer::setup turns a
 * character record into body_, model_ and equipment_; apply_state stores the position and yaw to
 * aim for, updates the bars and starts actions; process then moves the drawn avatar toward that
 * target frame by frame. Skill visuals that must wait go through after_ into later_, which process
 * also runs down. model_ is null until setup has built a body, so an avatar may receive states
 * before it can show them. RemotePet follows its owner's drawn position and facing and receives
 * nothing from the network itself.
 */
#include "game/net/remote_player.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <random>

#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/skill_def.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/anim/clip_player.h"
#include "engine/physics/shape.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"
#include "game/character/character_model.h"
#include "game/character/equipment_view.h"
#include "game/mobs/companion.h"
#include "game/net/duel.h"
#include "game/player/interactable.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/player/player_math.h"
#include "game/player/player_projectile.h"
#include "game/services/data_registry.h"
#include "game/services/ground_math.h"
#include "game/services/i18n.h"
#include "game/services/online.h"
#include "game/vfx/body_fx.h"
#include "game/vfx/fx_kit.h"
#include "game/vfx/point_fx.h"

namespace virla {

namespace {

constexpr float DEG = 3.14159265358979f / 180.0f;

Player* local_player(const Node* anywhere) { return dynamic_cast<Player*>(foe::local_player(anywhere)); }

// The replays borrow the local player's effects, so this is null without a local player or its
// combat part. Delayed visuals look it up again when they fire.
CombatFx* local_fx(const Node* anywhere) {
    Player* p = local_player(anywhere);
    return p && p->combat ? p->combat->fx : nullptr;
}

// A number of a payload, or `fallback` when the key is absent or not a finite number.
double number_of(const Json& data, const char* key, double fallback) {
    auto it = data.find(key);
    if (it == data.end() || !it->is_number()) return fallback;
    const double v = it->get<double>();
    return std::isfinite(v) ? v : fallback;
}

// Rounds halves away from zero: 2.5 gives 3. A magnitude above 1e12 gives `fallback` instead of
// being clamped, which keeps the cast inside int64_t.
int64_t whole_of(const Json& data, const char* key, int64_t fallback) {
    const double v = number_of(data, key, static_cast<double>(fallback));
    if (v > 1e12 || v < -1e12) return fallback;
    return static_cast<int64_t>(std::llround(v));
}

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

template <class T>
T* find_below(Node* node) {
    if (!node) return nullptr;
    if (auto* t = dynamic_cast<T*>(node)) return t;
    for (const auto& c : node->children())
        if (T* t = find_below<T>(c.get())) return t;
    return nullptr;
}

// The body the player scene would give, for runs without the stage's builder.
std::unique_ptr<Node3D> plain_body(const std::string&) {
    std::unique_ptr<Node> scene = Player::build_scene();
    auto body = std::make_unique<Node3D>("Body");
    // Takes child 0 each time, because a removal moves the next child into its place. Combat and
    // collision parts are not handed on and are destroyed with `part`.
    while (scene && scene->child_count() > 0) {
        std::unique_ptr<Node> part = scene->remove_child(scene->child(0));
        if (dynamic_cast<PlayerCombat*>(part.get()) || dynamic_cast<CollisionShape3D*>(part.get())) continue;
        body->add_child(std::move(part));
    }
    return body;
}

}  // namespace

// ---- RemotePlayer

RemotePlayer::RemotePlayer(std::string name) : RemotePeer(std::move(name)) {}

void RemotePlayer::enter_tree() {
    RemotePeer::enter_tree();
    // Entering a tree again must not add a second capsule and label. The label takes display_name
    // here and setup() updates an existing one, so either may come first.
    if (label_) return;
    auto* pick = make_child<RemotePick>("Pick");
    pick->player = this;
    label_ = make_child<Label3D>("Name");
    label_->billboard = true;
    label_->no_depth_test = true;
    label_->pixel_size = 0.006f;
    label_->set_font_size(40);
    label_->set_outline_size(10);
    label_->set_modulate(NAME_COLOR);
    label_->set_text(display_name);
    label_->set_position(glm::vec3(0.0f, NAME_HEIGHT, 0.0f));
}

// Uses the yaw the model is drawn with, not the newest one received, so the pet's place swings
// round with the eased turn.
glm::vec3 RemotePlayer::forward() const {
    const float yaw = model_ ? model_->rotation().y : yaw_;
    return {std::sin(yaw), 0.0f, std::cos(yaw)};
}

void RemotePlayer::set_dueling(bool on) {
    if (label_) label_->set_modulate(on ? Duel::FOE_COLOR : NAME_COLOR);
}

void RemotePlayer::setup(const std::string& id, const std::string& shown_name, const Json& data) {
    user_id = id;
    display_name = shown_name;
    if (label_) label_->set_text(shown_name);
    const DataRegistry* reg = DataRegistry::instance;
    if (!reg || !reg->progression) return;
    const ProgressionConfig& cfg = *reg->progression;
    ErrorList errors;
    CharacterPtr read = CharacterState::from_peer(data, cfg, reg->items, errors);
    // An unreadable record still gives a visible avatar: a fresh character under the shown name.
    if (!read) {
        log::error(strf("[online] no se pudo leer el personaje de %s: %s", {shown_name, join(errors, "; ")}));
        read = CharacterState::create(cfg, shown_name);
    }
    character = read;
    // Judged before `level` is overwritten and the body replaced. With a body present, going from
    // 4 to 5 celebrates; the first setup has no body_ yet, so meeting a level 5 player does not.
    const bool level_up = body_ != nullptr && character->level > level;
    level = character->level;
    rebuild_body_();
    ItemPtr pet = character->companion(cfg);
    set_pet_(pet && pet->def ? pet->def->companion.model : "");
    if (level_up) celebrate_();
}

// model_ and equipment_ are plain pointers to nodes below body_, so they are cleared along with it
// and looked up again, first by name and then by type.
void RemotePlayer::rebuild_body_() {
    if (body_) body_->free_now();
    body_ = nullptr;
    model_ = nullptr;
    equipment_ = nullptr;
    std::unique_ptr<Node3D> made = make_body ? make_body(character->appearance) : plain_body(character->appearance);
    if (!made) made = plain_body(character->appearance);
    body_ = add_child(std::move(made));
    body_->set_name("Body");
    model_ = dynamic_cast<CharacterModel*>(body_->find_child("Model"));
    if (!model_) model_ = find_below<CharacterModel>(body_);
    equipment_ = dynamic_cast<EquipmentView*>(body_->find_child("EquipmentView"));
    if (!equipment_) equipment_ = find_below<EquipmentView>(body_);
    if (equipment_) equipment_->refresh(*character);
    if (model_) {
        glm::vec3 r = model_->rotation();
        r.y = yaw_;
        model_->set_rotation(r);
    }
    // The new body stands, so both flags start over; if the next state reports hp 0, show_death_
    // plays the death on this body too.
    dead = false;
    shown_dead_ = false;
}

// The same model id keeps the present pet, so a repeated setup does not send it back to its
// starting place. An empty id just removes the old one.
void RemotePlayer::set_pet_(const std::string& model_id) {
    if (RemotePet* old = pet_.get()) {
        if (old->model_id == model_id) return;
        old->free_now();
    }
    pet_.reset();
    if (model_id.empty()) return;
    pet_ = add_child(RemotePet::create(this, model_id));
}

void RemotePlayer::celebrate_() {
    if (CombatFx* fx = local_fx(this)) fx->take<LevelPillar>()->play(this);
    if (announce) announce(strf(I18n::t("¡%s subió a nivel %d!"), {display_name, level}));
    player_math::play_sound("level_up");
}

void RemotePlayer::apply_state(const Json& data) {
    if (!data.is_object()) return;
    if (auto p = data.find("p"); p != data.end() && p->is_array() && p->size() == 3) {
        // A position counts only whole: one non-numeric or infinite coordinate drops all three and
        // the former target stays.
        bool ok = true;
        glm::vec3 at;
        for (int i = 0; i < 3; ++i) {
            const Json& v = (*p)[static_cast<size_t>(i)];
            if (!v.is_number() || !std::isfinite(v.get<double>())) {
                ok = false;
                break;
            }
            at[i] = static_cast<float>(v.get<double>());
        }
        if (ok) {
            target_ = at;
            // The first position is taken at once, otherwise the avatar would glide in from where
            // it was added; later ones are targets for process().
            if (!placed_) set_global_position(at);
            placed_ = true;
        }
    }
    yaw_ = static_cast<float>(number_of(data, "r", yaw_));
    // Bars keep their former value when a key is missing, whereas a missing gait or sheathing key
    // below reads as 0 or false.
    hp = whole_of(data, "hp", hp);
    hp_max = whole_of(data, "hm", hp_max);
    mp = whole_of(data, "mp", mp);
    mp_max = whole_of(data, "mm", mp_max);
    if (!model_) return;
    model_->set_gait(static_cast<float>(std::clamp(number_of(data, "g", 0.0), 0.0, 2.0)));
    auto s = data.find("s");
    model_->set_sheathed(s != data.end() && s->is_boolean() && s->get<bool>());
    if (auto a = data.find("a"); a != data.end() && a->is_array()) {
        for (const Json& act : *a) {
            if (!act.is_string()) continue;
            const std::string name = act.get<std::string>();
            if (name == "attack") {
                model_->attack();
            } else if (name == "blink") {
                const DataRegistry* reg = DataRegistry::instance;
                const float seconds = reg && reg->progression ? static_cast<float>(reg->progression->dodge_time) : 0.3f;
                // Needs `p` handled first: the blink runs from the position still drawn to
                // target_, which this same payload may just have moved.
                if (CombatFx* fx = local_fx(this)) Player::blink_fx(model_, global_position(), target_, seconds, fx);
            } else if (CharacterModel::ACTIONS.count(name)) {
                model_->play_action(name);
            }
        }
    }
    dead = number_of(data, "hp", 1.0) <= 0.0;
    show_death_();
}

// Called for states and again on each frame, so shown_dead_ limits die() and revive() to one call
// per change.
void RemotePlayer::show_death_() {
    // A body still being built shows it once it can.
    if (!model_ || !model_->is_built() || dead == shown_dead_) return;
    shown_dead_ = dead;
    if (dead)
        model_->die();
    else
        model_->revive();
}

void RemotePlayer::after_(double seconds, std::function<void()> fn) {
    // Without a delay nothing is queued: `fn` runs before after_ returns.
    if (seconds <= 0.0) {
        fn();
        return;
    }
    later_.push_back({seconds, std::move(fn)});
}

void RemotePlayer::process(double delta) {
    if (!later_.empty()) {
        // Due callbacks are moved out and run after the erase, because one may call after_ and
        // append to later_, as the first stroke of show_area_ does; running it inside the loop
        // could invalidate the iteration. The new entry starts counting down on the next frame.
        std::vector<std::function<void()>> due;
        for (auto& l : later_) {
            l.left -= delta;
            if (l.left <= 0.0) due.push_back(std::move(l.fn));
        }
        std::erase_if(later_, [](const Later& l) { return l.left <= 0.0; });
        for (auto& fn : due) fn();
    }
    show_death_();
    if (!placed_) return;
    // While seated, the hull's transform alone places the avatar and received positions wait in
    // target_; once the seat is gone it eases to the latest one.
    if (Node3D* s = seat.get()) {
        set_global_position(s->global_transform() * glm::vec4(seat_offset, 1.0f));
        if (model_) {
            glm::vec3 r = model_->rotation();
            const glm::mat4& m = s->global_transform();
            // m[2] is the hull's Z axis in the world, and the added half turn makes the avatar
            // face the opposite way. An unrotated hull gives atan2(0, 1) + pi, so forward() is
            // about (0, 0, -1).
            r.y = std::atan2(m[2][0], m[2][2]) + 3.14159265358979f;
            model_->set_rotation(r);
        }
        return;
    }
    // Exponential easing keeps the pace independent of the frame rate. With FOLLOW 12, a step of
    // 1/60 s closes 18.1 % of the gap; two steps of 1/120 s each close 9.5 % of what is left,
    // again 18.1 % together.
    const float f = static_cast<float>(1.0 - std::exp(-static_cast<double>(FOLLOW) * delta));
    set_global_position(global_position() + (target_ - global_position()) * f);
    if (model_) {
        glm::vec3 r = model_->rotation();
        r.y = ground::turn_yaw(r.y, yaw_, FOLLOW, delta);
        model_->set_rotation(r);
    }
}

// ---- skill replays

void RemotePlayer::show_skill(const std::string& skill_id, const glm::vec3& aim) {
    const DataRegistry* reg = DataRegistry::instance;
    const SkillDef* skill = reg ? reg->skills.get(skill_id).get() : nullptr;
    CombatFx* fx = local_fx(this);
    if (!skill || !fx || !model_ || dead) return;
    const Color color = PlayerCombat::_color_of(*skill);
    const auto act = PlayerCombat::SKILL_ACTIONS.find(skill->id);
    const std::string action = act == PlayerCombat::SKILL_ACTIONS.end() ? "power_up" : act->second;
    if (skill->tree == "staff" && CharacterModel::ACTIONS.count(action)) {
        auto it = CharacterModel::ACTIONS.find(action);
        fx->take<MagicSeal>()->play(this, color, std::max(0.1f, it->second.seconds),
                                    skill->type == "area" ? 1.4f : 1.1f);
    }
    const std::string& type = skill->type;
    WeakRef<RemotePlayer> self(this);
    if (type == "area") {
        show_area_(*skill, fx, color);
    } else if (type == "dash") {
        const glm::vec3 dir = ground::flat_unit(aim) * (skill->dash_back ? -1.0f : 1.0f);
        fx->take<WindDash>()->play(this, dir, static_cast<float>(skill->reach), static_cast<float>(skill->dash_seconds));
    } else if (type == "projectile") {
        // Delayed visuals test `dead` and the effects again when they fire, since the avatar may
        // have died or the local player gone meanwhile. Entries still waiting in later_ go with
        // the avatar.
        after_(skill->hit_delay, [this, skill, aim, color] {
            if (CombatFx* f = local_fx(this); f && !dead) show_shots_(*skill, aim, f, color);
        });
    } else if (type == "leap") {
        after_(skill->leap_seconds, [this, skill] {
            if (CombatFx* f = local_fx(this); f && !dead)
                f->take<GroundSlam>()->play(global_position(), static_cast<float>(skill->radius));
        });
    } else if (type == "buff" || type == "heal") {
        fx->take<MagicSeal>()->play(this, color, 0.9f, 1.3f);
    }
}

void RemotePlayer::show_area_(const SkillDef& skill, CombatFx* fx, const Color& color) {
    const SkillDef* s = &skill;
    if (skill.burns() && skill.angle < 360.0) {
        // Two strokes at opposite 45 degree angles, timed back from the hit: with hit_delay 0.5
        // the first starts at 0.31 s and the second at 0.37 s, 0.13 s before the hit. A delay
        // under 0.19 starts the first at once.
        after_(std::max(0.0, skill.hit_delay - 0.13 - 0.06), [this, s, color] {
            CombatFx* f = local_fx(this);
            if (!model_ || !f) return;
            f->take<SlashArc>()->play(model_, color, static_cast<float>(s->angle) * DEG, static_cast<float>(s->radius),
                                      0.13f, 45.0f * DEG, 1.0f);
            after_(0.06, [this, s, color] {
                CombatFx* f2 = local_fx(this);
                if (!model_ || !f2) return;
                f2->take<SlashArc>()->play(model_, fx::lightened(color, 0.3f), static_cast<float>(s->angle) * DEG,
                                           static_cast<float>(s->radius), 0.13f, -45.0f * DEG, 1.15f, true);
            });
        });
    } else if (skill.id == "whirl_slash") {
        fx->take<MoonSlash>()->play(model_, static_cast<float>(skill.radius), static_cast<float>(skill.hit_delay));
    }
    // Tested apart from the branches above, so a slowing skill gets its shockwave in addition to
    // their visuals.
    if (skill.slows())
        after_(skill.hit_delay, [this, s, color] {
            if (CombatFx* f = local_fx(this); f && !dead)
                f->take<Shockwave>()->play(global_position(), static_cast<float>(s->radius), color, 0.55f, 1.0f);
        });
}

void RemotePlayer::show_shots_(const SkillDef& skill, const glm::vec3& aim, CombatFx* fx, const Color& color) {
    const glm::vec3 facing = ground::flat_unit(aim);
    const glm::vec3 start =
        global_position() + glm::vec3(0.0f, PlayerCombat::SHOT_HEIGHT, 0.0f) + facing * PlayerCombat::SHOT_AHEAD;
    const bool arrow = skill.tree == "bow";
    const int64_t count = std::max<int64_t>(1, skill.count);
    for (int64_t i = 0; i < count; ++i) {
        // Spreads the shots evenly about the aim: 3 shots over 30 degrees go at -15, 0 and 15. A
        // single shot goes straight, and testing for it avoids dividing by count - 1 = 0.
        const double angle =
            count == 1 ? 0.0 : -skill.spread / 2.0 + skill.spread * static_cast<double>(i) / static_cast<double>(count - 1);
        const float a = static_cast<float>(angle) * DEG;
        // Turns the facing about the vertical axis: (0, 0, 1) at 15 degrees becomes (0.26, 0,
        // 0.97).
        const glm::vec3 dir(facing.x * std::cos(a) + facing.z * std::sin(a), 0.0f,
                            -facing.x * std::sin(a) + facing.z * std::cos(a));
        fx->take<PlayerProjectile>()->launch(arrow ? PlayerProjectile::Kind::ARROW : PlayerProjectile::Kind::ORB, start,
                                             dir, skill, nullptr, color, [](Mob*, int) {});
    }
}

RemotePlayer* RemotePlayer::of(SceneTree* tree, const std::string& user_id) {
    if (!tree || user_id.empty()) return nullptr;
    // Skips avatars queued for deletion, so a user who comes back is not matched to the node about
    // to vanish.
    for (Node* n : tree->nodes_in_group(GROUP))
        if (auto* r = dynamic_cast<RemotePlayer*>(n); r && r->user_id == user_id && !r->is_queued_for_deletion())
            return r;
    return nullptr;
}

// ---- RemotePet

RemotePet::RemotePet(std::string name) : Node3D(std::move(name)) { set_as_top_level(true); }

std::unique_ptr<RemotePet> RemotePet::create(RemotePlayer* owner, const std::string& model) {
    auto pet = std::make_unique<RemotePet>();
    pet->owner_player = owner;
    pet->model_id = model;
    static std::mt19937 sides{std::random_device{}()};
    pet->side = std::bernoulli_distribution(0.5)(sides) ? 1.0f : -1.0f;
    Node3D* m = pet->add_child(CompanionModel::create(model));
    pet->clips_ = find_below<ClipPlayer>(m);
    if (pet->clips_) {
        const std::vector<std::string> names = pet->clips_->clip_names();
        // The order of `words` outranks the order of the clips. With clips "Bat_Flying" and
        // "Bat_Walk", walk_ is "Bat_Walk" and idle_, finding no Idle, is "Bat_Flying". No match
        // gives an empty name, which play_ ignores.
        auto first_with = [&](std::initializer_list<const char*> words) -> std::string {
            for (const char* w : words)
                for (const std::string& n : names)
                    if (lowered(n).find(lowered(w)) != std::string::npos) return n;
            return "";
        };
        pet->idle_ = first_with({"Idle", "Flying"});
        pet->walk_ = first_with({"Walk", "Running", "Flying", "Idle"});
    }
    return pet;
}

// With the owner facing (0, 0, 1), back 1.5 and side +1, right is (-1, 0, 0) and the place is the
// owner's position plus (-0.7, 0, -1.5). Without an owner the pet stays where it is.
glm::vec3 RemotePet::spot() const {
    RemotePlayer* owner = owner_player.get();
    if (!owner) return global_position();
    const DataRegistry* reg = DataRegistry::instance;
    const float back = reg && reg->progression ? static_cast<float>(reg->progression->companion_follow) : 1.5f;
    const glm::vec3 f = owner->forward();
    // Right of the facing: the facing turned a quarter clockwise seen from above.
    const glm::vec3 right(-f.z, 0.0f, f.x);
    return owner->global_position() - f * back + right * (SIDE_STEP * side);
}

// Relies on create() having set owner_player before the pet is added; it then starts on its place
// instead of walking there.
void RemotePet::enter_tree() { set_global_position(spot()); }

void RemotePet::play_(const std::string& clip) {
    if (!clips_ || clip.empty()) return;
    // process() asks for a clip on every frame it walks or rests; restarting the one already
    // playing would hold it at its beginning.
    if (clips_->current() == clip && clips_->is_playing()) return;
    if (auto c = clips_->find_clip(clip)) c->loop = true;
    clips_->play(clip, 0.15);
}

void RemotePet::process(double delta) {
    RemotePlayer* owner = owner_player.get();
    if (!owner) return;
    if (owner->seat.get()) {
        set_visible(false);
        return;
    }
    set_visible(true);
    const glm::vec3 want = spot();
    const DataRegistry* reg = DataRegistry::instance;
    const float jump = reg && reg->progression ? static_cast<float>(reg->progression->companion_teleport) : 12.0f;
    // A pet left too far behind is set on its place; `at` is read afterwards so that the walk
    // below starts from the new position.
    if (glm::length(want - global_position()) > jump) set_global_position(want);
    glm::vec3 at = global_position();
    const glm::vec3 off = ground::flat(want - at);
    const float d = glm::length(off);
    // Within NEAR it rests, which avoids shuffling over tiny gaps and keeps the division by d away
    // from zero. The step never exceeds d: at delta 0.1 the limit is 0.55, so a gap of 0.45 is
    // closed without overshooting.
    if (d > NEAR) {
        const float step = std::min(d, SPEED * static_cast<float>(delta));
        at += off / d * step;
        glm::vec3 r = rotation();
        r.y = ground::turn_yaw(r.y, std::atan2(off.x, off.z), 10.0, delta);
        set_rotation(r);
        play_(walk_);
    } else {
        play_(idle_);
    }
    at.y += (owner->global_position().y - at.y) * static_cast<float>(1.0 - std::exp(-8.0 * delta));
    set_global_position(at);
}

// ---- RemotePick

RemotePick::RemotePick(std::string name) : Area3D(std::move(name)) {
    set_collision_layer(Interactable::LAYER);
    set_collision_mask(0);
    set_monitoring(false);
    // The shape's centre is raised by half of HEIGHT, 0.75, above the avatar's origin.
    make_child<CollisionShape3D>("Shape", Shape3D::capsule(RADIUS, HEIGHT))
        ->set_position(glm::vec3(0.0f, HEIGHT * 0.5f, 0.0f));
}

}  // namespace virla
