/*
 * Asks a PhysicsWorld about rays, shape sweeps and shape overlaps, and compares the answers with
 * positions worked out from the sizes of the shapes. Bodies are built through the fixture and seen
 * by the first query without a step; one moved after that is seen after step or
 * force_update_transform. Masks, exclusions and the choice of areas or inside hits are fields of
 * the query value, so tests often keep one query and change a field between two asks.
 */
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "physics_fixture.h"

namespace virla::test {
namespace {

using Queries = PhysicsFixture;

// The other fields keep RayQuery's defaults, under which the tests below hit bodies but neither
// areas nor a shape the ray starts in.
RayQuery ray(const glm::vec3& from, const glm::vec3& to, std::uint32_t mask = ALL_LAYERS) {
    RayQuery q;
    q.from = from;
    q.to = to;
    q.collision_mask = mask;
    return q;
}

// Every kind of shape, a ray down the x axis meets its near face where its size says.
struct ShapeCase {
    const char* name;
    Shape3D shape;
    float near_x;  // from a body at x = 5
};

TEST_F(Queries, RaysMeetEveryShapeAtItsSurface) {
    // A square in the plane x = -1, split into two triangles for the trimesh case. The ray meets
    // it on the shared diagonal, so a gap between the triangles would show as a miss.
    const std::vector<glm::vec3> quad = {{-1, -2, -2}, {-1, 2, -2}, {-1, 2, 2}, {-1, -2, 2}};
    // near_x is the body's 5 less the shape's reach towards the ray: half the box's width of 2
    // gives 4.0, the capsule's radius of 0.3 gives 4.7, and the convex shape's face at -0.6 gives
    // 4.4.
    const std::vector<ShapeCase> cases = {
        {"box", Shape3D::box({2, 1, 1}), 4.0f},
        {"sphere", Shape3D::sphere(0.5f), 4.5f},
        {"capsule", Shape3D::capsule(0.3f, 2.0f), 4.7f},
        {"cylinder", Shape3D::cylinder(0.8f, 1.0f), 4.2f},
        {"convex", Shape3D::convex({{-0.6f, -1, -1}, {-0.6f, 1, -1}, {-0.6f, 0, 1}, {1, 0, 0}}), 4.4f},
        {"trimesh", Shape3D::trimesh(quad, {0, 1, 2, 0, 2, 3}), 4.0f},
    };
    for (const auto& c : cases) {
        // A tree for each case keeps the shapes of earlier cases out of the ray's way.
        SceneTree t;
        auto* body = t.root()->make_child<StaticBody3D>();
        body->set_position({5, 0, 0});
        body->make_child<CollisionShape3D>("Shape", c.shape);
        auto hit = PhysicsWorld::of(&t)->intersect_ray(ray({0, 0, 0}, {20, 0, 0}));
        ASSERT_TRUE(hit.has_value()) << c.name;
        EXPECT_NEAR(hit->position.x, c.near_x, 0.01f) << c.name;
        EXPECT_NEAR(hit->normal.x, -1.0f, 0.01f) << c.name;
        EXPECT_EQ(hit->collider, body) << c.name;
    }
}

TEST_F(Queries, CapsuleHeightCountsTheCaps) {
    add_body(Shape3D::capsule(0.5f, 3.0f), {0, 0, 0});
    auto hit = world().intersect_ray(ray({0, 10, 0}, {0, -10, 0}));
    ASSERT_TRUE(hit.has_value());
    // The height of 3 includes both caps, so the top is at 1.5. Were the caps added to it, the ray
    // would hit at 2.0.
    EXPECT_NEAR(hit->position.y, 1.5f, 0.01f);
}

TEST_F(Queries, ScaleAndShapeOffsetsAreApplied) {
    auto* body = add_box({1, 1, 1}, {10, 0, 0});
    body->set_scale({2, 2, 2});
    auto* shape = body->shape_nodes().front();
    shape->set_position({1, 0, 0});  // 2 m in the world at this scale
    auto hit = world().intersect_ray(ray({0, 0, 0}, {20, 0, 0}));
    ASSERT_TRUE(hit.has_value());
    // The scale doubles the offset and the size: the centre is at 10 + 2 = 12 and the half width
    // is 1, so the near face is at 11.
    EXPECT_NEAR(hit->position.x, 11.0f, 0.01f);
}

TEST_F(Queries, RaysSeeOnlyTheLayersOfTheirMask) {
    add_box({1, 4, 4}, {2, 0, 0}, 1);
    add_box({1, 4, 4}, {4, 0, 0}, 2);
    add_box({1, 4, 4}, {6, 0, 0}, 4 | 8);
    struct Case {
        std::uint32_t mask;
        float x;  // expected hit, 0 for none
    };
    // The nearest box sharing a bit with the mask wins. Mask 6 is 2 | 4, which matches the boxes
    // at x = 4 and x = 6, and the nearer one is hit at 3.5; 16 and 0 match none.
    for (const Case& c : {Case{ALL_LAYERS, 1.5f}, Case{1, 1.5f}, Case{2, 3.5f}, Case{6, 3.5f}, Case{8, 5.5f},
                          Case{16, 0.0f}, Case{0, 0.0f}}) {
        auto hit = world().intersect_ray(ray({0, 0, 0}, {10, 0, 0}, c.mask));
        if (c.x == 0.0f) {
            EXPECT_FALSE(hit.has_value()) << c.mask;
        } else {
            ASSERT_TRUE(hit.has_value()) << c.mask;
            EXPECT_NEAR(hit->position.x, c.x, 0.01f) << c.mask;
        }
    }
}

TEST_F(Queries, ExcludedObjectsAreSeenThrough) {
    auto* a = add_box({1, 4, 4}, {2, 0, 0});
    auto* b = add_box({1, 4, 4}, {4, 0, 0});
    add_box({1, 4, 4}, {6, 0, 0});
    RayQuery q = ray({0, 0, 0}, {10, 0, 0});
    // With the two nearer boxes left out, the third answers with its near face at 6 - 0.5 = 5.5.
    q.exclude = {a, b};
    auto hit = world().intersect_ray(q);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->position.x, 5.5f, 0.01f);
}

TEST_F(Queries, HitsFromInsideOnlyWhenAsked) {
    auto* around = add_body(Shape3D::sphere(2.0f), {0, 0, 0});
    auto* beyond = add_box({1, 4, 4}, {5, 0, 0});
    // Starts 0.5 from the centre of a sphere of radius 2. By default the ray leaves it without a
    // hit and goes on to the box.
    RayQuery q = ray({0.5f, 0, 0}, {10, 0, 0});
    auto passed = world().intersect_ray(q);
    ASSERT_TRUE(passed.has_value());
    EXPECT_EQ(passed->collider, beyond);

    q.hit_from_inside = true;
    auto inside = world().intersect_ray(q);
    ASSERT_TRUE(inside.has_value());
    EXPECT_EQ(inside->collider, around);
    EXPECT_EQ(inside->position, q.from);
    // An inside hit has no surface point, so it reports the ray's start and a zero normal; code
    // using the normal as a direction must allow for that.
    EXPECT_EQ(inside->normal, glm::vec3(0.0f));

    // Excluding the one already hit goes on to the next, as a camera does with covers.
    q.exclude = {around};
    auto next = world().intersect_ray(q);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->collider, beyond);
}

