// The model's combat side: attacks and their combo, the impact moment, hit
// stop, block flash, death and revival.
#include <algorithm>

#include "engine/scene/scene_tree.h"
#include "game/character/character_model.h"

namespace virla {

bool CharacterModel::clip_playable_(const std::string& clip) const { return driver_ && driver_->has_clip(clip); }

float CharacterModel::impact_fraction_() const {
    const ClipSet& set = current_set();
    return set.impact_at ? *set.impact_at : IMPACT_AT;
}

void CharacterModel::attack() {
    if (is_busy()) return;
    const ClipSet& set = current_set();
    const int n = static_cast<int>(set.combo.size());
    if (n == 0) return;
    const std::int64_t now = now_msec();
    // The attack left its state in this frame's animation, before our own pass saw it.
    if (was_attacking_) {
        attack_ended_msec_ = now;
        was_attacking_ = false;
    }
    const int step = now - attack_ended_msec_ < COMBO_WINDOW_MSEC ? (combo_step_ + 1) % n : 0;
    // A clip the driver lacks would never end: such an attack is not started.
    if (!clip_playable_(set.combo[step])) return;
    combo_step_ = step;
    attack_slot_->set_clip(set.combo[step]);
    retime_attack_();
    attack_elapsed_ = 0.0;
    impact_sent_ = false;
    apply_grip_("attack");
    attack_pending_ = ATTACK_REQUEST_TIME;
    machine_->travel(ATTACK);
    acted.emit("attack");
}

bool CharacterModel::last_in_combo() const {
    const int n = static_cast<int>(current_set().combo.size());
    return n > 0 && combo_step_ == n - 1;
}

void CharacterModel::set_attack_speed(float speed) {
    attack_speed_ = std::max(speed, MIN_ATTACK_SPEED);
    retime_attack_();
}

void CharacterModel::step_combat_(double delta) {
    const bool attacking = is_attacking();
    // The impact: frame time summed from the first frame in the attack state.
    if (attacking && !impact_sent_) {
        attack_elapsed_ += delta;
        if (attack_elapsed_ + 1e-9 >= attack_length() * impact_fraction_()) {
            impact_sent_ = true;
            attack_impact.emit();
        }
    }
    // The request keeps the model busy until the attack state is reached.
    if (attacking)
        attack_pending_ = 0.0f;
    else
        attack_pending_ = std::max(0.0f, attack_pending_ - static_cast<float>(delta));
}

void CharacterModel::hit_stop() {
    if (frozen_ || !driver_ || !tree()) return;
    frozen_ = true;
    driver_->active = false;
    freeze_timer_ = tree()->after(HIT_STOP, this, [this] {
        frozen_ = false;
        if (driver_) driver_->active = true;
    });
}

void CharacterModel::block() {
    if (shield_in_hand()) block_left_ = BLOCK_HOLD;
}

void CharacterModel::die() {
    attack_pending_ = 0.0f;
    if (!machine_ || is_dead()) return;
    const std::string& own = current_set().death;
    death_slot_->set_clip(own.empty() ? DEATH.clip : own);
    death_slot_->seconds = DEATH.seconds;
    machine_->travel(DEATH_STATE);
}

void CharacterModel::revive() {
    attack_pending_ = 0.0f;
    if (!machine_) return;
    // The move clips leave some channels of the death pose alone (the hips lie where
    // they fell): every bone returns to its rest before the move state starts again.
    if (skeleton_) skeleton_->reset_bone_poses();
    machine_->start(MOVE);
    apply_grip_("hold");
}

}  // namespace virla
