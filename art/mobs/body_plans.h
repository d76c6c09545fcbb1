#pragma once
// Body plans shared by the species: the rig of each plan from a few measures, and the
// role clips of the plan, posed from the same measures and a style of blow.
#include "art/mobs/mob_clips.h"
#include "art/mobs/mob_rig.h"

namespace virla::art::plans {

// Four legs: Root, Hips, Spine, Chest, Neck, Head, Tail1..TailN and the legs
// {Left,Right}{Front,Back}{Upper,Lower,Foot}.
struct Quad {
    float hip_h = 0.45f;       // hip height
    float shoulder_h = 0.48f;  // shoulder height
    float length = 0.6f;       // hips to shoulders
    float leg_x = 0.1f;        // half the track width
    glm::vec3 neck{0.0f, 0.16f, 0.12f};  // from the chest to the head
    int tail_bones = 3;
    glm::vec3 tail{0.0f, 0.06f, -0.18f};  // one tail segment
    float girth = 0.14f;  // half the body's width (how far it lies off the ground when down)
    enum class Blow { BITE, SWIPE, CHARGE } blow = Blow::BITE;
    float stride = 1.0f;  // gait amplitude factor
};
MobRig quad_rig(const Quad& q);
RoleSet quad_roles(const Quad& q);

// Two legs, two arms: Root, Hips, Spine, Chest, Neck, Head, {Left,Right}{UpperArm,LowerArm,Hand},
// {Left,Right}{UpperLeg,LowerLeg,Foot}.
struct Biped {
    float hip_h = 0.5f;
    float chest_h = 0.8f;
    float head_h = 1.05f;  // the head bone (neck top)
    float shoulder_x = 0.2f;
    float arm_len = 0.45f;
    float hip_x = 0.1f;
    float girth = 0.2f;
    enum class Blow { CLUB, SLAM, THROW, THRUST, SWEEP } blow = Blow::CLUB;
    float stride = 1.0f;
    bool waddle = false;  // short legs rock the body side to side
};
MobRig biped_rig(const Biped& b);
RoleSet biped_roles(const Biped& b);

// A soft body that squashes and hops: Root, Body, Top, Head.
struct Blob {
    float height = 0.6f;
    float girth = 0.3f;
};
MobRig blob_rig(const Blob& b);
RoleSet blob_roles(const Blob& b);

// A floating body: Root, Body, Head, {Left,Right}Arm, Tail1..TailN (wisps or tentacles
// under it), all hanging at `float_h`.
struct Floater {
    float float_h = 0.5f;
    float head_up = 0.3f;
    float arm_x = 0.25f;
    int tail_bones = 3;
    float tail_len = 0.4f;
    int tentacles = 0;  // extra chains Tentacle{A,B,...}1..3 around the body
    float tentacle_r = 0.18f;
    float girth = 0.25f;
};
MobRig floater_rig(const Floater& f);
RoleSet floater_roles(const Floater& f);

// A bird: Root, Hips, Body, Neck, Head, {Left,Right}Wing, {Left,Right}{Leg,Foot}, Tail.
struct Bird {
    float hip_h = 0.25f;
    float body_h = 0.35f;
    glm::vec3 neck{0.0f, 0.15f, 0.08f};  // from the body to the head
    float wing_x = 0.15f;
    float leg_x = 0.06f;
    float girth = 0.15f;
    enum class Blow { PECK, BUFFET } blow = Blow::PECK;
    bool flies = false;  // walks by flying (owls, the phoenix)
};
MobRig bird_rig(const Bird& b);
RoleSet bird_roles(const Bird& b);

// A fish: Root, Body, Head, Tail1, Tail2, {Left,Right}Fin, swimming at `swim_h`.
struct Fish {
    float swim_h = 0.4f;
    float length = 1.0f;
    float fin_x = 0.15f;
    float girth = 0.2f;
    enum class Blow { THRUST, SLAM } blow = Blow::THRUST;
};
MobRig fish_rig(const Fish& f);
RoleSet fish_roles(const Fish& f);

// A crab: Root, Body, Head, {Left,Right}{ClawArm,Claw}, {Left,Right}Leg{1,2,3}.
struct Crab {
    float body_h = 0.25f;
    float width = 0.3f;
    float girth = 0.12f;
};
MobRig crab_rig(const Crab& c);
RoleSet crab_roles(const Crab& c);

}  // namespace virla::art::plans
