/*
 * Rewrites animation clips so that the legs stand in one pose while the upper body keeps moving.
 * blend_stance makes that pose from the first keys of two clips, and steady_legs applies it to a
 * whole library, handing the clips listed in hips to steady_hips. blend_stance and steady_legs
 * share one cache that is never emptied and return the cached object itself, so a change to a
 * result reaches later callers too. pin_in_place edits the clips it is given, while steady_hips
 * and join_clips build a new clip on each call.
 */
#include "game/character/anim_tools.h"

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

#include <glm/gtc/quaternion.hpp>

namespace virla {

namespace {

using StanceKey = std::tuple<const Clip*, const Clip*, float>;
using LegsKey = std::tuple<const ClipLibrary*, const Clip*, std::vector<std::string>>;

// One cache for the whole run. The entries keep their inputs alive, so the
// identities in the keys never get reused.
struct Cache {
    std::map<StanceKey, ClipPtr> stances;
    std::map<LegsKey, ClipLibraryPtr> legs;
    std::vector<std::shared_ptr<const void>> inputs;
};

Cache& cache() {
    static Cache c;
    return c;
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Hips position and leg rotations of the stance.
void hold_stance(Clip& clip, const Clip& stance) {
    // A single key at time 0 replaces each track, so the pose holds for the whole clip. The hips'
    // rotation and the thighs are left to the caller.
    AnimTools::replace_position(clip, AnimTools::HIPS, {{0.0f, AnimTools::first_position(&stance, AnimTools::HIPS)}});
    for (const auto& bone : AnimTools::LOWER_LEGS)
        AnimTools::replace_rotation(clip, bone, {{0.0f, AnimTools::first_rotation(&stance, bone)}});
}

}  // namespace

glm::vec3 AnimTools::first_position(const Clip* clip, const std::string& bone) {
    if (!clip) return glm::vec3(0.0f);
    const ClipTrack* t = clip->find_track(bone, TrackKind::POSITION);
    return t && t->key_count() > 0 ? t->vector_key(0) : glm::vec3(0.0f);
}

glm::quat AnimTools::first_rotation(const Clip* clip, const std::string& bone) {
    if (!clip) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    const ClipTrack* t = clip->find_track(bone, TrackKind::ROTATION);
    return t && t->key_count() > 0 ? t->rotation_key(0) : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

void AnimTools::replace_rotation(Clip& clip, const std::string& bone,
                                 const std::vector<std::pair<float, glm::quat>>& keys) {
    ClipTrack* t = clip.replace_track(bone, TrackKind::ROTATION);
    for (const auto& [time, q] : keys) t->insert_key(time, q);
}

void AnimTools::replace_position(Clip& clip, const std::string& bone,
                                 const std::vector<std::pair<float, glm::vec3>>& keys) {
    ClipTrack* t = clip.replace_track(bone, TrackKind::POSITION);
    for (const auto& [time, p] : keys) t->insert_key(time, p);
}

ClipPtr AnimTools::blend_stance(const ClipPtr& a, const ClipPtr& b, float w) {
    Cache& c = cache();
    // The weight is compared exactly, so 0.5 and 0.501 are two permanent entries; a continuously
    // changing w would keep adding more.
    StanceKey key{a.get(), b.get(), w};
    if (auto it = c.stances.find(key); it != c.stances.end()) return it->second;

    auto stance = std::make_shared<Clip>("stance");
    // A weight of 0 gives the pose of a, 1 that of b; a missing clip or track counts as zero
    // position and identity rotation.
    replace_position(*stance, HIPS, {{0.0f, glm::mix(first_position(a.get(), HIPS), first_position(b.get(), HIPS), w)}});
    auto rot = [&](const std::string& bone) {
        replace_rotation(*stance, bone,
                         {{0.0f, glm::slerp(first_rotation(a.get(), bone), first_rotation(b.get(), bone), w)}});
    };
    rot(HIPS);
    for (const auto& bone : UPPER_LEGS) rot(bone);
    for (const auto& bone : LOWER_LEGS) rot(bone);

    c.inputs.push_back(a);
    c.inputs.push_back(b);
    c.stances[key] = stance;
    return stance;
}

ClipPtr AnimTools::steady_hips(const ClipPtr& clip, const ClipPtr& stance) {
    if (!clip) return nullptr;
    ClipPtr out = clip->copy();
    const ClipTrack* hips = clip->find_track(HIPS, TrackKind::ROTATION);
    // Without a hips rotation there is no turn to move, so the copy goes back with its legs and
    // hips position as they were.
    if (!hips) return out;
    const ClipTrack* spine = clip->find_track(SPINE, TrackKind::ROTATION);

    const glm::quat p = first_rotation(stance.get(), HIPS);
    std::vector<float> times = hips->times();
    // Merging the key times keeps the keys of both tracks: hips at 0 and 0.5 with spine at 0 and
    // 0.3 give 0, 0.3 and 0.5. The sort has to come before unique, which drops only neighbouring
    // duplicates.
    if (spine) times.insert(times.end(), spine->times().begin(), spine->times().end());
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());

    const glm::quat p_inv = glm::inverse(p);
    std::vector<std::pair<float, glm::quat>> keys;
    keys.reserve(times.size());
    for (float t : times) {
        const glm::quat s = spine ? spine->sample_rotation(t) : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        // The hips will stand at p, so hips times spine becomes p * inverse(p) * h * s = h * s: a
        // spine directly under the hips keeps its authored orientation.
        keys.emplace_back(t, glm::normalize(p_inv * hips->sample_rotation(t) * s));
    }
    replace_rotation(*out, SPINE, keys);
    replace_rotation(*out, HIPS, {{0.0f, p}});
    replace_position(*out, HIPS, {{0.0f, first_position(stance.get(), HIPS)}});
    for (const auto& bone : UPPER_LEGS) replace_rotation(*out, bone, {{0.0f, first_rotation(stance.get(), bone)}});
    for (const auto& bone : LOWER_LEGS) replace_rotation(*out, bone, {{0.0f, first_rotation(stance.get(), bone)}});
    return out;
}

ClipLibraryPtr AnimTools::steady_legs(const ClipLibraryPtr& source, const ClipPtr& stance,
                                      const std::vector<std::string>& keep, const std::vector<std::string>& hips) {
    if (!source) return nullptr;
    Cache& c = cache();
    LegsKey key{source.get(), stance.get(), hips};
    if (auto it = c.legs.find(key); it != c.legs.end()) return it->second;

    const glm::quat p = first_rotation(stance.get(), HIPS);
    auto out = std::make_shared<ClipLibrary>(source->name);
    for (const auto& [name, clip] : source->clips()) {
        if (!clip) continue;
        if (listed(hips, name)) {
            out->add(name, steady_hips(clip, stance));
            continue;
        }
        if (listed(keep, name)) {
            // This is the source's own clip, not a copy, so running pin_in_place on the result
            // would change the source as well.
            out->add(name, clip);
            continue;
        }
        ClipPtr copy = clip->copy();
        const ClipTrack* hip_rot = clip->find_track(HIPS, TrackKind::ROTATION);
        hold_stance(*copy, *stance);
        for (const auto& bone : UPPER_LEGS) {
            const glm::quat t = first_rotation(stance.get(), bone);
            std::vector<std::pair<float, glm::quat>> keys;
            if (hip_rot) {
                // The hips still turn in these clips, so each thigh undoes the turn: h *
                // inverse(h) * p * t = p * t, the stance's thigh orientation, at each hips key.
                for (int i = 0; i < hip_rot->key_count(); ++i)
                    keys.emplace_back(hip_rot->key_time(i), glm::normalize(glm::inverse(hip_rot->rotation_key(i)) * p * t));
            } else {
                keys.emplace_back(0.0f, p * t);
            }
            replace_rotation(*copy, bone, keys);
        }
        out->add(name, copy);
    }
    c.inputs.push_back(source);
    c.inputs.push_back(stance);
    c.legs[key] = out;
    return out;
}

ClipLibraryPtr AnimTools::pin_in_place(const ClipLibraryPtr& library) {
    if (!library) return library;
    for (const auto& [name, clip] : library->clips()) {
        if (!clip) continue;
        ClipTrack* t = clip->find_track(HIPS, TrackKind::POSITION);
        if (!t || t->key_count() == 0) continue;
        // Height still moves: with a first key of (1, 0.9, 2), a later (1.4, 0.8, 3) becomes (1,
        // 0.8, 2).
        const glm::vec3 first = t->vector_key(0);
        for (int i = 0; i < t->key_count(); ++i) {
            const glm::vec3 v = t->vector_key(i);
            // Relies on insert_key replacing the key at the same time; an extra key would make
            // key_count grow along with the loop.
            t->insert_key(t->key_time(i), glm::vec3(first.x, v.y, first.z));
        }
    }
    return library;
}

ClipPtr AnimTools::join_clips(const Clip& draw, float from, const Clip& recoil) {
    // A draw of 1.0 s cut from 0.7 puts the seam at 0.3: a draw key at 0.8 lands at 0.1 and a
    // recoil key at 0.2 lands at 0.5.
    const float seam = draw.length - from;
    auto out = std::make_shared<Clip>("rolvex_take");
    auto fill = [&](const Clip& src, float offset, float shift) {
        for (int i = 0; i < src.track_count(); ++i) {
            const ClipTrack& s = src.track(i);
            ClipTrack* d = out->track_for(s.bone(), s.kind());
            for (int k = 0; k < s.key_count(); ++k) {
                const float t = s.key_time(k);
                if (t < offset) continue;
                const float at = t - offset + shift;
                if (s.kind() == TrackKind::ROTATION)
                    d->insert_key(at, s.rotation_key(k));
                else
                    d->insert_key(at, s.vector_key(k));
            }
        }
    };
    // The draw goes in first, so at the seam the recoil's key is the later write.
    fill(draw, from, 0.0f);
    fill(recoil, 0.0f, seam);
    out->length = seam + recoil.length;
    return out;
}

}  // namespace virla
