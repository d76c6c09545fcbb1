/*
 * Moves a character through the collision world by sweeping its convex shapes and working out
 * where it stops, slides, steps up or settles on the ground. `move_and_slide` synchronises with
 * the world, gathers the neighbours, pushes the body out of overlaps, then sweeps and slides in a
 * loop and may snap to the floor at the end. The neighbour list and its box are shared by the
 * sweep, recovery and gap queries, which go back to a full world query when their box is not
 * covered. The working position is a local value passed from step to step, and `place_synced_`
 * stores the final one. `move_and_collide` makes a single sweep without sliding.
 */
#include "engine/physics/character_body.h"

#include <algorithm>
#include <cmath>

#include <glm/vector_relational.hpp>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include "engine/physics/bullet_glue.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_tree.h"

namespace virla {

using namespace physics_glue;

namespace {

constexpr int RECOVER_STEPS = 4;
// Motions shorter than this count as none; it is compared squared to spare a square root.
constexpr float MIN_MOTION = 1e-6f;

// Removes the part of `v` along `up`. That holds only for an `up` of length 1, hence the
// `normalized_or` calls on `up_direction`.
glm::vec3 flat(const glm::vec3& v, const glm::vec3& up) { return v - up * glm::dot(v, up); }

glm::vec3 normalized_or(const glm::vec3& v, const glm::vec3& fallback) {
    const float l = glm::length(v);
    return l > 1e-6f ? v / l : fallback;
}

// Lowest point along `up` and the middle of the shape's box, relative to the origin.
void extent(const btCollisionObject& o, const glm::vec3& up, float& bottom, glm::vec3& middle) {
    btVector3 lo, hi;
    // The rotation is kept and the origin zeroed, so both results are offsets to be added to
    // whatever position is being tried.
    btTransform t = o.getWorldTransform();
    t.setOrigin(btVector3(0, 0, 0));
    o.getCollisionShape()->getAabb(t, lo, hi);
    bottom = 1e30f;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of `i` choose the corner: 5 takes high x, low y and high z. For a box
        // from -0.9 to 0.9 in y and `up` along y, `bottom` ends at -0.9.
        const glm::vec3 c((i & 1) ? hi.x() : lo.x(), (i & 2) ? hi.y() : lo.y(), (i & 4) ? hi.z() : lo.z());
        bottom = std::min(bottom, glm::dot(c, up));
    }
    middle = to_glm((lo + hi) * 0.5f);
}

// The gap from a convex shape down to the upward face of a box, when the shape's
// lowest point lies above the inside of that face: then nothing of the box is nearer.
bool above_box_face(const btConvexShape* shape, const btTransform& at, const btCollisionShape* other,
                    const btTransform& box_at, const btVector3& up, float& gap, btVector3& normal) {
    if (other->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
    const btVector3 half = static_cast<const btBoxShape*>(other)->getHalfExtentsWithMargin();
    const btMatrix3x3& basis = box_at.getBasis();
    const btVector3 local_up = basis.transpose() * up;
    const int k = local_up.absolute().maxAxis();
    // The box axis nearest to `up` must lie within about 0.8 degrees of it (cosine 0.9999). For a
    // more tilted box the caller measures the gap the general way.
    if (std::abs(local_up[k]) < 1.0f - 1e-4f) return false;
    const float sign = local_up[k] > 0.0f ? 1.0f : -1.0f;
    normal = basis.getColumn(k) * sign;
    // The support point is asked for in the shape's own frame, so the direction is turned into it
    // and the answer is brought back to world space.
    const btVector3 lowest = at(shape->localGetSupportingVertex(at.getBasis().transpose() * -normal));
    const btVector3 local = box_at.invXform(lowest);
    for (int j = 0; j < 3; ++j)
        if (j != k && !(std::abs(local[j]) < half[j])) return false;
    // `sign` makes the formula work for either face of the axis: with a half size of 0.5, a local
    // height of 0.53 on the upper face or -0.53 on the lower one both give 0.03. Touching or sunk
    // shapes fail the test below, and then `gap` is not to be used.
    gap = local[k] * sign - half[k];
    return gap > 0.0f;
}

// Whether the broadphase leaf of `o` meets the box, as the broadphase tests it.
bool leaf_meets(const btCollisionObject* o, const btVector3& lo, const btVector3& hi) {
    // The cast relies on the world using Bullet's dynamic tree broadphase. An object without a
    // proxy is in no broadphase and meets nothing.
    const auto* proxy = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle());
    if (!proxy || !proxy->leaf) return false;
    return Intersect(proxy->leaf->volume, btDbvtVolume::FromMM(lo, hi));
}

}  // namespace

