// Named actions and free clips played through the action state.
#include "game/character/character_model.h"

namespace virla {

void CharacterModel::start_action_(const std::string& clip, double seconds, bool backward, const std::string& grip) {
    action_slot_->set_clip(clip);
    action_slot_->backwards = backward;
    action_slot_->seconds = seconds;
    apply_grip_(grip);
    attack_pending_ = 0.0f;
    machine_->travel(ACTION);
}

void CharacterModel::play_action(const std::string& action) {
    if (!machine_ || is_in_action() || is_dead()) return;
    auto row = ACTIONS.find(action);
    if (row == ACTIONS.end()) return;
    std::string clip = row->second.clip;
    const std::string& own = current_set().action_clip(action);
    if (!own.empty() && !(action == "dodge" && dual_ && !has_shield_)) clip = own;
    // A clip the driver lacks would never end: the action is not started.
    if (!clip_playable_(clip)) return;
    current_action_ = action;
    start_action_(clip, row->second.seconds, row->second.backward, row->second.grip);
    acted.emit(action);
}

void CharacterModel::play_clip(const std::string& clip, double seconds) {
    if (!machine_ || is_in_action() || is_dead()) return;
    if (!clip_playable_(clip)) return;
    current_action_ = "clip";
    start_action_(clip, seconds, false, "hold");
}

}  // namespace virla
