/*
 * Builds shape values from raw sizes or points and turns them into Bullet shapes at a given scale.
 * The factories clamp negative sizes to zero and leave the kind at NONE when no usable geometry
 * remains, so make_shape returns null for such a shape. split() separates a matrix into the rigid
 * part a Bullet transform can hold and the scale that make_shape works into the shape. Copies of a
 * mesh shape share one MeshData, and with it one search tree.
 */
#include "engine/physics/shape.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/physics/bullet_glue.h"

namespace virla {

namespace {
// Give points() and indices() something to refer to when a shape has no mesh data.
const std::vector<glm::vec3> NO_POINTS;
const std::vector<std::uint32_t> NO_INDICES;
}  // namespace

Shape3D Shape3D::box(const glm::vec3& size) {
    Shape3D s;
    s.kind_ = ShapeKind::BOX;
    s.size_ = glm::max(size, glm::vec3(0.0f));
    return s;
}

Shape3D Shape3D::sphere(float radius) {
    Shape3D s;
    s.kind_ = ShapeKind::SPHERE;
    s.radius_ = std::max(0.0f, radius);
    return s;
}

// The height is raised to fit both caps: radius 0.5 with height 0.6 becomes height 1, which is a
// sphere.
Shape3D Shape3D::capsule(float radius, float height) {
    Shape3D s;
    s.kind_ = ShapeKind::CAPSULE;
    s.radius_ = std::max(0.0f, radius);
    s.height_ = std::max(height, 2.0f * s.radius_);
    return s;
}

Shape3D Shape3D::cylinder(float radius, float height) {
    Shape3D s;
    s.kind_ = ShapeKind::CYLINDER;
    s.radius_ = std::max(0.0f, radius);
    s.height_ = std::max(0.0f, height);
    return s;
}

Shape3D Shape3D::convex(std::vector<glm::vec3> points) {
    Shape3D s;
    if (points.empty()) return s;
    s.kind_ = ShapeKind::CONVEX;
    s.mesh_ = std::make_shared<MeshData>();
    s.mesh_->points = std::move(points);
    return s;
}

// Without indices the vertices are taken in threes: 7 vertices give 6 indices, so 2 triangles, and
// the last vertex goes unused. Given indices are cut to a multiple of three in the same way.
Shape3D Shape3D::trimesh(std::vector<glm::vec3> vertices, std::vector<std::uint32_t> indices) {
    Shape3D s;
    if (indices.empty()) {
        indices.resize(vertices.size() / 3 * 3);
        for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint32_t>(i);
    }
    indices.resize(indices.size() / 3 * 3);
    // Out-of-range indices drop their triangle.
    std::vector<std::uint32_t> clean;
    clean.reserve(indices.size());
    for (std::size_t i = 0; i < indices.size(); i += 3)
        if (indices[i] < vertices.size() && indices[i + 1] < vertices.size() && indices[i + 2] < vertices.size())
            clean.insert(clean.end(), {indices[i], indices[i + 1], indices[i + 2]});
    if (clean.empty()) return s;
    s.kind_ = ShapeKind::TRIMESH;
    s.mesh_ = std::make_shared<MeshData>();
    s.mesh_->points = std::move(vertices);
    s.mesh_->indices = std::move(clean);
    return s;
}

const std::vector<glm::vec3>& Shape3D::points() const { return mesh_ ? mesh_->points : NO_POINTS; }
const std::vector<std::uint32_t>& Shape3D::indices() const { return mesh_ ? mesh_->indices : NO_INDICES; }
int Shape3D::triangle_count() const { return mesh_ ? static_cast<int>(mesh_->indices.size() / 3) : 0; }

namespace physics_glue {

// The scale is the length of each column and the rotation is what remains: a first column of (0,
// 3, 0) gives scale.x = 3 and the axis (0, 1, 0). If one column is nearly zero, the whole rotation
// falls back to identity and the scale is kept at 1e-6 or more, which avoids dividing by zero.
Rigid split(const glm::mat4& m) {
    Rigid r;
    r.origin = glm::vec3(m[3]);
    glm::vec3 c0(m[0]), c1(m[1]), c2(m[2]);
    r.scale = glm::vec3(glm::length(c0), glm::length(c1), glm::length(c2));
    glm::mat3 rot(1.0f);
    if (r.scale.x > 1e-8f && r.scale.y > 1e-8f && r.scale.z > 1e-8f)
        rot = glm::mat3(c0 / r.scale.x, c1 / r.scale.y, c2 / r.scale.z);
    else
        r.scale = glm::max(r.scale, glm::vec3(1e-6f));
    r.rotation = glm::normalize(glm::quat_cast(rot));
    return r;
}

btTransform to_bt(const Rigid& r) {
    btTransform t;
    t.setOrigin(to_bt(r.origin));
    // Bullet takes the quaternion as x, y, z, w.
    t.setRotation(btQuaternion(r.rotation.x, r.rotation.y, r.rotation.z, r.rotation.w));
    return t;
}

namespace {
bool unit_scale(const glm::vec3& s) {
    return std::abs(s.x - 1.0f) < 1e-5f && std::abs(s.y - 1.0f) < 1e-5f && std::abs(s.z - 1.0f) < 1e-5f;
}

// Builds the search tree on first use and keeps it in the shared data. Bullet reads the points and
// the int copy of the indices in place, so neither vector may change or be reallocated while the
// tree exists. Taking points[0] needs at least one vertex, which trimesh() ensures.
btBvhTriangleMeshShape* mesh_tree(Shape3D::MeshData& d) {
    if (!d.bvh) {
        d.bt_indices.assign(d.indices.begin(), d.indices.end());
        d.arrays = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(d.bt_indices.size() / 3), d.bt_indices.data(), static_cast<int>(3 * sizeof(int)),
            static_cast<int>(d.points.size()), const_cast<btScalar*>(&d.points[0].x), static_cast<int>(sizeof(glm::vec3)));
        d.bvh = std::make_unique<btBvhTriangleMeshShape>(d.arrays.get(), true, true);
    }
    return d.bvh.get();
}
}  // namespace

std::shared_ptr<btCollisionShape> make_shape(const Shape3D& shape, const glm::vec3& scale) {
    // Round shapes must stay round, so the larger of the x and z scales is used for the radius.
    const float side = std::max(scale.x, scale.z);
    switch (shape.kind()) {
        case ShapeKind::NONE: return nullptr;
        // Bullet takes half extents: size 2 at scale 3 gives 3.
        case ShapeKind::BOX: return std::make_shared<btBoxShape>(to_bt(shape.size() * scale * 0.5f));
        case ShapeKind::SPHERE:
            return std::make_shared<btSphereShape>(shape.radius() * std::max(side, scale.y));
        case ShapeKind::CAPSULE: {
            const float r = shape.radius() * side;
            const float h = std::max(shape.height() * scale.y, 2.0f * r);
            // Bullet's capsule height leaves out the caps. Radius 0.5 and height 3 at scale 1 pass
            // 0.5 and 2.
            return std::make_shared<btCapsuleShape>(r, h - 2.0f * r);
        }
        case ShapeKind::CYLINDER: {
            const float r = shape.radius() * side;
            return std::make_shared<btCylinderShape>(btVector3(r, shape.height() * scale.y * 0.5f, r));
        }
        case ShapeKind::CONVEX: {
            auto hull = std::make_shared<btConvexHullShape>();
            // The false flag puts off the bounds update for each point, so the single
            // recalculation after the loop is required.
            for (const auto& p : shape.points()) hull->addPoint(to_bt(p * scale), false);
            hull->recalcLocalAabb();
            hull->setMargin(0.0f);
            return hull;
        }
        case ShapeKind::TRIMESH: {
            std::shared_ptr<Shape3D::MeshData> data = shape.mesh_data();
            btBvhTriangleMeshShape* tree = mesh_tree(*data);
            // The tree belongs to the mesh data, so the returned pointer deletes nothing and only
            // holds that data alive.
            if (unit_scale(scale))
                return std::shared_ptr<btCollisionShape>(tree, [data](btCollisionShape*) {});
            // The wrapper refers to the tree without owning it; its deleter frees the wrapper and
            // holds the data until then.
            auto* scaled = new btScaledBvhTriangleMeshShape(tree, to_bt(scale));
            return std::shared_ptr<btCollisionShape>(scaled, [data](btCollisionShape* p) { delete p; });
        }
    }
    return nullptr;
}

}  // namespace physics_glue
}  // namespace virla