void CharacterBody3D::gather_(const glm::vec3& pos, float reach) {
    auto& I = impl_();
    // The list counts as invalid until both it and its box are complete, so `covers_` cannot match
    // new neighbours with an old box.
    near_valid_ = false;
    near_.clear();
    struct All : btBroadphaseAabbCallback {
        Filter filter;
        std::vector<const btCollisionObject*>* out = nullptr;
        bool process(const btBroadphaseProxy* proxy) override {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            // The filter's defaults let bodies through and leave areas out, so areas do not block
            // the character.
            if (filter.pass(o)) out->push_back(o);
            return true;
        }
    };
    btTransform body = I.object.getWorldTransform();
    body.setOrigin(to_bt(pos));
    btVector3 lo, hi;
    I.object.getCollisionShape()->getAabb(body, lo, hi);
    const btVector3 pad(reach, reach, reach);
    lo -= pad;
    hi += pad;
    All all;
    all.filter.mask = collision_mask();
    all.filter.self = this;
    all.out = &near_;
    world_->bt().getBroadphase()->aabbTest(lo, hi, all);
    // The padded box is the one remembered, as that is the region the list is complete for.
    near_lo_ = to_glm(lo);
    near_hi_ = to_glm(hi);
    near_valid_ = true;
}

// A query box must lie wholly inside the gathered one. If it stuck out on a single axis, an object
// there could be absent from `near_` and be passed through.
bool CharacterBody3D::covers_(const glm::vec3& lo, const glm::vec3& hi) const {
    return near_valid_ && glm::all(glm::greaterThanEqual(lo, near_lo_)) && glm::all(glm::lessThanEqual(hi, near_hi_));
}

CharacterBody3D::CharacterBody3D(std::string name) : PhysicsBody3D(std::move(name), Kind::CHARACTER) {}

std::optional<KinematicCollision> CharacterBody3D::last_slide_collision() const {
    if (collisions_.empty()) return std::nullopt;
    return collisions_.back();
}

