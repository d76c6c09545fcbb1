/*
 * Mirrors scene nodes into Bullet collision objects and turns overlap results into enter and exit
 * signals. A change to a shape node or to an object's transform puts the owning object on its
 * world's sync queue instead of touching Bullet at once. sync_ then picks the cheapest sufficient
 * update: nothing, a new transform, or a full rebuild of the shapes. Areas sit on the same base
 * and add a set of bodies inside, which is compared with a fresh list to find what to report.
 */
#include "engine/physics/collision_object.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/bullet_glue.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_tree.h"

namespace virla {

using namespace physics_glue;

// --- CollisionShape3D ---

CollisionShape3D::CollisionShape3D(std::string name, Shape3D shape) : Node3D(std::move(name)), shape_(std::move(shape)) {
    set_no_frame_callbacks(typeid(CollisionShape3D));
    set_notify_transform(true);
}

// Its own placement is part of its owner's shapes; the owner's moves reach the owner itself.
void CollisionShape3D::transform_changed(bool local) {
    if (!local) return;
    if (auto* o = owner_object()) o->queue_sync_();
}

void CollisionShape3D::set_shape(Shape3D shape) {
    shape_ = std::move(shape);
    notify_owner_();
}

void CollisionShape3D::set_disabled(bool disabled) {
    if (disabled_ == disabled) return;
    disabled_ = disabled;
    notify_owner_();
}

CollisionObject3D* CollisionShape3D::owner_object() const { return dynamic_cast<CollisionObject3D*>(parent()); }

void CollisionShape3D::enter_tree() { notify_owner_(); }
void CollisionShape3D::exit_tree() { notify_owner_(); }

void CollisionShape3D::notify_owner_() {
    if (auto* o = owner_object()) {
        o->shapes_changed_();
        if (o->world()) o->world()->mark_dirty_();
    }
}

// --- CollisionObject3D ---

CollisionObject3D::CollisionObject3D(std::string name, Kind kind)
    : Node3D(std::move(name)), kind_(kind), impl_ptr_(std::make_unique<PhysicsObjectImpl>()) {
    auto& o = impl_ptr_->object;
    o.setUserPointer(this);
    // Keeps Bullet from putting the object to sleep; the kind flags below do not affect this.
    o.setActivationState(DISABLE_DEACTIVATION);
    if (kind == Kind::STATIC) o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    if (kind == Kind::CHARACTER) o.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
    if (kind == Kind::AREA) o.setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
    set_notify_transform(true);
}

void CollisionObject3D::transform_changed(bool) { queue_sync_(); }

void CollisionObject3D::queue_sync_() {
    // The flag stays set until sync_dequeued_ or world_gone_ clears it, so ten moves between two
    // syncs make one queue entry.
    if (sync_queued_ || !world_) return;
    sync_queued_ = true;
    world_->queue_sync_(this);
}

CollisionObject3D::~CollisionObject3D() {
    if (world_) world_->unregister_(this);
}

// Layer n is bit n - 1, so layer 3 tests the bit of value 4. The range test comes first because
// shifting by a negative count or by 32 or more is undefined.
bool CollisionObject3D::collision_layer_value(int n) const { return n >= 1 && n <= 32 && (layer_ >> (n - 1)) & 1u; }
bool CollisionObject3D::collision_mask_value(int n) const { return n >= 1 && n <= 32 && (mask_ >> (n - 1)) & 1u; }

void CollisionObject3D::set_collision_layer_value(int n, bool on) {
    if (n < 1 || n > 32) return;
    const std::uint32_t bit = 1u << (n - 1);
    layer_ = on ? (layer_ | bit) : (layer_ & ~bit);
}

void CollisionObject3D::set_collision_mask_value(int n, bool on) {
    if (n < 1 || n > 32) return;
    const std::uint32_t bit = 1u << (n - 1);
    mask_ = on ? (mask_ | bit) : (mask_ & ~bit);
}

std::vector<CollisionShape3D*> CollisionObject3D::shape_nodes() const {
    std::vector<CollisionShape3D*> out;
    for (const auto& c : children())
        if (auto* s = dynamic_cast<CollisionShape3D*>(c.get())) out.push_back(s);
    return out;
}

bool CollisionObject3D::has_active_shapes() const { return impl_ptr_->in_world; }

void CollisionObject3D::enter_tree() {
    world_ = PhysicsWorld::of(static_cast<Node*>(this));
    // Without this, sync_ could find an unchanged transform version on re-entry and never add the
    // object to the new world.
    shapes_dirty_ = true;
    if (world_) world_->register_(this);
}

void CollisionObject3D::exit_tree() {
    if (world_) world_->unregister_(this);
    world_ = nullptr;
}

void CollisionObject3D::force_update_transform() { sync_(); }

bool CollisionObject3D::sync_() {
    auto& I = *impl_ptr_;
    // Moving a shape node queues its owner but leaves shapes_dirty_ alone, so comparing the stored
    // local placements is what detects such a move.
    bool rebuild = shapes_dirty_;
    if (!rebuild)
        for (const auto& c : I.children)
            if (c.node->position() != c.position || c.node->quaternion() != c.rotation || c.node->scale() != c.scale) {
                rebuild = true;
                break;
            }
    if (rebuild) {
        rebuild_shapes_();
        return true;
    }
    if (synced_version_ == transform_version()) return false;
    synced_version_ = transform_version();
    const Rigid r = split(global_transform());
    // Scale is baked into the shapes and a rigid transform cannot carry it. Going from (1, 1, 1)
    // to (1, 2, 1) rebuilds, while a difference of up to 1e-5 per axis counts as rounding. The
    // comparison is with the scale last built, so small drifts cannot add up unnoticed.
    if (glm::any(glm::greaterThan(glm::abs(r.scale - I.built_scale), glm::vec3(1e-5f)))) {
        rebuild_shapes_();
        return true;
    }
    I.object.setWorldTransform(to_bt(r));
    // The broadphase keeps its own box for the object; without this refresh, queries would look
    // for it at the old place.
    if (I.in_world && world_) world_->bt().updateSingleAabb(&I.object);
    return true;
}

void CollisionObject3D::place_synced_(const glm::vec3& pos) {
    auto& I = *impl_ptr_;
    // Must be worked out before set_global_position, which changes the transform and with it the
    // version compared here.
    bool fresh = !shapes_dirty_ && synced_version_ == transform_version();
    for (const auto& c : I.children)
        if (c.node->position() != c.position || c.node->quaternion() != c.rotation || c.node->scale() != c.scale)
            fresh = false;
    set_global_position(pos);
    if (!fresh) {
        sync_();
        return;
    }
    // Same parent and local basis: the rotation and scale are those of the last sync.
    synced_version_ = transform_version();
    btTransform t = I.object.getWorldTransform();
    t.setOrigin(to_bt(glm::vec3(global_transform()[3])));
    I.object.setWorldTransform(t);
    if (I.in_world && world_) world_->bt().updateSingleAabb(&I.object);
}

// Takes the object out of Bullet, builds the shapes anew from the direct children and adds it
// back. Bullet refers to shapes by raw pointer, so the object leaves the world and drops its shape
// before children and compound free them. Clearing the dirty state up front means an object
// without usable shapes also counts as synced.
void CollisionObject3D::rebuild_shapes_() {
    auto& I = *impl_ptr_;
    if (I.in_world && world_) world_->bt().removeCollisionObject(&I.object);
    I.in_world = false;
    I.object.setCollisionShape(nullptr);
    I.children.clear();
    I.compound.reset();
    shapes_dirty_ = false;
    synced_version_ = transform_version();

    const Rigid r = split(global_transform());
    I.built_scale = r.scale;
    int index = 0;
    for (const auto& c : children()) {
        auto* s = dynamic_cast<CollisionShape3D*>(c.get());
        if (!s) continue;
        // Counts disabled and empty shapes too, so the index matches shape_nodes(): with the
        // second of three disabled, the children get 0 and 2.
        const int my_index = index++;
        if (s->disabled() || s->shape().kind() == ShapeKind::NONE) continue;
        PhysicsObjectImpl::Child child;
        child.shape = make_shape(s->shape(), r.scale * s->scale());
        if (!child.shape) continue;
        child.index = my_index;
        child.node = s;
        child.position = s->position();
        child.rotation = s->quaternion();
        child.scale = s->scale();
        Rigid local;
        // The owner's scale has to stretch the offset by hand: a shape at (1, 0, 0) under an owner
        // scaled by 2 sits at (2, 0, 0).
        local.origin = s->position() * r.scale;
        local.rotation = s->quaternion();
        child.local = to_bt(local);
        I.children.push_back(std::move(child));
    }
    // With nothing to collide, the object stays out of the world and has_active_shapes() is false.
    if (I.children.empty()) return;
    const auto& first = I.children.front();
    // A single unmoved, unrotated shape is used directly, sparing the compound. Its scale need not
    // be checked, being already part of the shape.
    const bool identity = I.children.size() == 1 && first.position == glm::vec3(0.0f) &&
                          first.rotation == glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    if (identity) {
        I.object.setCollisionShape(first.shape.get());
    } else {
        I.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(I.children.size()));
        for (auto& c : I.children) I.compound->addChildShape(c.local, c.shape.get());
        I.object.setCollisionShape(I.compound.get());
    }
    // Set before adding, since Bullet computes the broadphase box from the transform at that
    // moment.
    I.object.setWorldTransform(to_bt(r));
    if (world_) {
        // Bullet's own filter lets every pair through, so a change of layer or mask needs no
        // re-adding.
        world_->bt().addCollisionObject(&I.object, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
        I.in_world = true;
    }
}

// --- StaticBody3D ---

StaticBody3D::StaticBody3D(std::string name) : PhysicsBody3D(std::move(name), Kind::STATIC) {}

// --- Area3D ---

Area3D::Area3D(std::string name) : CollisionObject3D(std::move(name), Kind::AREA) {}

void Area3D::set_monitoring(bool on) {
    if (monitoring_ == on) return;
    monitoring_ = on;
    // An empty list makes everybody inside count as having left. Turning monitoring on reports
    // nothing here; bodies appear with the next update.
    if (!on) update_overlaps_({});
}

std::vector<PhysicsBody3D*> Area3D::overlapping_bodies() const { return inside_; }

bool Area3D::overlaps_body(const PhysicsBody3D* body) const {
    return std::find(inside_.begin(), inside_.end(), body) != inside_.end();
}

// With A and B inside and a new list of B and C, the set first shrinks to B, A is reported as
// leaving, then C is added and reported. The loops that emit run over local lists, so handlers may
// change inside_ meanwhile.
void Area3D::update_overlaps_(const std::vector<PhysicsBody3D*>& now_inside) {
    std::vector<WeakRef<PhysicsBody3D>> entered, exited;
    std::vector<PhysicsBody3D*> kept;
    for (auto* b : inside_) {
        if (std::find(now_inside.begin(), now_inside.end(), b) != now_inside.end())
            kept.push_back(b);
        else
            exited.emplace_back(b);
    }
    for (auto* b : now_inside)
        if (std::find(inside_.begin(), inside_.end(), b) == inside_.end()) entered.emplace_back(b);
    inside_ = std::move(kept);
    // Handlers may free things: check both ends before every notice. A body counts
    // as inside from its own notice on, so one gone before it is never reported.
    WeakRef<Area3D> self(this);
    for (auto& b : exited) {
        if (!self.valid()) return;
        if (b.valid()) body_exited.emit(b.get());
    }
    for (auto& b : entered) {
        // A handler may have switched monitoring off, which already emptied the set; going on
        // would put bodies back into it.
        if (!self.valid() || !monitoring_) return;
        if (!b.valid() || b->world() != world()) continue;
        inside_.push_back(b.get());
        body_entered.emit(b.get());
    }
}

void Area3D::forget_body_(PhysicsBody3D* body) {
    auto it = std::find(inside_.begin(), inside_.end(), body);
    if (it == inside_.end()) return;
    // Erased before the signal, so handlers no longer see the body in the overlap set.
    inside_.erase(it);
    body_exited.emit(body);
}

void Area3D::exit_tree() {
    // An area leaving the tree drops its set silently, without body_exited for the bodies inside.
    inside_.clear();
    CollisionObject3D::exit_tree();
}

}  // namespace virla
