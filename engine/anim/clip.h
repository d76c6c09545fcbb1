#pragma once
// Animation clips: keyed position, rotation and scale tracks addressed by bone
// name, and libraries that hold clips by name.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace virla {

enum class TrackKind : uint8_t { POSITION, ROTATION, SCALE };

// One bone channel over time. Keys stay sorted by time; a key inserted at the
// time of an existing key replaces it.
class ClipTrack {
public:
    ClipTrack(std::string bone, TrackKind kind) : bone_(std::move(bone)), kind_(kind) {}

    const std::string& bone() const { return bone_; }
    TrackKind kind() const { return kind_; }
    int key_count() const { return static_cast<int>(times_.size()); }
    float key_time(int i) const { return times_[i]; }
    const std::vector<float>& times() const { return times_; }

    // Position and scale tracks.
    void insert_key(float time, const glm::vec3& value);
    const glm::vec3& vector_key(int i) const { return vectors_[i]; }
    // Rotation tracks.
    void insert_key(float time, const glm::quat& value);
    const glm::quat& rotation_key(int i) const { return rotations_[i]; }
    void remove_key(int i);

    // Value at a time: linear between keys (spherical for rotations), held beyond the ends.
    // A track without keys gives the zero vector / identity (one for scale).
    glm::vec3 sample_vector(float time) const;
    glm::quat sample_rotation(float time) const;

private:
    int segment_(float time, float* t) const;

    std::string bone_;
    TrackKind kind_;
    std::vector<float> times_;
    std::vector<glm::vec3> vectors_;
    std::vector<glm::quat> rotations_;
};

class Clip {
public:
    Clip() : version_(next_version_()) {}
    explicit Clip(std::string name, float length = 0.0f)
        : name(std::move(name)), length(length), version_(next_version_()) {}

    std::string name;
    float length = 0.0f;  // seconds
    bool loop = false;

    // A deep copy (tracks and keys).
    std::shared_ptr<Clip> copy() const { return std::make_shared<Clip>(*this); }

    int track_count() const { return static_cast<int>(tracks_.size()); }
    ClipTrack& track(int i) { return tracks_[i]; }
    const ClipTrack& track(int i) const { return tracks_[i]; }
    // Null when the clip has no track of that bone and kind.
    ClipTrack* find_track(std::string_view bone, TrackKind kind);
    const ClipTrack* find_track(std::string_view bone, TrackKind kind) const;
    // Adds an empty track after the others (a pointer valid until tracks are added or removed).
    ClipTrack* add_track(const std::string& bone, TrackKind kind);
    // The existing track of that bone and kind, else a new one.
    ClipTrack* track_for(const std::string& bone, TrackKind kind);
    bool remove_track(std::string_view bone, TrackKind kind);
    // Removes the track of that bone and kind and adds a fresh empty one at the end.
    ClipTrack* replace_track(const std::string& bone, TrackKind kind);

    // Changes whenever tracks are added or removed; unique across clips, so bone
    // bindings can cache on it (a copy shares its source's value until changed).
    uint64_t structure_version() const { return version_; }

private:
    static uint64_t next_version_();
    std::vector<ClipTrack> tracks_;
    uint64_t version_ = 0;
};

using ClipPtr = std::shared_ptr<Clip>;

// Clips by name, in the order they were added.
class ClipLibrary {
public:
    ClipLibrary() = default;
    explicit ClipLibrary(std::string name) : name(std::move(name)) {}
    std::string name;

    // Adds or replaces the clip under that name.
    void add(const std::string& clip_name, ClipPtr clip);
    bool remove(std::string_view clip_name);
    ClipPtr get(std::string_view clip_name) const;
    bool has(std::string_view clip_name) const { return get(clip_name) != nullptr; }
    int size() const { return static_cast<int>(clips_.size()); }
    const std::vector<std::pair<std::string, ClipPtr>>& clips() const { return clips_; }
    std::vector<std::string> names() const;
    // "" for an empty library.
    std::string first_name() const { return clips_.empty() ? std::string() : clips_.front().first; }

private:
    std::vector<std::pair<std::string, ClipPtr>> clips_;
};

using ClipLibraryPtr = std::shared_ptr<ClipLibrary>;

// "library/clip" split at the first slash; a name without one is in the library "".
std::pair<std::string_view, std::string_view> split_clip_name(std::string_view name);

}  // namespace virla