bool CharacterBody3D::sweep_(const glm::vec3& from, const glm::vec3& motion, Sweep& hit) {
    auto& I = impl_();
    // False means a free path, and `hit` is left as it was. It is also the answer for a body
    // outside the world and for a motion too short to matter.
    if (!world_ || !I.in_world || glm::dot(motion, motion) < MIN_MOTION * MIN_MOTION) return false;
    SweepCallback cb;
    cb.filter.mask = collision_mask();
    cb.filter.self = this;
    btTransform body = I.object.getWorldTransform();
    // The sweep starts from `from`, not from where the Bullet object stands, so trial positions
    // can be tested without moving it. The rotation is the object's own.
    body.setOrigin(to_bt(from));
    const btVector3 m = to_bt(motion);
    for (const auto& c : I.children) {
        // Bullet sweeps convex shapes only, so other pieces take no part in the motion.
        if (!c.shape->isConvex()) continue;
        const auto* shape = static_cast<const btConvexShape*>(c.shape.get());
        const btTransform a = body * c.local;
        btTransform b = a;
        b.setOrigin(a.getOrigin() + m);
        btVector3 lo, hi, lo2, hi2;
        shape->getAabb(a, lo, hi);
        shape->getAabb(b, lo2, hi2);
        // The union of the start and end boxes holds the whole path, since the piece moves in a
        // straight line without turning.
        lo.setMin(lo2);
        hi.setMax(hi2);
        if (!covers_(to_glm(lo), to_glm(hi))) {
            world_->bt().convexSweepTest(shape, a, b, cb);
            continue;
        }
        // The broadphase's own sweep visits these in the same order.
        for (const btCollisionObject* o : near_) {
            // One callback serves all the pieces, so a later one counts only if it hits earlier in
            // the motion. At fraction 0 nothing can be nearer and the rest is skipped.
            if (cb.m_closestHitFraction == 0.0f) break;
            if (!leaf_meets(o, lo, hi)) continue;
            btCollisionWorld::objectQuerySingle(shape, a, b, const_cast<btCollisionObject*>(o), o->getCollisionShape(),
                                                o->getWorldTransform(), cb, 0.0f);
        }
    }
    if (!cb.hit) return false;
    hit.fraction = cb.m_closestHitFraction;
    glm::vec3 n = to_glm(cb.normal);
    // The normal is made to face against the motion, because callers push the body along it to get
    // clear. A zero normal is replaced by the reverse of the motion.
    if (glm::dot(n, motion) > 0.0f) n = -n;
    hit.normal = normalized_or(n, -glm::normalize(motion));
    hit.point = to_glm(cb.point);
    hit.collider = owner_of(cb.hit);
    return true;
}

// Pushes the body out of whatever it has sunk into (moved bodies, teleports).
void CharacterBody3D::recover_(glm::vec3& pos) {
    // Each round removes the deepest overlap and measures again, since one push may cure or cause
    // others, as in a corner. After the last round any overlap left simply stays.
    auto& I = impl_();
    struct Deepest : ContactCollector {
        const btCollisionObject* me = nullptr;
        float depth = 0.0f;
        btVector3 push{0, 0, 0};
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                                 const btCollisionObjectWrapper* b, int, int) override {
            const float d = cp.getDistance();
            // Distances are negative in an overlap, so only a contact deeper than the deepest so
            // far goes on.
            if (d >= -depth) return 0;
            const bool mine_a = a->getCollisionObject() == me;
            if (!mine_a && b->getCollisionObject() != me) return 0;
            if (!filter.pass(mine_a ? b->getCollisionObject() : a->getCollisionObject())) return 0;
            depth = -d;
            // Bullet's normal points from B towards A. It pushes the body out as it stands when
            // the body is A, and has to be turned round when it is B.
            push = mine_a ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
            return 0;
        }
    };
    for (int i = 0; i < RECOVER_STEPS; ++i) {
        btTransform t = I.object.getWorldTransform();
        t.setOrigin(to_bt(pos));
        // Contact tests use the object's stored transform, so the object itself is moved to the
        // trial position. It stays there until something places it again.
        I.object.setWorldTransform(t);
        Deepest cb;
        cb.me = &I.object;
        cb.filter.mask = collision_mask();
        cb.filter.self = this;
        // Starting above zero makes overlaps up to 1e-4 count as none, which also ends the loop
        // below.
        cb.depth = 1e-4f;
        btVector3 lo, hi;
        I.object.getCollisionShape()->getAabb(t, lo, hi);
        // A push may carry the body out of the gathered box, so coverage is checked again in each
        // round.
        if (covers_(to_glm(lo), to_glm(hi))) {
            for (const btCollisionObject* o : near_)
                if (leaf_meets(o, lo, hi)) world_->bt().contactPairTest(&I.object, const_cast<btCollisionObject*>(o), cb);
        } else {
            world_->bt().contactTest(&I.object, cb);
        }
        if (cb.depth <= 1e-4f) break;
        // With a depth of 0.03 and a margin of 0.001 the body moves 0.031, which leaves it a
        // margin clear of the surface.
        pos += to_glm(cb.push) * (cb.depth + safe_margin);
    }
}

