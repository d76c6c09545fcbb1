/*
 * Ties the engine's collision objects to Bullet: it converts vectors and transforms, holds the
 * Bullet side of an object and supplies the callbacks for rays, contacts and sweeps. A Bullet
 * object leads back to its engine owner through its user pointer, which `owner_of` reads. Each
 * callback carries a Filter that Bullet consults through `needsCollision` before the detailed
 * test. The caller sets up the filter, runs the query and then reads the result from the
 * callback's fields.
 */
#pragma once
// Internal to engine/physics: conversions and shape building on the collision library.
#include <algorithm>
#include <memory>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/physics/physics_world.h"
#include "engine/physics/shape.h"

namespace virla {

struct Shape3D::MeshData {
    std::vector<glm::vec3> points;
    std::vector<std::uint32_t> indices;
    // Built on first use and shared by every body using this mesh.
    std::vector<int> bt_indices;
    // Bullet's vertex array keeps pointers to the index and vertex memory it is given, and the BVH
    // shape keeps one to the array. The memory must therefore neither move nor go away while they
    // exist; members are destroyed from the last up, so `bvh` goes first.
    std::unique_ptr<btTriangleIndexVertexArray> arrays;
    std::unique_ptr<btBvhTriangleMeshShape> bvh;
};

namespace physics_glue {

inline btVector3 to_bt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 to_glm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }

// A rigid transform (scale removed) and the scale that was taken out.
struct Rigid {
    glm::vec3 origin{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
};
Rigid split(const glm::mat4& m);
btTransform to_bt(const Rigid& r);
inline btTransform translation(const glm::vec3& p) {
    btTransform t;
    t.setIdentity();
    t.setOrigin(to_bt(p));
    return t;
}

// The library's shape for a description with a scale baked in (null for an empty shape).
std::shared_ptr<btCollisionShape> make_shape(const Shape3D& shape, const glm::vec3& scale);

}  // namespace physics_glue
}  // namespace virla

namespace virla {

class CollisionObject3D;
class CollisionShape3D;

// The compound refers to its child shapes by plain pointer; the shared pointers in `children` are
// what keeps those shapes alive.
struct PhysicsObjectImpl {
    struct Child {
        std::shared_ptr<btCollisionShape> shape;
        btTransform local;
        int index = 0;  // among the owner's shape nodes
        CollisionShape3D* node = nullptr;
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
    };
    btCollisionObject object;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<Child> children;  // enabled shapes
    glm::vec3 built_scale{1.0f};
    bool in_world = false;
};

// The user pointer is untyped, so it must have been stored as a CollisionObject3D pointer for this
// cast to hold. Null for a null object or one without an owner.
inline CollisionObject3D* owner_of(const btCollisionObject* o) {
    return o ? static_cast<CollisionObject3D*>(o->getUserPointer()) : nullptr;
}

// Query callbacks with our layers, masks and exclusions.
namespace physics_glue {

struct Filter {
    std::uint32_t mask = ALL_LAYERS;
    bool bodies = true;
    bool areas = false;
    const std::vector<const CollisionObject3D*>* exclude = nullptr;
    const CollisionObject3D* self = nullptr;
    const std::vector<const CollisionObject3D*>* skip = nullptr;

    bool pass(const btCollisionObject* o) const {
        const CollisionObject3D* other = virla::owner_of(o);
        // An object without an engine owner is never reported. With `self` left null no owner is
        // left out here.
        if (!other || other == self) return false;
        static const std::vector<const CollisionObject3D*> none;
        if (!PhysicsWorld::accepts(other, mask, bodies, areas, exclude ? *exclude : none)) return false;
        // `skip` is a second list of exclusions, applied on top of `exclude`; null means none.
        return !skip || std::find(skip->begin(), skip->end(), other) == skip->end();
    }
};

struct RayCallback : btCollisionWorld::RayResultCallback {
    Filter filter;
    btVector3 normal{0, 0, 0};
    int shape = 0;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.pass(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
        // Lowering the closest fraction and returning it shortens the ray, so later candidates
        // count only when they are nearer. The last hit stored is the closest one.
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        normal = normal_in_world ? r.m_hitNormalLocal
                                 : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        shape = 0;
        // For a hit inside a compound Bullet reports part -1 and puts the child's index in the
        // triangle index. Other hits, such as a triangle of a mesh, carry a real part number and
        // leave `shape` at 0.
        if (r.m_localShapeInfo && r.m_localShapeInfo->m_shapePart == -1) shape = r.m_localShapeInfo->m_triangleIndex;
        return r.m_hitFraction;
    }
};

struct ContactCollector : btCollisionWorld::ContactResultCallback {
    Filter filter;
    std::vector<CollisionObject3D*> found;
    std::size_t limit = 32;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.pass(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        // The distance is negative when the shapes overlap: -0.01 counts, while 0 (just touching)
        // does not.
        if (cp.getDistance() >= 0.0f || found.size() >= limit) return 0;
        // The queried object may come as either side of the pair, so both are looked at and
        // `filter.self` is dropped. Many contact points with one owner still give one entry.
        for (const auto* w : {a, b}) {
            CollisionObject3D* o = virla::owner_of(w->getCollisionObject());
            if (o && o != filter.self && std::find(found.begin(), found.end(), o) == found.end() &&
                filter.pass(w->getCollisionObject()))
                found.push_back(o);
        }
        return 0;
    }
};

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    Filter filter;
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};
    // Still null after the query when the sweep met nothing; the other fields mean something only
    // when this is set.
    const btCollisionObject* hit = nullptr;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.pass(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
        m_closestHitFraction = r.m_hitFraction;
        hit = r.m_hitCollisionObject;
        normal = normal_in_world ? r.m_hitNormalLocal
                                 : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Despite its name, Bullet fills this point in world space for convex sweeps, so unlike
        // the normal it needs no transform.
        point = r.m_hitPointLocal;
        return r.m_hitFraction;
    }
};

}  // namespace physics_glue
}  // namespace virla
