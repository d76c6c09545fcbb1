#pragma once
// Still water with a wobbly oval shore: the surface ("Water"), a convex body that keeps walkers
// out ("WaterCollision") and floating lily pads ("Lilies"). `edge` is the shore line, which
// boats and bank decor use too. Set the fields before it enters the tree.
#include <string>

#include "engine/render/nodes.h"

namespace virla {

class Pond : public Node3D {
public:
    static constexpr int SEGMENTS = 64;
    static constexpr int RINGS = 8;
    static constexpr int COLLISION_POINTS = 32;
    static constexpr uint64_t LILY_SEED = 3;

    explicit Pond(std::string name = "Pond");

    glm::vec2 radii{6.0f, 4.2f};  // half-axes along x and z
    int lily_count = 14;
    float water_level = 0.05f;
    // Width of the shore band the water shader shades; 0: from the centre to the edge.
    float shore_width = 0.0f;

    // The shore point at angle a (from +x toward +z) relative to the centre, as (x, z).
    glm::vec2 edge(float a) const { return edge_of(radii, a); }
    static glm::vec2 edge_of(const glm::vec2& radii, float a);
    // The shore value of a water corner: 1 at the shore, falling to 0 `shore_width` inside.
    static float shore_value(float fraction, float edge_length, float shore_width);
    // The 64 points whose convex hull is the collision shape.
    std::vector<glm::vec3> collision_points() const;

    MeshInstance3D* water() const { return water_; }
    MultiMeshInstance3D* lilies() const { return lilies_; }

protected:
    void enter_tree() override;

private:
    MeshInstance3D* water_ = nullptr;
    MultiMeshInstance3D* lilies_ = nullptr;
    bool built_ = false;
};

}  // namespace virla