CharacterBody3D::Surface CharacterBody3D::classify_(const glm::vec3& n) const {
    const glm::vec3 up = normalized_or(up_direction, glm::vec3(0, 1, 0));
    const float c = glm::dot(n, up);
    // The small slack keeps a slope of exactly the maximum angle walkable despite rounding. At 45
    // degrees the limit is about 0.707: a slope of 30 degrees (0.866) is floor, one of 60 (0.5) is
    // a wall.
    const float limit = std::cos(floor_max_angle) - 1e-4f;
    if (c >= limit) return Surface::FLOOR;
    if (c <= -limit) return Surface::CEILING;
    return Surface::WALL;
}

// Resting on an edge: whether the face just past the contact (away from the body's
// middle) is walkable ground.
bool CharacterBody3D::walkable_below_(const glm::vec3& contact, const glm::vec3& center) {
    const glm::vec3 up = normalized_or(up_direction, glm::vec3(0, 1, 0));
    const glm::vec3 h = flat(contact - center, up);
    // A contact straight below or above the middle gives no direction to look in.
    if (glm::dot(h, h) < 1e-8f) return false;
    const glm::vec3 probe = contact + glm::normalize(h) * 0.02f;
    RayCallback cb;
    cb.filter.mask = collision_mask();
    cb.filter.self = this;
    // The ray runs from 0.05 above the probe to 0.05 below it, so a face further down is a ledge's
    // drop and not ground.
    world_->bt().rayTest(to_bt(probe + up * 0.05f), to_bt(probe - up * 0.05f), cb);
    if (!cb.hasHit()) return false;
    glm::vec3 n = to_glm(cb.normal);
    // Turned upwards, so a face hit from its back is judged by its slope alone.
    if (glm::dot(n, up) < 0.0f) n = -n;
    return classify_(normalized_or(n, up)) == Surface::FLOOR;
}

// Tries the step as three sweeps: up, ahead by the motion left, and down again. `pos` and the
// floor state change only when all of it succeeds, so after false the caller can treat the hit as
// a plain wall.
bool CharacterBody3D::try_step_(glm::vec3& pos, const glm::vec3& rest, const glm::vec3& up, const glm::vec3& wall) {
    const glm::vec3 ahead = flat(rest, up);
    if (max_step_height <= 0.0f || glm::dot(ahead, ahead) < 1e-10f) return false;
    // Horizontal direction into the wall; when the wall's normal has no horizontal part, the
    // direction of travel serves.
    const glm::vec3 into = -normalized_or(flat(wall, up), -glm::normalize(ahead));
    float bottom;
    glm::vec3 middle;
    extent(impl_().object, up, bottom, middle);
    const float foot = glm::dot(pos, up) + bottom;

    Sweep s;
    float lift = max_step_height;
    // A ceiling limits the lift: a step of 0.3 stopped at half way with a margin of 0.001 leaves
    // 0.149.
    if (sweep_(pos, up * lift, s)) lift = std::max(0.0f, lift * s.fraction - safe_margin);
    if (lift < 1e-3f) return false;
    const glm::vec3 raised = pos + up * lift;

    glm::vec3 moved = raised + ahead;
    if (sweep_(raised, ahead, s)) moved = raised + ahead * s.fraction + s.normal * safe_margin;
    // Raised, it must get past the face that stopped it; else it is a wall.
    if (glm::dot(moved - raised, into) <= 2.0f * safe_margin) return false;
    // The way down is a little longer than the way up, to reach ground again from a body that
    // hovers a margin above it.
    const float drop = lift + 4.0f * safe_margin;
    if (!sweep_(moved, -up * drop, s)) return false;
    // Measured from the contact point and not from how far the body sank, because a rounded shape
    // can touch a step's edge with its side.
    const float rise = glm::dot(s.point, up) - foot;
    if (rise > max_step_height + 0.01f) return false;
    const bool floor = classify_(s.normal) == Surface::FLOOR;
    // On the edge of a step the contact normal leans and may class as a wall, so the face beyond
    // the edge is asked instead.
    if (!floor && !walkable_below_(s.point, moved + middle)) return false;
    pos = moved - up * (drop * s.fraction) + up * safe_margin;
    on_floor_ = true;
    // An edge's leaning normal says nothing about the ground on top, so `up` stands in for it.
    floor_normal_ = floor ? s.normal : up;
    return true;
}

