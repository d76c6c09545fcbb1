/*
 * Stores keyed bone tracks, samples them at a time and keeps clips by name in libraries. A track
 * holds its key times in one sorted vector and the values in a second one with matching indices,
 * so every key edit touches both. Sampling finds the segment around a time and mixes its two keys.
 * Adding or removing tracks gives the clip a new version, which tells cached bone bindings to
 * rebuild; editing keys does not, since bindings depend only on the tracks' bones.
 */
#include "engine/anim/clip.h"

#include <algorithm>
#include <atomic>

namespace virla {

namespace {

int insert_index(std::vector<float>& times, float time, bool* replace) {
    // Finds the first key not earlier than time. With keys at 0, 1 and 2, time 1 gives index 1 as
    // a replacement and 1.5 gives index 2 as an insertion. Only an exactly equal time replaces.
    auto it = std::lower_bound(times.begin(), times.end(), time);
    *replace = it != times.end() && *it == time;
    return static_cast<int>(it - times.begin());
}

}  // namespace

void ClipTrack::insert_key(float time, const glm::vec3& value) {
    bool replace = false;
    int i = insert_index(times_, time, &replace);
    if (replace) {
        vectors_[i] = value;
        return;
    }
    // The overload has to suit the track's kind, which is not checked: a vector key in a rotation
    // track would add a time without a rotation to match.
    times_.insert(times_.begin() + i, time);
    vectors_.insert(vectors_.begin() + i, value);
}

void ClipTrack::insert_key(float time, const glm::quat& value) {
    bool replace = false;
    int i = insert_index(times_, time, &replace);
    if (replace) {
        rotations_[i] = value;
        return;
    }
    times_.insert(times_.begin() + i, time);
    rotations_.insert(rotations_.begin() + i, value);
}

void ClipTrack::remove_key(int i) {
    if (i < 0 || i >= key_count()) return;
    times_.erase(times_.begin() + i);
    if (kind_ == TrackKind::ROTATION)
        rotations_.erase(rotations_.begin() + i);
    else
        vectors_.erase(vectors_.begin() + i);
}

// Index of the key at or before `time`, with the fraction toward the next one.
int ClipTrack::segment_(float time, float* t) const {
    const int n = key_count();
    *t = 0.0f;
    // Before the first key and from the last key on, the fraction stays 0, which is what holds the
    // end values. An empty track also gives 0, so callers must handle that case before indexing.
    if (n <= 1 || time <= times_[0]) return 0;
    if (time >= times_[n - 1]) return n - 1;
    // upper_bound finds the first key after time, so the one before it starts the segment. With
    // keys at 0, 1 and 3, time 2 gives i = 1 and a fraction of (2 - 1) / 2 = 0.5.
    auto it = std::upper_bound(times_.begin(), times_.end(), time);
    int i = static_cast<int>(it - times_.begin()) - 1;
    float span = times_[i + 1] - times_[i];
    *t = span > 0.0f ? (time - times_[i]) / span : 0.0f;
    return i;
}

glm::vec3 ClipTrack::sample_vector(float time) const {
    if (vectors_.empty()) return kind_ == TrackKind::SCALE ? glm::vec3(1.0f) : glm::vec3(0.0f);
    float t;
    int i = segment_(time, &t);
    // Also keeps the last key from reading a neighbour past the end.
    if (t <= 0.0f || i + 1 >= key_count()) return vectors_[i];
    return glm::mix(vectors_[i], vectors_[i + 1], t);
}

glm::quat ClipTrack::sample_rotation(float time) const {
    if (rotations_.empty()) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    float t;
    int i = segment_(time, &t);
    if (t <= 0.0f || i + 1 >= key_count()) return rotations_[i];
    return glm::slerp(rotations_[i], rotations_[i + 1], t);  // shortest arc
}

uint64_t Clip::next_version_() {
    // One counter serves all clips and is atomic, so clips made on different threads still get
    // distinct values. The first value is 1, so 0 can stand for no version.
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

ClipTrack* Clip::find_track(std::string_view bone, TrackKind kind) {
    for (auto& t : tracks_)
        if (t.kind() == kind && t.bone() == bone) return &t;
    return nullptr;
}

const ClipTrack* Clip::find_track(std::string_view bone, TrackKind kind) const {
    for (const auto& t : tracks_)
        if (t.kind() == kind && t.bone() == bone) return &t;
    return nullptr;
}

ClipTrack* Clip::add_track(const std::string& bone, TrackKind kind) {
    // Does not look for an existing track of the same bone and kind. With two of them, find_track
    // returns the first, while sampling a clip lets the later one overwrite it.
    tracks_.emplace_back(bone, kind);
    version_ = next_version_();
    return &tracks_.back();
}

ClipTrack* Clip::track_for(const std::string& bone, TrackKind kind) {
    if (ClipTrack* t = find_track(bone, kind)) return t;
    return add_track(bone, kind);
}

bool Clip::remove_track(std::string_view bone, TrackKind kind) {
    for (auto it = tracks_.begin(); it != tracks_.end(); ++it) {
        if (it->kind() == kind && it->bone() == bone) {
            tracks_.erase(it);
            version_ = next_version_();
            return true;
        }
    }
    return false;
}

ClipTrack* Clip::replace_track(const std::string& bone, TrackKind kind) {
    // The name is read again after the removal, so it must not be a reference to the removed
    // track's own bone string.
    remove_track(bone, kind);
    return add_track(bone, kind);
}

void ClipLibrary::add(const std::string& clip_name, ClipPtr clip) {
    for (auto& [n, c] : clips_) {
        if (n == clip_name) {
            // A replaced clip keeps its place in the order.
            c = std::move(clip);
            return;
        }
    }
    clips_.emplace_back(clip_name, std::move(clip));
}

bool ClipLibrary::remove(std::string_view clip_name) {
    for (auto it = clips_.begin(); it != clips_.end(); ++it) {
        if (it->first == clip_name) {
            clips_.erase(it);
            return true;
        }
    }
    return false;
}

ClipPtr ClipLibrary::get(std::string_view clip_name) const {
    for (const auto& [n, c] : clips_)
        if (n == clip_name) return c;
    return nullptr;
}

std::vector<std::string> ClipLibrary::names() const {
    std::vector<std::string> out;
    out.reserve(clips_.size());
    for (const auto& [n, c] : clips_) out.push_back(n);
    return out;
}

std::pair<std::string_view, std::string_view> split_clip_name(std::string_view name) {
    auto slash = name.find('/');
    // "run" gives an empty key and "run", as "/run" does; "a/b/c" gives "a" and "b/c". The views
    // point into the caller's text and are valid only as long as it is.
    if (slash == std::string_view::npos) return {std::string_view(), name};
    return {name.substr(0, slash), name.substr(slash + 1)};
}

}  // namespace virla
