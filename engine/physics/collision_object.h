#pragma once
// Scene nodes of the collision world: shapes, static bodies and trigger areas.
// A body or area takes its shapes from its direct `CollisionShape3D` children and
// joins the collision world of its tree while it is inside one.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/shape.h"
#include "engine/scene/node3d.h"

namespace virla {

class PhysicsWorld;
class CollisionObject3D;
class PhysicsBody3D;
struct PhysicsObjectImpl;

// One shape of its parent body or area, placed by its own local transform.
// Scale (its own and the owner's) is baked into the shape; a capsule or cylinder
// takes the larger horizontal scale for its radius.
class CollisionShape3D : public Node3D {
public:
    explicit CollisionShape3D(std::string name = "CollisionShape3D", Shape3D shape = {});
    const Shape3D& shape() const { return shape_; }
    void set_shape(Shape3D shape);
    bool disabled() const { return disabled_; }
    void set_disabled(bool disabled);
    // The body or area this shape belongs to (its parent), or null.
    CollisionObject3D* owner_object() const;

protected:
    void enter_tree() override;
    void exit_tree() override;
    void transform_changed(bool local) override;

private:
    void notify_owner_();
    Shape3D shape_;
    bool disabled_ = false;
};

// Layers and masks are 32-bit sets: an object is on the layers of `collision_layer`
// and looks at objects whose layer shares a bit with its `collision_mask`.
class CollisionObject3D : public Node3D {
public:
    enum class Kind { STATIC, CHARACTER, AREA };

    ~CollisionObject3D() override;

    Kind kind() const { return kind_; }
    bool is_area() const { return kind_ == Kind::AREA; }

    std::uint32_t collision_layer() const { return layer_; }
    void set_collision_layer(std::uint32_t layer) { layer_ = layer; }
    std::uint32_t collision_mask() const { return mask_; }
    void set_collision_mask(std::uint32_t mask) { mask_ = mask; }
    // Layer numbers 1 to 32.
    bool collision_layer_value(int layer_number) const;
    void set_collision_layer_value(int layer_number, bool on);
    bool collision_mask_value(int layer_number) const;
    void set_collision_mask_value(int layer_number, bool on);

    // The shape children in child order (disabled ones included).
    std::vector<CollisionShape3D*> shape_nodes() const;
    // Whether at least one enabled shape is in the collision world now.
    bool has_active_shapes() const;

    // The collision world it belongs to while inside a tree (null otherwise).
    PhysicsWorld* world() const { return world_; }

    // Pushes this node's transform into the collision world at once (queries do this
    // for every object at most once per frame and physics step).
    void force_update_transform();

    // --- Used by the physics module ---
    PhysicsObjectImpl& impl_() { return *impl_ptr_; }
    const PhysicsObjectImpl& impl_() const { return *impl_ptr_; }
    void shapes_changed_() {
        shapes_dirty_ = true;
        queue_sync_();
    }
    void world_gone_() {
        world_ = nullptr;
        sync_queued_ = false;
    }
    // Puts it on its world's list of objects to sync (once until synced).
    void queue_sync_();
    void sync_dequeued_() { sync_queued_ = false; }
    std::uint64_t registered_as_ = 0;  // order of joining its world
    // Brings shapes and transform up to date; true when anything changed.
    bool sync_();
    // Sets the global position and syncs; when nothing else changed since the last
    // sync only the origin goes to the collision world.
    void place_synced_(const glm::vec3& global_position);

protected:
    CollisionObject3D(std::string name, Kind kind);
    void enter_tree() override;
    void exit_tree() override;
    void transform_changed(bool local) override;

    PhysicsWorld* world_ = nullptr;

private:
    void rebuild_shapes_();

    Kind kind_;
    std::uint32_t layer_ = 1;
    std::uint32_t mask_ = 1;
    std::unique_ptr<PhysicsObjectImpl> impl_ptr_;
    bool shapes_dirty_ = true;
    bool sync_queued_ = false;
    std::uint64_t synced_version_ = ~0ull;
};

// A body: something that blocks slide movement and that areas notice.
class PhysicsBody3D : public CollisionObject3D {
protected:
    using CollisionObject3D::CollisionObject3D;
};

// A body that never moves by itself (it may still be placed by code).
class StaticBody3D : public PhysicsBody3D {
public:
    explicit StaticBody3D(std::string name = "StaticBody3D");
};

// A trigger volume: while `monitoring`, it reports bodies on its mask entering and
// leaving it, checked once every physics step; each change is reported once.
// A body leaving the tree while inside is reported as leaving at that moment.
class Area3D : public CollisionObject3D {
public:
    explicit Area3D(std::string name = "Area3D");

    bool monitoring() const { return monitoring_; }
    // Turning it off reports every body inside as leaving.
    void set_monitoring(bool on);

    // Bodies inside as of the last check, in the order they entered.
    std::vector<PhysicsBody3D*> overlapping_bodies() const;
    bool overlaps_body(const PhysicsBody3D* body) const;

    Signal<PhysicsBody3D*> body_entered;
    Signal<PhysicsBody3D*> body_exited;

    // --- Used by the physics module ---
    // Replaces the overlap set and reports the changes.
    void update_overlaps_(const std::vector<PhysicsBody3D*>& now_inside);
    // A body left the world while inside.
    void forget_body_(PhysicsBody3D* body);

protected:
    void exit_tree() override;

private:
    std::vector<PhysicsBody3D*> inside_;
    bool monitoring_ = true;
};

}  // namespace virla
