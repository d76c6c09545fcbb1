/*
 * Shared building blocks for keyframed kitten clips. A Stance holds a base pose and how far each
 * arm swings; the idle, walk and run builders work out the turns for a moment in the cycle, join
 * tail_sway to them with merged and lay the result over the stance with layered. sampled runs such
 * a function at each wanted time and passes the frames to make_clip.
 */
#include "art/kitten/clip_poses.h"

#include <algorithm>
#include <cmath>

#include "art/kitten/kitten_rig.h"

namespace virla::art::clip_poses {

namespace {
constexpr float TAU = 6.2831853f;
}

// A name without a branch, such as the "plain" of the camp clips, is no error: it yields the
// default Stance with only the name set.
Stance stance(const std::string& name) {
    Stance s;
    s.name = name;
    if (name == "fem") {
        s.feminine = true;
        s.pose = {{"LeftUpperArm", {4, 0, -4}}, {"RightUpperArm", {4, 0, 4}}, {"LeftHand", {0, 0, 10}},
                  {"RightHand", {0, 0, -10}}, {"Head", {0, 0, 4}}};
    } else if (name == "staff") {
        // The forearm multiplies two turns because the order of bend and twist matters. The feet
        // roll 7 degrees against the spread thighs to keep the soles level.
        s.pose = {{"RightUpperArm", {-18, 0, -8}},
                  {"RightLowerArm", Turn(-72, 0, 0) * Turn(0, 90, 0)},
                  {"LeftUpperArm", {0, 0, 4}},
                  {"LeftUpperLeg", {0, 0, 7}},
                  {"RightUpperLeg", {0, 0, -7}},
                  {"LeftFoot", {0, 0, -7}},
                  {"RightFoot", {0, 0, 7}}};
        // Swing factors scale the arm swing in gait_frame: 0.15 leaves 3.3 of the 22 degrees of a
        // walk, so the posed arm stays near its stance.
        s.swing_right = 0.15f;
    } else if (name == "bow") {
        s.pose = {{"LeftUpperArm", {-14, 0, 8}}, {"LeftLowerArm", {-28, 0, 0}}, {"Spine", {0, 6, 0}}};
        s.swing_left = 0.3f;
    } else if (name == "shield") {
        s.pose = {{"LeftUpperArm", {-28, 0, 16}}, {"LeftLowerArm", {-55, 0, -10}},
                  {"RightUpperArm", {-14, 0, -8}}, {"RightLowerArm", {-30, 0, 0}},
                  {"Spine", {5, 0, 0}}, {"LeftUpperLeg", {-4, 0, 6}}, {"RightUpperLeg", {4, 0, -6}},
                  {"LeftLowerLeg", {6, 0, 0}}, {"RightLowerLeg", {6, 0, 0}}};
        s.swing_left = 0.2f;
        s.swing_right = 0.35f;
    } else if (name == "axe") {
        s.pose = {{"RightUpperArm", {-28, 0, -14}}, {"RightLowerArm", {-128, 0, 0}}, {"LeftUpperArm", {0, 0, 5}},
                  {"LeftUpperLeg", {0, 0, 6}}, {"RightUpperLeg", {0, 0, -6}}, {"Chest", {0, -6, 0}}};
        s.swing_right = 0.1f;
    } else if (name == "holding") {
        s.pose = {{"LeftUpperArm", {-38, 0, 6}}, {"RightUpperArm", {-38, 0, -6}},
                  {"LeftLowerArm", {-55, 0, 0}}, {"RightLowerArm", {-55, 0, 0}}};
        s.swing_left = s.swing_right = 0.1f;
    }
    return s;
}

// Each joint trails the one before by 0.07 of a cycle and swings wider, so the sway travels down
// the tail as a whip. With side_deg 14 the first joint reaches 7 degrees and the third about 10.4.
// phase must advance by a whole number over a loop.
KeyPose tail_sway(float phase, float side_deg, float lift_deg) {
    KeyPose p;
    const auto& names = KittenRig::tail_names();
    for (size_t i = 0; i < names.size(); ++i) {
        float lag = phase - 0.07f * i;
        float k = 0.5f + 0.12f * i;
        p[names[i]] = Turn(lift_deg * std::sin(TAU * (lag * 2.0f)) * 0.3f, side_deg * k * std::sin(TAU * lag), 0);
    }
    return p;
}

// Returns count + 1 times with both ends included, so a loop gets its closing key. count must be
// at least 1, as 0 would divide zero by zero.
std::vector<float> steps(float length, int count) {
    std::vector<float> t;
    for (int i = 0; i <= count; ++i) t.push_back(length * i / count);
    return t;
}

ClipPtr sampled(const std::string& name, float length, bool loop, const std::vector<float>& times,
                const std::function<KeyFrame(float)>& at) {
    std::vector<float> ts = times;
    std::sort(ts.begin(), ts.end());
    // Times closer than 0.1 ms count as one and the earliest stays. This needs the sort above,
    // since unique compares neighbours only, and it lets callers append extra times freely.
    ts.erase(std::unique(ts.begin(), ts.end(), [](float a, float b) { return std::abs(a - b) < 1e-4f; }), ts.end());
    std::vector<KeyFrame> frames;
    for (float t : ts) {
        // at is called only here, before sampled returns, so callers may capture their arguments
        // by reference. Its own f.t is overwritten.
        KeyFrame f = at(t);
        f.t = t;
        frames.push_back(f);
    }
    return make_clip(name, length, loop, frames);
}

ClipPtr idle_clip(const std::string& name, const Stance& s, bool starts_at_rest) {
    const float L = starts_at_rest ? 2.4f : 2.2f;
    std::vector<float> times = steps(L, 8);
    // Extra keys for the ear flick and the blink, which fall between the even steps: at 2.4 s
    // those lie at 1.8 and 2.1 and would miss the blink at 1.94 altogether. The times are in
    // seconds and must stay below the shorter length, 2.2.
    for (float t : {1.46f, 1.54f, 1.62f, 1.74f, 1.86f, 1.94f, 2.02f}) times.push_back(t);
    return sampled(name, L, true, times, [&, L, starts_at_rest](float t) {
        const float p = t / L;
        const float breath = 0.5f * (1.0f - std::cos(TAU * p));
        KeyPose d;
        d["Spine"] = Turn(-2.0f * breath, 0, 0);
        d["Chest"] = Turn(-2.5f * breath, 0, 0);
        d["UpperChest"] = Turn(-1.5f * breath, 0, 0);
        d["Head"] = Turn(2.0f * breath, 0, 3.0f * std::sin(TAU * p));
        d["LeftUpperArm"] = Turn(0, 0, 2.0f * breath);
        d["RightUpperArm"] = Turn(0, 0, -2.0f * breath);
        // An ear flick and a blink late in the breath.
        float flick = std::max(0.0f, 1.0f - std::abs(t - 1.58f) / 0.14f);
        d["LeftEar"] = Turn(-10.0f * flick, 0, 26.0f * flick);
        d["RightEar"] = Turn(0, 0, -4.0f * flick);
        KeyPose tail = tail_sway(p, 12.0f, 8.0f);
        if (starts_at_rest) {
            // Start exactly at rest: sway measured from its own start.
            KeyPose t0 = tail_sway(0.0f, 12.0f, 8.0f);
            // The lag leaves the later joints turned at phase 0. Taking that turn out makes the
            // first and last keys the bare stance.
            for (auto& [k, v] : tail) v = Turn(glm::normalize(v.q * glm::inverse(t0[k].q)));
        }
        d = merged(d, tail);
        KeyFrame f;
        f.pose = layered(s.pose, d);
        f.hips = glm::vec3(0, -0.006f * breath, 0);
        f.blink = std::max(0.0f, 1.0f - std::abs(t - 1.94f) / 0.08f);
        return f;
    });
}

namespace {

KeyFrame gait_frame(const Stance& s, float p, bool run) {
    const float c = std::cos(TAU * p), sn = std::sin(TAU * p);
    const float A = run ? 40.0f : (s.feminine ? 20.0f : 25.0f);
    const float K = run ? 75.0f : 42.0f;
    KeyPose d;
    float thigh_l = -A * c, thigh_r = A * c;
    // Each knee bends only while its own thigh swings forward: the left in the second half of the
    // cycle, the right in the first. In a walk the left knee goes from 5 degrees at p 0.5 to 47 at
    // p 0.75.
    float knee_l = 5.0f + K * std::max(0.0f, -sn), knee_r = 5.0f + K * std::max(0.0f, sn);
    if (run) {
        knee_l += 15.0f;
        knee_r += 15.0f;
    }
    d["LeftUpperLeg"] = Turn(thigh_l - knee_l * 0.25f, 0, 0);
    d["RightUpperLeg"] = Turn(thigh_r - knee_r * 0.25f, 0, 0);
    d["LeftLowerLeg"] = Turn(knee_l, 0, 0);
    d["RightLowerLeg"] = Turn(knee_r, 0, 0);
    d["LeftFoot"] = Turn(-(thigh_l * 0.4f + knee_l * 0.55f), 0, 0);
    d["RightFoot"] = Turn(-(thigh_r * 0.4f + knee_r * 0.55f), 0, 0);
    const float sway = s.feminine ? 6.0f : 3.0f;
    d["Hips"] = Turn(run ? 6.0f : 0.0f, -5.0f * c, sway * sn);
    // Spine and chest twist against the hips and the head turns back: -5 + 7 + 3 - 4 leaves 1
    // degree, so the face stays forward.
    d["Spine"] = Turn(run ? 8.0f : 2.0f, 7.0f * c, -sway * 0.6f * sn);
    d["Chest"] = Turn(run ? 4.0f : 0.0f, 3.0f * c, 0);
    d["Head"] = Turn((run ? -12.0f : -2.0f) + 2.5f * std::cos(2 * TAU * p), -4.0f * c, sway * 0.3f * sn);
    const float arm = run ? 38.0f : 22.0f;
    // Each arm swings against the leg on its own side.
    d["LeftUpperArm"] = Turn(s.swing_left * arm * c, 0, run ? 10.0f : 3.0f);
    d["RightUpperArm"] = Turn(-s.swing_right * arm * c, 0, run ? -10.0f : -3.0f);
    if (run) {
        d["LeftLowerArm"] = Turn(-70.0f * s.swing_left - 10.0f * c, 0, 0);
        d["RightLowerArm"] = Turn(-70.0f * s.swing_right + 10.0f * c, 0, 0);
    } else {
        d["LeftLowerArm"] = Turn(-10.0f * s.swing_left + 6.0f * c, 0, 0);
        d["RightLowerArm"] = Turn(-10.0f * s.swing_right - 6.0f * c, 0, 0);
    }
    const float ear = 4.0f * std::cos(2 * TAU * p - 0.8f) + (run ? -14.0f : 0.0f);
    d["LeftEar"] = Turn(ear, 0, 0);
    d["RightEar"] = Turn(ear, 0, 0);
    d = merged(d, tail_sway(p, run ? 10.0f : 14.0f, run ? 14.0f : 8.0f));
    if (run)
        for (const auto& n : KittenRig::tail_names()) d[n] = Turn(-6.0f, 0, 0) * d[n];
    KeyFrame f;
    f.pose = layered(s.pose, d);
    const float bob = run ? 0.03f : 0.012f;
    // Two bobs per cycle, lowest when the legs are furthest apart: a walk goes from -0.016 at p 0
    // to +0.008 at p 0.25.
    f.hips = glm::vec3(0, -bob * std::cos(2 * TAU * p) - (run ? 0.025f : 0.004f), 0);
    return f;
}

}  // namespace

ClipPtr walk_clip(const std::string& name, const Stance& s) {
    const float L = s.feminine ? 0.95f : 0.9f;
    // Twelve steps put keys on p 0, 0.25, 0.5 and 0.75, where strides and bobs peak; keep the
    // count a multiple of four.
    return sampled(name, L, true, steps(L, 12), [&, L](float t) { return gait_frame(s, t / L, false); });
}

ClipPtr run_clip(const std::string& name, const Stance& s) {
    const float L = 0.56f;
    return sampled(name, L, true, steps(L, 12), [&, L](float t) { return gait_frame(s, t / L, true); });
}

}  // namespace virla::art::clip_poses
