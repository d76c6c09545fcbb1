// The model's build, gait clips, locomotion, grips and per-frame pass.
#include "game/character/character_model.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

#include "engine/scene/scene_tree.h"
#include "game/character/anim_tools.h"
#include "game/character/skeleton_modifiers.h"

namespace virla {

namespace {

// The share of the remaining distance a smoothed value covers in one frame.
float approach(float x, float goal, float rate, double delta) {
    // Exponential smoothing keeps the result independent of frame rate: two steps of half the
    // delta land where one full step does. With rate 10 and delta 0.1 the value covers about 63%
    // of the gap, and for a rate and delta that are not negative it never passes the goal.
    return x + (goal - x) * static_cast<float>(1.0 - std::exp(-rate * delta));
}

// Depth-first search in child order that leaves out the node itself. A match deep under an earlier
// child wins over a direct match among later siblings.
template <class T>
T* first_below(const Node* node) {
    for (const auto& c : node->children()) {
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
        if (T* t = first_below<T>(c.get())) return t;
    }
    // Reached when the whole subtree holds no T, so callers must expect null.
    return nullptr;
}

}  // namespace

// ---- Class-wide ----

std::int64_t CharacterModel::now_msec() {
    // The clock_msec hook replaces the steady clock when it is set. Otherwise time counts from the
    // first call that gets past this line, so only differences between readings mean anything.
    if (clock_msec) return clock_msec();
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

ClipLibraryPtr CharacterModel::_in_place(const ClipLibraryPtr& library) { return AnimTools::pin_in_place(library); }

// Joins the draw, from BOW_DRAW_FROM on, with the recoil into one clip. The result is built on the
// first call and shared by every model after that.
ClipLibraryPtr CharacterModel::bow_shot_library() {
    static ClipLibraryPtr shot;
    if (shot) return shot;
    auto clip_of = [](const std::string& key) {
        ClipLibraryPtr lib = ANIM_LIBRARIES.get(key);
        ClipPtr c = lib ? lib->get("rolvex_take") : nullptr;
        // An empty clip stands in for a missing library or take, because join_clips is handed
        // dereferenced pointers.
        return c ? c : std::make_shared<Clip>("rolvex_take");
    };
    shot = std::make_shared<ClipLibrary>("bow_shot");
    shot->add("rolvex_take", AnimTools::join_clips(*clip_of("bow_draw"), BOW_DRAW_FROM, *clip_of("bow_recoil")));
    return shot;
}

// ---- Life ----

CharacterModel::CharacterModel(std::string name) : Node3D(std::move(name)) {}

CharacterModel::~CharacterModel() {
    if (freeze_timer_) freeze_timer_->cancel();
    // The driver goes with the model, also when something has moved it elsewhere in a tree
    // (one taken out with remove_child belongs to whoever holds it, and the tree never frees
    // such a node).
    if (BlendGraph* d = driver_life_.get(); d && !is_ancestor_of(d)) d->queue_free();
}

void CharacterModel::enter_tree() {
    // Entering the tree again must not build a second rig, so built_ limits this to the first
    // entry. Values set before that entry are picked up by the build.
    if (!built_) build_();
}

// Keeps one attachment per bone and creates it on first request, so the hand and the off-hand
// holder can share a bone. Without a skeleton it returns null and callers keep or choose another
// parent.
BoneAttachment3D* CharacterModel::attachment(const std::string& bone) {
    if (!skeleton_) return nullptr;
    auto it = attachments_.find(bone);
    if (it != attachments_.end()) return it->second;
    auto* a = skeleton_->make_child<BoneAttachment3D>(bone, "Attach" + bone);
    attachments_[bone] = a;
    return a;
}

void CharacterModel::build_() {
    // Set before the work is done because derive_gaits_ returns early while it is false, and
    // set_weapon at the end of the build relies on it to fill the gait slots.
    built_ = true;
    // 1. Rig.
    skeleton_ = first_below<Skeleton3D>(this);
    body_ = skeleton_ ? first_below<MeshInstance3D>(skeleton_) : nullptr;

    // 2-4. Holders and modifiers.
    Node* right = attachment("RightHand");
    // With no skeleton the holder hangs on the model itself, so hand_ is valid after the build
    // either way.
    hand_ = (right ? right : this)->make_child<Node3D>("Hand");
    if (skeleton_) {
        relaxed_arms_ = skeleton_->add_child(std::make_unique<PostureFix>("RelaxedArms", RELAXED_ARMS));
        relaxed_arms_->influence = 0.0f;
        shield_arm_ = skeleton_->make_child<ShieldArm>("ShieldArm");
        shield_arm_->influence = 0.0f;
        shield_arm_->active = false;
    }
    Node* left = attachment("LeftHand");
    shield_holder_ = (left ? left : this)->make_child<Node3D>("ShieldHolder");

    // 5-6. The stance and the libraries whose legs hold it.
    ClipLibraryPtr idle = ANIM_LIBRARIES.get("idle");
    ClipLibraryPtr staff_idle = ANIM_LIBRARIES.get("staff_idle");
    ClipPtr stance = AnimTools::blend_stance(idle ? idle->get("rolvex_take") : nullptr,
                                             staff_idle ? staff_idle->get("rolvex_take") : nullptr, stance_width);
    // The steadied copies go into library_overrides, which the driver loop below reads, so this
    // has to run first. A key that already has an override keeps it untouched.
    for (const auto& key : steady_leg_libraries) {
        if (library_overrides.count(key)) continue;
        if (ClipLibraryPtr src = ANIM_LIBRARIES.get(key))
            library_overrides[key] = AnimTools::steady_legs(src, stance, full_body_clips, steady_hip_clips);
    }

    // 7. The driver and its libraries, each pinned in place.
    driver_ = make_child<BlendGraph>("AnimationTree");
    driver_life_ = driver_;
    driver_->set_skeleton(skeleton_);
    for (const auto& key : ANIM_LIBRARIES.keys()) {
        auto o = library_overrides.find(key);
        driver_->add_library(key, _in_place(o != library_overrides.end() ? o->second : ANIM_LIBRARIES.get(key)));
    }
    // Extra libraries only add new keys; one that shares a key with ANIM_LIBRARIES is skipped.
    for (const auto& [key, lib] : extra_libraries)
        if (!ANIM_LIBRARIES.has(key) && lib) driver_->add_library(key, _in_place(lib));
    driver_->add_library("bow_shot", _in_place(bow_shot_library()));

    // 8. The shield arm's guard pose.
    if (shield_arm_)
        if (ClipPtr guard = driver_->find_clip(GUARD_CLIP)) shield_arm_->set_pose(*skeleton_, *guard);

    // 9. The graph.
    auto machine = std::make_unique<StateMachineNode>();
    auto gaits = std::make_unique<Blend1DNode>();
    // The slots sit at positions 0, 1 and 2, the same range set_gait clamps to. A gait of 1.5
    // therefore lies midway between the second and third clip.
    for (int g = 0; g < 3; ++g) {
        auto slot = std::make_unique<ClipNode>();
        slot->loop = ClipNode::Loop::LOOP;
        // The raw pointer is kept for later clip changes while ownership moves into the graph, so
        // it is valid only as long as the graph holds the node.
        gait_slots_[g] = slot.get();
        gaits->add_point(static_cast<float>(g), std::move(slot));
    }
    gait_blend_ = gaits.get();
    auto guard = std::make_unique<ClipNode>(GUARD_CLIP);
    guard->loop = ClipNode::Loop::LOOP;
    auto move = std::make_unique<Blend2Node>(std::move(gaits), std::move(guard));
    guard_blend_ = move.get();
    machine->add_state(MOVE, std::move(move));
    auto once = [](ClipNode** out) {
        auto n = std::make_unique<ClipNode>();
        n->loop = ClipNode::Loop::ONCE;
        *out = n.get();
        return n;
    };
    machine->add_state(ATTACK, once(&attack_slot_));
    machine->add_state(ACTION, once(&action_slot_));
    machine->add_state(DEATH_STATE, once(&death_slot_));
    death_slot_->set_clip(DEATH.clip);
    death_slot_->seconds = DEATH.seconds;
    // Death can be entered from each of the other three states, and no transition added here leads
    // out of it.
    for (const auto* from : {&MOVE, &ATTACK, &ACTION}) machine->add_transition(*from, DEATH_STATE, DEATH_XFADE);
    machine->add_transition(MOVE, ACTION, ACTION_XFADE);
    machine->add_transition(ATTACK, ACTION, ACTION_XFADE);
    // An action may cut into an attack, but no transition is added from action to attack; the way
    // back runs through the move state.
    machine->add_transition(MOVE, ATTACK, ACTION_XFADE);
    machine->add_transition(ATTACK, MOVE, RETURN_XFADE, StateMachineNode::Switch::AT_END);
    machine->add_transition(ACTION, MOVE, RETURN_XFADE, StateMachineNode::Switch::AT_END);
    machine->set_start(MOVE);
    machine->start(MOVE);
    machine_ = driver_->set_root(std::move(machine));

    // 10. Start as a sword (or the kind set before the build).
    driver_->active = true;
    // Setters called before the build could only store their values, since the holders and slots
    // did not exist. These two calls apply the stored gear to the finished rig.
    place_off_hand_();
    set_weapon(weapon_);
}

// ---- Gear and look ----

const CharacterModel::ClipSet& CharacterModel::current_set() const {
    // The order decides the set: gloves replace the staff set, then a drawn sword with a shield or
    // a second weapon takes the shield set. Other kinds ignore the off hand here, and an unknown
    // kind falls back to the sword.
    if (weapon_ == "staff" && gloves_) return GLOVES_ANIMS;
    if (weapon_ == "sword" && !sheathed && (has_shield_ || dual_)) return SHIELD_ANIMS;
    auto it = WEAPON_ANIMS.find(weapon_);
    return it != WEAPON_ANIMS.end() ? it->second : WEAPON_ANIMS.at("sword");
}

std::array<std::string, 3> CharacterModel::gait_clips() const {
    std::array<std::string, 3> out;
    const ClipSet& set = current_set();
    for (int g = 0; g < 3; ++g) {
        // Replacements apply in sequence: the sheathed or weapon gait, then its feminine variant
        // if there is one, and last rest_clip for slot 0. A rest clip is therefore used as given,
        // without a feminine lookup.
        std::string clip = sheathed ? SHEATHED_GAITS[g] : set.gait(g);
        if (feminine_)
            if (auto it = FEMININE_GAITS.find(clip); it != FEMININE_GAITS.end()) clip = it->second;
        if (g == 0 && !rest_clip.empty()) clip = rest_clip;
        out[g] = clip;
    }
    return out;
}

void CharacterModel::derive_gaits_() {
    if (!built_) return;
    const auto clips = gait_clips();
    for (int g = 0; g < 3; ++g)
        if (gait_slots_[g]->clip() != clips[g]) gait_slots_[g]->set_clip(clips[g]);
}

void CharacterModel::retime_attack_() {
    if (attack_slot_) attack_slot_->seconds = attack_length();
}

// The set's time is divided by the speed, so a 1.2 second attack at speed 1.5 lasts 0.8 seconds.
// Because the set depends on weapon, sheathing, off hand and gloves, each of those setters must
// retime the attack slot.
double CharacterModel::attack_length() const { return current_set().attack_time / attack_speed_; }

void CharacterModel::set_weapon(const std::string& kind) {
    weapon_ = WEAPON_ANIMS.count(kind) ? kind : "sword";
    derive_gaits_();
    retime_attack_();
    combo_step_ = -1;
    apply_grip_("hold");
}

void CharacterModel::set_sheathed(bool on) {
    if (on == sheathed) return;
    sheathed = on;
    derive_gaits_();
    retime_attack_();
    // Any other grip stays in place until it is lowered. Passing "hold" serves both directions,
    // since apply_grip_ turns it into "back" while sheathed.
    if (grip_ == "hold" || grip_ == "back") apply_grip_("hold");
    place_off_hand_();
}

void CharacterModel::set_shield(bool on) {
    has_shield_ = on;
    place_off_hand_();
    derive_gaits_();
    retime_attack_();
}

void CharacterModel::set_dual(bool on, const std::string& kind) {
    dual_ = on;
    dual_kind_ = kind == "sword" || kind == "axe" ? kind : "sword";
    place_off_hand_();
    derive_gaits_();
    retime_attack_();
}

void CharacterModel::set_gloves(bool on) {
    if (on == gloves_) return;
    gloves_ = on;
    derive_gaits_();
    retime_attack_();
}

// Only the gait clips depend on this flag, so the attack slot needs no retiming.
void CharacterModel::set_feminine(bool on) {
    if (on == feminine_) return;
    feminine_ = on;
    derive_gaits_();
}

// ---- Locomotion ----

void CharacterModel::set_gait(float goal, bool instant) {
    // Without instant only the goal changes, and process moves gait_ toward it frame by frame.
    gait_goal_ = std::clamp(goal, 0.0f, 2.0f);
    if (instant) {
        gait_ = gait_goal_;
        if (gait_blend_) gait_blend_->position = gait_;
    }
}

void CharacterModel::set_action_blend(double seconds) {
    if (!machine_) return;
    // Changes the fade into an action from the move state and the fade back. The fade from attack
    // to action keeps ACTION_XFADE.
    machine_->set_transition_xfade(MOVE, ACTION, seconds);
    machine_->set_transition_xfade(ACTION, MOVE, seconds);
}

// ---- Grips ----

void CharacterModel::apply_grip_(const std::string& kind) {
    const std::string k = sheathed && kind == "hold" ? "back" : kind;
    grip_ = k;
    // Cancels a pending lowering, so a countdown left from an earlier attack cannot replace the
    // grip applied now.
    lower_in_ = 0.0f;
    if (!hand_) return;
    auto table = GRIPS.find(weapon_);
    if (table == GRIPS.end()) table = GRIPS.find("sword");
    auto entry = table->second.find(k);
    // A kind the weapon's table lacks uses its "hold" entry, which must exist because at() throws.
    // grip_ still records the kind that was asked for.
    Grip g = entry != table->second.end() ? entry->second : table->second.at("hold");
    if (debug_grip && k != "back") g = Grip{debug_grip->rotation, debug_grip->offset, "RightHand"};
    if (Node* a = attachment(g.bone))
        if (hand_->parent() != a) hand_->reparent(a);
    // Position and rotation are written after any reparenting, so they are relative to the new
    // bone.
    hand_->set_position(g.offset);
    hand_->set_quaternion(euler_yxz_degrees(g.rotation));
}

void CharacterModel::place_off_hand_() {
    if (!shield_holder_) return;
    const GripTable* table = &SHIELD_GRIPS;
    if (dual_)
        if (auto it = DUAL_GRIPS.find(dual_kind_); it != DUAL_GRIPS.end()) table = &it->second;
    // The chosen table needs both a "back" and a "hold" entry, as at() throws on a missing key.
    const Grip& g = table->at(sheathed ? "back" : "hold");
    if (Node* a = attachment(g.bone))
        if (shield_holder_->parent() != a) shield_holder_->reparent(a);
    shield_holder_->set_position(g.offset);
    shield_holder_->set_quaternion(euler_yxz_degrees(g.rotation));
}

// ---- State ----

const std::string& CharacterModel::state() const {
    // A static empty string gives the returned reference something lasting to point to before the
    // build.
    static const std::string none;
    return machine_ ? machine_->current_state() : none;
}

bool CharacterModel::is_attacking() const { return state() == ATTACK; }
bool CharacterModel::is_in_action() const { return state() == ACTION; }
bool CharacterModel::is_dead() const { return state() == DEATH_STATE; }
// An unbuilt model counts as busy, and so does one whose requested attack is still pending while
// the machine remains in the move state.
bool CharacterModel::is_busy() const { return !built_ || state() != MOVE || attack_pending_ > 0.0f; }

const std::string& CharacterModel::attack_clip() const {
    static const std::string none;
    return attack_slot_ ? attack_slot_->clip() : none;
}
const std::string& CharacterModel::action_clip() const {
    static const std::string none;
    return action_slot_ ? action_slot_->clip() : none;
}
bool CharacterModel::action_backward() const { return action_slot_ && action_slot_->backwards; }
double CharacterModel::action_seconds() const { return action_slot_ ? action_slot_->seconds : 0.0; }
const std::string& CharacterModel::death_clip() const {
    static const std::string none;
    return death_slot_ ? death_slot_->clip() : none;
}

// ---- Per frame ----

void CharacterModel::process(double delta) {
    if (!built_ || !machine_) return;
    step_combat_(delta);  // impact and attack request
    step_ends_(delta);    // ends of attacks and actions, grip lowering
    // The gait is advanced before step_arms_, which derives the arm relaxation from it.
    gait_ = approach(gait_, gait_goal_, BLEND_SPEED, delta);
    step_arms_(delta);  // relaxed arms, shield arm, guard
    gait_blend_->position = gait_;
}

void CharacterModel::step_ends_(double delta) {
    const bool attacking = is_attacking();
    const bool in_action = is_in_action();
    // The end of an attack is found by comparing with the last frame's flag, so this runs once per
    // attack, also when an action or death cut it short.
    if (was_attacking_ && !attacking) {
        attack_ended_msec_ = now_msec();
        impact_sent_ = true;
        // When an attack passes straight into an action, the countdown is left to the end of that
        // action.
        if (!in_action) lower_in_ = GRIP_GRACE;
    }
    if (was_in_action_ && !in_action) lower_in_ = GRIP_GRACE;
    was_attacking_ = attacking;
    was_in_action_ = in_action;

    // The countdown stands still while the model is busy, so the grip is lowered only after
    // GRIP_GRACE seconds of free time.
    if (lower_in_ > 0.0f && !is_busy()) {
        lower_in_ -= static_cast<float>(delta);
        if (lower_in_ <= 0.0f) apply_grip_("hold");
    }
}

void CharacterModel::step_arms_(double delta) {
    const std::string& st = state();
    // Relaxed arms while standing or walking.
    if (relaxed_arms_) {
        float r = 0.0f;
        const bool bow_in_hand = weapon_ == "bow" && grip_ != "back";
        if (st == MOVE && rest_clip.empty() && !bow_in_hand) {
            // The two branches meet at 0.5 when the gait is 1. Gait 0 gives 1, 0.5 gives 0.75,
            // 1.25 gives 0.25, and from 1.5 up the arms are not relaxed at all.
            r = gait_ < 1.0f ? std::clamp(1.0f - gait_ / 2.0f, 0.0f, 1.0f) : std::clamp(1.5f - gait_, 0.0f, 0.5f);
            // Uses last frame's guard amount, which is updated further down; a full guard removes
            // the relaxation.
            r *= 1.0f - guard_amount_;
        }
        relaxed_arms_->influence = approach(relaxed_arms_->influence, r, BLEND_SPEED, delta);
    }
    // Shield arm: the block flash.
    block_left_ = std::max(0.0f, block_left_ - static_cast<float>(delta));
    if (shield_arm_) {
        // Actions listed in SHIELD_FREE_ACTIONS take the arm for themselves, so the block pose
        // fades out during them even if block time is left.
        const bool free_action =
            st == ACTION && std::find(SHIELD_FREE_ACTIONS.begin(), SHIELD_FREE_ACTIONS.end(), current_action_) !=
                                SHIELD_FREE_ACTIONS.end();
        float goal = 0.0f;
        if (shield_in_hand() && st != DEATH_STATE && !free_action) goal = block_left_ > 0.0f ? 1.0f : 0.0f;
        const float w = shield_arm_->influence;
        // Raising and lowering use separate rates, picked by whether the goal lies above the
        // current influence.
        shield_arm_->influence = approach(w, goal, goal > w ? BLOCK_RAISE_SPEED : BOW_BLEND_SPEED, delta);
        // Smoothing only creeps toward zero, so a small threshold switches the modifier off.
        shield_arm_->active = shield_arm_->influence > 0.001f;
    }
    // Guard blend of the move state.
    guard_amount_ = approach(guard_amount_, guarding && shield_in_hand() ? 1.0f : 0.0f, BLEND_SPEED, delta);
    guard_blend_->amount = guard_amount_;
}

}  // namespace virla