TEST_F(Queries, AreasAnswerRaysOnlyWhenAsked) {
    auto* area = add_body<Area3D>(Shape3D::sphere(0.6f), {3, 0, 0}, 8);
    auto* wall = add_box({1, 4, 4}, {6, 0, 0});
    RayQuery q = ray({0, 0, 0}, {10, 0, 0});
    EXPECT_EQ(world().intersect_ray(q)->collider, wall);
    q.collide_with_areas = true;
    EXPECT_EQ(world().intersect_ray(q)->collider, area);
    q.collide_with_bodies = false;
    q.collision_mask = 8;
    EXPECT_EQ(world().intersect_ray(q)->collider, area);
    // The kind and the mask must both agree: the wall is on layer 1 but bodies are switched off,
    // and the area is on layer 8.
    q.collision_mask = 1;
    EXPECT_FALSE(world().intersect_ray(q).has_value());
}

TEST_F(Queries, MovedAndRemovedBodiesAreSeenWhereTheyAre) {
    auto* box = add_box({1, 4, 4}, {2, 0, 0});
    EXPECT_NEAR(world().intersect_ray(ray({0, 0, 0}, {10, 0, 0}))->position.x, 1.5f, 0.01f);
    box->set_position({7, 0, 0});
    step();  // next physics step sees the new place
    EXPECT_NEAR(world().intersect_ray(ray({0, 0, 0}, {10, 0, 0}))->position.x, 6.5f, 0.01f);
    box->set_position({4, 0, 0});
    box->force_update_transform();  // or at once when asked
    EXPECT_NEAR(world().intersect_ray(ray({0, 0, 0}, {10, 0, 0}))->position.x, 3.5f, 0.01f);
    // Disabling a shape, enabling it again and freeing the body show in the very next query, with
    // no step or forced update between.
    box->shape_nodes().front()->set_disabled(true);
    EXPECT_FALSE(world().intersect_ray(ray({0, 0, 0}, {10, 0, 0})).has_value());
    box->shape_nodes().front()->set_disabled(false);
    EXPECT_TRUE(world().intersect_ray(ray({0, 0, 0}, {10, 0, 0})).has_value());
    box->free_now();
    EXPECT_FALSE(world().intersect_ray(ray({0, 0, 0}, {10, 0, 0})).has_value());
    EXPECT_EQ(world().object_count(), 0);
}

