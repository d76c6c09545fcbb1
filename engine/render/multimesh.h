#pragma once
// Many copies of one mesh in one draw: per-instance transform, colour and four custom numbers.
#include <vector>

#include "engine/render/mesh.h"

namespace virla {

class MultiMesh {
public:
    MeshPtr mesh;
    bool use_colors = false;
    bool use_custom_data = false;

    void set_instance_count(int count);
    int instance_count() const { return static_cast<int>(instances_.size()); }
    // How many of the instances are drawn (from the first); -1 draws all.
    void set_visible_count(int count) { visible_count_ = count; }
    int visible_count() const { return visible_count_; }
    int drawn_count() const;

    void set_instance_transform(int i, const glm::mat4& m);
    void set_instance_color(int i, const Color& c);
    void set_instance_custom_data(int i, const glm::vec4& v);
    const glm::mat4& instance_transform(int i) const { return instances_[i].transform; }
    const Color& instance_color(int i) const { return instances_[i].color; }
    const glm::vec4& instance_custom_data(int i) const { return instances_[i].custom; }
    const std::vector<InstanceData>& instances() const { return instances_; }

    // A fixed culling box in the owner's space; when unset the box follows the instances.
    void set_custom_aabb(const Aabb& box) {
        custom_aabb_ = box;
        has_custom_aabb_ = true;
    }
    Aabb aabb() const;

private:
    std::vector<InstanceData> instances_;
    int visible_count_ = -1;
    Aabb custom_aabb_;
    bool has_custom_aabb_ = false;
};

using MultiMeshPtr = std::shared_ptr<MultiMesh>;

}  // namespace virla
