/*
 * Shapes the timing of mob motions and turns pose functions of time into keyframed clips.
 * role_library finds the length and pose function of a role and hands both to sampled_clip, which
 * first poses the creature at a list of times and then writes the tracks bone by bone. The curves
 * take the share of the clip already played, so seconds must be divided by the clip's length
 * before they are passed in. Nothing is kept between calls.
 */
#include "art/mobs/mob_clips.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "art/kitten/kitten_rig.h"
#include "art/mesh_kit.h"

namespace virla::art {

namespace {

float ease_out(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return 1.0f - (1.0f - x) * (1.0f - x);
}

float ease_in(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x;
}

}  // namespace

float blow(float u) {
    const float wind = 0.3f;    // end of the anticipation
    const float hold = 0.58f;   // end of the hold after the impact
    if (u < wind) return -smooth01(u / wind);
    // The squared easing makes the strike gather speed: at u = 0.375, half way from 0.3 to 0.45, a
    // quarter of the swing is done and the result is -0.5.
    if (u < IMPACT) return -1.0f + 2.0f * ease_in((u - wind) / (IMPACT - wind));
    if (u < hold) return 1.0f;
    return 1.0f - smooth01((u - hold) / (1.0f - hold));
}

float spell(float u, float release) {
    // With the default release of 0.45 the flick takes 0.1, so the gather ends at 0.21 and the
    // charge holds until 0.35. A release under 0.2 gives up half of itself instead, which keeps
    // the charged point from going negative.
    const float flick = std::min(0.1f, release * 0.5f);
    const float charged = release - flick;  // held at -1 from here to the flick
    const float gather = charged * 0.6f;
    if (u < gather) return -smooth01(u / gather);
    if (u < charged) return -1.0f;
    if (u < release) return -1.0f + 2.0f * ease_out((u - charged) / flick);
    if (u < release + 0.12f) return 1.0f;
    return 1.0f - smooth01((u - release - 0.12f) / std::max(0.05f, 0.88f - release));
}

float jolt(float u) {
    if (u < 0.15f) return ease_out(u / 0.15f);
    return 1.0f - smooth01((u - 0.15f) / 0.85f);
}

float fall(float u) {
    const float land = 0.62f;
    if (u < 0.12f) return -0.06f * smooth01(u / 0.12f);  // a stagger back before the fall
    if (u < land) return ease_in((u - 0.12f) / (land - 0.12f));
    const float b = (u - land) / (1.0f - land);
    // The bounce uses the first half of the time left after landing: at b = 0.25 the result dips
    // to 0.955, and from b = 0.5 the sine is zero and the body rests at 1.
    return 1.0f - 0.06f * std::sin(std::min(b * 2.0f, 1.0f) * 3.14159265f) * (1.0f - b);
}

ClipPtr sampled_clip(const MobRig& rig, const std::string& name, float length, bool loop, const PoseFn& at, float step) {
    std::vector<float> times;
    // Rounding up keeps the key spacing within step, and a very short clip still gets three keys.
    // A 1.3 s clip at 1/15 s makes 20 intervals of 0.065 s.
    const int n = std::max(2, static_cast<int>(std::ceil(length / step)));
    for (int i = 0; i <= n; ++i) times.push_back(length * i / n);
    if (!loop) {
        // A key right on the impact, so the blow's full stretch is not cut by the key grid.
        const float impact = length * IMPACT;
        auto it = std::lower_bound(times.begin(), times.end(), impact);
        // lower_bound gives the place that keeps the times sorted: in a 1.25 s clip the impact at
        // 0.5625 s goes between keys 8 and 9.
        if (it != times.end() && std::abs(*it - impact) > 1e-4f) times.insert(it, impact);
    }
    std::vector<MobPose> poses;
    // A loop's end key repeats the pose at 0, so the wrap shows no jump.
    for (float t : times) poses.push_back(at(loop && t >= length ? 0.0f : t));
    std::set<std::string> turned, moved, scaled;
    for (const auto& p : poses) {
        for (const auto& [b, v] : p.turn) turned.insert(b);
        for (const auto& [b, v] : p.move) moved.insert(b);
        for (const auto& [b, v] : p.scale) scaled.insert(b);
    }
    auto clip = std::make_shared<Clip>(name, length);
    clip->loop = loop;
    // Walking the rig's own bones drops any posed name the rig lacks.
    for (size_t bi = 0; bi < rig.bones().size(); ++bi) {
        const std::string& bone = rig.bones()[bi].name;
        if (moved.count(bone)) {
            ClipTrack* tr = clip->add_track(bone, TrackKind::POSITION);
            for (size_t i = 0; i < times.size(); ++i) {
                auto it = poses[i].move.find(bone);
                // Position keys hold the full parent-relative position, so an unposed sample must
                // key the rest position, not zero.
                tr->insert_key(times[i], rig.local_at(static_cast<int>(bi)) + (it == poses[i].move.end() ? glm::vec3(0.0f) : it->second));
            }
        }
        if (turned.count(bone)) {
            ClipTrack* tr = clip->add_track(bone, TrackKind::ROTATION);
            glm::quat prev(1, 0, 0, 0);
            for (size_t i = 0; i < times.size(); ++i) {
                auto it = poses[i].turn.find(bone);
                glm::vec3 d = it == poses[i].turn.end() ? glm::vec3(0.0f) : it->second;
                glm::quat q = euler_deg(d.x, d.y, d.z);
                // q and -q are the same turn; keeping neighbouring keys in one hemisphere stops
                // the blend from going the long way round.
                if (i > 0 && glm::dot(q, prev) < 0.0f) q = -q;
                tr->insert_key(times[i], q);
                prev = q;
            }
        }
        if (scaled.count(bone)) {
            ClipTrack* tr = clip->add_track(bone, TrackKind::SCALE);
            for (size_t i = 0; i < times.size(); ++i) {
                auto it = poses[i].scale.find(bone);
                tr->insert_key(times[i], it == poses[i].scale.end() ? glm::vec3(1.0f) : it->second);
            }
        }
    }
    return clip;
}

ClipLibraryPtr role_library(const MobRig& rig, const RoleSet& set, const std::map<std::string, std::string>& anims) {
    auto lib = std::make_shared<ClipLibrary>();
    const RoleLengths& L = set.lengths;
    const std::map<std::string, float> lengths = {{"idle", L.idle},     {"walk", L.walk}, {"run", L.run},
                                                  {"attack", L.attack}, {"hit", L.hit},   {"death", L.death},
                                                  {"cast", L.cast}};
    for (const auto& [role, clip_name] : anims) {
        auto fn = set.roles.find(role);
        auto len = lengths.find(role);
        // A role without a pose function or a length is skipped, so the library may hold fewer
        // clips than anims lists.
        if (fn == set.roles.end() || len == lengths.end()) continue;
        const float length = len->second;
        const bool loop = role == "idle" || role == "walk" || role == "run";
        RolePoseFn pose = fn->second;
        lib->add(clip_name, sampled_clip(rig, clip_name, length, loop, [pose, length](float t) { return pose(t, length); }));
    }
    return lib;
}

}  // namespace virla::art
