#pragma once
// Clips of the mob and companion rigs, sampled from functions of time: turns in degrees
// about the skeleton's axes (composed Ry * Rx * Rz), moves from the rest position and
// scales. The role clips share one timing: a blow winds up, lands at IMPACT of the clip
// and follows through.
#include <functional>
#include <map>
#include <string>

#include <glm/vec3.hpp>

#include "art/mobs/mob_rig.h"
#include "engine/anim/clip.h"

namespace virla::art {

struct MobPose {
    std::map<std::string, glm::vec3> turn;   // Euler degrees
    std::map<std::string, glm::vec3> move;   // offset from the rest position
    std::map<std::string, glm::vec3> scale;  // 1 at rest

    void add_turn(const std::string& bone, const glm::vec3& deg) { turn[bone] += deg; }
    void add_move(const std::string& bone, const glm::vec3& d) { move[bone] += d; }
};

using PoseFn = std::function<MobPose(float t)>;

// A clip sampled every `step` seconds, at its end and, when it does not loop, at IMPACT; tracks
// for every bone any sample names.
ClipPtr sampled_clip(const MobRig& rig, const std::string& name, float length, bool loop, const PoseFn& at,
                     float step = 1.0f / 15.0f);

// Share of the attack clip at which the blow lands (the mob reads the same share).
inline constexpr float IMPACT = 0.45f;

// The blow's course over the clip's share u: 0 at rest, down to -1 at the end of the
// wind-up (the anticipation), +1 from the impact through the hold, back to 0 at the end.
float blow(float u);
// The same course for a spell: a long gather (-1 held), a quick release (+1) landing at
// `release` (the impact share, where the mob lets the spell or bolt go) and recovery.
float spell(float u, float release = IMPACT);
// A hit reaction: a sharp jolt at the start easing back (1 .. 0).
float jolt(float u);
// Falling over: 0 standing .. 1 down, with a small bounce on landing.
float fall(float u);

// Lengths of the role clips of one creature (seconds).
struct RoleLengths {
    float idle = 2.4f;
    float walk = 1.0f;
    float run = 0.6f;
    float attack = 1.0f;
    float hit = 0.4f;
    float death = 1.3f;
    float cast = 1.3f;
};

// The pose functions of the roles: "idle", "walk", "run", "attack", "hit", "death", "cast"
// (t in seconds from the clip's start, len its length).
using RolePoseFn = std::function<MobPose(float t, float len)>;
struct RoleSet {
    RoleLengths lengths;
    std::map<std::string, RolePoseFn> roles;
};

// The library: one clip per role of `anims` (role -> clip name) that the set can pose;
// idle, walk and run loop.
ClipLibraryPtr role_library(const MobRig& rig, const RoleSet& set, const std::map<std::string, std::string>& anims);

}  // namespace virla::art