// The smallest gap between the body at `pos` and what its mask sees within `pad`,
// measured piece by piece, with the normal on the other piece. False when it cannot
// tell: a piece that is not convex, or too many neighbours.
bool CharacterBody3D::nearest_(const glm::vec3& pos, float pad_length, float& best, glm::vec3& normal_out) {
    auto& I = impl_();
    // When there is nothing near, the function returns true with this huge value and a zero
    // normal, so callers must check `best` against their own limit.
    best = 1e30f;
    if (I.children.empty()) return false;
    for (const auto& c : I.children)
        if (!c.shape->isConvex()) return false;
    btTransform body = I.object.getWorldTransform();
    body.setOrigin(to_bt(pos));
    const glm::vec3 up = normalized_or(up_direction, glm::vec3(0, 1, 0));

    struct Near : btBroadphaseAabbCallback {
        const Filter* filter = nullptr;
        const btCollisionObject* list[8];
        int count = 0;
        bool overflow = false;
        bool process(const btBroadphaseProxy* proxy) override {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            // Objects the filter rejects are passed over without using up a place in the list.
            if (!filter->pass(o)) return true;
            if (count == 8) {
                overflow = true;
                return false;
            }
            list[count++] = o;
            return true;
        }
    };
    Filter filter;
    filter.mask = collision_mask();
    filter.self = this;
    btVector3 lo, hi;
    I.object.getCollisionShape()->getAabb(body, lo, hi);
    const btVector3 pad(pad_length, pad_length, pad_length);
    Near near;
    near.filter = &filter;
    // Both ways run the same `process`, so the filter and the limit of 8 apply alike.
    if (covers_(to_glm(lo - pad), to_glm(hi + pad))) {
        for (const btCollisionObject* o : near_)
            if (leaf_meets(o, lo - pad, hi + pad) && !near.process(o->getBroadphaseHandle())) break;
    } else {
        world_->bt().getBroadphase()->aabbTest(lo - pad, hi + pad, near);
    }
    // One of the objects left out could be the nearest, so no answer is given.
    if (near.overflow) return false;

    btVector3 normal(0, 0, 0);
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver epa;
    // False means that the gap could not be found, which makes the whole query fail; a piece that
    // is merely too far away still gives true.
    auto measure = [&](const btCollisionShape* other, const btTransform& at) {
        if (!other->isConvex()) return false;
        btVector3 olo, ohi;
        other->getAabb(at, olo, ohi);
        for (const auto& c : I.children) {
            const btTransform mine = body * c.local;
            btVector3 mlo, mhi;
            c.shape->getAabb(mine, mlo, mhi);
            // Boxes that stay apart even with the padding belong to pieces at least that far
            // apart, which saves the costly measure.
            if (!TestAabbAgainstAabb2(mlo - pad, mhi + pad, olo, ohi)) continue;
            float gap;
            btVector3 face;
            // Over the inside of a flat box face the gap follows directly from the lowest point;
            // everything else goes to the iterative GJK solver below.
            if (above_box_face(static_cast<const btConvexShape*>(c.shape.get()), mine, other, at, to_bt(up), gap, face)) {
                if (gap < best) {
                    best = gap;
                    normal = face;
                }
                continue;
            }
            btGjkPairDetector gjk(static_cast<const btConvexShape*>(c.shape.get()),
                                  static_cast<const btConvexShape*>(other), &simplex, &epa);
            btGjkPairDetector::ClosestPointInput in;
            in.m_transformA = mine;
            in.m_transformB = at;
            btPointCollector out;
            gjk.getClosestPoints(in, out, nullptr);
            if (!out.m_hasResult) return false;
            if (out.m_distance < best) {
                best = out.m_distance;
                // This normal points from the other piece towards the body, the same sense as
                // `face`.
                normal = out.m_normalOnBInWorld;
            }
        }
        return true;
    };
    for (int i = 0; i < near.count; ++i) {
        const btCollisionObject* o = near.list[i];
        const btCollisionShape* shape = o->getCollisionShape();
        // Compounds are opened one level deep. A compound within a compound is not convex, so
        // `measure` refuses it.
        if (shape->isCompound()) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int k = 0; k < compound->getNumChildShapes(); ++k)
                if (!measure(compound->getChildShape(k), o->getWorldTransform() * compound->getChildTransform(k)))
                    return false;
        } else if (!measure(shape, o->getWorldTransform())) {
            return false;
        }
    }
    normal_out = normalized_or(to_glm(normal), glm::vec3(0.0f));
    return true;
}

