/*
 * A mesh's palette is built here from the binds of a skin and the global transforms of the parent
 * skeleton's bones. A pose change only sets a flag; prepare_skin or local_aabb then leads to
 * update_palette, which resolves each bind to a bone and writes skin_matrices. Bone lookups and
 * per-bind vertex boxes are cached, and both caches are rebuilt when the identity or version they
 * were made for no longer matches.
 */
#include "engine/anim/skin.h"

#include "engine/anim/skeleton.h"
#include "engine/render/skinning.h"

namespace virla {

void Skin::add_bind(const std::string& name, const glm::mat4& pose) { binds_.push_back(Bind{name, -1, pose}); }

void Skin::add_bind_index(int bone, const glm::mat4& pose) { binds_.push_back(Bind{"", bone, pose}); }

// The three setters ignore an index outside the list, so they never grow it; only the add calls
// do.
void Skin::set_bind_pose(int i, const glm::mat4& pose) {
    if (i >= 0 && i < bind_count()) binds_[i].pose = pose;
}

void Skin::set_bind_name(int i, const std::string& name) {
    if (i >= 0 && i < bind_count()) binds_[i].name = name;
}

void Skin::set_bind_bone(int i, int bone) {
    if (i >= 0 && i < bind_count()) binds_[i].bone = bone;
}

std::shared_ptr<Skin> Skin::from_rest(const Skeleton3D& skeleton) {
    auto skin = std::make_shared<Skin>();
    // Bind i drives bone i. A bone at rest has a global that cancels this inverse, so the mesh
    // keeps its modelled shape until a bone moves.
    for (int i = 0; i < skeleton.bone_count(); ++i) skin->add_bind_index(i, glm::inverse(skeleton.bone_global_rest(i)));
    return skin;
}

// The name wins over the index: a named bind whose bone is missing does not fall back to its
// index. Unlike in the setters, i is not checked and must be in range.
int Skin::resolve(int i, const Skeleton3D& skeleton) const {
    const Bind& b = binds_[i];
    if (!b.name.empty()) return skeleton.find_bone(b.name);
    return b.bone >= 0 && b.bone < skeleton.bone_count() ? b.bone : -1;
}

void SkinnedMesh3D::set_skin(SkinPtr skin) {
    skin_ = std::move(skin);
    // A new skin can be allocated at the address of a freed one, so comparing pointers alone could
    // keep the old bone lookups. Null forces update_palette to resolve again.
    bound_skin_ = nullptr;
}

bool SkinnedMesh3D::palette_stale() const {
    if (palette_stale_) return true;
    auto* sk = dynamic_cast<Skeleton3D*>(parent());
    return sk && sk->pose_dirty() && sk->has_frame_pass() == false;
}

void SkinnedMesh3D::prepare_skin() {
    auto* sk = dynamic_cast<Skeleton3D*>(parent());
    // A skeleton without a per-frame pass is brought up to date when drawn.
    if (sk && !sk->has_frame_pass()) sk->ensure_pose();
    // Tested after ensure_pose, so a stale mark set while the pose is brought up to date is
    // handled in this same call.
    if (!palette_stale_) return;
    if (sk) update_palette(*sk, sk->final_globals());
    palette_stale_ = false;
}

void SkinnedMesh3D::bind_boxes_for_(const Mesh& mesh) const {
    if (boxes_mesh_ == mesh.id() && boxes_version_ == mesh.version()) return;
    boxes_mesh_ = mesh.id();
    boxes_version_ = mesh.version();
    bind_boxes_.clear();
    bind_used_.clear();
    for (int si = 0; si < mesh.surface_count(); ++si) {
        const Surface& s = mesh.surface(si);
        if (s.bones.size() != s.positions.size() || s.weights.size() != s.positions.size()) continue;
        for (size_t v = 0; v < s.positions.size(); ++v) {
            for (int k = 0; k < 4; ++k) {
                if (s.weights[v][k] <= 0.0f) continue;
                const size_t b = s.bones[v][k];
                // The lists grow to the highest bind met: a first bind of 5 makes six slots, with
                // 0 to 4 still flagged unused.
                if (b >= bind_boxes_.size()) {
                    bind_boxes_.resize(b + 1);
                    bind_used_.resize(b + 1, false);
                }
                // The first vertex starts a box of zero size at its own position; expanding a
                // default box would wrongly take in whatever that box covers.
                bind_boxes_[b] = bind_used_[b] ? bind_boxes_[b].expanded(s.positions[v]) : Aabb{s.positions[v], glm::vec3(0.0f)};
                bind_used_[b] = true;
            }
        }
    }
}

Aabb SkinnedMesh3D::local_aabb() const {
    if (!mesh) return Aabb{};
    // The palette of the pose now (the renderer culls before it draws).
    const_cast<SkinnedMesh3D*>(this)->prepare_skin();
    if (skin_matrices.empty()) return mesh->aabb();
    bind_boxes_for_(*mesh);
    Aabb box;
    bool any = false;
    for (size_t b = 0; b < bind_boxes_.size() && b < skin_matrices.size(); ++b) {
        if (!bind_used_[b]) continue;
        // With weights that sum to one, a skinned vertex is a blend of its positions under each of
        // its binds, so it lies inside the merge of their moved boxes.
        const Aabb moved = bind_boxes_[b].transformed(skin_matrices[b]);
        box = any ? box.merged(moved) : moved;
        any = true;
    }
    // Vertices the skin does not move (or binds the palette lacks) stay in the rest box.
    bool unmoved = !any;
    // With 3 matrices and 5 boxes, a used bind 3 or 4 has nothing to carry it, so the rest box has
    // to be merged in as well.
    for (size_t b = skin_matrices.size(); b < bind_boxes_.size() && !unmoved; ++b) unmoved = bind_used_[b];
    for (int si = 0; si < mesh->surface_count() && !unmoved; ++si) {
        const Surface& s = mesh->surface(si);
        unmoved = s.bones.size() != s.positions.size() || s.weights.size() != s.positions.size();
    }
    if (unmoved) box = any ? box.merged(mesh->aabb()) : mesh->aabb();
    return box;
}

void SkinnedMesh3D::update_palette(Skeleton3D& skeleton, const std::vector<glm::mat4>& bone_globals) {
    palette_stale_ = false;
    const Skin* skin = skin_.get();
    if (!skin) {
        // The rest skin is kept between updates and made again when the bone count differs;
        // dropping bound_skin_ then makes the lookups below run again.
        if (!rest_skin_ || rest_skin_->bind_count() != skeleton.bone_count()) {
            rest_skin_ = Skin::from_rest(skeleton);
            bound_skin_ = nullptr;
        }
        skin = rest_skin_.get();
    }
    // Bind poses may be rewritten in place, so they are read every time; bone names only on change.
    if (bound_skin_ != skin || bound_version_ != skeleton.bones_version() ||
        bind_bones_.size() != static_cast<size_t>(skin->bind_count())) {
        bound_skin_ = skin;
        bound_version_ = skeleton.bones_version();
        bind_bones_.resize(skin->bind_count());
        for (int i = 0; i < skin->bind_count(); ++i) bind_bones_[i] = skin->resolve(i, skeleton);
    }
    bind_poses_.resize(skin->bind_count());
    for (int i = 0; i < skin->bind_count(); ++i) bind_poses_[i] = skin->bind(i).pose;
    // The bone globals are in the skeleton's space and this node is its child, so the inverse of
    // its own transform brings the result back into the mesh's space.
    skinning::build_palette(bone_globals, bind_bones_, bind_poses_, glm::inverse(transform()), &skin_matrices);
}

}  // namespace virla
