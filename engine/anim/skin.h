#pragma once
// Skins (the bind poses of a skinned mesh, copyable and rewritable) and the
// mesh node that a skeleton deforms.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/nodes.h"

namespace virla {

class Skeleton3D;

// The ordered binds of a skinned mesh: the mesh's bone index i means bind i.
// A bind names its bone (or, unnamed, gives the skeleton's bone index) and its
// bind pose: the transform from the mesh's space into the bone's rest frame.
class Skin {
public:
    struct Bind {
        std::string name;
        int bone = -1;
        glm::mat4 pose{1.0f};
    };

    int bind_count() const { return static_cast<int>(binds_.size()); }
    const Bind& bind(int i) const { return binds_[i]; }
    const std::vector<Bind>& binds() const { return binds_; }
    void add_bind(const std::string& name, const glm::mat4& pose);
    void add_bind_index(int bone, const glm::mat4& pose);
    void set_bind_pose(int i, const glm::mat4& pose);
    void set_bind_name(int i, const std::string& name);
    void set_bind_bone(int i, int bone);
    void clear() { binds_.clear(); }

    std::shared_ptr<Skin> copy() const { return std::make_shared<Skin>(*this); }
    // One bind per bone of the skeleton, each the inverse of the bone's global rest.
    static std::shared_ptr<Skin> from_rest(const Skeleton3D& skeleton);

    // The bone a bind drives on a skeleton: by name when named, else by index; -1 when missing.
    int resolve(int i, const Skeleton3D& skeleton) const;

private:
    std::vector<Bind> binds_;
};

using SkinPtr = std::shared_ptr<Skin>;

// A mesh instance deformed by the skeleton that is its parent. A skeleton
// update writes `skin_matrices` (one per bind) that the renderer's skinning
// reads: a call of `Skeleton3D::update` at once, the per-frame pass only when
// the renderer draws the mesh; without a skin the skeleton's rest skin is used.
class SkinnedMesh3D : public MeshInstance3D {
public:
    explicit SkinnedMesh3D(std::string name = "SkinnedMesh3D") : MeshInstance3D(std::move(name)) {
        set_no_frame_callbacks(typeid(SkinnedMesh3D));
    }

    const SkinPtr& skin() const { return skin_; }
    void set_skin(SkinPtr skin);

    // Fills `skin_matrices` from the skeleton's final globals.
    void update_palette(Skeleton3D& skeleton, const std::vector<glm::mat4>& bone_globals);
    // The skeleton's pose changed: the palette is filled when next asked for.
    void mark_palette_stale() { palette_stale_ = true; }
    // Also when the skeleton skips its per-frame pass and its pose changed since.
    bool palette_stale() const;
    void prepare_skin() override;
    // The box of the mesh as the skeleton poses it now (the rest box without a palette),
    // so a limb swung past the rest pose is not culled: for each bind, the rest box of the
    // vertices it moves, carried by its palette matrix, all merged.
    Aabb local_aabb() const override;

private:
    // The rest box of the vertices each bind moves (empty slots for binds that move
    // none), kept for one mesh version.
    void bind_boxes_for_(const Mesh& mesh) const;

    bool palette_stale_ = false;
    mutable std::vector<Aabb> bind_boxes_;
    mutable std::vector<bool> bind_used_;
    mutable uint64_t boxes_mesh_ = 0, boxes_version_ = 0;
    SkinPtr skin_;
    SkinPtr rest_skin_;
    const Skin* bound_skin_ = nullptr;
    uint64_t bound_version_ = ~0ull;
    std::vector<int> bind_bones_;
    std::vector<glm::mat4> bind_poses_;
};

}  // namespace virla
