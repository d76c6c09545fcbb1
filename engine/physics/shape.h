#pragma once
// Collision shapes as small values: a kind and its sizes. Bodies turn them into
// the collision library's own shapes when they enter the world.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

namespace virla {

enum class ShapeKind { NONE, BOX, SPHERE, CAPSULE, CYLINDER, CONVEX, TRIMESH };

class Shape3D {
public:
    Shape3D() = default;

    // A box of the given full size, centred on its origin.
    static Shape3D box(const glm::vec3& size);
    static Shape3D sphere(float radius);
    // Upright along Y; `height` is the whole height, caps included (at least 2 × radius).
    static Shape3D capsule(float radius, float height);
    // Upright along Y, centred on its origin.
    static Shape3D cylinder(float radius, float height);
    // The convex hull of the points.
    static Shape3D convex(std::vector<glm::vec3> points);
    // Triangles: three vertices each (indices empty) or indexed by `indices`.
    // Meant for static scenery; it cannot be swept or moved by slide movement.
    static Shape3D trimesh(std::vector<glm::vec3> vertices, std::vector<std::uint32_t> indices = {});

    ShapeKind kind() const { return kind_; }
    bool is_convex() const { return kind_ != ShapeKind::NONE && kind_ != ShapeKind::TRIMESH; }
    const glm::vec3& size() const { return size_; }  // box
    float radius() const { return radius_; }          // sphere, capsule, cylinder
    float height() const { return height_; }          // capsule, cylinder
    // Hull points (convex) or vertices (trimesh).
    const std::vector<glm::vec3>& points() const;
    const std::vector<std::uint32_t>& indices() const;
    int triangle_count() const;

    // Shared mesh data (and its cached search tree) of a triangle mesh.
    struct MeshData;
    const std::shared_ptr<MeshData>& mesh_data() const { return mesh_; }

private:
    ShapeKind kind_ = ShapeKind::NONE;
    glm::vec3 size_{0.0f};
    float radius_ = 0.0f;
    float height_ = 0.0f;
    std::shared_ptr<MeshData> mesh_;
};

}  // namespace virla
