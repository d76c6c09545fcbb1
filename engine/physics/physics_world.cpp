/*
 * Answers rays, shape overlaps, shape sweeps and area checks on top of a Bullet collision world.
 * Worlds sit in one static map keyed by their owner and are found or made through the of()
 * functions. Objects register, get queued when they change, and are written into Bullet by sync(),
 * which queries and area checks reach through auto_sync_ before they read anything. A node under
 * the tree's root drives step_areas for the tree's world and those of its views. A world is erased
 * when its owner leaves, and its destructor detaches the objects still registered.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <unordered_map>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include "engine/physics/bullet_glue.h"
#include "engine/physics/collision_object.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"

namespace virla {

using namespace physics_glue;

// Declaration order matters: the dispatcher, broadphase and world take pointers to parts above
// them, and destruction runs in reverse, so the world goes before what it uses. The null pair
// cache stores no overlapping pairs; contacts are found by explicit tests instead.
struct PhysicsWorldImpl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btNullPairCache pairs;
    btDbvtBroadphase broadphase{&pairs};
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    WeakRef<Node> stepper;
};

namespace {

// Worlds by owner: a tree, or a view with a world of its own.
std::unordered_map<const void*, std::unique_ptr<PhysicsWorld>>& worlds() {
    static std::unordered_map<const void*, std::unique_ptr<PhysicsWorld>> map;
    return map;
}

// Checks the trigger areas at the end of every physics step (it keeps itself last under the root).
class PhysicsStepper : public Node {
public:
    PhysicsStepper() : Node("Physics") {}

protected:
    void physics_process(double) override {
        // The tree's world and those of its views.
        // The tree's world and those of its views (an area's notice may end a view's world).
        std::vector<const void*> owners;
        for (auto& w : worlds())
            if (w.second->tree() == tree()) owners.push_back(w.first);
        // Each world is looked up again by its key, because a notice from an earlier one may have
        // erased it.
        for (const void* o : owners) {
            auto it = worlds().find(o);
            if (it != worlds().end()) it->second->step_areas();
        }
        // Nodes added under the root since the last step sit after this one, so it moves behind
        // them for the next step.
        if (parent() && index() != parent()->child_count() - 1) parent()->move_child(this, parent()->child_count() - 1);
    }
};

// Does nothing until the root is inside the tree; of(tree) calls it on every use, so a stepper
// that could not be made at first is made later.
void ensure_stepper(SceneTree* tree, PhysicsWorldImpl& impl) {
    if (!tree || impl.stepper.valid() || !tree->root() || !tree->root()->is_inside_tree()) return;
    impl.stepper = tree->root()->make_child<PhysicsStepper>();
}

// Objects on the filter whose convex shapes contain the point.
struct PointInside : btBroadphaseAabbCallback {
    Filter filter;
    btVector3 point;
    std::vector<const CollisionObject3D*> inside;

    // Tests a compound child by child, composing transforms on the way down. Only a distance below
    // zero counts as inside, so a point exactly on the surface is outside, and a triangle mesh
    // contains nothing.
    static bool convex_contains(const btCollisionShape* shape, const btTransform& t, const btVector3& p) {
        if (shape->isCompound()) {
            const auto* c = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < c->getNumChildShapes(); ++i)
                if (convex_contains(c->getChildShape(i), t * c->getChildTransform(i), p)) return true;
            return false;
        }
        if (!shape->isConvex()) return false;
        btGjkEpaSolver2::sResults res;
        return btGjkEpaSolver2::SignedDistance(p, 0.0f, static_cast<const btConvexShape*>(shape), t, res) < 0.0f;
    }
    bool process(const btBroadphaseProxy* proxy) override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (filter.pass(o) && convex_contains(o->getCollisionShape(), o->getWorldTransform(), point))
            inside.push_back(owner_of(o));
        return true;
    }
};

struct TempObject {
    std::shared_ptr<btCollisionShape> shape;
    btCollisionObject object;
};

// Gives a query shape a collision object that is never added to the world. Bullet transforms carry
// no scale, so the scale is built into the shape and only rotation and origin go into the
// transform. The object keeps a raw pointer to the shape, which TempObject owns beside it.
bool make_temp(const ShapeQuery& q, TempObject& out) {
    if (!q.shape.is_convex()) return false;
    const Rigid r = split(q.transform);
    out.shape = make_shape(q.shape, r.scale);
    if (!out.shape) return false;
    out.object.setCollisionShape(out.shape.get());
    out.object.setWorldTransform(to_bt(r));
    return true;
}

}  // namespace

// --- Lifetime ---

PhysicsWorld* PhysicsWorld::of(SceneTree* tree) {
    if (!tree) return nullptr;
    auto& map = worlds();
    auto it = map.find(tree);
    if (it != map.end()) {
        ensure_stepper(tree, *it->second->impl_);
        return it->second.get();
    }
    auto world = std::make_unique<PhysicsWorld>(tree);
    PhysicsWorld* raw = world.get();
    map.emplace(tree, std::move(world));
    // The world ends with its tree: the root leaves last.
    const SceneTree* key = tree;
    tree->root()->tree_exiting.connect([key] { worlds().erase(key); });
    ensure_stepper(tree, *raw->impl_);
    return raw;
}

PhysicsWorld* PhysicsWorld::of(Node* node) {
    if (!node || !node->is_inside_tree()) return nullptr;
    SceneTree* tree = node->tree();
    const Node* owner = nullptr;
    // The walk starts at the parent, so a view with its own world belongs to the world around it;
    // only nodes below it use its own.
    for (const Node* a = node->parent(); a && !owner; a = a->parent())
        if (auto* v = dynamic_cast<const SubViewport*>(a); v && v->own_world) owner = a;
    if (!owner) return of(tree);
    auto& map = worlds();
    auto it = map.find(owner);
    if (it != map.end()) return it->second.get();
    PhysicsWorld* raw = map.emplace(owner, std::make_unique<PhysicsWorld>(tree)).first->second.get();
    // This may insert into the same map; raw stays valid because it points at the heap object, not
    // at a map slot.
    of(tree);  // the tree's world keeps the stepper that checks this one's areas too
    // The view's world ends when the view leaves the tree.
    const_cast<Node*>(owner)->tree_exiting.connect_once(owner, [owner] { worlds().erase(owner); });
    return raw;
}

PhysicsWorld* PhysicsWorld::find(const SceneTree* tree) {
    auto& map = worlds();
    auto it = map.find(tree);
    return it == map.end() ? nullptr : it->second.get();
}

PhysicsWorld::PhysicsWorld(SceneTree* tree) : tree_(tree), impl_(std::make_unique<PhysicsWorldImpl>()) {
    // Defers the broadphase's pair search when objects are added or moved; its pairs would only go
    // to the null cache.
    impl_->broadphase.m_deferedcollide = true;
}

PhysicsWorld::~PhysicsWorld() {
    pending_.clear();
    // Objects can outlive the world, so each is taken out of Bullet and then told. The loop walks
    // objects_ itself, so world_gone_ must not call back into unregister_.
    for (auto* o : objects_) {
        auto& I = o->impl_();
        if (I.in_world) impl_->world.removeCollisionObject(&I.object);
        I.in_world = false;
        o->world_gone_();
    }
}

btCollisionWorld& PhysicsWorld::bt() { return impl_->world; }

int PhysicsWorld::object_count() const { return static_cast<int>(objects_.size()); }

// Registering twice has no effect. The rising number records the joining order that sync() sorts
// by, and the dirty mark makes the next query sync even within the same frame.
void PhysicsWorld::register_(CollisionObject3D* object) {
    if (std::find(objects_.begin(), objects_.end(), object) != objects_.end()) return;
    objects_.push_back(object);
    object->registered_as_ = ++next_registration_;
    if (auto* a = dynamic_cast<Area3D*>(object)) areas_.push_back(a);
    object->queue_sync_();
    dirty_ = true;
}

void PhysicsWorld::unregister_(CollisionObject3D* object) {
    auto it = std::find(objects_.begin(), objects_.end(), object);
    if (it == objects_.end()) return;
    objects_.erase(it);
    auto& I = object->impl_();
    if (I.in_world) impl_->world.removeCollisionObject(&I.object);
    I.in_world = false;
    object->shapes_changed_();
    // An entry left in the queue would be dereferenced by the next sync. This runs after
    // shapes_changed_, so anything queued by that call is dropped as well.
    pending_.erase(std::remove(pending_.begin(), pending_.end(), object), pending_.end());
    object->sync_dequeued_();
    if (object->is_area()) {
        areas_.erase(std::remove(areas_.begin(), areas_.end(), object), areas_.end());
    } else if (auto* body = dynamic_cast<PhysicsBody3D*>(object)) {
        // Copy: a notice may change the list.
        std::vector<WeakRef<Area3D>> areas(areas_.begin(), areas_.end());
        // A notice may free the body too; the remaining areas are then skipped instead of being
        // given a dangling pointer.
        WeakRef<PhysicsBody3D> alive(body);
        for (auto& a : areas)
            if (a.valid() && alive.valid()) a->forget_body_(body);
    }
}

// One shared layer bit is enough: layer 4 passes mask 6 (4 & 6 = 4) but not mask 3 (4 & 3 = 0).
// The kind is checked next, then the exclude list.
bool PhysicsWorld::accepts(const CollisionObject3D* other, std::uint32_t mask, bool bodies, bool areas,
                           const std::vector<const CollisionObject3D*>& exclude) {
    if (!other || (other->collision_layer() & mask) == 0) return false;
    if (other->is_area() ? !areas : !bodies) return false;
    return std::find(exclude.begin(), exclude.end(), other) == exclude.end();
}

// --- Sync ---

void PhysicsWorld::sync() {
    // Only the objects that changed since the last sync can differ from the collision
    // world; they go in the order they joined, as a walk over every object would.
    syncing_.swap(pending_);
    if (syncing_.size() > 1)
        std::sort(syncing_.begin(), syncing_.end(),
                  [](const CollisionObject3D* a, const CollisionObject3D* b) { return a->registered_as_ < b->registered_as_; });
    // queue_sync_ writes to pending_, not to this list, so an object queued during the loop waits
    // for the next sync and the iterators stay valid.
    for (CollisionObject3D* o : syncing_) {
        o->sync_dequeued_();
        o->sync_();
    }
    syncing_.clear();
    dirty_ = false;
    if (tree_) {
        synced_frame_ = tree_->frame_count();
        synced_step_ = tree_->physics_frame_count();
    }
}

// Both counters start at the largest value, so the first query syncs. After a sync at frame 10,
// step 20, later queries reuse it until a counter moves or dirty_ is set. The world's queue_sync_
// does not set dirty_ itself, so a caller needing a change seen sooner must mark the world or call
// sync().
void PhysicsWorld::auto_sync_() {
    if (dirty_ || !tree_ || synced_frame_ != tree_->frame_count() || synced_step_ != tree_->physics_frame_count())
        sync();
}

// --- Queries ---

std::optional<RayHit> PhysicsWorld::intersect_ray(const RayQuery& q) {
    auto_sync_();
    Filter base;
    base.mask = q.collision_mask;
    base.bodies = q.collide_with_bodies;
    base.areas = q.collide_with_areas;
    base.exclude = &q.exclude;

    // Shapes around the start: hit at once, or passed through.
    PointInside inside;
    inside.filter = base;
    inside.point = to_bt(q.from);
    // The tiny box only picks candidates; PointInside makes the exact test on each.
    impl_->broadphase.aabbTest(inside.point - btVector3(1e-4f, 1e-4f, 1e-4f), inside.point + btVector3(1e-4f, 1e-4f, 1e-4f),
                               inside);
    // The collider is the first one the broadphase reported, not a nearest one. Normal and shape
    // index keep their defaults.
    if (!inside.inside.empty() && q.hit_from_inside) {
        RayHit hit;
        hit.position = q.from;
        hit.collider = const_cast<CollisionObject3D*>(inside.inside.front());
        return hit;
    }
    // Tested after the inside check, so a ray of zero length can still report a shape around its
    // start.
    if (q.from == q.to) return std::nullopt;

    RayCallback cb;
    cb.filter = base;
    // The filter keeps a pointer to this local list, which has to live until rayTest returns.
    cb.filter.skip = &inside.inside;
    impl_->world.rayTest(to_bt(q.from), to_bt(q.to), cb);
    if (!cb.hasHit()) return std::nullopt;
    RayHit hit;
    // From z = 0 to z = 10, a fraction of 0.25 gives z = 2.5.
    hit.position = q.from + (q.to - q.from) * cb.m_closestHitFraction;
    glm::vec3 n = to_glm(cb.normal);
    // A normal pointing along the ray, as from the back of a triangle, is turned to face the
    // start.
    if (glm::dot(n, q.to - q.from) > 0.0f) n = -n;
    const float len = glm::length(n);
    hit.normal = len > 1e-8f ? n / len : glm::vec3(0.0f);
    hit.collider = owner_of(cb.m_collisionObject);
    const auto& children = hit.collider->impl_().children;
    // cb.shape is a position among the built children; their index field maps it to the collider's
    // own numbering. A position outside the list gives 0.
    hit.shape = cb.shape >= 0 && cb.shape < static_cast<int>(children.size()) ? children[cb.shape].index : 0;
    return hit;
}

std::vector<CollisionObject3D*> PhysicsWorld::intersect_shape(const ShapeQuery& q, int max_results) {
    auto_sync_();
    TempObject temp;
    // Rejecting limits of zero or less here also keeps the unsigned conversion below from turning
    // a negative one into a huge limit.
    if (max_results <= 0 || !make_temp(q, temp)) return {};
    ContactCollector cb;
    cb.filter.mask = q.collision_mask;
    cb.filter.bodies = q.collide_with_bodies;
    cb.filter.areas = q.collide_with_areas;
    cb.filter.exclude = &q.exclude;
    cb.limit = static_cast<std::size_t>(max_results);
    impl_->world.contactTest(&temp.object, cb);
    return cb.found;
}

std::optional<ShapeCastHit> PhysicsWorld::cast_shape(const ShapeQuery& q) {
    auto_sync_();
    TempObject temp;
    if (!make_temp(q, temp)) return std::nullopt;
    Filter base;
    base.mask = q.collision_mask;
    base.bodies = q.collide_with_bodies;
    base.areas = q.collide_with_areas;
    base.exclude = &q.exclude;

    // Overlap at the start is settled before the sweep and before the motion is looked at, so a
    // shape that does not move can still report a hit at fraction 0.
    ContactCollector start;
    start.filter = base;
    start.limit = 1;
    impl_->world.contactTest(&temp.object, start);
    const Rigid r = split(q.transform);
    if (!start.found.empty()) {
        ShapeCastHit hit;
        hit.fraction = 0.0f;
        hit.position = r.origin;
        hit.collider = start.found.front();
        return hit;
    }
    // Squared length: motions shorter than about 1e-6 count as none.
    if (glm::dot(q.motion, q.motion) < 1e-12f) return std::nullopt;
    SweepCallback cb;
    cb.filter = base;
    btTransform from = to_bt(r);
    btTransform to = from;
    to.setOrigin(from.getOrigin() + to_bt(q.motion));
    // The cast relies on make_temp having refused the kinds that are not convex. Both transforms
    // share one rotation, so the shape slides without turning.
    impl_->world.convexSweepTest(static_cast<const btConvexShape*>(temp.shape.get()), from, to, cb);
    if (!cb.hit) return std::nullopt;
    ShapeCastHit hit;
    hit.fraction = cb.m_closestHitFraction;
    // This is the contact point, whereas the overlap case above returns the shape's own origin.
    hit.position = to_glm(cb.point);
    glm::vec3 n = to_glm(cb.normal);
    if (glm::dot(n, q.motion) > 0.0f) n = -n;
    const float len = glm::length(n);
    hit.normal = len > 1e-8f ? n / len : glm::vec3(0.0f);
    hit.collider = owner_of(cb.hit);
    return hit;
}

// --- Areas ---

void PhysicsWorld::step_areas() {
    auto_sync_();
    struct Result {
        WeakRef<Area3D> area;
        std::vector<WeakRef<PhysicsBody3D>> bodies;
    };
    std::vector<Result> results;
    results.reserve(areas_.size());
    for (Area3D* a : areas_) {
        Result r;
        r.area = a;
        // An area that is not monitoring or has no active shapes still gets a result with no
        // bodies, so update_overlaps_ runs for it with an empty list.
        if (a->monitoring() && a->has_active_shapes()) {
            ContactCollector cb;
            cb.filter.mask = a->collision_mask();
            cb.filter.bodies = true;
            cb.filter.areas = false;
            cb.filter.self = a;
            cb.limit = 1024;
            impl_->world.contactTest(&a->impl_().object, cb);
            // The downcast depends on the filter above leaving areas out.
            for (auto* o : cb.found) r.bodies.emplace_back(static_cast<PhysicsBody3D*>(o));
        }
        results.push_back(std::move(r));
    }
    // Notices run after every area was checked: handlers may move or free things.
    for (auto& r : results) {
        // An earlier handler may have freed or removed this area, or moved a body to another
        // world. The loop reads only local data and compares this as a pointer, so keep members
        // out of it: a notice may end this world.
        if (!r.area.valid() || !r.area->is_inside_tree()) continue;
        std::vector<PhysicsBody3D*> now;
        for (auto& b : r.bodies)
            if (b.valid() && b->world() == this) now.push_back(b.get());
        r.area->update_overlaps_(now);
    }
}

}  // namespace virla