// The snap of a body resting on (nearly) flat ground, from the closest gap instead of
// a sweep. Every piece within `limit` is measured and none is closer than the one
// below, so moving down by that gap touches it first: the sweep's answer.
// False (nothing changed) when that does not hold.
bool CharacterBody3D::snap_by_contact_(glm::vec3& pos, const glm::vec3& up) {
    // With a snap length of 0 or more this is twice the margin: for a margin of 0.001 gaps up to
    // 0.002 are accepted, and neighbours are sought within 0.004.
    const float limit = std::min(2.0f * safe_margin, floor_snap_length + 2.0f * safe_margin);
    float best;
    glm::vec3 n;
    if (!nearest_(pos, 2.0f * limit, best, n)) return false;
    // An overlap or a larger gap is left to the sweep in `snap_`.
    if (best < 0.0f || best > limit) return false;
    const float c = glm::dot(n, up);
    if (c < 1.0f - 1e-4f || classify_(n) != Surface::FLOOR) return false;
    // `best` is measured along the normal, and dividing by `c` turns it into the distance along
    // `up`. On flat ground a gap of 0.0015 with a margin of 0.001 lowers the body by 0.0005.
    pos += -up * (best / c) + up * safe_margin;
    on_floor_ = true;
    floor_normal_ = n;
    return true;
}

bool CharacterBody3D::snap_(glm::vec3& pos, const glm::vec3& up) {
    // Cheaper than a sweep and enough for a body at rest on level ground; it changes nothing when
    // it fails.
    if (snap_by_contact_(pos, up)) return true;
    const float reach = floor_snap_length + 2.0f * safe_margin;
    Sweep s;
    if (!sweep_(pos, -up * reach, s)) return false;
    float bottom;
    glm::vec3 middle;
    extent(impl_().object, up, bottom, middle);
    const bool floor = classify_(s.normal) == Surface::FLOOR;
    if (!floor && !walkable_below_(s.point, pos + middle)) {
        // Leaning on a wall: the floor may still be right under the body.
        if (s.fraction * reach > 2.0f * safe_margin) return false;
        // Reached when the downward sweep was stopped almost at once. The body is not moved then;
        // only the floor state may be set.
        return touching_floor_(pos);
    }
    // With a reach of 0.102 stopped at half way and a margin of 0.001, the body goes down 0.051
    // and back up 0.001.
    pos += -up * (reach * s.fraction) + up * safe_margin;
    on_floor_ = true;
    floor_normal_ = floor ? s.normal : up;
    return true;
}

