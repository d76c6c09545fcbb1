#pragma once
// The common part of the clip player and the blend graph: clip libraries by
// key, the skeleton they pose, clip sampling with cached bone bindings, and
// the per-frame advance that can be paused as a whole.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/anim/pose.h"
#include "engine/anim/skeleton.h"
#include "engine/scene/node.h"
#include "engine/scene/weak_ref.h"

namespace virla {

class AnimDriver : public Node {
public:
    explicit AnimDriver(std::string name) : Node(std::move(name)) {}

    // --- Libraries ("key/clip" names; key "" holds clips named without a slash) ---
    // False when the key holds a slash or is taken.
    bool add_library(const std::string& key, ClipLibraryPtr library);
    bool remove_library(std::string_view key);
    void clear_libraries();
    ClipLibraryPtr library(std::string_view key) const;
    bool has_library(std::string_view key) const { return library(key) != nullptr; }
    std::vector<std::string> library_keys() const;
    ClipPtr find_clip(std::string_view name) const;
    bool has_clip(std::string_view name) const { return find_clip(name) != nullptr; }
    // Every "key/clip" (or bare clip of the key "") name, libraries in the order added.
    std::vector<std::string> clip_names() const;
    // Bumped when libraries change.
    uint64_t libraries_version() const { return libraries_version_; }

    // --- Target ---
    // The skeleton posed; when none is set, the first skeleton under the driver's
    // parent (in tree order) is used.
    void set_skeleton(Skeleton3D* skeleton);
    Skeleton3D* skeleton() const;

    // False pauses the whole driver: nothing advances, the pose holds.
    bool active = true;
    // Multiplies every advance.
    double speed_scale = 1.0;
    // An advance only moves the clocks; the pose is sampled when the skeleton's pose
    // is next read or written, giving what an eager advance would have written.
    // Drivers that cannot tell their pose from their clocks ignore it. The clips must
    // not be edited while they play.
    bool sample_when_asked = false;

    // Advances by delta seconds and writes the resulting pose to the skeleton.
    void advance(double delta);
    // The pose written last.
    const Pose& pose() const;

    // --- Used by the skeleton ---
    // Samples the pose of the last advance and writes it to the skeleton.
    void write_deferred_pose_(Skeleton3D& skeleton);

    // Samples a clip at a time into a pose sized for the skeleton (public for tools).
    void sample_clip(const Clip& clip, float time, Pose* out);

protected:
    ~AnimDriver() override;
    // Produces the pose of this advance.
    virtual void evaluate(double delta, Pose* out) = 0;
    // Advances the clocks alone when the pose after them can be sampled later by
    // `sample_now`; false (nothing done) when it cannot.
    virtual bool advance_clocks(double /*delta*/) { return false; }
    // The pose of the clocks as they stand.
    virtual void sample_now(Pose* /*out*/) {}
    // Writes a deferred pose now (before a change that would alter it).
    void settle_pose();
    void process(double delta) override;

    int target_bone_count() const;
    const std::vector<BonePose>& rest() const;

private:
    struct Binding {
        uint64_t clip_version = 0;
        uint64_t bones_version = 0;
        const Skeleton3D* skeleton = nullptr;
        std::vector<int> bones;
    };
    const std::vector<int>& binding_(const Clip& clip, const Skeleton3D& sk);

    std::vector<std::pair<std::string, ClipLibraryPtr>> libraries_;
    uint64_t libraries_version_ = 0;
    WeakRef<Skeleton3D> skeleton_;
    mutable WeakRef<Skeleton3D> found_skeleton_;
    std::unordered_map<const Clip*, Binding> bindings_;
    Pose pose_;
    std::vector<BonePose> no_rest_;
    WeakRef<Skeleton3D> deferred_on_;
};

}  // namespace virla
