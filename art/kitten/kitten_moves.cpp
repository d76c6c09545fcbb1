// Attacks, actions, reactions and deaths of the kitten, as key poses over a stance.
// Each swing has its anticipation, its strike near 45 % of the clip (where the model's
// impact lands) and a follow-through; landings squash the hips.
#include <cmath>
#include <functional>
#include <map>

#include "art/kitten/clip_poses.h"
#include "art/kitten/kitten_rig.h"

namespace virla::art::clip_poses {

namespace {

using T = Turn;

// One key of a move, written as a difference from a stance. A bone that d leaves out sits at its
// stance turn in that beat; it doesn't keep the turn from the beat before. An empty d is therefore
// the plain stance, which is how most moves start and end.
struct Beat {
    // Stays within 0 to 1 and must rise from beat to beat; beats() turns it into a time by
    // multiplying with the clip's length.
    float t;  // fraction of the clip
    KeyPose d;
    // Height offset of the hips from rest. It has to be chosen together with the leg bend: bending
    // the knees without lowering the hips would pull the feet off the floor.
    float hy = 0.0f;
};

// Turns beats into key frames and hands them to make_clip. With L = 0.8 a beat at 0.45 lands at
// 0.36 s, so changing the length stretches the whole move and keeps its rhythm.
ClipPtr beats(const std::string& name, float L, const Stance& s, const std::vector<Beat>& bs, bool loop = false) {
    std::vector<KeyFrame> frames;
    for (const auto& b : bs) {
        KeyFrame f;
        f.t = b.t * L;
        // Layering on the whole stance matters because make_clip puts a bone that a frame omits at
        // rest. Passing b.d alone would drop the arms and legs out of the stance.
        f.pose = layered(s.pose, b.d);
        // Only the height is written, so a dodge or lunge built here doesn't travel by itself.
        f.hips = glm::vec3(0, b.hy, 0);
        frames.push_back(f);
    }
    return make_clip(name, L, loop, frames);
}

// Spreads one sideways and one lifting amount over the tail bones, with later names turning more.
// For side 20 and lift 10 the first bone gets x 4 and y 8, the third x 6 and y 14, so the tail
// bends in a curve and not as a stiff rod.
KeyPose tail(float side, float lift) {
    KeyPose p;
    const auto& names = KittenRig::tail_names();
    for (size_t i = 0; i < names.size(); ++i) p[names[i]] = T(lift * (0.4f + 0.1f * i), side * (0.4f + 0.15f * i), 0);
    return p;
}

// Combines two partial poses for the same beat. If both name a bone, b's turn replaces a's and the
// two aren't added, so the more specific pose has to be the second argument.
KeyPose with(KeyPose a, const KeyPose& b) { return merged(std::move(a), b); }

// Bends both legs so that the three turns about x cancel: for knee 50 they are -30, 50 and -20,
// which keeps the pitch of the feet unchanged. The hips aren't lowered here; the caller gives a
// matching negative height in the beat.
KeyPose crouch(float knee) {
    return {{"LeftUpperLeg", {-knee * 0.6f, 0, 4}}, {"RightUpperLeg", {-knee * 0.6f, 0, -4}},
            {"LeftLowerLeg", {knee, 0, 0}},        {"RightLowerLeg", {knee, 0, 0}},
            {"LeftFoot", {-knee * 0.4f, 0, 0}},    {"RightFoot", {-knee * 0.4f, 0, 0}}};
}

// Left leg forward, right leg back. For 20 the left thigh turns -20, its knee 22 and its foot -6,
// while the right thigh turns 10 and its knee 8. It names the same leg bones as crouch(), so
// joining both with with() would mix two leg poses.
KeyPose lunge(float amount) {
    return {{"LeftUpperLeg", {-amount, 0, 5}}, {"LeftLowerLeg", {amount * 1.1f, 0, 0}}, {"LeftFoot", {-amount * 0.3f, 0, 0}},
            {"RightUpperLeg", {amount * 0.5f, 0, -5}}, {"RightLowerLeg", {amount * 0.4f, 0, 0}}};
}

// The z turns have opposite signs, so the ears fold as mirror images. For 30 both get x -30, with
// z -12 on the left and 12 on the right.
KeyPose ears_back(float a) { return {{"LeftEar", {-a, 0, -a * 0.4f}}, {"RightEar", {-a, 0, a * 0.4f}}}; }

// --- Sword and slashes ----------------------------------------------------------------

ClipPtr diagonal_slash(const std::string& name, const Stance& s, bool keep_left) {
    // With keep_left the left arm isn't named in any beat and stays in the stance, which holds a
    // shield in place during the swing. Otherwise it swings against the sword arm as a
    // counterweight.
    KeyPose left_a = keep_left ? KeyPose{} : KeyPose{{"LeftUpperArm", {-30, 0, 22}}};
    KeyPose left_b = keep_left ? KeyPose{} : KeyPose{{"LeftUpperArm", {22, 0, 12}}};
    // The spine's yaw goes from -24 in the wind-up to 30 at the strike and on to 38 in the
    // follow-through, while the tail swings the other way, 18, -10, -22. The last beat leaves a
    // small tail offset, so the clip doesn't end exactly on the stance.
    return beats(name, 0.8f, s,
                 {{0.0f, {}},
                  {0.22f, with({{"RightUpperArm", {-150, 0, -28}}, {"RightLowerArm", {-45, 0, 0}}, {"Spine", {-6, -24, 0}},
                                {"Chest", {-3, -10, 0}}, {"Head", {-4, 12, 0}}},
                               with(left_a, tail(18, 4))),
                   0.0f},
                  {0.45f, with(with({{"RightUpperArm", {-55, 0, 38}}, {"RightLowerArm", {-8, 0, 0}}, {"Spine", {12, 30, 0}},
                                     {"Chest", {6, 12, 0}}, {"Head", {-6, -16, 0}}},
                                    with(left_b, lunge(22))),
                               tail(-10, 0)),
                   -0.04f},
                  {0.6f, with(with({{"RightUpperArm", {-22, 0, 46}}, {"RightLowerArm", {-14, 0, 0}}, {"Spine", {14, 38, 0}},
                                    {"Chest", {6, 14, 0}}, {"Head", {-4, -18, 0}}},
                                   lunge(24)),
                              tail(-22, 0)),
                   -0.045f},
                  {1.0f, tail(-4, 0)}});
}

// The reverse of the diagonal slash: the arm winds up across the body at z 58, cuts outwards to
// -70 and carries on to -88. No left arm bone is named, so the same code serves the plain and the
// shield stance.
ClipPtr backhand_slash(const std::string& name, const Stance& s) {
    return beats(name, 0.8f, s,
                 {{0.0f, {}},
                  {0.22f, with({{"RightUpperArm", {-82, 0, 58}}, {"RightLowerArm", {-70, 0, 0}}, {"Spine", {0, 32, 0}},
                                {"Chest", {0, 12, 0}}},
                               tail(-16, 0)),
                   -0.01f},
                  {0.45f, with(with({{"RightUpperArm", {-86, 0, -70}}, {"RightLowerArm", {-6, 0, 0}}, {"Spine", {6, -34, 0}},
                                     {"Chest", {2, -12, 0}}, {"Head", {0, 20, 0}}},
                                    lunge(16)),
                               tail(14, 0)),
                   -0.03f},
                  {0.62f, with(with({{"RightUpperArm", {-58, 0, -88}}, {"RightLowerArm", {-10, 0, 0}}, {"Spine", {6, -42, 0}},
                                    {"Chest", {2, -14, 0}}, {"Head", {0, 22, 0}}},
                                   lunge(18)),
                              tail(24, 0)),
                   -0.035f},
                  {1.0f, tail(6, 0)}});
}

// Raises the weapon with a slight lift of the hips, then drops it together with a deep crouch. The
// strike and the follow-through share one arm pose; only the crouch, hips and tail move on between
// 0.45 and 0.6.
ClipPtr overhead_chop(const std::string& name, const Stance& s, bool two_hands) {
    KeyPose up = {{"RightUpperArm", {-172, 0, -8}}, {"RightLowerArm", {-35, 0, 0}}, {"Spine", {-12, 0, 0}}, {"Head", {-10, 0, 0}}};
    KeyPose down = {{"RightUpperArm", {-48, 0, 6}}, {"RightLowerArm", {-6, 0, 0}}, {"Spine", {22, 0, 0}}, {"Chest", {8, 0, 0}}};
    // Adds the left arm to both poses. Without this the left arm isn't named and keeps its stance
    // turn throughout.
    if (two_hands) {
        up["LeftUpperArm"] = T(-160, 0, -14);
        up["LeftLowerArm"] = T(-40, 0, 0);
        down["LeftUpperArm"] = T(-60, 0, -20);
        down["LeftLowerArm"] = T(-20, 0, 0);
    }
    return beats(name, 0.9f, s,
                 {{0.0f, {}},
                  {0.25f, with(up, tail(0, 14)), 0.015f},
                  {0.45f, with(with(down, crouch(45)), tail(0, -10)), -0.07f},
                  {0.6f, with(with(down, crouch(50)), tail(0, -14)), -0.075f},
                  {1.0f, {}}});
}

// The thrust comes from the elbow, folded to -105 and then opened to -4, while the spine's yaw
// swings from -16 to 22. At 0.62 only legs and tail are named, so the arm is already back in the
// stance while the lunge still holds.
ClipPtr stab(const std::string& name, const Stance& s) {
    return beats(name, 0.6f, s,
                 {{0.0f, {}},
                  {0.25f, with({{"RightUpperArm", {12, 0, -12}}, {"RightLowerArm", {-105, 0, 0}}, {"Spine", {-4, -16, 0}}},
                               tail(10, 6)),
                   0.0f},
                  {0.45f, with(with({{"RightUpperArm", {-96, 0, 2}}, {"RightLowerArm", {-4, 0, 0}}, {"Spine", {16, 22, 0}},
                                     {"Head", {-8, -12, 0}}},
                                    lunge(32)),
                               tail(-12, 0)),
                   -0.04f},
                  {0.62f, with(lunge(28), tail(-16, 0)), -0.035f},
                  {1.0f, {}}});
}

// Starts low, crouched with the arm behind, and ends with the arm overhead and the hips above rest
// height. At 0.62 the forearm is left out and so returns to the stance before the upper arm does.
// It works on both sword and staff stances because the turns are layered.
ClipPtr rising_slash(const std::string& name, const Stance& s) {
    return beats(name, 0.8f, s,
                 {{0.0f, {}},
                  {0.22f, with({{"RightUpperArm", {30, 0, -30}}, {"RightLowerArm", {-20, 0, 0}}, {"Spine", {14, -20, 0}}}, crouch(40)),
                   -0.06f},
                  {0.45f, with({{"RightUpperArm", {-170, 0, 10}}, {"RightLowerArm", {-10, 0, 0}}, {"Spine", {-12, 18, 0}},
                                {"Head", {-12, 0, 0}}},
                               tail(0, 18)),
                   0.03f},
                  {0.62f, {{"RightUpperArm", {-160, 0, 20}}, {"Spine", {-10, 20, 0}}}, 0.02f},
                  {1.0f, {}}});
}

// Pushes with the left arm. The spine turns by twist in the wind-up and by the same amount the
// other way at the strike, so a twist of 32 sweeps 64 degrees in all. A larger twist gives a wider
// bash; the arm poses don't change.
ClipPtr shield_bash(const std::string& name, const Stance& s, float twist) {
    return beats(name, 0.7f, s,
                 {{0.0f, {}},
                  {0.25f, with({{"LeftUpperArm", {-10, 0, 30}}, {"LeftLowerArm", {-80, 0, -20}}, {"Spine", {-4, twist, 0}}},
                               crouch(25)),
                   -0.03f},
                  {0.45f, with(with({{"LeftUpperArm", {-78, 0, 4}}, {"LeftLowerArm", {-30, 0, -40}}, {"Spine", {14, -twist, 0}},
                                     {"Head", {-6, 0, 0}}},
                                    lunge(26)),
                               tail(-8, 4)),
                   -0.04f},
                  {0.62f, lunge(22), -0.035f},
                  {1.0f, {}}});
}

// --- Staff --------------------------------------------------------------------------------

T staff_arm(float bend) { return T(bend, 0, 0) * T(0, 90, 0); }

// Picks one of five two-handed moves by number. Where the forearm comes from staff_arm(), the turn
// is a product of an x bend and a quarter turn about y, because one Euler triple composes y before
// x and would give another pose.
ClipPtr staff_two_hand(const std::string& name, int kind) {
    Stance s = stance("staff");
    // Left hand's grip, used as the base of the beats. Being the first argument of with(), it
    // gives way wherever a beat names the left arm itself, as the raised arm in the smash does.
    KeyPose hold = {{"LeftUpperArm", {-40, 0, -18}}, {"LeftLowerArm", {-60, 0, 0}}};
    switch (kind) {
        case 1:  // overhead smash
            return beats(name, 1.0f, s,
                         {{0.0f, {}},
                          {0.25f, with(hold, {{"RightUpperArm", {-165, 0, -5}}, {"LeftUpperArm", {-165, 0, -10}}, {"Spine", {-12, 0, 0}}}), 0.02f},
                          {0.45f, with(with(hold, {{"RightUpperArm", {-60, 0, 0}}, {"Spine", {22, 0, 0}}}), crouch(45)), -0.07f},
                          {0.62f, with(with(hold, {{"RightUpperArm", {-50, 0, 0}}, {"Spine", {24, 0, 0}}}), crouch(48)), -0.075f},
                          {1.0f, {}}});
        // The strike lies at 0.5, a little later than in the other moves of this switch. The elbow
        // opens from -100 to -10 while the upper arm comes level, so the staff moves forward and
        // not round.
        case 2:  // bolt: thrust forward
            return beats(name, 1.0f, s,
                         {{0.0f, {}},
                          {0.3f, with(hold, {{"RightUpperArm", {-20, 0, -20}}, {"RightLowerArm", staff_arm(-100)}, {"Spine", {-8, -20, 0}}}), 0.0f},
                          {0.5f, with(with(hold, {{"RightUpperArm", {-92, 0, 0}}, {"RightLowerArm", staff_arm(-10)}, {"LeftUpperArm", {-80, 0, -10}},
                                                  {"Spine", {14, 10, 0}}, {"Head", {-8, 0, 0}}}), lunge(24)), -0.035f},
                          {0.75f, with(hold, {{"RightUpperArm", {-86, 0, 0}}, {"RightLowerArm", staff_arm(-14)}}), -0.02f},
                          {1.0f, {}}});
        // The sweep comes from arm and spine together: the arm's z runs from -70 to 50 to 60 and
        // the spine's yaw from -35 to 38 to 44.
        case 3:  // side swing
            return beats(name, 1.0f, s,
                         {{0.0f, {}},
                          {0.25f, with(hold, {{"RightUpperArm", {-70, 0, -70}}, {"Spine", {0, -35, 0}}}), 0.0f},
                          {0.45f, with(with(hold, {{"RightUpperArm", {-80, 0, 50}}, {"Spine", {8, 38, 0}}}), lunge(18)), -0.03f},
                          {0.65f, with(hold, {{"RightUpperArm", {-60, 0, 60}}, {"Spine", {8, 44, 0}}}), -0.03f},
                          {1.0f, {}}});
        // This one doesn't use the left hand's hold, and it lasts 0.8 s where the other kinds last
        // 1 s.
        case 4:  // upward swing
            return rising_slash(name, s);
        // Reached with 5, and also with any number outside 1 to 4, so an unknown kind still gives
        // a clip and not null.
        default:  // low spin
            return beats(name, 1.0f, s,
                         {{0.0f, {}},
                          {0.2f, with(with(hold, {{"RightUpperArm", {-60, 0, -80}}}), crouch(40)), -0.06f},
                          {0.45f, with(with({{"Hips", {0, 180, 0}}, {"RightUpperArm", {-70, 0, -85}}}, crouch(45)), tail(20, 0)), -0.07f},
                          {0.7f, with(with({{"Hips", {0, 300, 0}}, {"RightUpperArm", {-60, 0, -70}}}, crouch(30)), tail(26, 0)), -0.05f},
                          {1.0f, {{"Hips", {0, 360, 0}}}}});
    }
}

// One full turn of the hips with the arms held out. Legs come from crouch_k and height from hy, so
// the two have to be tuned together. The arms pose must not rely on leg bones, since crouch()
// replaces them.
ClipPtr spin(const std::string& name, const Stance& s, float L, const KeyPose& arms, float crouch_k, float hy) {
    std::vector<Beat> b = {{0.0f, {}}};
    // A short wind-up of 20 degrees against the direction of the spin.
    b.push_back({0.15f, with(with(arms, crouch(crouch_k)), {{"Hips", {0, -20, 0}}}), hy});
    // Four quarter turns at 0.32, 0.49, 0.66 and 0.83, with the hips at 70, 160, 250 and 340
    // degrees. The turns are stored as quaternions, which can't tell 360 from 0. Keys this close
    // together keep the direction clear; a single key at 360 would show no turn at all.
    for (int i = 1; i <= 4; ++i) {
        float f = 0.15f + 0.17f * i;
        b.push_back({f, with(with(arms, crouch(crouch_k)), with({{"Hips", {0, 90.0f * i - 20.0f, 0}}}, tail(28, 6))), hy});
    }
    // Adds the last 20 degrees and names only the hips, so arms, legs and tail return to the
    // stance here.
    b.push_back({1.0f, {{"Hips", {0, 360, 0}}}});
    // 360 at the end equals 0: the clip ends facing forward.
    return beats(name, L, s, b);
}

// --- Reactions and deaths -----------------------------------------------------------------

ClipPtr flinch(const std::string& name, const Stance& s, float side) {
    // The sign of side chooses which way spine and head tilt, in opposition to each other: for 1
    // they get z 6 and -8. Arms, ears and tail react the same for both signs. The jolt peaks at
    // 0.18, about 0.08 s after the start, and the rest is recovery.
    return beats(name, 0.45f, s,
                 {{0.0f, {}},
                  {0.18f, with(with({{"Spine", {-14, 0, 6 * side}}, {"Chest", {-6, 0, 0}}, {"Head", {-16, 0, -8 * side}},
                                     {"LeftUpperArm", {0, 0, 22}}, {"RightUpperArm", {0, 0, -22}}},
                                    ears_back(30)),
                               tail(0, 20)),
                   -0.02f},
                  {0.45f, with(ears_back(6), tail(0, 4)), 0.0f},
                  {1.0f, {}}});
}

// Staggers, sinks halfway with bent knees, lands, and stays down. Unlike the attacks it doesn't
// return to the stance, so the last frame is the body lying on the ground.
ClipPtr fall(const std::string& name, const Stance& s, float dir) {
    // dir -1 falls on the back, +1 on the belly, 0 curls sideways.
    const float pitch = dir < -0.5f ? -86.0f : dir > 0.5f ? 84.0f : 0.0f;
    // For the -1, 0 and 1 that the callers pass, exactly one of pitch and roll is not zero: -1
    // gives pitch -86, 1 gives pitch 84, and 0 gives roll 80.
    const float roll = std::abs(dir) < 0.5f ? 80.0f : 0.0f;
    // The whole body is tipped by the hips, and the limbs are posed relative to it. The legs
    // differ a little from each other so the body doesn't lie in perfect symmetry.
    KeyPose lying = {{"Hips", {pitch, 0, roll}},
                     {"LeftUpperArm", {-20, 0, 70}},
                     {"RightUpperArm", {-20, 0, -70}},
                     {"LeftUpperLeg", {-35, 0, 12}},
                     {"RightUpperLeg", {-25, 0, -12}},
                     {"LeftLowerLeg", {30, 0, 0}},
                     {"RightLowerLeg", {25, 0, 0}},
                     {"Head", {dir < -0.5f ? 12.0f : -12.0f, 0, 12}},
                     {"LeftEar", {-20, 0, -10}},
                     {"RightEar", {-20, 0, 10}}};
    // The lift changes sign with the side the body lies on, because up for the tail is relative to
    // the tipped hips.
    lying = with(lying, tail(0, dir < -0.5f ? -30.0f : 20.0f));
    // Final height of the hips on the ground. The landing goes 0.03 below it, rebounds 0.015 above
    // it and then settles.
    const float ly = -0.2f;
    // The spine first jerks back by 18 for a fall on the back and forward for the others. The
    // halfway beat uses half the final angle, for example -43 of -86. From 0.62, about 1.1 s in,
    // two equal beats hold the body still until the end.
    return beats(name, 1.8f, s,
                 {{0.0f, {}},
                  {0.1f, with({{"Spine", {-18 * (dir < 0 ? 1.0f : -1.0f), 0, 0}}, {"Head", {-18, 0, 0}}, {"LeftUpperArm", {-40, 0, 30}},
                               {"RightUpperArm", {-40, 0, -30}}},
                              ears_back(30)),
                   0.0f},
                  {0.28f, with({{"Hips", {pitch * 0.5f, 0, roll * 0.5f}}}, crouch(50)), -0.1f},
                  {0.46f, lying, ly - 0.03f},
                  {0.54f, lying, ly + 0.015f},
                  {0.62f, lying, ly},
                  {1.0f, lying, ly}});
}

// A somersault in place, turned by the hips with the body tucked. The direction is just the sign
// of the hips' angle; the tuck, timing and heights are the same both ways.
ClipPtr roll(const std::string& name, const Stance& s, float L, bool backward) {
    const float dirf = backward ? -1.0f : 1.0f;
    KeyPose tuck = with(crouch(85), {{"Spine", {30, 0, 0}}, {"Chest", {15, 0, 0}}, {"Head", {20, 0, 0}},
                                     {"LeftUpperArm", {-50, 0, -10}}, {"RightUpperArm", {-50, 0, 10}},
                                     {"LeftLowerArm", {-90, 0, 0}}, {"RightLowerArm", {-90, 0, 0}}});
    tuck = with(tuck, ears_back(25));
    // The tuck comes first without any turn, so the body is already curled and lowered when the
    // rotation begins.
    std::vector<Beat> b = {{0.0f, {}}, {0.12f, tuck, -0.1f}};
    // Quarter turns at 0.29, 0.46, 0.63 and 0.8. As in spin(), the steps stay small because a
    // stored turn of 360 equals none. On the fourth the hips are already rising, from -0.15 to
    // -0.09.
    for (int i = 1; i <= 4; ++i)
        b.push_back({0.12f + 0.17f * i, with(tuck, {{"Hips", {dirf * 90.0f * i, 0, 0}}}), i == 4 ? -0.09f : -0.15f});
    // The full turn is repeated in the last two beats, so the hips hold their angle while the legs
    // unfold from the tuck.
    b.push_back({0.9f, with(crouch(30), {{"Hips", {dirf * 360.0f, 0, 0}}}), -0.04f});
    b.push_back({1.0f, {{"Hips", {dirf * 360.0f, 0, 0}}}});
    return beats(name, L, s, b);
}

// Crouch, leap, land and recover. The legs fold in the air, at the highest point of 0.14. The
// landing squats nearly as deep as the take-off and then eases through a lighter bend.
ClipPtr hop_back(const std::string& name, const Stance& s) {
    return beats(name, 0.6f, s,
                 {{0.0f, {}},
                  {0.2f, with(crouch(60), {{"Spine", {12, 0, 0}}}), -0.08f},
                  {0.45f, with({{"Spine", {-14, 0, 0}}, {"LeftUpperLeg", {-30, 0, 0}}, {"RightUpperLeg", {-30, 0, 0}},
                                {"LeftLowerLeg", {60, 0, 0}}, {"RightLowerLeg", {60, 0, 0}}},
                               tail(0, 25)),
                   0.14f},
                  {0.7f, crouch(55), -0.08f},
                  {0.82f, crouch(30), -0.03f},
                  {1.0f, {}}});
}

// --- Bow -----------------------------------------------------------------------------------

KeyPose bow_drawn(float pull) {
    // Pull runs from 0, hand at the string, to 1, full draw. At 0.6 the right upper arm has z -82
    // and x -24 and the forearm -127. The upper arm is a product of two turns because its z has to
    // act outside its x, the opposite of the Euler order. The left arm doesn't depend on pull.
    return {{"LeftUpperArm", {-88, 0, -4}},
            {"LeftLowerArm", {0, 0, 0}},
            {"Spine", {0, 18, 0}},
            {"Head", {0, -14, 0}},
            {"RightUpperArm", T(0, 0, -70.0f - 20.0f * pull) * T(-30.0f + 10.0f * pull, 0, 0)},
            {"RightLowerArm", {-100.0f - 45.0f * pull, 0, 0}},
            {"LeftUpperLeg", {-6, 0, 8}},
            {"RightUpperLeg", {6, 0, -8}}};
}

// Stops at full draw and doesn't go back to the stance. Its last beat equals the first beat of
// bow_recoil, ears and hips height included, so the two join without a jump; a change to one needs
// the same change in the other.
ClipPtr bow_draw(const std::string& name) {
    Stance s = stance("bow");
    return beats(name, 0.95f, s,
                 {{0.0f, {}},
                  {0.3f, with(bow_drawn(0.0f), {{"RightLowerArm", {-70, 0, 0}}}), -0.01f},
                  {0.55f, bow_drawn(0.6f), -0.015f},
                  {0.8f, bow_drawn(1.0f), -0.02f},
                  {1.0f, with(bow_drawn(1.0f), ears_back(8)), -0.02f}});
}

ClipPtr bow_recoil(const std::string& name) {
    Stance s = stance("bow");
    // The drawing arm opens, its forearm going from -145 to -50, while the bow arm kicks up by 10
    // degrees. What isn't named here, such as the legs, stays as in the full draw.
    KeyPose release = with(bow_drawn(1.0f), {{"RightUpperArm", T(0, 0, -100) * T(-10, 0, 0)}, {"RightLowerArm", {-50, 0, 0}},
                                             {"LeftUpperArm", {-98, 0, -4}}, {"Spine", {-6, 20, 0}}, {"Head", {-6, -14, 0}}});
    // The release takes only 0.07 s, then the same pose holds until 0.225 s while the tail
    // settles. Only the last beat lowers the bow into the stance.
    return beats(name, 0.5f, s,
                 {{0.0f, with(bow_drawn(1.0f), ears_back(8)), -0.02f},
                  {0.14f, with(release, tail(0, 16)), -0.01f},
                  {0.45f, with(release, tail(0, 6)), -0.01f},
                  {1.0f, {}}});
}

// Holds full draw, either standing with a slight breath in chest and hips, or walking.
ClipPtr aim_loop(const std::string& name, bool walking) {
    Stance s = stance("bow");
    // The first and last beats are the same, so the loop has no visible seam.
    if (!walking) {
        return beats(name, 1.6f, s,
                     {{0.0f, bow_drawn(1.0f), -0.02f},
                      {0.5f, with(bow_drawn(1.0f), {{"Chest", {-2, 0, 0}}}), -0.024f},
                      {1.0f, bow_drawn(1.0f), -0.02f}},
                     true);
    }
    // walk_clip takes a stance and not a difference, so the drawn pose is layered into a copy
    // first. Both swing amounts are zero because the arms are busy with the bow.
    Stance aim = s;
    aim.pose = layered(s.pose, bow_drawn(1.0f));
    aim.swing_left = aim.swing_right = 0.0f;
    return walk_clip(name, aim);
}

// --- Shield guard -------------------------------------------------------------------------

KeyPose guard() {
    // The left forearm is a product of three turns, x outside z outside y, an order that a single
    // Euler triple can't write directly. Reordering the factors would turn the shield to a
    // different side. The result is still a difference to be layered on the shield stance.
    return {{"LeftShoulder", {0, -8, 4}},
            {"LeftUpperArm", {-48, 0, 22}},
            {"LeftLowerArm", T(36, 0, 0) * T(0, 0, -88) * T(0, -90, 0)},
            {"LeftHand", {0, 0, 0}},
            {"RightUpperArm", {-20, 0, -10}},
            {"RightLowerArm", {-40, 0, 0}},
            {"Spine", {8, 0, 0}},
            {"Head", {-4, 0, 0}}};
}

// --- Axe ------------------------------------------------------------------------------------

ClipPtr axe_swing(const std::string& name, int kind) {
    // Kinds 1 and 2 have their own branches; any other number falls through to the last clip,
    // which is a little longer at 1 s.
    Stance s = stance("axe");
    // The left arm follows the axe up and down as a second hand. These poses serve as the base,
    // and the right arm and body are added over them.
    KeyPose help_up = {{"LeftUpperArm", {-150, 0, -18}}, {"LeftLowerArm", {-45, 0, 0}}};
    KeyPose help_down = {{"LeftUpperArm", {-55, 0, -24}}, {"LeftLowerArm", {-25, 0, 0}}};
    if (kind == 1) {
        return beats(name, 0.9f, s,
                     {{0.0f, {}},
                      {0.25f, with(help_up, {{"RightUpperArm", {-172, 0, -6}}, {"RightLowerArm", {-70, 0, 0}}, {"Spine", {-14, -10, 0}},
                                             {"Head", {-8, 0, 0}}}), 0.02f},
                      {0.45f, with(with(help_down, {{"RightUpperArm", {-62, 0, 8}}, {"RightLowerArm", {-8, 0, 0}}, {"Spine", {22, 8, 0}},
                                                    {"Chest", {8, 0, 0}}}), crouch(42)), -0.07f},
                      {0.62f, with(with(help_down, {{"RightUpperArm", {-45, 0, 10}}, {"RightLowerArm", {-6, 0, 0}}, {"Spine", {24, 8, 0}}}),
                                   crouch(46)), -0.075f},
                      {1.0f, {}}});
    }
    // The level swing: the arm's z goes from -80 to 60 to 72 and the spine's yaw from -40 to 42 to
    // 50, with the tail swinging against them. The left arm swings with its own turns and not with
    // the helping poses.
    if (kind == 2) {
        return beats(name, 0.9f, s,
                     {{0.0f, {}},
                      {0.25f, {{"RightUpperArm", {-80, 0, -80}}, {"RightLowerArm", {-20, 0, 0}}, {"Spine", {0, -40, 0}},
                               {"LeftUpperArm", {-60, 0, -40}}}, -0.01f},
                      {0.45f, with(with({{"RightUpperArm", {-82, 0, 60}}, {"RightLowerArm", {-6, 0, 0}}, {"Spine", {10, 42, 0}},
                                         {"LeftUpperArm", {-40, 0, 40}}, {"Head", {0, -18, 0}}}, lunge(20)), tail(-20, 0)), -0.04f},
                      {0.65f, with({{"RightUpperArm", {-55, 0, 72}}, {"Spine", {10, 50, 0}}}, tail(-26, 0)), -0.04f},
                      {1.0f, {}}});
    }
    // The finisher: a full turn into a heavy chop.
    return beats(name, 1.0f, s,
                 {{0.0f, {}},
                  {0.18f, with(help_up, {{"RightUpperArm", {-170, 0, -20}}, {"Hips", {0, -40, 0}}, {"Spine", {-14, 0, 0}}}), 0.03f},
                  {0.32f, with(help_up, {{"RightUpperArm", {-176, 0, 0}}, {"Hips", {0, 0, 0}}, {"Spine", {-18, 0, 0}},
                                         {"Head", {-14, 0, 0}}}), 0.06f},
                  {0.45f, with(with(help_down, {{"RightUpperArm", {-48, 0, 4}}, {"RightLowerArm", {-4, 0, 0}}, {"Spine", {28, 0, 0}},
                                                {"Chest", {10, 0, 0}}}), crouch(60)), -0.1f},
                  {0.6f, with(with(help_down, {{"RightUpperArm", {-40, 0, 4}}, {"Spine", {30, 0, 0}}}), crouch(62)), -0.105f},
                  {1.0f, {}}});
}

using Maker = std::function<ClipPtr(const std::string& name)>;

// Table from move key to the function that builds it. It is filled once, on the first call, and
// the reference stays valid afterwards.
const std::map<std::string, Maker>& makers() {
    static const std::map<std::string, Maker> m = [] {
        std::map<std::string, Maker> t;
        // The makers below capture these stances by value. That copy is needed, since these locals
        // are gone once the table is built and the makers run later.
        const Stance plain = stance("plain");
        const Stance shield = stance("shield");
        const Stance staff = stance("staff");
        const Stance bow = stance("bow");
        const Stance axe = stance("axe");
        // Sword and the second pack.
        t["sword_attack"] = [=](const std::string& n) { return diagonal_slash(n, plain, false); };
        t["sword_attack2"] = [=](const std::string& n) { return backhand_slash(n, plain); };
        t["ual_sword_attack"] = [=](const std::string& n) { return overhead_chop(n, plain, false); };
        t["dagger_attack"] = [=](const std::string& n) { return stab(n, plain); };
        t["roll"] = [=](const std::string& n) { return roll(n, plain, 0.8f, false); };
        t["death_forward"] = [=](const std::string& n) { return fall(n, plain, 1.0f); };
        t["pick_up"] = [=](const std::string& n) {
            // The bent-down pose, held from 0.35 to 0.5 with only the forearm folding from -10 to
            // -60, so the hand lifts the object before the body rises.
            KeyPose low = with(crouch(70), {{"Spine", {36, 0, 0}}, {"Chest", {14, 0, 0}}, {"Head", {-10, 0, 0}},
                                            {"RightUpperArm", {-55, 0, 8}}, {"RightLowerArm", {-10, 0, 0}}});
            return beats(n, 1.0f, plain,
                         {{0.0f, {}}, {0.35f, low, -0.1f}, {0.5f, with(low, {{"RightLowerArm", {-60, 0, 0}}}), -0.1f},
                          {0.75f, with(crouch(20), {{"RightUpperArm", {-40, 0, 0}}, {"RightLowerArm", {-90, 0, 0}}}), -0.02f},
                          {1.0f, {}}});
        };
        // Draw and release in one clip, for use without the separate draw, aim and recoil clips.
        // Full draw is at 0.66 s and the release pose follows about 0.09 s later.
        t["bow_shoot"] = [=](const std::string& n) {
            return beats(n, 1.1f, bow,
                         {{0.0f, {}}, {0.3f, bow_drawn(0.3f), -0.01f}, {0.6f, bow_drawn(1.0f), -0.02f},
                          {0.68f, with(bow_drawn(1.0f), {{"RightUpperArm", T(0, 0, -100) * T(-10, 0, 0)}, {"RightLowerArm", {-50, 0, 0}}}), -0.01f},
                          {1.0f, {}}});
        };
        // Main pack.
        t["hit_small"] = [=](const std::string& n) { return flinch(n, plain, 1.0f); };
        t["death_back"] = [=](const std::string& n) { return fall(n, plain, -1.0f); };
        t["power_up"] = [=](const std::string& n) {
            KeyPose up = {{"LeftUpperArm", {-160, 0, 32}}, {"RightUpperArm", {-160, 0, -32}}, {"Spine", {-10, 0, 0}},
                          {"Chest", {-6, 0, 0}}, {"Head", {-16, 0, 0}}, {"LeftEar", {8, 0, 10}}, {"RightEar", {8, 0, -10}}};
            // A squat to -0.08 gathers before the rise. The raised pose names no leg bones, so the
            // legs straighten to the stance and the positive hips offset lifts the whole body. The
            // beats at 0.56 and 0.66 sway it from one side to the other.
            return beats(n, 1.6f, plain,
                         {{0.0f, {}},
                          {0.22f, with(crouch(55), {{"Spine", {18, 0, 0}}, {"LeftUpperArm", {10, 0, -6}}, {"RightUpperArm", {10, 0, 6}},
                                                    {"LeftLowerArm", {-90, 0, 0}}, {"RightLowerArm", {-90, 0, 0}}}), -0.08f},
                          {0.36f, with(up, tail(0, 30)), 0.07f},
                          {0.46f, with(up, tail(0, 24)), 0.04f},
                          {0.56f, with(up, {{"Spine", {-8, 0, 4}}, {"Head", {-16, 0, 6}}}), 0.05f},
                          {0.66f, with(up, {{"Spine", {-8, 0, -4}}, {"Head", {-16, 0, -6}}}), 0.05f},
                          {0.78f, with(up, tail(0, 18)), 0.04f},
                          {1.0f, {}}});
        };
        t["bow_hit"] = [=](const std::string& n) { return flinch(n, bow, -1.0f); };
        t["staff_hit"] = [=](const std::string& n) { return flinch(n, staff, 1.0f); };
        t["axe_hit"] = [=](const std::string& n) { return flinch(n, axe, -1.0f); };
        t["shield_impact"] = [=](const std::string& n) {
            // Begins in the guard pose, since the blow arrives while the shield is up, and lowers
            // it into the stance only at the last beat.
            return beats(n, 0.45f, shield,
                         {{0.0f, guard()}, {0.15f, with(guard(), {{"Spine", {-10, 0, 0}}, {"Head", {-12, 0, 0}}}), -0.03f},
                          {0.45f, guard(), -0.01f}, {1.0f, {}}});
        };
        t["bow_death"] = [=](const std::string& n) { return fall(n, bow, 0.0f); };
        t["staff_death"] = [=](const std::string& n) { return fall(n, staff, 1.0f); };
        t["shield_death"] = [=](const std::string& n) { return fall(n, shield, -1.0f); };
        t["bow_dodge"] = [=](const std::string& n) { return roll(n, bow, 0.7f, false); };
        t["staff_dodge"] = [=](const std::string& n) { return hop_back(n, staff); };
        t["shield_dodge"] = [=](const std::string& n) { return roll(n, shield, 0.75f, false); };
        t["bow_draw"] = [=](const std::string& n) { return bow_draw(n); };
        t["bow_recoil"] = [=](const std::string& n) { return bow_recoil(n); };
        t["bow_aim_idle"] = [=](const std::string& n) { return aim_loop(n, false); };
        t["bow_aim_walk"] = [=](const std::string& n) { return aim_loop(n, true); };
        // Staff.
        t["staff_attack"] = [=](const std::string& n) {
            return beats(n, 1.0f, staff,
                         {{0.0f, {}},
                          {0.25f, {{"RightUpperArm", {-30, 0, -30}}, {"RightLowerArm", staff_arm(-110)}, {"Spine", {-6, -22, 0}}}, 0.0f},
                          {0.45f, with(with({{"RightUpperArm", {-110, 0, 0}}, {"RightLowerArm", staff_arm(-20)}, {"Spine", {12, 16, 0}},
                                             {"LeftUpperArm", {-50, 0, 30}}}, lunge(18)), tail(-10, 8)), -0.03f},
                          {0.65f, {{"RightUpperArm", {-100, 0, 0}}, {"RightLowerArm", staff_arm(-24)}, {"Spine", {10, 14, 0}}}, -0.02f},
                          {1.0f, {}}});
        };
        t["staff_attack_3"] = [=](const std::string& n) {
            // The arms are held out at the side, and the crouch of 20 goes with hips just 0.03
            // lower. Each quarter turn takes about 0.15 s.
            return spin(n, staff, 0.9f, {{"RightUpperArm", {-80, 0, -70}}, {"RightLowerArm", staff_arm(-10)}, {"LeftUpperArm", {-40, 0, 60}}},
                        20.0f, -0.03f);
        };
        // Each maker keeps its own copy of k. Number 5 has no case in staff_two_hand and gets the
        // low spin from its default branch.
        for (int k = 1; k <= 5; ++k)
            t["staff_2h_attack_" + std::to_string(k)] = [k](const std::string& n) { return staff_two_hand(n, k); };
        t["staff_area_1"] = [=](const std::string& n) {
            KeyPose high = {{"RightUpperArm", {-175, 0, 0}}, {"RightLowerArm", staff_arm(-10)}, {"LeftUpperArm", {-150, 0, 20}},
                            {"Spine", {-14, 0, 0}}, {"Head", {-18, 0, 0}}};
            // The body stretches up to 0.06, then drops to -0.11 with a crouch of 60 as the staff
            // comes down, and the tail flips from raised to lowered.
            return beats(n, 1.0f, staff,
                         {{0.0f, {}}, {0.3f, with(high, tail(0, 24)), 0.06f},
                          {0.45f, with(with({{"RightUpperArm", {-70, 0, 0}}, {"RightLowerArm", staff_arm(-40)}, {"Spine", {26, 0, 0}},
                                             {"LeftUpperArm", {-30, 0, 50}}}, crouch(60)), tail(0, -10)), -0.11f},
                          {0.65f, with({{"RightUpperArm", {-60, 0, 0}}, {"RightLowerArm", staff_arm(-40)}, {"Spine", {24, 0, 0}}}, crouch(55)), -0.1f},
                          {1.0f, {}}});
        };
        t["staff_area_2"] = [=](const std::string& n) {
            KeyPose up = {{"RightUpperArm", {-170, 0, -10}}, {"RightLowerArm", staff_arm(-5)}, {"LeftUpperArm", {-165, 0, 25}},
                          {"Spine", {-12, 0, 0}}, {"Head", {-20, 0, 0}}, {"LeftEar", {10, 0, 8}}, {"RightEar", {10, 0, -8}}};
            // Turning the hips from 30 to -20 swings the whole raised body, because the other
            // bones are posed relative to them.
            return beats(n, 1.1f, staff,
                         {{0.0f, {}}, {0.2f, crouch(35), -0.05f}, {0.4f, with(up, tail(0, 28)), 0.05f},
                          {0.6f, with(up, {{"Hips", {0, 30, 0}}}), 0.05f}, {0.75f, with(up, {{"Hips", {0, -20, 0}}}), 0.04f},
                          {1.0f, {}}});
        };
        t["staff_cast_1h"] = [=](const std::string& n) {
            KeyPose cast = {{"LeftUpperArm", {-85, 0, 12}}, {"LeftLowerArm", {-10, 0, 0}}, {"LeftHand", {-30, 0, 0}},
                            {"RightUpperArm", {-40, 0, -15}}, {"RightLowerArm", staff_arm(-80)}, {"Spine", {6, -16, 0}}};
            // The left elbow folds to -110 and then opens to -10, which makes the casting push.
            // The same pose is held until 0.7, with only the tail coming down.
            return beats(n, 1.0f, staff,
                         {{0.0f, {}}, {0.25f, with({{"LeftUpperArm", {-20, 0, -10}}, {"LeftLowerArm", {-110, 0, 0}}}, crouch(20)), -0.03f},
                          {0.45f, with(cast, tail(0, 12)), 0.0f}, {0.7f, cast, 0.0f}, {1.0f, {}}});
        };
        t["staff_cast_2h"] = [=](const std::string& n) {
            KeyPose cast = {{"LeftUpperArm", {-110, 0, 20}}, {"LeftLowerArm", {-20, 0, 0}}, {"RightUpperArm", {-110, 0, -10}},
                            {"RightLowerArm", staff_arm(-20)}, {"Spine", {-8, 0, 0}}, {"Head", {-14, 0, 0}}};
            // The cast peaks at 0.5, after a small crouch, and is held to 0.75 with a slight move
            // of the chest.
            return beats(n, 1.0f, staff,
                         {{0.0f, {}}, {0.25f, crouch(25), -0.03f}, {0.5f, with(cast, tail(0, 16)), 0.03f},
                          {0.75f, with(cast, {{"Chest", {-4, 0, 0}}}), 0.03f}, {1.0f, {}}});
        };
        // Shield set.
        t["shield_block_idle"] = [=](const std::string& n) {
            // First and last beats match, height included, so the loop closes smoothly; only chest
            // and hips breathe in between.
            return beats(n, 1.6f, shield,
                         {{0.0f, guard(), -0.015f}, {0.5f, with(guard(), {{"Chest", {-2, 0, 0}}}), -0.02f}, {1.0f, guard(), -0.015f}},
                         true);
        };
        t["shield_block"] = [=](const std::string& n) {
            // Starts and ends on the same pose and height as the ends of shield_block_idle, so
            // either can follow the other without a jump.
            return beats(n, 0.5f, shield,
                         {{0.0f, guard(), -0.015f},
                          {0.2f, with(guard(), {{"Spine", {-8, 0, 0}}, {"LeftUpperArm", {-56, 0, 22}}}), -0.035f},
                          {1.0f, guard(), -0.015f}});
        };
        // True keeps the left arm in the shield stance; the other shield slashes don't name that
        // arm in the first place.
        t["shield_slash_1"] = [=](const std::string& n) { return diagonal_slash(n, shield, true); };
        t["shield_slash_2"] = [=](const std::string& n) { return backhand_slash(n, shield); };
        t["shield_slash_3"] = [=](const std::string& n) { return overhead_chop(n, shield, false); };
        t["shield_slash_4"] = [=](const std::string& n) { return stab(n, shield); };
        t["shield_slash_5"] = [=](const std::string& n) { return rising_slash(n, shield); };
        // The four bashes differ only in how far the spine twists: 8, 16, 24 and 32 degrees.
        for (int k = 1; k <= 4; ++k)
            t["shield_attack_" + std::to_string(k)] = [=](const std::string& n) { return shield_bash(n, shield, 8.0f * k); };
        // Axe.
        for (int k = 1; k <= 3; ++k)
            t["axe_attack_" + std::to_string(k)] = [k](const std::string& n) { return axe_swing(n, k); };
        t["axe_spin_high"] = [=](const std::string& n) {
            return spin(n, axe, 0.8f, {{"RightUpperArm", {-85, 0, -80}}, {"RightLowerArm", {-10, 0, 0}}, {"LeftUpperArm", {-70, 0, 50}}},
                        15.0f, -0.02f);
        };
        t["axe_spin_low"] = [=](const std::string& n) {
            // The low version leans the spine by 20 and pairs its deep crouch of 55 with hips at
            // -0.09; the high one uses 15 and -0.02.
            return spin(n, axe, 0.8f, {{"RightUpperArm", {-40, 0, -75}}, {"RightLowerArm", {-10, 0, 0}}, {"LeftUpperArm", {-40, 0, 50}},
                                       {"Spine", {20, 0, 0}}}, 55.0f, -0.09f);
        };
        t["axe_jump_attack"] = [=](const std::string& n) {
            KeyPose up = {{"RightUpperArm", {-175, 0, -6}}, {"RightLowerArm", {-50, 0, 0}}, {"LeftUpperArm", {-160, 0, -10}},
                          {"Spine", {-14, 0, 0}}, {"LeftUpperLeg", {-60, 0, 0}}, {"RightUpperLeg", {-40, 0, 0}},
                          {"LeftLowerLeg", {90, 0, 0}}, {"RightLowerLeg", {80, 0, 0}}};
            // Landing pose. The crouch is the base, and the chop's arms and spine go over it
            // without touching the leg bones.
            KeyPose down = with(crouch(70), {{"RightUpperArm", {-45, 0, 6}}, {"RightLowerArm", {-5, 0, 0}}, {"LeftUpperArm", {-50, 0, -20}},
                                             {"Spine", {30, 0, 0}}, {"Chest", {10, 0, 0}}});
            // The drop from 0.24 to -0.12 takes a tenth of the clip, 0.09 s, which gives the
            // landing its weight. The strike is therefore at 0.5. The tail's lift changes sign
            // between flight and landing.
            return beats(n, 0.9f, axe,
                         {{0.0f, {}}, {0.15f, with(crouch(60), {{"Spine", {16, 0, 0}}}), -0.09f},
                          {0.32f, with(up, tail(0, -20)), 0.22f}, {0.4f, with(up, tail(0, -10)), 0.24f},
                          {0.5f, with(down, tail(0, 26)), -0.12f}, {0.62f, with(down, tail(0, 10)), -0.1f}, {1.0f, {}}});
        };
        t["axe_battlecry"] = [=](const std::string& n) {
            KeyPose cry = {{"LeftUpperArm", {-120, 0, 50}}, {"RightUpperArm", {-120, 0, -50}}, {"LeftLowerArm", {-50, 0, 0}},
                           {"RightLowerArm", {-60, 0, 0}}, {"Spine", {-14, 0, 0}}, {"Chest", {-10, 0, 0}}, {"Head", {-24, 0, 0}},
                           {"Jaw", {20, 0, 0}}, {"LeftEar", {-30, 0, -10}}, {"RightEar", {-30, 0, 10}}};
            std::vector<Beat> b = {{0.0f, {}}, {0.18f, with(crouch(40), {{"Spine", {20, 0, 0}}}), -0.06f}};
            // Five beats from 0.3 to 0.7 shake the cry: even ones tilt the chest -4 with the tail
            // at -10, odd ones 4 and 10 and slightly higher. The chest's x of -10 is repeated
            // because this turn replaces the one in cry.
            for (int i = 0; i < 5; ++i)
                b.push_back({0.3f + 0.1f * i, with(with(cry, {{"Chest", {-10, 0, i % 2 ? 4.0f : -4.0f}}}), tail(i % 2 ? 10.0f : -10.0f, 20)),
                             0.02f + (i % 2) * 0.01f});
            b.push_back({1.0f, {}});
            return beats(n, 1.3f, axe, b);
        };
        t["axe_chest_thump"] = [=](const std::string& n) {
            KeyPose out = {{"LeftUpperArm", {-70, 0, 30}}, {"LeftLowerArm", {-100, 0, 0}}, {"Spine", {-8, 0, 0}}, {"Head", {-10, 0, 0}}};
            KeyPose hit = {{"LeftUpperArm", {-40, 0, -20}}, {"LeftLowerArm", {-130, 0, 0}}, {"Spine", {4, 0, 0}}, {"Chest", {6, 0, 0}}};
            // Two thumps, alternating the open and the striking pose every 0.12 of the clip, about
            // 0.16 s.
            return beats(n, 1.3f, axe,
                         {{0.0f, {}}, {0.2f, out, 0.0f}, {0.32f, hit, -0.015f}, {0.44f, out, 0.0f}, {0.56f, hit, -0.015f},
                          {0.7f, with(out, tail(0, 20)), 0.01f}, {1.0f, {}}});
        };
        t["axe_kick"] = [=](const std::string& n) {
            KeyPose chamber = {{"RightUpperLeg", {-70, 0, 0}}, {"RightLowerLeg", {90, 0, 0}}, {"Spine", {-6, 0, 0}},
                               {"LeftUpperArm", {-30, 0, 40}}, {"LeftLowerLeg", {10, 0, 0}}};
            KeyPose kick = {{"RightUpperLeg", {-88, 0, 0}}, {"RightLowerLeg", {8, 0, 0}}, {"RightFoot", {-20, 0, 0}},
                            {"Spine", {-14, 0, 0}}, {"LeftUpperArm", {-20, 0, 50}}, {"LeftLowerLeg", {14, 0, 0}}};
            // The kick comes from the knee, which opens from 90 to 8 while the thigh rises only
            // from -70 to -88. The same chambered pose is used before and after, so the leg folds
            // again before it is put down.
            return beats(n, 0.6f, axe,
                         {{0.0f, {}}, {0.25f, chamber, -0.01f}, {0.45f, with(kick, tail(0, -14)), 0.0f}, {0.6f, chamber, -0.01f},
                          {1.0f, {}}});
        };
        return t;
    }();
    return m;
}

}  // namespace

// The key selects the motion, and name is only what the clip will be called. An unknown key gives
// null, which the caller has to check. Nothing is cached here: the maker runs again on each call.
ClipPtr move_clip(const std::string& key, const std::string& name) {
    auto it = makers().find(key);
    if (it == makers().end()) return nullptr;
    return it->second(name);
}

}  // namespace virla::art::clip_poses
