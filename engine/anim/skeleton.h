#pragma once
// Skeletons: named bones with rest and pose transforms, bones added at run
// time, global pose queries, and the per-frame pass that runs the skeleton
// modifiers, places bone attachments and fills the skinned meshes' palettes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/pose.h"
#include "engine/scene/node3d.h"

namespace virla {

class AnimDriver;
class Skeleton3D;
class SkinnedMesh3D;

// The pose the modifiers work on: local bone poses plus their skeleton-space
// globals, computed when asked after a change.
class PoseBuffer {
public:
    const Skeleton3D& skeleton() const { return *skeleton_; }
    int bone_count() const { return static_cast<int>(local_.size()); }

    const BonePose& local(int bone) const { return local_[bone]; }
    void set_local(int bone, const BonePose& p) {
        local_[bone] = p;
        dirty_ = true;
    }
    void set_position(int bone, const glm::vec3& p) {
        local_[bone].position = p;
        dirty_ = true;
    }
    void set_rotation(int bone, const glm::quat& q) {
        local_[bone].rotation = q;
        dirty_ = true;
    }
    void set_scale(int bone, const glm::vec3& s) {
        local_[bone].scale = s;
        dirty_ = true;
    }
    // Skeleton-space transform of the bone under the current local poses.
    const glm::mat4& global(int bone);
    // The parent's global (identity for a root bone).
    glm::mat4 parent_global(int bone);

private:
    friend class Skeleton3D;
    const Skeleton3D* skeleton_ = nullptr;
    std::vector<BonePose> local_;
    std::vector<glm::mat4> global_;
    bool dirty_ = true;
};

// Runs every frame after the animation, before drawing, on the skeleton that
// is its parent. Its result is mixed with the pose it received by `influence`
// (rotations spherically); inactive modifiers are skipped. Modifiers run in
// the order of the skeleton's children.
class SkeletonModifier3D : public Node {
public:
    explicit SkeletonModifier3D(std::string name = "SkeletonModifier3D") : Node(std::move(name)) {}

    float influence = 1.0f;
    bool active = true;

    Skeleton3D* skeleton() const;

protected:
    friend class Skeleton3D;
    // Once when placed under a skeleton (null when placed elsewhere).
    virtual void setup(Skeleton3D* /*skeleton*/) {}
    // Changes the working pose.
    virtual void process_modification(PoseBuffer& pose, double delta) = 0;

    void enter_tree() override;

private:
    void ensure_setup_(Skeleton3D* skeleton);
    const Node* setup_parent_ = nullptr;
    bool setup_done_ = false;
};

// A 3D node that follows a named bone of the skeleton that is its parent.
class BoneAttachment3D : public Node3D {
public:
    explicit BoneAttachment3D(std::string bone = "", std::string name = "BoneAttachment3D");

    const std::string& bone_name() const { return bone_name_; }
    void set_bone_name(const std::string& bone);
    // The bone index on the parent skeleton; -1 when it is missing.
    int bone_index() const;
    // Takes the bone's current global pose now.
    void refresh();

protected:
    void enter_tree() override {
        cache_skeleton_ = nullptr;
        refresh();
    }

private:
    friend class Skeleton3D;
    // The bone index, looked up again only when the name or the skeleton's bones change.
    int cached_bone_(const Skeleton3D& skeleton) const;
    std::string bone_name_;
    mutable const Skeleton3D* cache_skeleton_ = nullptr;
    mutable uint64_t cache_version_ = 0;
    mutable int cache_bone_ = -1;
};

class Skeleton3D : public Node3D {
public:
    explicit Skeleton3D(std::string name = "Skeleton3D");

    // --- Bones ---
    // Adds a root bone with an identity rest; -1 when the name is empty or taken.
    int add_bone(const std::string& name);
    int find_bone(std::string_view name) const;
    int bone_count() const { return static_cast<int>(bones_.size()); }
    const std::string& bone_name(int bone) const { return bones_[bone].name; }
    int bone_parent(int bone) const { return bones_[bone].parent; }
    // Refused (false) when it would make a cycle or names no bone (-1 makes a root).
    bool set_bone_parent(int bone, int parent);
    std::vector<int> bone_children(int bone) const;