// A sync only visits what changed: a body moved through its parent, a shape moved
// inside its body and a body freed while waiting to be synced are all handled.
TEST_F(Queries, SyncsPickUpEveryKindOfChangeAndForgetFreedBodies) {
    auto* holder = tree.root()->make_child<Node3D>("Holder");
    auto* carried = holder->make_child<StaticBody3D>("Carried");
    carried->make_child<CollisionShape3D>("Shape", Shape3D::box({1, 4, 4}));
    carried->set_position({2, 0, 0});
    auto* other = add_box({1, 4, 4}, {0, 0, 6});
    const RayQuery along_x = ray({0, 0, 0}, {10, 0, 0});
    const RayQuery along_z = ray({0, 0, 0}, {0, 0, 10});
    EXPECT_NEAR(world().intersect_ray(along_x)->position.x, 1.5f, 0.01f);
    // The centre at z = 6 less half the depth of 4 gives 4.0.
    EXPECT_NEAR(world().intersect_ray(along_z)->position.z, 4.0f, 0.01f);
    struct Case {
        const char* what;
        std::function<void()> change;
        float x;  // where the ray along x meets the carried box
    };
    // Each case starts from where the one before left things. The box's near face is at holder + 2
    // - 0.5, so a holder at 3 gives 4.5 and one at 2 gives 3.5; moving the shape by 1 gives 4.5
    // again. The half turn puts the centre at 2 - 3 = -1, behind the ray's start.
    const Case cases[] = {
        {"parent moved", [&] { holder->set_position({3, 0, 0}); }, 4.5f},
        {"parent moved twice", [&] {
             // Two moves before one step: only the last place may count.
             holder->set_position({1, 0, 0});
             holder->set_position({2, 0, 0});
         }, 3.5f},
        {"shape moved in its body", [&] { carried->shape_nodes().front()->set_position({1, 0, 0}); }, 4.5f},
        {"parent turned", [&] { holder->set_rotation({0, 3.14159265f, 0}); }, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        step();
        auto hit = world().intersect_ray(along_x);
        // A negative x in the table stands for no hit.
        if (c.x < 0.0f) {
            EXPECT_FALSE(hit.has_value());
        } else {
            ASSERT_TRUE(hit.has_value());
            EXPECT_NEAR(hit->position.x, c.x, 0.01f);
        }
        // The untouched body stays where it was.
        EXPECT_NEAR(world().intersect_ray(along_z)->position.z, 4.0f, 0.01f);
    }
    other->set_position({0, 0, 8});
    other->free_now();  // freed while waiting for its sync
    step();
    EXPECT_FALSE(world().intersect_ray(along_z).has_value());
    EXPECT_EQ(world().object_count(), 1);
}

TEST_F(Queries, ShapeSweepsStopAtWhatTheirMaskSees) {
    add_box({1, 4, 4}, {4, 0, 0}, 2);
    auto* far = add_box({1, 4, 4}, {8, 0, 0}, 1);
    ShapeQuery q;
    q.shape = Shape3D::sphere(0.5f);
    // motion is the whole displacement and fraction the share of it covered before contact, so 0.3
    // here means 3 m.
    q.motion = {10, 0, 0};
    auto hit = world().cast_shape(q);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->fraction, 0.3f, 0.002f);  // sphere surface meets x = 3.5 after 3 m
    EXPECT_NEAR(hit->normal.x, -1.0f, 0.01f);
    // The position is the point of contact, not the sphere's centre, which is at x = 3 by then.
    EXPECT_NEAR(hit->position.x, 3.5f, 0.01f);

    q.collision_mask = 1;
    hit = world().cast_shape(q);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider, far);
    // The far box's face is at 7.5, which the sphere of radius 0.5 touches when its centre has
    // gone 7 of the 10 m.
    EXPECT_NEAR(hit->fraction, 0.7f, 0.002f);

    q.exclude = {far};
    EXPECT_FALSE(world().cast_shape(q).has_value());
}

