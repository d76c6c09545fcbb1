/*
 * Turns local bone poses into skeleton-space matrices, as late as it can. Setters and animation
 * drivers change pose_ and mark it dirty; a driver may also just register itself, and its pose is
 * fetched when someone needs it. run_update_ copies pose_ into a working buffer, lets the
 * modifiers change that copy, computes the globals and hands them to attachments and skinned
 * meshes. pose_ itself never receives the modifiers' changes, so they do not pile up from one
 * update to the next.
 */
#include "engine/anim/skeleton.h"

#include "engine/anim/anim_driver.h"
#include "engine/anim/skin.h"
#include "engine/render/skinning.h"

namespace virla {

// ---- PoseBuffer ----

const glm::mat4& PoseBuffer::global(int bone) {
    // One changed bone recomputes the globals of the whole skeleton, so a modifier does better to
    // group its writes before it reads. A returned reference shows new values after the next
    // recompute.
    if (dirty_) {
        skeleton_->compute_globals_(local_, &global_);
        dirty_ = false;
    }
    return global_[bone];
}

glm::mat4 PoseBuffer::parent_global(int bone) {
    int p = skeleton_->bone_parent(bone);
    return p < 0 ? glm::mat4(1.0f) : global(p);
}

// ---- SkeletonModifier3D ----

Skeleton3D* SkeletonModifier3D::skeleton() const { return dynamic_cast<Skeleton3D*>(parent()); }

void SkeletonModifier3D::enter_tree() {
    // Entering the tree again under the same parent does not repeat setup; a new parent does.
    if (!setup_done_ || setup_parent_ != parent()) {
        setup_done_ = true;
        setup_parent_ = parent();
        setup(skeleton());
    }
}

// Covers modifiers that reach an update without having entered a tree. It shares its record with
// enter_tree, so setup runs once per parent whichever comes first.
void SkeletonModifier3D::ensure_setup_(Skeleton3D* skeleton) {
    if (setup_done_ && setup_parent_ == skeleton) return;
    setup_done_ = true;
    setup_parent_ = skeleton;
    setup(skeleton);
}

// ---- BoneAttachment3D ----

BoneAttachment3D::BoneAttachment3D(std::string bone, std::string name)
    : Node3D(std::move(name)), bone_name_(std::move(bone)) {}

void BoneAttachment3D::set_bone_name(const std::string& bone) {
    bone_name_ = bone;
    // The bones' version does not change with the name, so the cached index has to be dropped by
    // hand.
    cache_skeleton_ = nullptr;
    refresh();
}

int BoneAttachment3D::cached_bone_(const Skeleton3D& skeleton) const {
    // A failed lookup is cached too: -1 stays until the bones' version moves on, for instance when
    // the missing bone is added.
    if (cache_skeleton_ != &skeleton || cache_version_ != skeleton.bones_version()) {
        cache_skeleton_ = &skeleton;
        cache_version_ = skeleton.bones_version();
        cache_bone_ = skeleton.find_bone(bone_name_);
    }
    return cache_bone_;
}

int BoneAttachment3D::bone_index() const {
    auto* sk = dynamic_cast<Skeleton3D*>(parent());
    return sk ? cached_bone_(*sk) : -1;
}

void BoneAttachment3D::refresh() {
    auto* sk = dynamic_cast<Skeleton3D*>(parent());
    if (!sk) return;
    int b = cached_bone_(*sk);
    // With a missing bone the node keeps its last transform.
    if (b >= 0) set_transform(sk->bone_global_pose(b));
}

// ---- Skeleton3D ----

Skeleton3D::Skeleton3D(std::string name) : Node3D(std::move(name)) {
    work_.skeleton_ = this;
    // Children decide whether a frame pass is needed, so a change among them only voids the cached
    // answer; has_frame_pass scans again when asked.
    child_entered.connect([this](Node*) { extras_known_ = false; });
    child_exiting.connect([this](Node*) { extras_known_ = false; });
}

void Skeleton3D::enter_tree() { extras_known_ = false; }

bool Skeleton3D::has_frame_pass() {
    if (!extras_known_) {
        has_extras_ = false;
        for (const auto& c : children())
            if (dynamic_cast<SkeletonModifier3D*>(c.get()) || dynamic_cast<BoneAttachment3D*>(c.get()))
                has_extras_ = true;
        extras_known_ = true;
    }
    // Listeners are counted on each call, because connecting one does not touch the cached flag.
    return has_extras_ || pose_updated.connection_count() > 0;
}

void Skeleton3D::defer_pose_(AnimDriver* source) {
    // Another driver's waiting pose is written first, since the new one may set only some channels
    // and the rest must come from the earlier pose. Repeated calls by the same driver collapse
    // into one write.
    if (pose_pending_ && pose_source_ != source) take_pending_pose_();
    pose_source_ = source;
    pose_pending_ = true;
    dirty_ = true;
}

void Skeleton3D::take_pending_pose_() {
    if (!pose_pending_) return;
    // Cleared before the call, so that apply_pose or a setter used by the driver finds nothing
    // pending and does not come back here.
    pose_pending_ = false;
    if (pose_source_) pose_source_->write_deferred_pose_(*this);
}

void Skeleton3D::take_pending_pose_from_(const AnimDriver* source) {
    if (pose_pending_ && pose_source_ == source) take_pending_pose_();
}

void Skeleton3D::forget_pose_source_(const AnimDriver* source) {
    // Another driver may have taken over since; its pending pose must survive.
    if (pose_source_ != source) return;
    pose_source_ = nullptr;
    pose_pending_ = false;
}

int Skeleton3D::add_bone(const std::string& name) {
    if (name.empty() || find_bone(name) >= 0) return -1;
    // A pending pose belongs to the bones as they were, so it is written before the arrays grow.
    // bones_, rest_poses_ and pose_ share their indices and must grow together.
    take_pending_pose_();
    Bone b;
    b.name = name;
    bones_.push_back(b);
    rest_poses_.push_back(BonePose{});
    pose_.push_back(BonePose{});
    order_dirty_ = true;
    dirty_ = true;
    ++bones_version_;
    return bone_count() - 1;
}

int Skeleton3D::find_bone(std::string_view name) const {
    for (int i = 0; i < bone_count(); ++i)
        if (bones_[i].name == name) return i;
    return -1;
}

bool Skeleton3D::set_bone_parent(int bone, int parent) {
    take_pending_pose_();
    if (bone < 0 || bone >= bone_count() || parent >= bone_count() || parent < -1) return false;
    // Walks up from the new parent. With bone 1 under 0 and 2 under 1, putting 0 under 2 visits 2,
    // 1, 0 and is refused; a bone as its own parent fails at the first step.
    for (int p = parent; p >= 0; p = bones_[p].parent)
        if (p == bone) return false;
    bones_[bone].parent = parent;
    order_dirty_ = true;
    dirty_ = true;
    ++bones_version_;
    return true;
}

std::vector<int> Skeleton3D::bone_children(int bone) const {
    std::vector<int> out;
    for (int i = 0; i < bone_count(); ++i)
        if (bones_[i].parent == bone) out.push_back(i);
    return out;
}

void Skeleton3D::set_bone_rest(int bone, const glm::mat4& rest) {
    take_pending_pose_();
    bones_[bone].rest = rest;
    // The matrix, its split form and the copy in rest_poses_ must stay in step. The current pose
    // is not moved to the new rest; reset_bone_pose does that.
    bones_[bone].rest_pose = BonePose::from_matrix(rest);
    rest_poses_[bone] = bones_[bone].rest_pose;
    dirty_ = true;
}

glm::mat4 Skeleton3D::bone_global_rest(int bone) const {
    glm::mat4 m = bones_[bone].rest;
    // Multiplies parents on the left up to the root, from the matrices themselves, so nothing is
    // lost to splitting.
    for (int p = bones_[bone].parent; p >= 0; p = bones_[p].parent) m = bones_[p].rest * m;
    return m;
}

void Skeleton3D::set_bone_pose(int bone, const BonePose& p) {
    // Here and in the setters below, the pending pose goes in first; written later, it could
    // overwrite the value set now. The index is not checked.
    take_pending_pose_();
    pose_[bone] = p;
    dirty_ = true;
}
void Skeleton3D::set_bone_pose_position(int bone, const glm::vec3& p) {
    take_pending_pose_();
    pose_[bone].position = p;
    dirty_ = true;
}
void Skeleton3D::set_bone_pose_rotation(int bone, const glm::quat& q) {
    take_pending_pose_();
    pose_[bone].rotation = q;
    dirty_ = true;
}
void Skeleton3D::set_bone_pose_scale(int bone, const glm::vec3& s) {
    take_pending_pose_();
    pose_[bone].scale = s;
    dirty_ = true;
}
void Skeleton3D::reset_bone_pose(int bone) {
    take_pending_pose_();
    pose_[bone] = bones_[bone].rest_pose;
    dirty_ = true;
}
void Skeleton3D::reset_bone_poses() {
    take_pending_pose_();
    for (int i = 0; i < bone_count(); ++i) pose_[i] = bones_[i].rest_pose;
    dirty_ = true;
}

void Skeleton3D::apply_pose(const Pose& pose) {
    take_pending_pose_();
    // A pose of another size is applied to the bones both have.
    const int n = std::min(pose.size(), bone_count());
    for (int i = 0; i < n; ++i) {
        const uint8_t m = pose.mask[i];
        if (!m) continue;
        if (m & Pose::HAS_POSITION) pose_[i].position = pose.position[i];
        if (m & Pose::HAS_ROTATION) pose_[i].rotation = pose.rotation[i];
        if (m & Pose::HAS_SCALE) pose_[i].scale = pose.scale[i];
    }
    dirty_ = true;
}

void Skeleton3D::rebuild_order_() const {
    order_.clear();
    order_.reserve(bones_.size());
    std::vector<char> placed(bones_.size(), 0);
    // Repeated passes place each bone after its parent (bones may be added in any order).
    bool progress = true;
    while (order_.size() < bones_.size() && progress) {
        progress = false;
        for (int i = 0; i < bone_count(); ++i) {
            if (placed[i]) continue;
            int p = bones_[i].parent;
            // With parents 2, -1, 1 for bones 0, 1, 2, the first pass places 1 and 2, the second
            // places 0. A pass that places nothing ends the loop.
            if (p < 0 || placed[p]) {
                placed[i] = 1;
                order_.push_back(i);
                progress = true;
            }
        }
    }
    order_dirty_ = false;
}

void Skeleton3D::compute_globals_(const std::vector<BonePose>& local, std::vector<glm::mat4>* out) const {
    if (order_dirty_) rebuild_order_();
    out->resize(local.size());
    // This order guarantees that the parent's global is already final when a child multiplies by
    // it.
    for (int i : order_) {
        int p = bones_[i].parent;
        if (p < 0)
            (*out)[i] = local[i].matrix();
        else
            skinning::multiply((*out)[p], local[i].matrix(), &(*out)[i]);
    }
}

glm::mat4 Skeleton3D::bone_global_pose(int bone) {
    // During an update the caller gets the working pose as changed so far, which lets modifiers
    // query bones without starting a nested update.
    if (updating_) return work_.global(bone);
    take_pending_pose_();
    if (dirty_ || final_global_.size() != bones_.size()) run_update_(0.0, false);
    return final_global_[bone];
}

const BonePose& Skeleton3D::bone_final_pose(int bone) {
    if (!updating_) take_pending_pose_();
    if (!updating_ && (dirty_ || final_global_.size() != bones_.size())) run_update_(0.0, false);
    // The working buffer keeps its contents after an update, so it doubles as the store of final
    // local poses.
    return work_.local_[bone];
}

std::vector<SkeletonModifier3D*> Skeleton3D::modifiers() const {
    std::vector<SkeletonModifier3D*> out;
    for (const auto& c : children())
        if (auto* m = dynamic_cast<SkeletonModifier3D*>(c.get())) out.push_back(m);
    return out;
}

void Skeleton3D::update(double delta) { run_update_(delta, true); }

void Skeleton3D::ensure_pose() {
    if (updating_) return;
    take_pending_pose_();
    if (dirty_ || final_global_.size() != bones_.size()) run_update_(0.0, false);
}

void Skeleton3D::run_update_(double delta, bool fill_palettes) {
    // An update asked for from within an update, by a modifier for example, is ignored.
    if (updating_) return;
    take_pending_pose_();
    updating_ = true;
    work_.local_ = pose_;
    work_.dirty_ = true;
    for (const auto& c : children()) {
        auto* m = dynamic_cast<SkeletonModifier3D*>(c.get());
        if (!m) continue;
        m->ensure_setup_(this);
        if (!m->active || m->influence <= 0.0f) continue;
        const float w = std::min(m->influence, 1.0f);
        // The copy is needed only for partial influence; at full weight the modifier's result
        // stands as it is.
        if (w < 1.0f) before_ = work_.local_;
        m->process_modification(work_, delta);
        if (w < 1.0f) {
            // At influence 0.25, a position moved from 0 to 4 ends at 1.
            for (size_t i = 0; i < before_.size() && i < work_.local_.size(); ++i)
                work_.local_[i] = mix_bone_pose(before_[i], work_.local_[i], w);
            // The mix writes the locals directly, past the buffer's setters, so the globals must
            // be marked stale for the next modifier.
            work_.dirty_ = true;
        }
    }
    compute_globals_(work_.local_, &final_global_);
    // Queries made while the attachments are being placed still read the working buffer, so it
    // gets the final globals too.
    work_.global_ = final_global_;
    work_.dirty_ = false;
    dirty_ = false;
    for (const auto& c : children()) {
        if (auto* a = dynamic_cast<BoneAttachment3D*>(c.get())) {
            int b = a->cached_bone_(*this);
            if (b >= 0) a->set_transform(final_global_[b]);
        } else if (auto* s = dynamic_cast<SkinnedMesh3D*>(c.get())) {
            if (fill_palettes)
                s->update_palette(*this, final_global_);
            else
                s->mark_palette_stale();
        }
    }
    // Cleared before the signal, so listeners read the final results and may change the pose or
    // update again.
    updating_ = false;
    pose_updated.emit();
}

void Skeleton3D::process(double delta) {
    // Time adds up until the deferred call runs: two calls of 0.016 before it give one update of
    // 0.032.
    pending_delta_ += delta;
    if (update_queued_) return;
    // Nothing to run or place every frame: the results are worked out when asked for.
    if (!has_frame_pass()) {
        // Idle time is thrown away, or a modifier added after ten idle seconds would get them all
        // in its first delta.
        pending_delta_ = 0.0;
        return;
    }
    update_queued_ = true;
    // After every node's update of this frame, so the animation has written the pose.
    call_deferred([this] {
        update_queued_ = false;
        // Taken and zeroed before the update, so time added while it runs counts toward the next
        // one.
        double d = pending_delta_;
        pending_delta_ = 0.0;
        run_update_(d, false);
    });
}

}  // namespace virla
