/*
 * Builds the kitten's campfire and dance clips from formulas. A builder hands sampled() a list of
 * times and a function that turns a time into a KeyFrame: progress p runs from 0 to 1, wave and
 * bounce turn it into angles, and layered lays those over a seated or standing base pose.
 * CampClips gathers the clips into libraries, and install registers functions that build these
 * under their paths. The loops close because their waves run whole cycles per take, so cycle
 * counts must stay whole when a clip is edited.
 */
#include "art/kitten/camp_clips.h"

#include <algorithm>
#include <cmath>

#include "art/art_registry.h"
#include "art/kitten/clip_poses.h"
#include "art/kitten/kitten_clips.h"
#include "art/kitten/kitten_rig.h"

namespace virla::art {

namespace {

using namespace clip_poses;
using T = Turn;
constexpr float TAU = 6.2831853f;

float wave(float p, float cycles = 1.0f, float phase = 0.0f) { return std::sin(TAU * (p * cycles + phase)); }
// 0 at the beat, 1 half-way: a bounce that lands on every beat.
float bounce(float p, float beats) { return 0.5f * (1.0f - std::cos(TAU * p * beats)); }

// Seated on a log or a stool behind the seat point: thighs forward, shins down, hips up and back.
KeyPose seated() {
    // The bends down a leg nearly cancel: -84 + 78 leaves the shin 6 degrees off upright, and the
    // foot's 8 brings the sole to 2, about level. Change one of the three and the others have to
    // follow.
    return {{"LeftUpperLeg", {-84, 0, 8}},  {"RightUpperLeg", {-84, 0, -8}}, {"LeftLowerLeg", {78, 0, 0}},
            {"RightLowerLeg", {78, 0, 0}},  {"LeftFoot", {8, 0, 0}},          {"RightFoot", {8, 0, 0}},
            {"LeftUpperArm", {-22, 0, 10}}, {"RightUpperArm", {-22, 0, -10}}, {"LeftLowerArm", {-30, 0, 0}},
            {"RightLowerArm", {-30, 0, 0}}, {"Spine", {6, 0, 0}}};
}
// Shared by both seated clips, so going from one to the other does not shift the body on its seat;
// the idle only dips 0.004 below it at full breath.
const glm::vec3 SEAT_HIPS{0.0f, 0.1f, -0.2f};

ClipPtr sitting_idle() {
    const float L = 3.0f;
    std::vector<float> times = steps(L, 12);
    return sampled("Sitting_Idle", L, true, times, [L](float t) {
        // breath is 0 at both ends and 1 at 1.5 s, so spine, chest and hips begin and finish the
        // loop at the seated pose.
        const float p = t / L, breath = 0.5f * (1.0f - std::cos(TAU * p));
        // The head tips forward by 3 degrees against the 4 that spine and chest lean back, which
        // keeps the gaze nearly level. The clamp keeps only the positive half of the foot's wave:
        // it taps from 0 to 0.75 s and from 1.5 to 2.25 s and rests in between.
        KeyPose d = {{"Spine", T(-2.0f * breath, 0, 0)}, {"Chest", T(-2.0f * breath, 0, 0)},
                     {"Head", T(3.0f * breath, 6.0f * wave(p), 2.0f * wave(p, 1, 0.25f))},
                     {"LeftFoot", T(10.0f * std::max(0.0f, wave(p, 2)), 0, 0)}};
        d = merged(d, tail_sway(p, 14.0f, 6.0f));
        KeyFrame f;
        f.pose = layered(seated(), d);
        f.hips = SEAT_HIPS + glm::vec3(0, -0.004f * breath, 0);
        f.blink = std::max(0.0f, 1.0f - std::abs(t - 2.1f) / 0.08f);
        return f;
    });
}

ClipPtr sitting_talking() {
    const float L = 3.2f;
    return sampled("Sitting_Talking", L, true, steps(L, 16), [L](float t) {
        const float p = t / L;
        // The right arm gestures while the wave is positive, at p 0 to 0.25 and 0.5 to 0.75; the
        // left arm takes the negated wave and fills the gaps. At 0.4 s p is 0.125 and talk is 1,
        // which turns the right upper arm by 30 degrees and the forearm by 40.
        const float talk = std::max(0.0f, wave(p, 2));
        KeyPose d = {{"RightUpperArm", T(-30.0f * talk, 0, -12.0f * talk)},
                     {"RightLowerArm", T(-40.0f * talk, 0, 0)},
                     {"RightHand", T(0, 0, -20.0f * wave(p, 4))},
                     {"LeftUpperArm", T(-10.0f * std::max(0.0f, -wave(p, 2)), 0, 0)},
                     {"Head", T(6.0f * wave(p, 4), 10.0f * wave(p, 1), 4.0f * wave(p, 2, 0.2f))},
                     {"Jaw", T(10.0f * std::max(0.0f, wave(p, 8)), 0, 0)},
                     {"Spine", T(0, 6.0f * wave(p, 1), 0)}};
        d = merged(d, tail_sway(p, 16.0f, 8.0f));
        KeyFrame f;
        f.pose = layered(seated(), d);
        f.hips = SEAT_HIPS;
        return f;
    });
}

// A friendly wave with the right paw, standing up for it.
ClipPtr interact() {
    const float L = 1.8f;
    // Plays once instead of looping, so the pose itself has to lead out of the stance and back
    // into it.
    return sampled("Interact", L, false, steps(L, 18), [L](float t) {
        const float p = t / L;
        // A ramp up, a hold and a ramp down: the smaller of the two slopes wins and the clamp caps
        // it at 1. At 0.18 s p is 0.1 and up is 0.5; from 0.36 to 1.44 s it stays at 1. Every turn
        // below but the tail's is scaled by it, so the arm starts and ends at the stance.
        const float up = std::clamp(std::min(p / 0.2f, (1.0f - p) / 0.2f), 0.0f, 1.0f);
        KeyPose d = {{"RightUpperArm", T(-40.0f * up, 0, -120.0f * up)},
                     {"RightLowerArm", T(0, 0, -30.0f * up * (0.5f + 0.5f * wave(p, 4)))},
                     {"Head", T(-4.0f * up, -12.0f * up, 6.0f * up)},
                     {"Spine", T(0, -8.0f * up, 0)},
                     {"LeftEar", T(0, 0, 12.0f * up)}};
        d = merged(d, tail_sway(p, 20.0f, 10.0f));
        KeyFrame f;
        f.pose = layered(stance("plain").pose, d);
        return f;
    });
}

// The reaction of the camp: a bouncy happy dance with both paws up.
ClipPtr happy_dance(const std::string& name) {
    const float L = 2.6f;
    return sampled(name, L, true, steps(L, 26), [L](float t) {
        // Four bounces and two sways share the 2.6 s, so one bounce takes 0.65 s and one sway,
        // left and right, takes two bounces.
        const float p = t / L, b = bounce(p, 4), side = wave(p, 2);
        // Both arms add the same +25 * side, not mirrored values, so the raised paws lean
        // together: at side 1 they stand at 135 and -85 degrees. The legs split the sign of side
        // between them, so only one is lifted at a time.
        KeyPose d = {{"LeftUpperArm", T(-20, 0, 110.0f + 25.0f * side)},
                     {"RightUpperArm", T(-20, 0, -110.0f + 25.0f * side)},
                     {"LeftLowerArm", T(0, 0, 30.0f * b)},
                     {"RightLowerArm", T(0, 0, -30.0f * b)},
                     {"Spine", T(0, 0, 10.0f * side)},
                     {"Head", T(-5.0f * b, 0, -12.0f * side)},
                     {"LeftUpperLeg", T(-25.0f * std::max(0.0f, side), 0, 6)},
                     {"RightUpperLeg", T(-25.0f * std::max(0.0f, -side), 0, -6)},
                     {"LeftLowerLeg", T(40.0f * std::max(0.0f, side), 0, 0)},
                     {"RightLowerLeg", T(40.0f * std::max(0.0f, -side), 0, 0)}};
        // Doubling p swings the tail twice per loop; a factor that is not whole would make it jump
        // at the seam.
        d = merged(d, tail_sway(p * 2.0f, 30.0f, 20.0f));
        KeyFrame f;
        f.pose = layered(stance("plain").pose, d);
        f.hips = glm::vec3(0.03f * side, 0.05f * b, 0);
        f.blink = 0.0f;
        return f;
    });
}

// The hips' height of the rig at rest.
float rest_hips() { return KittenRig::rest_position(KittenRig::index("Hips")).y; }

// Two takes were authored on a taller rig: their hips' height is kept in that scale
// (the stage fits them back with its hip factors).
constexpr float TALL_RIG = 0.5446f;

// An unknown key passes every branch and reaches the null at the end. The clips all carry the name
// KittenClips::TAKE, so only the library around a clip tells one dance from another.
ClipPtr dance_clip(const std::string& key) {
    const std::string take = KittenClips::TAKE;
    if (key == "dance") {
        // Side steps with swinging arms and a head bob on every beat.
        const float L = 2.0f;
        // 24 steps give each of the four beats six keys, and the third lands on the peak of the
        // bounce. Too few steps would flatten the bob.
        return sampled(take, L, true, steps(L, 24), [L](float t) {
            const float p = t / L, b = bounce(p, 4), s = wave(p, 1);
            KeyPose d = {{"LeftUpperArm", T(-40.0f * s, 0, 30.0f + 20.0f * b)},
                         {"RightUpperArm", T(40.0f * s, 0, -30.0f - 20.0f * b)},
                         {"LeftLowerArm", T(-50, 0, 0)}, {"RightLowerArm", T(-50, 0, 0)},
                         {"Spine", T(0, 15.0f * s, 0)}, {"Head", T(-8.0f * b, -10.0f * s, 0)},
                         {"LeftUpperLeg", T(-20.0f * std::max(0.0f, s), 0, 10)},
                         {"RightUpperLeg", T(-20.0f * std::max(0.0f, -s), 0, -10)},
                         {"LeftLowerLeg", T(30.0f * std::max(0.0f, s), 0, 0)},
                         {"RightLowerLeg", T(30.0f * std::max(0.0f, -s), 0, 0)}};
            d = merged(d, tail_sway(p * 2.0f, 28.0f, 14.0f));
            KeyFrame f;
            f.pose = layered(stance("plain").pose, d);
            f.hips = glm::vec3(0.05f * s, -0.03f * b, 0);
            return f;
        });
    }
    if (key == "dance_rumba") {
        // Rolling hips, one paw up and one on the waist, swapping each bar.
        const float L = 2.4f;
        return sampled(take, L, true, steps(L, 24), [L](float t) {
            // The hips roll twice while the arms swap once. At 0.6 s lift is 1: the left arm is up
            // at 110 degrees and the right forearm is bent by 60; at 1.8 s the sides are
            // exchanged.
            const float p = t / L, roll = wave(p, 2), lift = wave(p, 1);
            // The spine turns 12 degrees against the hips' 10, so the chest stays almost facing
            // front while the hips roll.
            KeyPose d = {{"Hips", T(0, 10.0f * roll, 8.0f * roll)},
                         {"Spine", T(0, -12.0f * roll, -6.0f * roll)},
                         {"LeftUpperArm", T(-30, 0, 60.0f + 50.0f * std::max(0.0f, lift))},
                         {"RightUpperArm", T(-30, 0, -60.0f - 50.0f * std::max(0.0f, -lift))},
                         {"LeftLowerArm", T(-60.0f * std::max(0.0f, -lift), 0, 20)},
                         {"RightLowerArm", T(-60.0f * std::max(0.0f, lift), 0, -20)},
                         {"Head", T(0, 14.0f * roll, -6.0f * roll)},
                         {"LeftLowerLeg", T(18.0f * std::max(0.0f, roll), 0, 0)},
                         {"RightLowerLeg", T(18.0f * std::max(0.0f, -roll), 0, 0)}};
            d = merged(d, tail_sway(p * 2.0f, 24.0f, 10.0f));
            KeyFrame f;
            f.pose = layered(stance("plain").pose, d);
            f.hips = glm::vec3(0.06f * roll, -0.015f * std::abs(roll), 0);
            return f;
        });
    }
    if (key == "dance_silly") {
        // Flapping elbows like wings, wobbling head and little hops.
        const float L = 1.6f;
        return sampled(take, L, true, steps(L, 24), [L](float t) {
            const float p = t / L, flap = wave(p, 4), hop = bounce(p, 2);
            KeyPose d = {{"LeftUpperArm", T(0, 0, 50.0f + 35.0f * flap)},
                         {"RightUpperArm", T(0, 0, -50.0f - 35.0f * flap)},
                         {"LeftLowerArm", T(-110, 0, 0)}, {"RightLowerArm", T(-110, 0, 0)},
                         {"Head", T(10.0f * flap, 0, 20.0f * wave(p, 2))},
                         {"Chest", T(0, 0, -8.0f * wave(p, 2))},
                         {"LeftEar", T(0, 0, 25.0f * flap)}, {"RightEar", T(0, 0, -25.0f * flap)},
                         {"LeftUpperLeg", T(-30.0f * hop, 0, 14)}, {"RightUpperLeg", T(-30.0f * hop, 0, -14)},
                         {"LeftLowerLeg", T(50.0f * hop, 0, 0)}, {"RightLowerLeg", T(50.0f * hop, 0, 0)}};
            d = merged(d, tail_sway(p * 4.0f, 30.0f, 25.0f));
            KeyFrame f;
            f.pose = layered(stance("plain").pose, d);
            // hop is 1 in the crouch and 0 in the air, in step with the knees, which bend by hop.
            // The hips therefore go from +0.05 at hop 0 down to -0.03 at hop 1.
            f.hips = glm::vec3(0, 0.08f * (1.0f - hop) - 0.03f, 0);
            return f;
        });
    }
    const float h = rest_hips();
    if (key == "dance_hiphop") {
        // Knees bouncing on the beat, alternating arm pumps, the head nodding.
        const float L = 2.0f;
        return sampled(take, L, true, steps(L, 24), [L, h](float t) {
            const float p = t / L, b = bounce(p, 4), pump = wave(p, 2);
            // Thigh, knee and foot turn by -35, 60 and -25 times b, which add up to 0, so the
            // soles stay level while the knees bounce.
            KeyPose d = {{"LeftUpperArm", T(-70.0f * std::max(0.0f, pump), 0, 25)},
                         {"RightUpperArm", T(-70.0f * std::max(0.0f, -pump), 0, -25)},
                         {"LeftLowerArm", T(-90, 0, 0)}, {"RightLowerArm", T(-90, 0, 0)},
                         {"Spine", T(12.0f * b, 10.0f * pump, 0)}, {"Head", T(14.0f * b, 0, 0)},
                         {"LeftUpperLeg", T(-35.0f * b, 0, 12)}, {"RightUpperLeg", T(-35.0f * b, 0, -12)},
                         {"LeftLowerLeg", T(60.0f * b, 0, 0)}, {"RightLowerLeg", T(60.0f * b, 0, 0)},
                         {"LeftFoot", T(-25.0f * b, 0, 0)}, {"RightFoot", T(-25.0f * b, 0, 0)}};
            d = merged(d, tail_sway(p * 2.0f, 20.0f, 12.0f));
            KeyFrame f;
            f.pose = layered(stance("plain").pose, d);
            const float wanted = h - 0.045f * b;
            // hips is an offset from rest, hence the - h: rest plus offset gives wanted /
            // TALL_RIG, and scaling that by TALL_RIG returns wanted. Even at b 0 the offset is
            // about 0.84 * h, so this clip does not suit a reader that skips the scaling.
            f.hips = glm::vec3(0.02f * pump, wanted / TALL_RIG - h, 0);
            return f;
        });
    }
    if (key == "dance_breakdance") {
        // Down on the ground: a paw planted, legs sweeping round, the body spinning.
        const float L = 3.2f;
        return sampled(take, L, true, steps(L, 32), [L, h](float t) {
            // kick runs a quarter cycle ahead of sweep, so the legs circle instead of swinging to
            // and fro. At p 0 they are spread by 40 degrees; at p 0.125 the spread is 0 and the
            // thighs stand at -90 and -50.
            const float p = t / L, sweep = wave(p, 2), kick = wave(p, 2, 0.25f);
            // One full turn per loop ends on the rotation it began with. The 32 steps put the keys
            // 11.25 degrees apart, and these carry the spin: keys at 0 and 360 alone would hold
            // the same rotation and show none.
            KeyPose d = {{"Hips", T(-20, 360.0f * p, 0)},
                         {"Spine", T(30, 0, 10.0f * sweep)},
                         {"Chest", T(15, 0, 0)},
                         {"RightUpperArm", T(-60, 0, -70)}, {"RightLowerArm", T(-20, 0, 0)},
                         {"LeftUpperArm", T(-20, 0, 80.0f + 20.0f * kick)},
                         {"LeftUpperLeg", T(-70.0f - 20.0f * sweep, 0, 40.0f * kick)},
                         {"RightUpperLeg", T(-70.0f + 20.0f * sweep, 0, -40.0f * kick)},
                         {"LeftLowerLeg", T(20.0f + 20.0f * std::max(0.0f, kick), 0, 0)},
                         {"RightLowerLeg", T(20.0f + 20.0f * std::max(0.0f, -kick), 0, 0)},
                         {"Head", T(-20, 0, 8.0f * sweep)}};
            d = merged(d, tail_sway(p * 2.0f, 35.0f, 20.0f));
            KeyFrame f;
            f.pose = layered(stance("plain").pose, d);
            const float wanted = h - 0.16f + 0.02f * std::abs(kick);
            // Scaled by TALL_RIG, the height comes to wanted + 0.221, unlike the hip-hop clip,
            // where it is wanted alone. The two takes cannot share one correction.
            f.hips = glm::vec3(0, (wanted + 0.221f) / TALL_RIG - h, 0);
            return f;
        });
    }
    return nullptr;
}

}  // namespace

// These strings must match the branches in dance_clip, and install makes the file paths from them.
// A key listed here without a branch would be registered with a function that returns null.
const std::vector<std::string>& CampClips::dance_keys() {
    static const std::vector<std::string> k = {"dance", "dance_rumba", "dance_silly", "dance_hiphop", "dance_breakdance"};
    return k;
}

// Each call samples the four clips anew and returns a separate library. The key given to add
// repeats the name inside the clip, so rename both together.
ClipLibraryPtr CampClips::camp() {
    auto lib = std::make_shared<ClipLibrary>("camp");
    lib->add("Dance", happy_dance("Dance"));
    lib->add("Sitting_Idle", sitting_idle());
    lib->add("Sitting_Talking", sitting_talking());
    lib->add("Interact", interact());
    return lib;
}

ClipLibraryPtr CampClips::dance(const std::string& key) {
    ClipPtr c = dance_clip(key);
    // Checked before the library is made, so a caller gets null for an unknown key and not an
    // empty library.
    if (!c) return nullptr;
    auto lib = std::make_shared<ClipLibrary>(key);
    lib->add(KittenClips::TAKE, c);
    return lib;
}

// Hands over functions that build the libraries, not finished ones. Each dance function holds its
// own copy of the key, so it does not depend on the loop variable.
void CampClips::install() {
    ArtRegistry::add_clips(CAMP, [] { return camp(); });
    for (const auto& key : dance_keys())
        ArtRegistry::add_clips(std::string(KittenClips::MAIN_DIR) + key + ".fbx", [key] { return dance(key); });
}

}  // namespace virla::art