bool CharacterBody3D::touching_floor_(const glm::vec3& pos) {
    auto& I = impl_();
    struct Floors : ContactCollector {
        const btCollisionObject* me = nullptr;
        const CharacterBody3D* body = nullptr;
        float limit = 0.0f;
        bool found = false;
        glm::vec3 normal{0.0f};
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                                 const btCollisionObjectWrapper* b, int, int) override {
            // Positive distances up to the limit pass too: the body normally floats a margin above
            // the ground and would not overlap it.
            if (cp.getDistance() > limit) return 0;
            const bool mine_a = a->getCollisionObject() == me;
            if (!filter.pass(mine_a ? b->getCollisionObject() : a->getCollisionObject())) return 0;
            const glm::vec3 n = to_glm(mine_a ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB);
            if (body->classify_(n) != Surface::FLOOR) return 0;
            found = true;
            // When several floor contacts pass, the last one reported gives the normal.
            normal = n;
            return 0;
        }
    };
    btTransform t = I.object.getWorldTransform();
    t.setOrigin(to_bt(pos));
    I.object.setWorldTransform(t);
    Floors cb;
    cb.me = &I.object;
    cb.body = this;
    cb.limit = 3.0f * safe_margin;
    cb.filter.mask = collision_mask();
    cb.filter.self = this;
    world_->bt().contactTest(&I.object, cb);
    if (!cb.found) return false;
    on_floor_ = true;
    floor_normal_ = glm::normalize(cb.normal);
    return true;
}

bool CharacterBody3D::move_and_slide() {
    return move_and_slide(tree() ? tree()->physics_step() : 1.0 / SceneTree::PHYSICS_TICKS_PER_SECOND);
}

void CharacterBody3D::set_sleeping(bool on) {
    // A repeated call must end here: going to sleep twice would save the already disabled
    // processing flag, and waking would not bring it back.
    if (sleeping_ == on) return;
    sleeping_ = on;
    if (on) {
        physics_before_sleep_ = is_physics_processing();
        set_physics_process(false);
    } else {
        set_physics_process(physics_before_sleep_);
    }
}

// A body outside any tree may still slide, as there is no tree to pause it.
bool CharacterBody3D::slides() const {
    if (puppet || sleeping_) return false;
    return !is_inside_tree() || can_process();
}

