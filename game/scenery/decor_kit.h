#pragma once
// Shared pieces of the small decor generators: unit squares, a shader material of the game's
// shader folder, and one instanced mesh child that casts no shadow.
#include <string>

#include "engine/render/nodes.h"

namespace virla {
class EffectRandom;
}

namespace virla::decor {

// "assets/game/shaders/<name>".
std::string shader_path(const std::string& name);
std::shared_ptr<ShaderMaterial> material(const std::string& shader_name);
// A square of side 1 m standing in the x-y plane, centred on the origin, uv 0..1, facing +z.
MeshPtr upright_square();
// The same square in two columns, with a middle seam at x = 0 (a hinge for wings).
MeshPtr upright_square_hinged();
// A square of side 1 m lying in the x-z plane, centred on the origin, uv 0..1, facing up.
MeshPtr flat_square(float side = 1.0f);
// An instanced mesh child of `parent` with `count` instances, no shadows, the material set.
MultiMeshInstance3D* instances(Node3D* parent, const std::string& name, MeshPtr mesh, MaterialPtr material, int count);
// Bounds given as a corner and a size, set on both the multimesh and the node.
void set_bounds(MultiMeshInstance3D* mi, const glm::vec3& corner, const glm::vec3& size);
// The box spanning points, grown by `grow` on every side; empty when there are none.
Aabb span(const std::vector<glm::vec3>& points, float grow);
// A point spread evenly over the ring r0..r1 round the origin, at height y (heading drawn first).
glm::vec3 ring_point(EffectRandom& rng, float r0, float r1, float y);

}  // namespace virla::decor

namespace virla {

// A decor node holding one instanced mesh, built once, the first time it enters the tree.
class InstancedDecor : public Node3D {
public:
    using Node3D::Node3D;
    MultiMeshInstance3D* mesh() const { return mesh_; }

protected:
    void enter_tree() final {
        if (!mesh_) build();
    }
    // Makes mesh_.
    virtual void build() = 0;

    MultiMeshInstance3D* mesh_ = nullptr;
};

}  // namespace virla
