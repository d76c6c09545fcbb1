#pragma once
// The collision world of a scene tree: every body and area inside the tree, and
// the queries on them (rays, shape overlaps, shape sweeps). Made on first use;
// it lives as long as its tree. An off-screen view with a world of its own has its
// own collision world for the bodies below it, living as long as the view stays in
// the tree. Trigger areas are checked once every physics step.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/physics/shape.h"

class btCollisionWorld;

namespace virla {

class SceneTree;
class Node;
class CollisionObject3D;
class Area3D;
struct PhysicsWorldImpl;

inline constexpr std::uint32_t ALL_LAYERS = 0xFFFFFFFFu;

struct RayQuery {
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
    std::uint32_t collision_mask = ALL_LAYERS;
    std::vector<const CollisionObject3D*> exclude;
    bool collide_with_bodies = true;
    bool collide_with_areas = false;
    // A ray that starts inside a convex shape hits it at its start (normal zero);
    // without this such shapes are passed through.
    bool hit_from_inside = false;
};

struct RayHit {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f};  // facing the ray; zero for a hit from inside
    CollisionObject3D* collider = nullptr;
    int shape = 0;  // index among the collider's shapes
};

struct ShapeQuery {
    Shape3D shape;  // convex shapes only
    glm::mat4 transform{1.0f};
    glm::vec3 motion{0.0f};  // cast_shape only
    std::uint32_t collision_mask = ALL_LAYERS;
    std::vector<const CollisionObject3D*> exclude;
    bool collide_with_bodies = true;
    bool collide_with_areas = false;
};

struct ShapeCastHit {
    float fraction = 1.0f;  // share of the motion travelled before the contact
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f};  // pointing back at the moving shape; zero when it starts overlapping
    CollisionObject3D* collider = nullptr;
};

class PhysicsWorld {
public:
    // The world of a tree, made on first use (null for a null tree).
    static PhysicsWorld* of(SceneTree* tree);
    // The world of a tree when one was made.
    static PhysicsWorld* find(const SceneTree* tree);
    // The world a node inside a tree belongs to: that of the nearest view above it with a
    // world of its own, else its tree's (made on first use; null outside a tree).
    static PhysicsWorld* of(Node* node);

    explicit PhysicsWorld(SceneTree* tree);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    SceneTree* tree() const { return tree_; }

    // The closest hit along the segment, or none.
    std::optional<RayHit> intersect_ray(const RayQuery& query);
    // Objects the shape overlaps at its transform (at most `max_results`).
    std::vector<CollisionObject3D*> intersect_shape(const ShapeQuery& query, int max_results = 32);
    // Sweeps the shape along `motion`: the first contact, or none when the way is free.
    std::optional<ShapeCastHit> cast_shape(const ShapeQuery& query);

    // Pushes every node's transform and shapes into the collision world now.
    // Queries do it by themselves at most once per frame and per physics step.
    void sync();
    // Checks every monitoring area (run once every physics step).
    void step_areas();

    int object_count() const;
    // Whether an object may be hit by a query with these settings.
    static bool accepts(const CollisionObject3D* other, std::uint32_t mask, bool bodies, bool areas,
                        const std::vector<const CollisionObject3D*>& exclude);

    // --- Used by the physics module ---
    btCollisionWorld& bt();
    void register_(CollisionObject3D* object);
    void unregister_(CollisionObject3D* object);
    void auto_sync_();
    void mark_dirty_() { dirty_ = true; }
    // An object whose transform or shapes changed since the last sync.
    void queue_sync_(CollisionObject3D* object) { pending_.push_back(object); }

private:
    SceneTree* tree_;
    std::unique_ptr<PhysicsWorldImpl> impl_;
    std::vector<CollisionObject3D*> objects_;
    std::vector<Area3D*> areas_;
    std::vector<CollisionObject3D*> pending_;  // to sync: nothing else can differ
    std::vector<CollisionObject3D*> syncing_;
    std::uint64_t next_registration_ = 0;
    bool dirty_ = true;
    std::uint64_t synced_frame_ = ~0ull;
    std::uint64_t synced_step_ = ~0ull;
};

}  // namespace virla
