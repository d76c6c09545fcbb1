#pragma once
// Stances and clip generators shared by the kitten's clip files.
#include <functional>
#include <string>
#include <vector>

#include "art/kitten/kitten_clips.h"

namespace virla::art::clip_poses {

struct Stance {
    std::string name;
    KeyPose pose;             // how the arms hold the weapon, the legs stand
    float swing_left = 1.0f;  // arm swing while walking, per arm
    float swing_right = 1.0f;
    bool feminine = false;
};

// "plain", "fem", "staff", "bow", "shield", "axe", "holding".
Stance stance(const std::string& name);

// Tail sway with the lag of each bone behind the one before (degrees, phase in cycles).
KeyPose tail_sway(float phase, float side_deg, float lift_deg);

// A clip sampled from a function of time at the given times.
ClipPtr sampled(const std::string& name, float length, bool loop, const std::vector<float>& times,
                const std::function<KeyFrame(float)>& at);
std::vector<float> steps(float length, int count);

ClipPtr idle_clip(const std::string& name, const Stance& s, bool starts_at_rest);
ClipPtr walk_clip(const std::string& name, const Stance& s);
ClipPtr run_clip(const std::string& name, const Stance& s);

// Attacks, actions, reactions and deaths by key; null for an unknown key.
ClipPtr move_clip(const std::string& key, const std::string& name);

}  // namespace virla::art::clip_poses