bool CharacterBody3D::move_and_slide(double delta) {
    // Left before anything is reset, so a puppet or sleeping body keeps the floor state and
    // collisions of its last move.
    if (!slides()) return false;
    const float dt = static_cast<float>(delta);
    const glm::vec3 up = normalized_or(up_direction, glm::vec3(0, 1, 0));
    // Saved before the flags are cleared, since stepping, steep walls and the final snap all
    // depend on how the last move ended.
    const bool was_on_floor = on_floor_;
    on_floor_ = on_wall_ = on_ceiling_ = false;
    floor_normal_ = wall_normal_ = glm::vec3(0.0f);
    collisions_.clear();

    if (world_) world_->auto_sync_();
    sync_();
    const glm::vec3 start = global_position();
    glm::vec3 pos = start;
    // Without a world there is nothing to hit: the body just follows its velocity, and the flags
    // cleared above stay false.
    if (!world_ || !impl_().in_world) {
        pos += velocity * dt;
        place_synced_(pos);
        real_velocity_ = velocity;
        return false;
    }
    glm::vec3 motion = velocity * dt;
    // The reach adds up the longest way the move, a step up and a snap down can take, plus the
    // small margins, so that the sweeps to come usually stay inside the gathered box.
    gather_(pos, glm::length(motion) + std::max(0.0f, max_step_height) + std::max(0.0f, floor_snap_length) +
                     10.0f * safe_margin + 0.05f);
    // Done before the first sweep, so the motion does not begin inside something. It can move the
    // body even when the velocity is zero.
    recover_(pos);

    // Motion still left after `max_slides` hits is dropped for this step.
    for (int i = 0; i < max_slides && glm::dot(motion, motion) > MIN_MOTION * MIN_MOTION; ++i) {
        Sweep hit;
        if (!sweep_(pos, motion, hit)) {
            pos += motion;
            break;
        }
        const glm::vec3 travel = motion * hit.fraction;
        // The body stops a margin short of the surface, so the next sweep does not start in
        // contact. With a motion of 0.1 hit at fraction 0.4, 0.04 is travelled and 0.06 remains.
        pos += travel + hit.normal * safe_margin;
        glm::vec3 rest = motion - travel;
        const Surface surface = classify_(hit.normal);
        // Steps are climbed only from the ground, not in the air. A climbed step ends the move and
        // is not recorded as a collision.
        if (surface == Surface::WALL && (was_on_floor || on_floor_) && try_step_(pos, rest, up, hit.normal)) {
            motion = glm::vec3(0.0f);
            break;
        }
        KinematicCollision col;
        col.position = hit.point;
        col.normal = hit.normal;
        col.collider = hit.collider;
        col.travel = travel;
        col.remainder = rest;
        collisions_.push_back(col);

        glm::vec3 n = hit.normal;
        switch (surface) {
            case Surface::FLOOR: {
                on_floor_ = true;
                floor_normal_ = n;
                // Only the sideways part goes on, along the slope: standing still never slides down.
                const glm::vec3 side = flat(rest, up);
                rest = side - n * glm::dot(side, n);
                const float down = glm::dot(velocity, up);
                // Only the falling speed is taken away; the sideways velocity is kept as the
                // caller set it.
                if (down < 0.0f) velocity -= up * down;
                break;
            }
            case Surface::CEILING: {
                on_ceiling_ = true;
                rest -= n * glm::dot(rest, n);
                const float into = glm::dot(velocity, n);
                // The test lets a velocity that already leads away from the surface pass
                // unchanged.
                if (into < 0.0f) velocity -= n * into;
                break;
            }
            case Surface::WALL: {
                on_wall_ = true;
                wall_normal_ = n;
                // A slope too steep counts as upright when standing on the floor or when
                // sliding along it would lift the body: it cannot be climbed.
                const glm::vec3 along = rest - n * glm::dot(rest, n);
                if (was_on_floor || on_floor_ || glm::dot(along, up) > std::max(0.0f, glm::dot(rest, up)) + 1e-7f)
                    n = normalized_or(flat(n, up), n);
                // Using the flattened normal here keeps the slide along a steep slope from gaining
                // height.
                rest -= n * glm::dot(rest, n);
                const float into = glm::dot(velocity, n);
                if (into < 0.0f) velocity -= n * into;
                break;
            }
        }
        motion = rest;
    }

    // Keeps a walking body on the ground over downward slopes and small drops. A body moving
    // upwards is left alone, or a jump would be pulled back at its start.
    if (!on_floor_ && was_on_floor && floor_snap_length > 0.0f && glm::dot(velocity, up) <= 0.0f) snap_(pos, up);
    // The list holds plain pointers to objects that may move or go away between calls, so later
    // queries have to go to the world.
    near_valid_ = false;
    place_synced_(pos);
    // Taken from the real displacement, including recovery, steps and snapping, so it can differ
    // from `velocity`.
    real_velocity_ = dt > 0.0f ? (pos - start) / dt : glm::vec3(0.0f);
    return !collisions_.empty();
}

// Stops at the first hit and leaves the rest to the caller in `remainder`. Velocity, floor flags
// and the slide collisions are not touched, and overlaps are not resolved first.
std::optional<KinematicCollision> CharacterBody3D::move_and_collide(const glm::vec3& motion) {
    if (world_) world_->auto_sync_();
    sync_();
    glm::vec3 pos = global_position();
    Sweep hit;
    if (!sweep_(pos, motion, hit)) {
        place_synced_(pos + motion);
        return std::nullopt;
    }
    KinematicCollision col;
    col.position = hit.point;
    col.normal = hit.normal;
    col.collider = hit.collider;
    col.travel = motion * hit.fraction;
    col.remainder = motion - col.travel;
    // `travel` leaves out the small push along the normal, so the body ends a margin away from the
    // point that the returned values describe.
    place_synced_(pos + col.travel + hit.normal * safe_margin);
    return col;
}

}  // namespace virla
