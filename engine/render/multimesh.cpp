/*
 * Keeps the per-instance array behind bounds-checked setters and derives a culling box from the
 * instances that get drawn.
 */
#include "engine/render/multimesh.h"

#include <algorithm>

namespace virla {

void MultiMesh::set_instance_count(int count) { instances_.resize(static_cast<size_t>(std::max(0, count))); }

int MultiMesh::drawn_count() const {
    int n = instance_count();
    // Negative means no limit; 10 instances with a visible count of 25 still give 10.
    return visible_count_ < 0 ? n : std::min(n, visible_count_);
}

void MultiMesh::set_instance_transform(int i, const glm::mat4& m) {
    if (i >= 0 && i < instance_count()) instances_[i].transform = m;
}
void MultiMesh::set_instance_color(int i, const Color& c) {
    if (i >= 0 && i < instance_count()) instances_[i].color = c;
}
void MultiMesh::set_instance_custom_data(int i, const glm::vec4& v) {
    if (i >= 0 && i < instance_count()) instances_[i].custom = v;
}

Aabb MultiMesh::aabb() const {
    if (has_custom_aabb_) return custom_aabb_;
    if (!mesh) return Aabb{};
    Aabb out;
    int n = drawn_count();
    for (int i = 0; i < n; ++i) {
        Aabb b = mesh->aabb().transformed(instances_[i].transform);
        // The first box is taken as it is rather than merged with the default-built one.
        out = i == 0 ? b : out.merged(b);
    }
    return out;
}

}  // namespace virla
