/*
 * Builds skeletons and procedural animation for seven-odd fixed body shapes, from four-legged
 * walkers to crabs, out of a few measurements each. For a shape, one function lays out the bones
 * and a second returns a set of closures keyed by role name, such as idle, walk or death. A
 * closure takes the time and the clip length and returns a fresh pose, so no state passes from
 * frame to frame. The two halves meet only through bone names: a pose addresses bones by the
 * strings the rig function used, so a rename has to be made in both. Attack, cast, hit and death
 * poses are scaled by a timing curve of the clip's progress, while the gaits run on sine waves.
 */
#include "art/mobs/body_plans.h"

#include <algorithm>
#include <cmath>

namespace virla::art::plans {

namespace {

// One full turn in radians. The looping clips use ph = TAU * t / len, so a term in sin(ph) or
// sin(2 * ph) is back at its starting value when t reaches len; a new looping term should also use
// a whole multiple of ph. The clip length must not be zero, since every role that uses its
// progress divides by it.
constexpr float TAU = 6.2831853f;

// Together these split a signed timing value into two amounts of which at most one is above zero.
// For -0.4, neg gives 0.4 and pos gives 0; for 0.7, pos gives 0.7 and neg gives 0. The strike and
// spell poses rely on this to keep wind-up terms and release terms from mixing in one frame.
float pos(float x) { return std::max(0.0f, x); }
float neg(float x) { return std::max(0.0f, -x); }

// A soft pulse around share c of the clip (0 .. 1 .. 0 over width w).
float pulse(float u, float c, float w) {
    // The width is counted to each side of the centre, so the pulse spans twice w. With c = 0.35
    // and w = 0.05 it is nonzero between 0.30 and 0.40, and at 0.375 d is 0.5 and the result 0.5.
    // It does not wrap round the clip's end, and w must not be zero.
    float d = std::abs(u - c) / w;
    return d >= 1.0f ? 0.0f : 0.5f + 0.5f * std::cos(d * 3.14159265f);
}

// Topples the whole body onto its right side, resting `girth` off the ground.
void topple(MobPose& p, float f, float girth, float side = 1.0f) {
    // The factor is used unclamped, so a fall curve that runs past 1 tips the body a little
    // further: 1.05 gives 92.4 degrees. A side of -1 reverses the direction of the fall.
    p.add_turn("Root", {0.0f, 0.0f, 88.0f * f * side});
    // Root sits on the ground between the feet, so the turn alone would leave half the body's
    // thickness below the floor; the lift grows with the turn to prevent that. The max keeps a
    // negative factor from pushing the body down.
    p.add_move("Root", {0.0f, girth * std::max(0.0f, f), 0.0f});
}

}  // namespace

// ---------------------------------------------------------------- four legs

MobRig quad_rig(const Quad& q) {
    // Bone positions are given in the model's space, not relative to the parent: Spine has z 0
    // although its parent sits at zb. The model faces +Z, with its origin on the ground midway
    // between the front and back legs. Every parent is added before its children.
    MobRig r;
    const float zb = -0.5f * q.length, zf = 0.5f * q.length;
    r.add("Root", "", {0, 0, 0});
    r.add("Hips", "Root", {0, q.hip_h, zb});
    r.add("Spine", "Hips", {0, 0.5f * (q.hip_h + q.shoulder_h), 0});
    r.add("Chest", "Spine", {0, q.shoulder_h, zf});
    const glm::vec3 chest(0, q.shoulder_h, zf);
    r.add("Neck", "Chest", chest + q.neck * 0.35f);
    r.add("Head", "Neck", chest + q.neck);
    // The tail starts just above and behind the hips, and each further bone is one q.tail step on,
    // so bone 3 lies two steps from the root. The first hangs from Hips and the rest from the bone
    // before. With no tail bones the loop adds nothing, and quad_tail, which uses the same count,
    // poses nothing.
    glm::vec3 t(0, q.hip_h + 0.02f, zb - 0.04f);
    for (int i = 1; i <= q.tail_bones; ++i) {
        r.add("Tail" + std::to_string(i), i == 1 ? "Hips" : "Tail" + std::to_string(i - 1), t);
        t += q.tail;
    }
    // A pair stands for a left and a right bone, which the poses address as LeftFrontUpper and
    // RightFrontUpper. Where the parent is itself a pair, it is named without its side. The x
    // given here belongs to the left one, as the left side is +X.
    r.add_pair("FrontUpper", "Chest", {q.leg_x, q.shoulder_h - 0.04f, zf});
    r.add_pair("FrontLower", "FrontUpper", {q.leg_x, q.shoulder_h * 0.45f, zf + 0.01f});
    r.add_pair("FrontFoot", "FrontLower", {q.leg_x, 0.04f, zf + 0.02f});
    r.add_pair("BackUpper", "Hips", {q.leg_x, q.hip_h - 0.04f, zb});
    r.add_pair("BackLower", "BackUpper", {q.leg_x, q.hip_h * 0.48f, zb - 0.05f});
    r.add_pair("BackFoot", "BackLower", {q.leg_x, 0.04f, zb - 0.01f});
    return r;
}

namespace {

// Poses one leg from a swing angle in degrees and a lift from 0 to 1. A negative swing carries the
// foot forward, towards +Z. The pair must be exactly Front or Back, since the text forms the bone
// names and also picks the direction of the fold.
void quad_leg(MobPose& p, const std::string& side, const char* pair, float swing, float lift) {
    const std::string s = side + pair;
    p.add_turn(s + "Upper", {swing, 0, 0});
    // The knee folds while the foot is off the ground: front knees fold back, hocks forward.
    const bool front = std::string(pair) == "Front";
    p.add_turn(s + "Lower", {front ? 35.0f * lift : -30.0f * lift, 0, 0});
    // The foot turns against the lower leg to offset part of the fold. At full lift a front leg
    // has 35 degrees at the knee and -20 at the foot, which leaves 15 between them; a back leg has
    // -30 and 25, which leaves -5.
    p.add_turn(s + "Foot", {front ? -20.0f * lift : 25.0f * lift, 0, 0});
}

// Each bone lags the one before by 0.6 radians, so the sideways swing travels towards the tip as a
// wave. The pitch goes to every bone in the chain and so adds up: -12 degrees over three bones
// bends the tip by 36. A yaw of zero gives a plain curl, and then the phase has no effect.
void quad_tail(MobPose& p, const Quad& q, float yaw, float pitch, float phase) {
    for (int i = 1; i <= q.tail_bones; ++i)
        p.add_turn("Tail" + std::to_string(i), {pitch, yaw * std::sin(phase - 0.6f * i), 0});
}

}  // namespace

// Makes the clips for a body built by quad_rig from the same Quad, whose tail count, length and
// girth they read again.
RoleSet quad_roles(const Quad& q) {
    RoleSet set;
    // The measurements are captured by copy because the closure outlives this call, while q is
    // only a reference to the caller's object.
    set.roles["idle"] = [q](float t, float len) {
        MobPose p;
        const float ph = TAU * t / len;
        p.add_turn("Spine", {1.5f * std::sin(ph * 2), 0, 0});
        // One is added to the sine so that the breathing only ever lowers the hips, by 0 to 0.012,
        // and never lifts the feet off the ground.
        p.add_move("Hips", {0, -0.006f * (1 + std::sin(ph * 2)), 0});
        p.add_turn("Neck", {2.0f * std::sin(ph * 2 + 1), 0, 0});
        p.add_turn("Head", {4.0f * std::sin(ph), 14.0f * std::sin(ph), 5.0f * std::sin(ph) * pulse(t / len, 0.7f, 0.2f)});
        // The two ears flick at different moments, the left around 35 percent of the clip and the
        // right around 80, each for a tenth of its length. Their signs are opposite because the
        // sides mirror each other.
        p.add_turn("LeftEar", {0, 0, 18.0f * pulse(t / len, 0.35f, 0.05f)});
        p.add_turn("RightEar", {0, 0, -18.0f * pulse(t / len, 0.8f, 0.05f)});
        quad_tail(p, q, 12.0f, 0.0f, ph);
        return p;
    };
    // Shared by walk and run, which differ in the swing angle, the phase of each leg and the
    // motion of the trunk. The stride scales the swing only, not the speed of the cycle: a stride
    // of 0.5 makes a walk swing 12 degrees instead of 24.
    auto gait = [q](float t, float len, bool run) {
        MobPose p;
        const float ph = TAU * t / len;
        const float a = (run ? 38.0f : 24.0f) * q.stride;
        // Walk: diagonal pairs; run: a bound with the front and back pairs half a cycle apart.
        const float lf = 0.0f, rf = run ? 0.12f : 0.5f, lb = run ? 0.5f : 0.5f, rb = run ? 0.62f : 0.0f;
        auto leg = [&](const std::string& side, const char* pair, float phase) {
            const float x = ph + TAU * phase;
            // Swing and lift come from the same angle so that they stay in step. The swing -a *
            // sin(x) moves forward exactly while cos(x) is positive, and that is when the lift is
            // above zero. The foot is therefore raised on the way forward and down on the way
            // back; changing the sign of one alone would make the feet drag.
            quad_leg(p, side, pair, -a * std::sin(x), pos(std::cos(x)));
        };
        leg("Left", "Front", lf);
        leg("Right", "Front", rf);
        leg("Left", "Back", lb);
        leg("Right", "Back", rb);
        if (run) {
            p.add_turn("Spine", {-9.0f * std::sin(ph), 0, 0});
            // The hips move between 0.02 below and 0.02 above their rest height, and stay at the
            // low end for the half of the cycle in which the sine is negative.
            p.add_move("Hips", {0, 0.04f * pos(std::sin(ph + 0.8f)) - 0.02f, 0});
            p.add_turn("Hips", {4.0f * std::sin(ph), 0, 0});
            p.add_turn("Neck", {-6.0f * std::sin(ph + 0.5f), 0, 0});
            quad_tail(p, q, 6.0f, -12.0f, ph);
            p.add_turn("LeftEar", {20, 0, 10});
            p.add_turn("RightEar", {20, 0, -10});
        } else {
            // The body is highest when the legs pass under it at ph = 0 and lowest when they are
            // spread widest a quarter cycle later, hence two bobs per stride.
            p.add_move("Hips", {0, 0.012f * std::cos(2 * ph), 0});
            p.add_turn("Hips", {0, 3.0f * std::sin(ph), 2.0f * std::sin(ph)});
            p.add_turn("Head", {3.0f * std::cos(2 * ph), -3.0f * std::sin(ph), 0});
            quad_tail(p, q, 14.0f, 0.0f, ph);
        }
        return p;
    };
    set.roles["walk"] = [gait](float t, float len) { return gait(t, len, false); };
    set.roles["run"] = [gait](float t, float len) { return gait(t, len, true); };
    set.roles["attack"] = [q](float t, float len) {
        MobPose p;
        // The curve is negative during the wind-up and positive during the strike. At 0 both
        // amounts vanish and the pose is the rest pose, so the two halves of a blow join there
        // without a jump.
        const float b = blow(t / len), back = neg(b), fwd = pos(b);
        switch (q.blow) {
            case Quad::Blow::BITE:
                // The travel is in shares of the body length, so large and small animals lunge
                // alike. For a length of 1.2 the hips draw back 0.144 at full wind-up and reach
                // 0.264 ahead at full strike.
                p.add_move("Hips", {0, -0.04f * back, -0.12f * q.length * back + 0.22f * q.length * fwd});
                p.add_turn("Spine", {6.0f * back - 4.0f * fwd, 0, 0});
                p.add_turn("Neck", {-22.0f * back + 18.0f * fwd, 0, 0});
                p.add_turn("Head", {-16.0f * back + 22.0f * fwd, 0, 0});
                p.add_turn("LeftFrontUpper", {10.0f * back - 26.0f * fwd, 0, 0});
                p.add_turn("RightFrontUpper", {10.0f * back - 20.0f * fwd, 0, 0});
                p.add_turn("LeftBackUpper", {-12.0f * back + 18.0f * fwd, 0, 0});
                p.add_turn("RightBackUpper", {-12.0f * back + 18.0f * fwd, 0, 0});
                p.add_turn("LeftEar", {-25.0f * back, 0, 0});
                p.add_turn("RightEar", {-25.0f * back, 0, 0});
                quad_tail(p, q, 0.0f, -25.0f * back + 10.0f * fwd, 0.0f);
                break;
            case Quad::Blow::SWIPE:
                // Rears on the hind legs, the left paw high, and comes down with the swipe.
                p.add_turn("Hips", {-38.0f * back + 8.0f * fwd, 0, 0});
                p.add_move("Hips", {0, 0.05f * back, -0.05f * back + 0.12f * fwd});
                p.add_turn("BackUpper", {0, 0, 0});
                // The hind legs hang from Hips and would tilt with them. This turn is the exact
                // opposite of the pitch given to Hips, 38 against -38 and -8 against 8, so the
                // legs stay upright while the trunk rears.
                p.add_turn("LeftBackUpper", {38.0f * back - 8.0f * fwd, 0, 0});
                p.add_turn("RightBackUpper", {38.0f * back - 8.0f * fwd, 0, 0});
                p.add_turn("LeftFrontUpper", {-95.0f * back + 10.0f * fwd, 0, 20.0f * back});
                p.add_turn("LeftFrontLower", {-30.0f * back, 0, 0});
                p.add_turn("RightFrontUpper", {-40.0f * back - 20.0f * fwd, 0, -10.0f * back});
                p.add_turn("Head", {18.0f * back + 20.0f * fwd, -12.0f * fwd, 0});
                p.add_turn("Spine", {-6.0f * back, 0, 0});
                break;
            case Quad::Blow::CHARGE:
                // Lowers the head and paws the ground, then drives the antlers forward and up.
                p.add_move("Hips", {0, -0.05f * back, -0.1f * q.length * back + 0.28f * q.length * fwd});
                p.add_turn("Neck", {30.0f * back - 10.0f * fwd, 0, 0});
                p.add_turn("Head", {28.0f * back - 30.0f * fwd, 0, 0});
                p.add_turn("Spine", {-4.0f * back, 0, 0});
                // The pawing is confined to the span from 5 to 25 percent of the clip by the
                // pulse, and the wind-up amount scales it further, so the hoof is back in place
                // before the drive forward.
                p.add_turn("RightFrontUpper", {-30.0f * back * pulse(t / len, 0.15f, 0.1f), 0, 0});
                p.add_turn("LeftBackUpper", {-10.0f * back + 22.0f * fwd, 0, 0});
                p.add_turn("RightBackUpper", {-10.0f * back + 22.0f * fwd, 0, 0});
                break;
        }
        return p;
    };
    // Every term is a multiple of the one jolt value, so the whole body recoils and recovers
    // together and the pose is neutral wherever that value is 0.
    set.roles["hit"] = [q](float t, float len) {
        MobPose p;
        const float j = jolt(t / len);
        p.add_move("Hips", {0, 0, -0.06f * j});
        p.add_turn("Hips", {-8.0f * j, 0, 4.0f * j});
        p.add_turn("Neck", {-14.0f * j, 0, 0});
        p.add_turn("Head", {-12.0f * j, 8.0f * j, 0});
        p.add_turn("LeftEar", {-30.0f * j, 0, 0});
        p.add_turn("RightEar", {-30.0f * j, 0, 0});
        quad_tail(p, q, 0.0f, -25.0f * j, 0.0f);
        return p;
    };
    set.roles["death"] = [q](float t, float len) {
        MobPose p;
        // Two versions of the same curve are kept. The raw one drives the topple and may
        // overshoot, which lets the body rock as it lands; the clamped one drives the head, legs,
        // ears and tail, so these stop at their final angles.
        const float f = fall(t / len), d = std::clamp(f, 0.0f, 1.0f);
        topple(p, f, q.girth);
        p.add_turn("Head", {-10.0f * d, 0, -20.0f * d});
        p.add_turn("Neck", {-10.0f * d, 0, 0});
        for (const char* side : {"Left", "Right"}) {
            p.add_turn(std::string(side) + "FrontUpper", {-20.0f * d, 0, 0});
            p.add_turn(std::string(side) + "BackUpper", {18.0f * d, 0, 0});
        }
        p.add_turn("LeftEar", {-30.0f * d, 0, 0});
        p.add_turn("RightEar", {-30.0f * d, 0, 0});
        quad_tail(p, q, 0.0f, 10.0f * d, 0.0f);
        return p;
    };
    return set;
}

// ---------------------------------------------------------------- two legs

MobRig biped_rig(const Biped& b) {
    // Bones are placed in model space, standing at the origin and facing +Z, with the arms hanging
    // straight down at rest. Spine and Neck are interpolated between the given heights, so they
    // stay in order as long as hips, chest and head are given from low to high.
    MobRig r;
    r.add("Root", "", {0, 0, 0});
    r.add("Hips", "Root", {0, b.hip_h, 0});
    r.add("Spine", "Hips", {0, glm::mix(b.hip_h, b.chest_h, 0.5f), 0});
    r.add("Chest", "Spine", {0, b.chest_h, 0});
    r.add("Neck", "Chest", {0, glm::mix(b.chest_h, b.head_h, 0.6f), 0});
    r.add("Head", "Neck", {0, b.head_h, 0});
    // The shoulders lie 35 percent of the way from chest to head. With a chest at 1.3, a head at
    // 1.6 and an arm length of 0.6, the shoulder is at 1.405, the elbow at 1.105 and the hand at
    // 0.805.
    const float sh = glm::mix(b.chest_h, b.head_h, 0.35f);
    r.add_pair("UpperArm", "Chest", {b.shoulder_x, sh, 0});
    r.add_pair("LowerArm", "UpperArm", {b.shoulder_x + 0.02f, sh - b.arm_len * 0.5f, 0.01f});
    r.add_pair("Hand", "LowerArm", {b.shoulder_x + 0.03f, sh - b.arm_len, 0.02f});
    r.add_pair("UpperLeg", "Hips", {b.hip_x, b.hip_h - 0.03f, 0});
    r.add_pair("LowerLeg", "UpperLeg", {b.hip_x, b.hip_h * 0.5f, 0.01f});
    r.add_pair("Foot", "LowerLeg", {b.hip_x, 0.04f, 0});
    return r;
}

namespace {

// Spreads the hanging arms by this many degrees from the body. The right arm takes the negative
// angle because a positive z turn moves a hanging limb towards +X, which is outward only on the
// left.
void arms_down(MobPose& p, float out_deg) {
    p.add_turn("LeftUpperArm", {0, 0, out_deg});
    p.add_turn("RightUpperArm", {0, 0, -out_deg});
}

}  // namespace

RoleSet biped_roles(const Biped& b) {
    RoleSet set;
    // The rest spread of the arms in degrees. The rig has them hanging straight down, so most arm
    // poses carry this angle to keep the arms clear of the trunk.
    const float arm_out = 12.0f;
    set.roles["idle"] = [b, arm_out](float t, float len) {
        MobPose p;
        const float ph = TAU * t / len;
        arms_down(p, arm_out + 2.0f * std::sin(ph));
        p.add_turn("Chest", {2.0f * std::sin(ph), 0, 0});
        p.add_move("Hips", {0, -0.008f * (1 + std::sin(ph)), 0});
        // The squared half-angle sine makes the head's yaw loop: 12 * sin(ph / 2)^2 - 6 equals -6
        // * cos(ph), so the head looks 6 degrees to either side once per clip. A plain sin(ph *
        // 0.5) would end the clip with its slope reversed.
        p.add_turn("Head", {2.0f * std::sin(ph), 12.0f * std::sin(ph * 0.5f) * std::sin(ph * 0.5f) - 6.0f, 0});
        p.add_turn("LeftLowerArm", {-10.0f - 3.0f * std::sin(ph), 0, 0});
        p.add_turn("RightLowerArm", {-10.0f - 3.0f * std::sin(ph + 0.5f), 0, 0});
        if (b.waddle) p.add_turn("Hips", {0, 0, 2.0f * std::sin(ph)});
        return p;
    };
    // The left leg runs on the clip's phase and the right one half a cycle later. As with the
    // four-legged gait, the knee folds by the positive part of the cosine, which is when the thigh
    // is moving forward, so the foot clears the ground. The stride scales the arms too, since they
    // use the same angle.
    auto gait = [b, arm_out](float t, float len, bool run) {
        MobPose p;
        const float ph = TAU * t / len;
        const float a = (run ? 42.0f : 26.0f) * b.stride;
        for (int i = 0; i < 2; ++i) {
            const std::string side = i == 0 ? "Left" : "Right";
            const float x = ph + (i == 0 ? 0.0f : TAU * 0.5f);
            p.add_turn(side + "UpperLeg", {-a * std::sin(x), 0, 0});
            p.add_turn(side + "LowerLeg", {(run ? 60.0f : 35.0f) * pos(std::cos(x)), 0, 0});
            p.add_turn(side + "Foot", {-10.0f * pos(std::cos(x)), 0, 0});
            // Arms swing against the legs.
            p.add_turn(side + "UpperArm", {a * 0.8f * std::sin(x), 0, (i == 0 ? 1.0f : -1.0f) * arm_out});
            p.add_turn(side + "LowerArm", {run ? -50.0f : -15.0f, 0, 0});
        }
        // There are two bobs per cycle, one for each step, highest when the legs pass each other.
        // A walk moves 0.018 up and down; a run has an extra drop of 0.03 and so ranges from 0.01
        // above to 0.07 below the rest height.
        p.add_move("Hips", {0, (run ? 0.04f : 0.018f) * std::cos(2 * ph) - (run ? 0.03f : 0.0f), 0});
        p.add_turn("Chest", {run ? 10.0f : 2.0f, 6.0f * std::sin(ph), 0});
        p.add_turn("Hips", {0, -5.0f * std::sin(ph), b.waddle ? 6.0f * std::sin(ph) : 0.0f});
        p.add_turn("Head", {run ? -6.0f : 0.0f, -3.0f * std::sin(ph), 0});
        return p;
    };
    set.roles["walk"] = [gait](float t, float len) { return gait(t, len, false); };
    set.roles["run"] = [gait](float t, float len) { return gait(t, len, true); };
    set.roles["attack"] = [b, arm_out](float t, float len) {
        MobPose p;
        const float u = t / len, k = blow(u), back = neg(k), fwd = pos(k);
        switch (b.blow) {
            case Biped::Blow::CLUB:
                // Right arm high over the shoulder, then down across the body.
                p.add_turn("RightUpperArm", {-150.0f * back - 40.0f * fwd, 0, -20.0f * back + 10.0f * fwd});
                p.add_turn("RightLowerArm", {-40.0f * back, 0, 0});
                p.add_turn("LeftUpperArm", {20.0f * back - 20.0f * fwd, 0, arm_out + 10.0f * back});
                p.add_turn("Chest", {-10.0f * back + 22.0f * fwd, 25.0f * back - 20.0f * fwd, 0});
                p.add_turn("Spine", {-4.0f * back + 10.0f * fwd, 0, 0});
                p.add_move("Hips", {0, -0.03f * fwd, -0.04f * back + 0.1f * fwd});
                p.add_turn("LeftUpperLeg", {-25.0f * fwd, 0, 0});
                p.add_turn("RightUpperLeg", {15.0f * fwd, 0, 0});
                p.add_turn("Head", {8.0f * fwd, -10.0f * back, 0});
                break;
            case Biped::Blow::SLAM:
                // Both fists up over the head, then down onto the ground in front.
                for (const char* side : {"Left", "Right"}) {
                    // The sign mirrors the outward spread. The raise and the elbow bend are about
                    // the x axis and need no mirroring.
                    const float s = std::string(side) == "Left" ? 1.0f : -1.0f;
                    p.add_turn(std::string(side) + "UpperArm", {-165.0f * back - 70.0f * fwd, 0, s * (10.0f * back)});
                    p.add_turn(std::string(side) + "LowerArm", {-35.0f * back, 0, 0});
                }
                p.add_turn("Chest", {-14.0f * back + 30.0f * fwd, 0, 0});
                p.add_turn("Spine", {-6.0f * back + 12.0f * fwd, 0, 0});
                p.add_move("Hips", {0, 0.03f * back - 0.07f * fwd, -0.03f * back + 0.06f * fwd});
                p.add_turn("LeftUpperLeg", {-20.0f * fwd, 0, 8.0f * fwd});
                p.add_turn("RightUpperLeg", {-20.0f * fwd, 0, -8.0f * fwd});
                // The knees bend 30 degrees against thighs brought forward by 20, which together
                // with the lowered hips makes a crouch under the blow.
                p.add_turn("LeftLowerLeg", {30.0f * fwd, 0, 0});
                p.add_turn("RightLowerLeg", {30.0f * fwd, 0, 0});
                break;
            case Biped::Blow::THROW:
                // Right arm cocked back, then flung forward overhand.
                p.add_turn("RightUpperArm", {-140.0f * back - 60.0f * fwd, 0, -15.0f});
                p.add_turn("RightLowerArm", {-70.0f * back, 0, 0});
                p.add_turn("LeftUpperArm", {-50.0f * back + 10.0f * fwd, 0, arm_out});
                p.add_turn("Chest", {-8.0f * back + 14.0f * fwd, 30.0f * back - 25.0f * fwd, 0});
                p.add_move("Hips", {0, 0, -0.03f * back + 0.05f * fwd});
                p.add_turn("LeftUpperLeg", {-20.0f * fwd, 0, 0});
                break;
            case Biped::Blow::THRUST:
                // Staff drawn back at the hip, then thrust out at arm's length.
                p.add_turn("RightUpperArm", {30.0f * back - 80.0f * fwd, 0, -arm_out});
                p.add_turn("RightLowerArm", {-60.0f * back - 5.0f * fwd, 0, 0});
                p.add_turn("LeftUpperArm", {-30.0f * back - 60.0f * fwd, 0, arm_out + 10.0f * fwd});
                p.add_turn("Chest", {-6.0f * back + 12.0f * fwd, 20.0f * back - 15.0f * fwd, 0});
                p.add_move("Hips", {0, 0, -0.04f * back + 0.08f * fwd});
                p.add_turn("LeftUpperLeg", {-22.0f * fwd, 0, 0});
                break;
            case Biped::Blow::SWEEP:
                // A low sweep of both branches from the right side to the left.
                p.add_turn("Chest", {10.0f * fwd, 40.0f * back - 45.0f * fwd, 0});
                p.add_turn("RightUpperArm", {-60.0f * back - 80.0f * fwd, 0, -50.0f * back});
                p.add_turn("LeftUpperArm", {-80.0f * back - 60.0f * fwd, 0, 40.0f * fwd});
                p.add_turn("Spine", {0, 10.0f * back - 10.0f * fwd, 0});
                p.add_move("Hips", {0, -0.03f * fwd, 0.06f * fwd});
                break;
        }
        return p;
    };
    set.roles["cast"] = [arm_out](float t, float len) {
        MobPose p;
        const float k = spell(t / len), gather = neg(k), rel = pos(k);
        // Three tremble cycles over the clip. The tremble is multiplied by the gathering amount
        // below, so it grows and fades with it and is gone once the release begins.
        const float ph = TAU * t / len * 3.0f;
        // Both hands gather up high, trembling, then throw forward.
        p.add_turn("RightUpperArm", {-150.0f * gather - 85.0f * rel + 4.0f * std::sin(ph) * gather, 0, -arm_out - 15.0f * gather});
        p.add_turn("LeftUpperArm", {-120.0f * gather - 40.0f * rel, 0, arm_out + 30.0f * gather});
        p.add_turn("RightLowerArm", {-30.0f * gather, 0, 0});
        p.add_turn("LeftLowerArm", {-40.0f * gather, 0, 0});
        p.add_turn("Chest", {-12.0f * gather + 12.0f * rel, 0, 0});
        p.add_turn("Head", {-15.0f * gather + 6.0f * rel, 0, 0});
        p.add_move("Hips", {0, 0.02f * gather, 0.05f * rel});
        return p;
    };
    set.roles["hit"] = [b, arm_out](float t, float len) {
        MobPose p;
        const float j = jolt(t / len);
        arms_down(p, arm_out + 25.0f * j);
        p.add_turn("Chest", {-16.0f * j, 8.0f * j, 0});
        p.add_turn("Head", {-18.0f * j, 0, 6.0f * j});
        p.add_move("Hips", {0, -0.02f * j, -0.06f * j});
        p.add_turn("LeftUpperLeg", {-10.0f * j, 0, 0});
        (void)b;
        return p;
    };
    set.roles["death"] = [b](float t, float len) {
        MobPose p;
        const float f = fall(t / len), d = std::clamp(f, 0.0f, 1.0f);
        // Knees give, then the body falls back onto the ground.
        p.add_turn("Root", {-85.0f * f, 0, 0});
        // The lift uses the clamped value while the turn above uses the raw one, so an overshoot
        // rocks the body without raising it off the ground. For a curve value of 1.04 the turn is
        // -88.4 degrees and the lift stays at exactly the girth.
        p.add_move("Root", {0, b.girth * d, -0.1f * d});
        p.add_turn("LeftUpperArm", {-30.0f * d, 0, 50.0f * d});
        p.add_turn("RightUpperArm", {-20.0f * d, 0, -60.0f * d});
        p.add_turn("Head", {-15.0f * d, 25.0f * d, 0});
        p.add_turn("LeftUpperLeg", {-20.0f * d, 0, 0});
        p.add_turn("LeftLowerLeg", {35.0f * d, 0, 0});
        return p;
    };
    return set;
}

// ---------------------------------------------------------------- blob

MobRig blob_rig(const Blob& b) {
    // All heights are shares of the blob's height: for 0.8 the Body pivot is at 0.04, Top at 0.44
    // and Head at 0.56. The Body pivot is kept close to the ground so that the scaling in the
    // poses squashes the blob down towards the floor and not towards its middle.
    MobRig r;
    r.add("Root", "", {0, 0, 0});
    r.add("Body", "Root", {0, b.height * 0.05f, 0});
    r.add("Top", "Body", {0, b.height * 0.55f, 0});
    r.add("Head", "Top", {0, b.height * 0.7f, 0});
    return r;
}

RoleSet blob_roles(const Blob& b) {
    RoleSet set;
    set.lengths.walk = 0.9f;
    set.lengths.run = 0.55f;
    set.roles["idle"] = [](float t, float len) {
        MobPose p;
        const float s = std::sin(TAU * t / len * 2.0f);
        // Scale is assigned and not accumulated, so a pose should set it once per bone, with all
        // its effects in one expression. Width and height move in opposite directions to make the
        // body look as if it kept its volume.
        p.scale["Body"] = {1.0f + 0.04f * s, 1.0f - 0.05f * s, 1.0f + 0.04f * s};
        p.add_turn("Top", {0, 0, 3.0f * std::sin(TAU * t / len)});
        return p;
    };
    // Hops: squash before take-off, stretch in the air, squash on landing.
    auto hop = [b](float t, float len, float height) {
        MobPose p;
        const float u = t / len;
        // The blob is off the ground between 20 and 80 percent of the clip, along half a sine wave
        // that starts and ends at 0 and peaks at the middle.
        const float air = u > 0.2f && u < 0.8f ? std::sin((u - 0.2f) / 0.6f * 3.14159265f) : 0.0f;
        const float squash = pulse(u, 0.1f, 0.12f) + pulse(u, 0.9f, 0.12f) + pulse(u, -0.1f, 0.12f);
        p.add_move("Root", {0, height * b.height * air, 0});
        // At the top of the hop the height factor is 1.14 and the width 0.94. At 10 percent of the
        // clip, with the squash at 1 and no air, they are 0.78 and 1.16.
        const float sy = 1.0f - 0.22f * squash + 0.14f * air;
        const float sxz = 1.0f + 0.16f * squash - 0.06f * air;
        p.scale["Body"] = {sxz, sy, sxz};
        p.add_turn("Top", {-8.0f * air, 0, 0});
        return p;
    };
    set.roles["walk"] = [hop](float t, float len) { return hop(t, len, 0.3f); };
    set.roles["run"] = [hop](float t, float len) { return hop(t, len, 0.5f); };
    set.roles["attack"] = [b](float t, float len) {
        MobPose p;
        const float k = blow(t / len), back = neg(k), fwd = pos(k);
        p.scale["Body"] = {1.0f + 0.2f * back - 0.1f * fwd, 1.0f - 0.3f * back + 0.25f * fwd, 1.0f + 0.2f * back + 0.2f * fwd};
        // The rise levels off as the strike reaches its peak: a strike of 0.5 lifts the blob by
        // about 0.094 of its height and a full one by 0.125. The forward travel grows evenly to
        // half the girth.
        p.add_move("Root", {0, 0.25f * b.height * fwd * (1.0f - fwd * 0.5f), 0.5f * b.girth * fwd});
        p.add_turn("Top", {-12.0f * back + 25.0f * fwd, 0, 0});
        return p;
    };
    set.roles["hit"] = [](float t, float len) {
        MobPose p;
        const float j = jolt(t / len);
        p.scale["Body"] = {1.0f + 0.22f * j, 1.0f - 0.25f * j, 1.0f + 0.22f * j};
        p.add_turn("Top", {-15.0f * j, 0, 0});
        return p;
    };
    set.roles["death"] = [](float t, float len) {
        MobPose p;
        const float f = std::clamp(fall(t / len), 0.0f, 1.0f);
        // Melts into a puddle.
        p.scale["Body"] = {1.0f + 0.5f * f, 1.0f - 0.78f * f, 1.0f + 0.5f * f};
        p.add_turn("Top", {0, 0, 10.0f * f});
        return p;
    };
    set.roles["cast"] = [](float t, float len) {
        MobPose p;
        const float k = spell(t / len), gather = neg(k), out = pos(k);
        // Swells up while gathering, throws its top forward on the release.
        const float wobble = 0.03f * std::sin(TAU * t * 6.0f) * gather;
        p.scale["Body"] = {1.0f + 0.12f * gather + wobble - 0.08f * out, 1.0f + 0.18f * gather - 0.1f * out,
                           1.0f + 0.12f * gather - wobble + 0.12f * out};
        p.add_turn("Top", {-6.0f * gather + 20.0f * out, 0, 0});
        return p;
    };
    return set;
}

// ---------------------------------------------------------------- floater

MobRig floater_rig(const Floater& f) {
    // Root stays on the ground while Body hangs at the float height, so poses can move the body up
    // and down without touching the root.
    MobRig r;
    r.add("Root", "", {0, 0, 0});
    r.add("Body", "Root", {0, f.float_h, 0});
    r.add("Head", "Body", {0, f.float_h + f.head_up, 0});
    r.add_pair("Arm", "Body", {f.arm_x, f.float_h + f.head_up * 0.3f, 0.02f});
    r.add_pair("Hand", "Arm", {f.arm_x + 0.1f, f.float_h + f.head_up * 0.05f, 0.06f});
    glm::vec3 t(0, f.float_h, 0);
    // The max avoids a division by zero for a floater without a tail; the loop below then adds
    // nothing. A tail of 0.6 with three bones has a step of 0.2, and each bone also sits 0.1
    // further back than the last.
    const float seg = f.tail_len / std::max(1, f.tail_bones);
    for (int i = 1; i <= f.tail_bones; ++i) {
        r.add("Tail" + std::to_string(i), i == 1 ? "Body" : "Tail" + std::to_string(i - 1), t);
        t += glm::vec3(0, -seg, -seg * 0.5f);
    }
    for (int k = 0; k < f.tentacles; ++k) {
        // The half step spaces the tentacles evenly with none pointing straight ahead: four of
        // them stand at 45, 135, 225 and 315 degrees, measured from +Z towards +X.
        const float a = TAU * (k + 0.5f) / f.tentacles;
        const glm::vec3 dir(std::sin(a), 0, std::cos(a));
        // Tentacles are lettered and their bones numbered, as in TentacleA1 to TentacleA3. The
        // role functions build the same names from the same count, so a change of the scheme must
        // be made in each of them.
        const std::string base = std::string("Tentacle") + static_cast<char>('A' + k);
        for (int i = 1; i <= 3; ++i)
            r.add(base + std::to_string(i), i == 1 ? "Body" : base + std::to_string(i - 1),
                  glm::vec3(0, f.float_h - f.tail_len * (i - 1) / 3.0f, 0) + dir * f.tentacle_r);
    }
    return r;
}

RoleSet floater_roles(const Floater& f) {
    RoleSet set;
    set.lengths.idle = 2.0f;
    set.lengths.walk = 1.4f;
    set.lengths.run = 0.9f;
    // The motion shared by idle, walk and run, which differ in how far the body leans and how
    // strongly the trailing parts wave. The phase drops with each bone, so waves run towards the
    // tips, and it is shifted by the tentacle's index so that the tentacles do not move as one.
    auto drift = [f](MobPose& p, float ph, float lean, float wave) {
        p.add_move("Body", {0, 0.05f * std::sin(ph), 0});
        p.add_turn("Body", {lean, 0, 3.0f * std::sin(ph)});
        for (int i = 1; i <= f.tail_bones; ++i)
            p.add_turn("Tail" + std::to_string(i), {-lean * 0.5f + wave * std::sin(ph - i), wave * std::sin(ph * 0.5f - i) , 0});
        for (int k = 0; k < f.tentacles; ++k) {
            const std::string base = std::string("Tentacle") + static_cast<char>('A' + k);
            for (int i = 1; i <= 3; ++i)
                p.add_turn(base + std::to_string(i), {wave * 0.8f * std::sin(ph - 0.9f * i + k), 0, wave * 0.6f * std::cos(ph - i + k)});
        }
        p.add_turn("LeftArm", {0, 0, 10.0f * std::sin(ph + 1)});
        p.add_turn("RightArm", {0, 0, -10.0f * std::sin(ph + 1)});
    };
    set.roles["idle"] = [drift](float t, float len) {
        MobPose p;
        drift(p, TAU * t / len, 0.0f, 10.0f);
        p.add_turn("Head", {0, 8.0f * std::sin(TAU * t / len), 0});
        return p;
    };
    set.roles["walk"] = [drift](float t, float len) {
        MobPose p;
        drift(p, TAU * t / len, 10.0f, 14.0f);
        return p;
    };
    set.roles["run"] = [drift](float t, float len) {
        MobPose p;
        drift(p, TAU * t / len, 22.0f, 20.0f);
        p.add_turn("LeftArm", {40, 0, 0});
        p.add_turn("RightArm", {40, 0, 0});
        return p;
    };
    set.roles["attack"] = [f](float t, float len) {
        MobPose p;
        const float k = blow(t / len), back = neg(k), fwd = pos(k);
        // Swells back, then lunges with its arms flung forward.
        p.add_move("Body", {0, 0.08f * back, -0.12f * back + 0.3f * fwd});
        p.add_turn("Body", {-12.0f * back + 24.0f * fwd, 0, 0});
        p.scale["Body"] = glm::vec3(1.0f + 0.12f * back);
        p.add_turn("LeftArm", {-60.0f * back - 70.0f * fwd, 0, 40.0f * back});
        p.add_turn("RightArm", {-60.0f * back - 70.0f * fwd, 0, -40.0f * back});
        for (int i = 1; i <= f.tail_bones; ++i) p.add_turn("Tail" + std::to_string(i), {-20.0f * fwd, 0, 0});
        for (int k2 = 0; k2 < f.tentacles; ++k2) {
            const std::string base = std::string("Tentacle") + static_cast<char>('A' + k2);
            // The same angle as in floater_rig, needed to bend each tentacle in its own radial
            // plane. Splitting the bend into cos on x and -sin on z makes all of them curl inward
            // on the wind-up and flare outward on the strike; one fixed axis would swing them all
            // the same way.
            const float a = TAU * (k2 + 0.5f) / f.tentacles;
            for (int i = 1; i <= 3; ++i)
                p.add_turn(base + std::to_string(i), {std::cos(a) * (35.0f * back - 25.0f * fwd), 0, -std::sin(a) * (35.0f * back - 25.0f * fwd)});
        }
        return p;
    };
    set.roles["cast"] = [](float t, float len) {
        MobPose p;
        const float k = spell(t / len), gather = neg(k), rel = pos(k);
        const float shake = std::sin(TAU * t / len * 6.0f) * gather;
        p.add_move("Body", {0, 0.12f * gather, 0.1f * rel});
        p.add_turn("LeftArm", {-130.0f * gather - 60.0f * rel, 0, 30.0f * gather + 4.0f * shake});
        p.add_turn("RightArm", {-130.0f * gather - 60.0f * rel, 0, -30.0f * gather - 4.0f * shake});
        p.add_turn("Head", {-15.0f * gather + 10.0f * rel, 0, 0});
        p.scale["Body"] = glm::vec3(1.0f + 0.06f * gather);
        return p;
    };
    set.roles["hit"] = [](float t, float len) {
        MobPose p;
        const float j = jolt(t / len);
        p.add_move("Body", {0, 0.04f * j, -0.12f * j});
        p.add_turn("Body", {-18.0f * j, 0, 8.0f * j});
        p.scale["Body"] = {1.0f + 0.1f * j, 1.0f - 0.12f * j, 1.0f + 0.1f * j};
        return p;
    };
    set.roles["death"] = [f](float t, float len) {
        MobPose p;
        const float d = std::clamp(fall(t / len), 0.0f, 1.0f);
        // Sinks to the ground and slumps.
        p.add_move("Body", {0, -(f.float_h - f.girth * 0.6f) * d, 0});
        p.add_turn("Body", {20.0f * d, 0, 50.0f * d});
        p.scale["Body"] = {1.0f + 0.15f * d, 1.0f - 0.3f * d, 1.0f + 0.15f * d};
        p.add_turn("LeftArm", {0, 0, 60.0f * d});
        p.add_turn("RightArm", {0, 0, -60.0f * d});
        return p;
    };
    return set;
}

// ---------------------------------------------------------------- bird

MobRig bird_rig(const Bird& b) {
    // Legs and tail hang from Hips while neck and wings hang from Body, so pitching Body in a peck
    // or a run leaves the feet where they are. The neck offset is counted from the Body pivot,
    // with the neck bone 40 percent along it.
    MobRig r;
    r.add("Root", "", {0, 0, 0});
    r.add("Hips", "Root", {0, b.hip_h, 0});
    r.add("Body", "Hips", {0, b.body_h, 0.02f});
    r.add("Neck", "Body", glm::vec3(0, b.body_h, 0.02f) + b.neck * 0.4f);
    r.add("Head", "Neck", glm::vec3(0, b.body_h, 0.02f) + b.neck);
    r.add_pair("Wing", "Body", {b.wing_x, b.body_h + 0.05f, 0.02f});
    r.add("Tail", "Hips", {0, b.hip_h + 0.04f, -b.girth * 0.9f});
    r.add_pair("Leg", "Hips", {b.leg_x, b.hip_h - 0.02f, 0.0f});
    r.add_pair("Foot", "Leg", {b.leg_x, 0.02f, 0.02f});
    return r;
}

RoleSet bird_roles(const Bird& b) {
    RoleSet set;
    set.lengths.walk = 0.7f;
    set.lengths.run = 0.45f;
    set.lengths.attack = 0.9f;
    set.roles["idle"] = [b](float t, float len) {
        MobPose p;
        const float ph = TAU * t / len;
        const float u = t / len;
        p.add_move("Body", {0, 0.004f * std::sin(ph * 2), 0});
        // Quick head turns, held between, the way birds look around.
        const float look = 30.0f * (pulse(u, 0.25f, 0.2f) - pulse(u, 0.7f, 0.2f));
        p.add_turn("Head", {0, look, 0});
        p.add_turn("Tail", {0, 8.0f * pulse(u, 0.5f, 0.05f), 0});
        p.add_turn("LeftWing", {0, 0, 6.0f * pulse(u, 0.9f, 0.05f)});
        p.add_turn("RightWing", {0, 0, -6.0f * pulse(u, 0.9f, 0.05f)});
        if (b.flies) {
            p.add_move("Root", {0, 0.02f * std::sin(ph), 0});
        }
        return p;
    };
    auto gait = [b](float t, float len, bool run) {
        MobPose p;
        const float ph = TAU * t / len;
        // Flying birds take this branch and return early, so none of the walking motion below
        // applies to them. The root stays between 0.08 and 0.16 above its rest height, with the
        // legs swept back, and a run beats the wings twice per clip instead of once.
        if (b.flies) {
            // Flaps along just off the ground.
            const float flap = std::sin(ph * (run ? 2.0f : 1.0f));
            p.add_move("Root", {0, 0.12f + 0.04f * flap, 0});
            p.add_turn("LeftWing", {0, 0, 70.0f * flap});
            p.add_turn("RightWing", {0, 0, -70.0f * flap});
            p.add_turn("Body", {run ? 18.0f : 10.0f, 0, 0});
            p.add_turn("LeftLeg", {30, 0, 0});
            p.add_turn("RightLeg", {30, 0, 0});
            return p;
        }
        const float a = run ? 45.0f : 30.0f;
        p.add_turn("LeftLeg", {-a * std::sin(ph), 0, 0});
        p.add_turn("RightLeg", {a * std::sin(ph), 0, 0});
        p.add_turn("LeftFoot", {20.0f * pos(std::cos(ph)), 0, 0});
        // The right leg is half a cycle behind the left, and cos(ph + half a turn) is -cos(ph),
        // hence the sign inside pos. Each foot bends while its own leg swings forward.
        p.add_turn("RightFoot", {20.0f * pos(-std::cos(ph)), 0, 0});
        p.add_turn("Hips", {0, 0, 7.0f * std::sin(ph)});
        p.add_move("Hips", {0, 0.015f * std::abs(std::cos(ph)), 0});
        // The head bobs: pushed forward, then held while the body catches up.
        p.add_move("Head", {0, 0, 0.025f * std::sin(2 * ph)});
        p.add_turn("Body", {run ? 15.0f : 4.0f, 0, 0});
        if (run) {
            const float flap = std::sin(ph * 2);
            // The beat is centred on 35 degrees, so a running bird's wings stay between 10 and 60
            // degrees out and do not cut into the body.
            p.add_turn("LeftWing", {0, 0, 35.0f + 25.0f * flap});
            p.add_turn("RightWing", {0, 0, -35.0f - 25.0f * flap});
        }
        p.add_turn("Tail", {0, 10.0f * std::sin(ph), 0});
        return p;
    };
    set.roles["walk"] = [gait](float t, float len) { return gait(t, len, false); };
    set.roles["run"] = [gait](float t, float len) { return gait(t, len, true); };
    set.roles["attack"] = [b](float t, float len) {
        MobPose p;
        const float k = blow(t / len), back = neg(k), fwd = pos(k);
        if (b.blow == Bird::Blow::PECK) {
            // Body, Neck and Head form a chain, so their pitches add up: 30, 35 and 25 bring the
            // beak 90 degrees down at full strike, after a wind-up of 47 degrees the other way.
            p.add_turn("Body", {-12.0f * back + 30.0f * fwd, 0, 0});
            p.add_turn("Neck", {-25.0f * back + 35.0f * fwd, 0, 0});
            p.add_turn("Head", {-10.0f * back + 25.0f * fwd, 0, 0});
            p.add_move("Head", {0, 0, -0.03f * back + 0.05f * fwd});
            p.add_turn("LeftWing", {0, 0, 30.0f * back});
            p.add_turn("RightWing", {0, 0, -30.0f * back});
            p.add_move("Hips", {0, 0, 0.04f * fwd});
        } else {
            // Rises with the wings high and buffets forward.
            p.add_move("Root", {0, 0.1f * back + 0.05f * fwd, 0.1f * fwd});
            p.add_turn("LeftWing", {-30.0f * fwd, 0, 100.0f * back - 10.0f * fwd});
            p.add_turn("RightWing", {-30.0f * fwd, 0, -100.0f * back + 10.0f * fwd});
            p.add_turn("Body", {-10.0f * back + 20.0f * fwd, 0, 0});
            p.add_turn("Head", {-8.0f * back + 12.0f * fwd, 0, 0});
        }
        return p;
    };
    set.roles["cast"] = [](float t, float len) {
        MobPose p;
        const float k = spell(t / len), gather = neg(k), rel = pos(k);
        // Eight quick beats over the clip, scaled by the gathering amount so that the flutter dies
        // out before the wings come down on the release.
        const float flutter = std::sin(TAU * t / len * 8.0f) * gather;
        p.add_move("Root", {0, 0.08f * gather, 0});
        p.add_turn("LeftWing", {0, 0, 95.0f * gather + 10.0f * flutter - 20.0f * rel});
        p.add_turn("RightWing", {0, 0, -95.0f * gather - 10.0f * flutter + 20.0f * rel});
        p.add_turn("Body", {-10.0f * gather + 15.0f * rel, 0, 0});
        p.add_turn("Head", {-20.0f * gather + 10.0f * rel, 0, 0});
        return p;
    };
    set.roles["hit"] = [](float t, float len) {
        MobPose p;
        const float j = jolt(t / len);
        p.add_turn("Body", {-15.0f * j, 0, 6.0f * j});
        p.add_turn("Head", {-20.0f * j, 10.0f * j, 0});
        p.add_turn("LeftWing", {0, 0, 40.0f * j});
        p.add_turn("RightWing", {0, 0, -40.0f * j});
        p.add_move("Hips", {0, 0, -0.04f * j});
        return p;
    };
    set.roles["death"] = [b](float t, float len) {
        MobPose p;
        const float f = fall(t / len), d = std::clamp(f, 0.0f, 1.0f);
        topple(p, f, b.girth * 0.8f);
        // Only the left wing opens, since topple lays the bird on its right side and the left wing
        // is the one on top.
        p.add_turn("LeftWing", {0, 0, 40.0f * d});
        p.add_turn("Head", {20.0f * d, 0, -30.0f * d});
        p.add_turn("LeftLeg", {-40.0f * d, 0, 0});
        p.add_turn("RightLeg", {-50.0f * d, 0, 0});
        return p;
    };
    return set;
}

// ---------------------------------------------------------------- fish

MobRig fish_rig(const Fish& f) {
    // Bones lie along the body at the swim height, at shares of the length measured from the Body
    // pivot: for a length of 1 the head is at 0.3 and the tail bones at -0.15 and -0.38.
    MobRig r;
    r.add("Root", "", {0, 0, 0});
    r.add("Body", "Root", {0, f.swim_h, 0});
    r.add("Head", "Body", {0, f.swim_h, 0.3f * f.length});
    r.add("Tail1", "Body", {0, f.swim_h, -0.15f * f.length});
    r.add("Tail2", "Tail1", {0, f.swim_h, -0.38f * f.length});
    r.add_pair("Fin", "Body", {f.fin_x, f.swim_h - 0.3f * f.girth, 0.1f * f.length});
    return r;
}

RoleSet fish_roles(const Fish& f) {
    RoleSet set;
    set.lengths.idle = 2.0f;
    set.lengths.walk = 1.1f;
    set.lengths.run = 0.6f;
    // The length is chosen once, when the set is made. It has to agree with the blow tested in the
    // attack role below, which gives the heavier slam more time than the thrust.
    set.lengths.attack = f.blow == Fish::Blow::SLAM ? 1.3f : 1.0f;
    // A swimming wave that grows towards the tail, with each tail bone one radian behind the last.
    // At an amplitude of 24 the body yaws by 6 degrees, Tail1 by 24 and Tail2 by 31.2, while the
    // head turns slightly against the body to stay on course.
    auto swim = [](float t, float len, float amp, float bob) {
        MobPose p;
        const float ph = TAU * t / len;
        p.add_turn("Body", {0, amp * 0.25f * std::sin(ph), 0});
        p.add_turn("Tail1", {0, amp * std::sin(ph - 1.0f), 0});
        p.add_turn("Tail2", {0, amp * 1.3f * std::sin(ph - 2.0f), 0});
        p.add_turn("Head", {0, -amp * 0.15f * std::sin(ph), 0});
        p.add_move("Body", {0, bob * std::sin(ph), 0});
        p.add_turn("LeftFin", {0, 0, 20.0f * std::sin(ph * 2)});
        p.add_turn("RightFin", {0, 0, -20.0f * std::sin(ph * 2)});
        return p;
    };
    set.roles["idle"] = [swim](float t, float len) { return swim(t, len, 8.0f, 0.03f); };
    set.roles["walk"] = [swim](float t, float len) { return swim(t, len, 16.0f, 0.02f); };
    set.roles["run"] = [swim](float t, float len) { return swim(t, len, 24.0f, 0.02f); };
    set.roles["attack"] = [f](float t, float len) {
        MobPose p;
        const float k = blow(t / len), back = neg(k), fwd = pos(k);
        if (f.blow == Fish::Blow::THRUST) {
            // Coils back and darts forward bill first.
            p.add_move("Body", {0, 0, -0.15f * f.length * back + 0.35f * f.length * fwd});
            p.add_turn("Body", {0, 0, 0});
            // The tail bones bend in opposite directions, 35 and -30, which makes an S-shaped coil
            // with the tip nearly in line again. Both follow the wind-up only, so the tail is
            // straight during the dart.
            p.add_turn("Tail1", {0, 35.0f * back, 0});
            p.add_turn("Tail2", {0, -30.0f * back, 0});
            p.add_turn("Head", {8.0f * back - 6.0f * fwd, 0, 0});
        } else {
            // Rears up and crashes down with its weight.
            p.add_turn("Body", {-28.0f * back + 18.0f * fwd, 0, 0});
            p.add_move("Body", {0, 0.25f * f.girth * back - 0.15f * f.girth * fwd, 0.1f * f.length * fwd});
            p.add_turn("Tail1", {25.0f * back - 20.0f * fwd, 0, 0});
            p.add_turn("Tail2", {25.0f * back - 30.0f * fwd, 0, 0});
            p.add_turn("LeftFin", {0, 0, 40.0f * back});
            p.add_turn("RightFin", {0, 0, -40.0f * back});
        }
        return p;
    };
    set.roles["hit"] = [](float t, float len) {
        MobPose p;
        const float j = jolt(t / len);
        p.add_turn("Body", {0, 14.0f * j, 12.0f * j});
        p.add_move("Body", {0, 0, -0.08f * j});
        p.add_turn("Tail1", {0, -20.0f * j, 0});
        return p;
    };
    set.roles["death"] = [f](float t, float len) {
        MobPose p;
        const float d = std::clamp(fall(t / len), 0.0f, 1.0f);
        // Rolls belly up.
        p.add_turn("Body", {0, 0, 170.0f * d});
        p.add_move("Body", {0, 0.1f * f.girth * d, 0});
        p.add_turn("Tail1", {0, 10.0f * d, 0});
        return p;
    };
    return set;
}

// ---------------------------------------------------------------- crab

MobRig crab_rig(const Crab& c) {
    MobRig r;
    r.add("Root", "", {0, 0, 0});
    r.add("Body", "Root", {0, c.body_h, 0});
    r.add("Head", "Body", {0, c.body_h + 0.08f, c.width * 0.45f});
    r.add_pair("ClawArm", "Body", {c.width * 0.7f, c.body_h, c.width * 0.35f});
    r.add_pair("Claw", "ClawArm", {c.width * 0.95f, c.body_h + 0.04f, c.width * 0.8f});
    // The leg pairs are spaced from front to back at 0.15, -0.07 and -0.29 of the width. The
    // numbers 1 to 3 become part of the bone names, and the loops in crab_roles count over the
    // same range.
    for (int i = 1; i <= 3; ++i)
        r.add_pair("Leg" + std::to_string(i), "Body", {c.width * 0.75f, c.body_h - 0.02f, c.width * (0.15f - 0.22f * (i - 1))});
    return r;
}

RoleSet crab_roles(const Crab& c) {
    RoleSet set;
    set.lengths.walk = 0.6f;
    set.lengths.run = 0.4f;
    set.lengths.attack = 0.9f;
    // Neighbouring legs are 2.1 radians apart, about a third of a cycle, so the three on a side
    // step in turn. The right side runs half a cycle later, so a right leg is raised while its
    // left partner is down. Raising takes a positive z turn on the left and a negative one on the
    // right.
    auto legs = [](MobPose& p, float ph, float amp) {
        for (int i = 1; i <= 3; ++i) {
            const float x = ph + i * 2.1f;
            p.add_turn("LeftLeg" + std::to_string(i), {0, amp * std::sin(x), amp * 0.6f * pos(std::cos(x))});
            p.add_turn("RightLeg" + std::to_string(i), {0, -amp * std::sin(x + 3.14159265f), -amp * 0.6f * pos(std::cos(x + 3.14159265f))});
        }
    };
    set.roles["idle"] = [legs](float t, float len) {
        MobPose p;
        const float ph = TAU * t / len;
        legs(p, ph, 3.0f);
        p.add_move("Body", {0, 0.005f * std::sin(ph * 2), 0});
        const float u = t / len;
        p.add_turn("LeftClaw", {0, -25.0f * pulse(u, 0.3f, 0.06f), 0});
        p.add_turn("RightClaw", {0, 25.0f * pulse(u, 0.75f, 0.06f), 0});
        p.add_turn("Head", {0, 0, 0});
        return p;
    };
    auto scuttle = [legs](float t, float len, float amp) {
        MobPose p;
        const float ph = TAU * t / len;
        // The legs run at twice the clip's phase, two step cycles per clip. The body's roll and
        // bob use the same doubled phase to stay in time with them.
        legs(p, ph * 2, amp);
        p.add_turn("Body", {0, 0, 4.0f * std::sin(ph * 2)});
        p.add_move("Body", {0, 0.01f * std::abs(std::sin(ph * 2)), 0});
        p.add_turn("LeftClawArm", {-10, 0, 0});
        p.add_turn("RightClawArm", {-10, 0, 0});
        return p;
    };
    set.roles["walk"] = [scuttle](float t, float len) { return scuttle(t, len, 18.0f); };
    set.roles["run"] = [scuttle](float t, float len) { return scuttle(t, len, 26.0f); };
    set.roles["attack"] = [c](float t, float len) {
        MobPose p;
        const float k = blow(t / len), back = neg(k), fwd = pos(k);
        // Both claws up and open, then snapped down together.
        p.add_turn("LeftClawArm", {-45.0f * back + 20.0f * fwd, -20.0f * back, 30.0f * back});
        p.add_turn("RightClawArm", {-45.0f * back + 20.0f * fwd, 20.0f * back, -30.0f * back});
        p.add_turn("LeftClaw", {0, -30.0f * back, 0});
        p.add_turn("RightClaw", {0, 30.0f * back, 0});
        p.add_turn("Body", {-10.0f * back + 12.0f * fwd, 0, 0});
        p.add_move("Body", {0, 0.02f * back, 0.1f * c.width * fwd});
        return p;
    };
    set.roles["hit"] = [](float t, float len) {
        MobPose p;
        const float j = jolt(t / len);
        p.add_turn("Body", {-15.0f * j, 0, 6.0f * j});
        p.add_move("Body", {0, 0, -0.04f * j});
        return p;
    };
    set.roles["death"] = [c](float t, float len) {
        MobPose p;
        const float d = std::clamp(fall(t / len), 0.0f, 1.0f);
        // Flips on its back, legs curled.
        p.add_turn("Body", {0, 0, 175.0f * d});
        // The roll is about the Body pivot, so the body is raised by 0.6 of the girth at the same
        // time to keep the upturned shell from sinking into the ground.
        p.add_move("Body", {0, c.girth * 0.6f * d, 0});
        for (int i = 1; i <= 3; ++i) {
            // The legs turn towards the underside, which faces up once the body has rolled over,
            // so they end folded above it.
            p.add_turn("LeftLeg" + std::to_string(i), {0, 0, -40.0f * d});
            p.add_turn("RightLeg" + std::to_string(i), {0, 0, 40.0f * d});
        }
        return p;
    };
    return set;
}

}  // namespace virla::art::plans