TEST_F(Queries, SweepsStartingInsideStopAtOnce) {
    auto* box = add_box({2, 2, 2}, {0, 0, 0});
    ShapeQuery q;
    q.shape = Shape3D::capsule(0.3f, 1.0f);
    // The capsule's centre is inside the box, which reaches to x = 1, so it overlaps before moving
    // and the fraction is exactly 0.
    q.transform = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0, 0));
    q.motion = {5, 0, 0};
    auto hit = world().cast_shape(q);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->fraction, 0.0f);
    EXPECT_EQ(hit->collider, box);
    // A triangle mesh cannot be swept.
    q.shape = Shape3D::trimesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // The mesh overlaps the box too, yet there is no hit, so an empty answer for a mesh does not
    // mean that the way is free.
    EXPECT_FALSE(world().cast_shape(q).has_value());
}

TEST_F(Queries, ShapeOverlapsListWhatTheShapeTouches) {
    auto* a = add_box({1, 1, 1}, {0, 0, 0}, 1);
    auto* b = add_body(Shape3D::sphere(0.5f), {1.2f, 0, 0}, 2);
    add_box({1, 1, 1}, {5, 0, 0}, 1);
    ShapeQuery q;
    q.shape = Shape3D::sphere(0.5f);
    // The sphere covers x from 0.1 to 1.1. It reaches the box, which ends at 0.5, and the other
    // sphere, which begins at 0.7, but not the box at 5.
    q.transform = glm::translate(glm::mat4(1.0f), glm::vec3(0.6f, 0, 0));
    auto all = world().intersect_shape(q);
    EXPECT_EQ(all.size(), 2u);
    // Each body is searched for because the test assumes no order in the list.
    EXPECT_NE(std::find(all.begin(), all.end(), a), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), b), all.end());
    q.collision_mask = 2;
    EXPECT_EQ(world().intersect_shape(q), std::vector<CollisionObject3D*>{b});
    q.collision_mask = ALL_LAYERS;
    q.exclude = {a, b};
    EXPECT_TRUE(world().intersect_shape(q).empty());
}

TEST_F(Queries, LayerAndMaskBitsByNumber) {
    StaticBody3D body;
    EXPECT_EQ(body.collision_layer(), 1u);
    // Layers are numbered from 1 and number n is the bit 1 << (n - 1): 4 gives 8, and 32 gives
    // 0x80000000, which joins the mask's starting value of 1.
    body.set_collision_layer_value(4, true);
    body.set_collision_layer_value(1, false);
    EXPECT_EQ(body.collision_layer(), 8u);
    EXPECT_TRUE(body.collision_layer_value(4));
    body.set_collision_mask_value(32, true);
    EXPECT_EQ(body.collision_mask(), 0x80000001u);
    body.set_collision_mask_value(33, true);  // out of range: ignored
    body.set_collision_mask_value(0, true);
    EXPECT_EQ(body.collision_mask(), 0x80000001u);
}

}  // namespace
}  // namespace virla::test