    const glm::mat4& bone_rest(int bone) const { return bones_[bone].rest; }
    void set_bone_rest(int bone, const glm::mat4& rest);
    // The rest split into position, rotation and scale.
    const BonePose& bone_rest_pose(int bone) const { return bones_[bone].rest_pose; }
    const std::vector<BonePose>& rest_poses() const { return rest_poses_; }
    glm::mat4 bone_global_rest(int bone) const;

    // --- Pose (relative to the parent bone; what the animation writes) ---
    const BonePose& bone_pose(int bone) const {
        if (pose_pending_) const_cast<Skeleton3D*>(this)->take_pending_pose_();
        return pose_[bone];
    }
    void set_bone_pose(int bone, const BonePose& p);
    void set_bone_pose_position(int bone, const glm::vec3& p);
    void set_bone_pose_rotation(int bone, const glm::quat& q);
    void set_bone_pose_scale(int bone, const glm::vec3& s);
    void reset_bone_pose(int bone);
    void reset_bone_poses();
    // Writes the channels present in a pose sized for this skeleton.
    void apply_pose(const Pose& pose);

    // --- Results (after the modifiers) ---
    // Skeleton-space transform of a bone after the last update; the update runs
    // first when the pose changed since.
    glm::mat4 bone_global_pose(int bone);
    // The final local pose (after the modifiers) of a bone.
    const BonePose& bone_final_pose(int bone);
    // The same in world space.
    glm::mat4 bone_world_pose(int bone) { return global_transform() * bone_global_pose(bone); }

    // Runs the modifiers, computes the final globals, places the attachments and
    // fills the skinned meshes. In a tree the per-frame pass calls it once per
    // frame after every node's update; outside a tree call it yourself. The
    // per-frame pass and pose queries leave the skinned meshes' palettes to be
    // filled when drawn. A skeleton without modifiers, attachments or listeners
    // of `pose_updated` skips the per-frame pass: its results are worked out
    // when asked for, the same as the pass would have left them.
    void update(double delta);
    // Brings the final globals up to date when the pose changed since the last update.
    void ensure_pose();
    // Whether the per-frame pass has work: modifiers, attachments or listeners.
    bool has_frame_pass();
    // The skeleton-space globals of the last update, without updating.
    const std::vector<glm::mat4>& final_globals() const { return final_global_; }
    bool pose_dirty() const { return dirty_; }

    // Bumped when bones are added or re-parented (bindings of clips and skins cache on it).
    uint64_t bones_version() const { return bones_version_; }

    std::vector<SkeletonModifier3D*> modifiers() const;

    // After every update.
    Signal<> pose_updated;

    // --- Used by the animation drivers ---
    // The driver's pose of its last advance is written when the pose is next read or
    // written (or another driver writes); until then the pose counts as changed.
    void defer_pose_(AnimDriver* source);
    // Writes the deferred pose of that driver now, if there is one.
    void take_pending_pose_from_(const AnimDriver* source);
    // The driver is going away (it wrote what it had to first).
    void forget_pose_source_(const AnimDriver* source);

protected:
    void process(double delta) override;
    void enter_tree() override;

private:
    struct Bone {
        std::string name;
        int parent = -1;
        glm::mat4 rest{1.0f};
        BonePose rest_pose;
    };
    void run_update_(double delta, bool fill_palettes);
    void rebuild_order_() const;
    void compute_globals_(const std::vector<BonePose>& local, std::vector<glm::mat4>* out) const;
    void take_pending_pose_();
    friend class PoseBuffer;

    std::vector<Bone> bones_;
    std::vector<BonePose> rest_poses_;
    std::vector<BonePose> pose_;
    mutable std::vector<int> order_;  // parents before children
    mutable bool order_dirty_ = true;

    PoseBuffer work_;
    std::vector<BonePose> before_;
    std::vector<glm::mat4> final_global_;
    bool dirty_ = true;
    bool updating_ = false;
    bool update_queued_ = false;
    double pending_delta_ = 0.0;
    uint64_t bones_version_ = 0;
    bool extras_known_ = false;
    bool has_extras_ = false;
    AnimDriver* pose_source_ = nullptr;  // cleared by the driver before it dies
    bool pose_pending_ = false;
};

}  // namespace virla
