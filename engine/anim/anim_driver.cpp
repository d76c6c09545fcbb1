/*
 * Resolves clip names through keyed libraries, finds the skeleton to pose and writes poses to it.
 * An advance takes one of two paths: the eager one calls evaluate and applies the result at once,
 * while the deferred one moves only the clocks and leaves the skeleton to ask for the pose through
 * write_deferred_pose_. Both fill pose_. A change that would alter a pending pose has to come
 * after settle_pose.
 */
#include "engine/anim/anim_driver.h"

#include <functional>

namespace virla {

bool AnimDriver::add_library(const std::string& key, ClipLibraryPtr library) {
    // split_clip_name cuts at the first slash, so no clip name could reach a library whose key
    // held one.
    if (!library || key.find('/') != std::string::npos || has_library(key)) return false;
    libraries_.emplace_back(key, std::move(library));
    ++libraries_version_;
    return true;
}

bool AnimDriver::remove_library(std::string_view key) {
    for (auto it = libraries_.begin(); it != libraries_.end(); ++it) {
        if (it->first == key) {
            libraries_.erase(it);
            ++libraries_version_;
            return true;
        }
    }
    return false;
}

void AnimDriver::clear_libraries() {
    libraries_.clear();
    // Bindings are keyed by the clip's bare address and do not keep the clip alive.
    bindings_.clear();
    ++libraries_version_;
}

ClipLibraryPtr AnimDriver::library(std::string_view key) const {
    for (const auto& [k, lib] : libraries_)
        if (k == key) return lib;
    return nullptr;
}

std::vector<std::string> AnimDriver::library_keys() const {
    std::vector<std::string> out;
    for (const auto& [k, lib] : libraries_) out.push_back(k);
    return out;
}

ClipPtr AnimDriver::find_clip(std::string_view name) const {
    auto [key, clip] = split_clip_name(name);
    ClipLibraryPtr lib = library(key);
    return lib ? lib->get(clip) : nullptr;
}

std::vector<std::string> AnimDriver::clip_names() const {
    std::vector<std::string> out;
    for (const auto& [k, lib] : libraries_)
        for (const auto& [n, c] : lib->clips()) out.push_back(k.empty() ? n : k + "/" + n);
    return out;
}

Skeleton3D* AnimDriver::skeleton() const {
    if (Skeleton3D* s = skeleton_.get()) return s;
    if (Skeleton3D* s = found_skeleton_.get()) return s;
    const Node* base = parent() ? parent() : this;
    // Depth first: a child is tested before its own subtree, and that subtree before the next
    // sibling.
    std::function<Skeleton3D*(const Node*)> find = [&](const Node* n) -> Skeleton3D* {
        for (const auto& c : n->children()) {
            if (auto* s = dynamic_cast<Skeleton3D*>(c.get())) return s;
            if (auto* s = find(c.get())) return s;
        }
        return nullptr;
    };
    Skeleton3D* s = find(base);
    // A null result is not a lasting answer: the next call searches the tree again.
    found_skeleton_ = s;
    return s;
}

int AnimDriver::target_bone_count() const {
    Skeleton3D* s = skeleton();
    return s ? s->bone_count() : 0;
}

const std::vector<BonePose>& AnimDriver::rest() const {
    Skeleton3D* s = skeleton();
    return s ? s->rest_poses() : no_rest_;
}

const std::vector<int>& AnimDriver::binding_(const Clip& clip, const Skeleton3D& sk) {
    Binding& b = bindings_[&clip];
    // The address alone does not prove a binding current. These tests catch another skeleton,
    // changed bones or tracks, and a different clip at a reused address, since structure versions
    // are shared only by unchanged copies.
    if (b.skeleton != &sk || b.bones_version != sk.bones_version() || b.clip_version != clip.structure_version() ||
        b.bones.size() != static_cast<size_t>(clip.track_count())) {
        b.skeleton = &sk;
        b.bones_version = sk.bones_version();
        b.clip_version = clip.structure_version();
        b.bones.resize(clip.track_count());
        for (int i = 0; i < clip.track_count(); ++i) b.bones[i] = sk.find_bone(clip.track(i).bone());
    }
    return b.bones;
}

void AnimDriver::sample_clip(const Clip& clip, float time, Pose* out) {
    Skeleton3D* sk = skeleton();
    if (!sk) return;
    if (out->size() != sk->bone_count()) out->reset(sk->bone_count());
    const std::vector<int>& bones = binding_(clip, *sk);
    for (int i = 0; i < clip.track_count(); ++i) {
        int b = bones[i];
        if (b < 0) continue;
        const ClipTrack& t = clip.track(i);
        // Sampling a track without keys would give a default value and overwrite the bone;
        // skipping it leaves what the pose already holds.
        if (t.key_count() == 0) continue;
        switch (t.kind()) {
            case TrackKind::POSITION: out->set_position(b, t.sample_vector(time)); break;
            case TrackKind::ROTATION: out->set_rotation(b, t.sample_rotation(time)); break;
            case TrackKind::SCALE: out->set_scale(b, t.sample_vector(time)); break;
        }
    }
}

AnimDriver::~AnimDriver() {
    // The derived part is already destroyed here, so sample_now would run the empty base version;
    // the pending pose is dropped, not settled.
    if (Skeleton3D* s = deferred_on_.get()) s->forget_pose_source_(this);
}

void AnimDriver::set_skeleton(Skeleton3D* skeleton) {
    // Must come before the assignment, because sample_clip binds bones through skeleton(), which
    // would otherwise already return the new one.
    settle_pose();
    skeleton_ = skeleton;
}

const Pose& AnimDriver::pose() const {
    const_cast<AnimDriver*>(this)->settle_pose();
    return pose_;
}

void AnimDriver::settle_pose() {
    if (Skeleton3D* s = deferred_on_.get()) s->take_pending_pose_from_(this);
}

void AnimDriver::write_deferred_pose_(Skeleton3D& sk) {
    pose_.reset(sk.bone_count());
    sample_now(&pose_);
    sk.apply_pose(pose_);
}

void AnimDriver::advance(double delta) {
    Skeleton3D* sk = skeleton();
    if (!sk) return;
    // Entries are not removed one by one when clips go away, so the 513th makes the cache start
    // over; the only cost is binding again.
    if (bindings_.size() > 512) bindings_.clear();
    // When advance_clocks returns false it has moved nothing, so the eager path below can use the
    // same delta without counting it twice.
    if (sample_when_asked && advance_clocks(delta * speed_scale)) {
        if (Skeleton3D* old = deferred_on_.get(); old != sk) {
            if (old) {
                old->take_pending_pose_from_(this);
                old->forget_pose_source_(this);
            }
            deferred_on_ = sk;
        }
        sk->defer_pose_(this);
        return;
    }
    settle_pose();
    pose_.reset(sk->bone_count());
    evaluate(delta * speed_scale, &pose_);
    sk->apply_pose(pose_);
}

void AnimDriver::process(double delta) {
    if (active) advance(delta);
}

}  // namespace virla
