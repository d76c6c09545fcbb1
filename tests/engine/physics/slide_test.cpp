/*
 * Puts a capsule body among static boxes, ramps and triangle meshes, moves it in fixed steps and
 * checks where it ends and which contacts it reports. A typical case builds the scene, starts the
 * body just above the ground, calls walk for a number of steps and then compares the result with a
 * position worked out from box faces, the 0.4 m capsule radius and speed times steps / 60. Speeds
 * are in metres per second, while move_and_collide takes a distance. Cases that need two scenes
 * side by side build a second SceneTree, so that their bodies don't meet.
 */
#include <glm/gtc/matrix_transform.hpp>

#include "physics_fixture.h"

namespace virla::test {
namespace {

using Slide = PhysicsFixture;

// At 9.8 m/s² a 3 m drop takes about 0.78 s, or 47 steps. So 10 steps leave the walker in the air
// with a downward speed, and 120 in all give it ample time to land and settle.
TEST_F(Slide, FallsAndLandsOnTheFloor) {
    add_ground();
    auto* w = add_walker({0, 3, 0});
    walk(w, {0, 0, 0}, 10);
    EXPECT_FALSE(w->is_on_floor());
    EXPECT_LT(w->velocity.y, 0.0f);
    walk(w, {0, 0, 0}, 110);
    EXPECT_TRUE(w->is_on_floor());
    EXPECT_NEAR(w->global_position().y, 0.0f, 0.01f);
    EXPECT_NEAR(w->floor_normal().y, 1.0f, 1e-3f);
    // Landing has to remove the falling speed itself, not just stop the movement; a leftover would
    // show up again as soon as the walker left the floor.
    EXPECT_FLOAT_EQ(w->velocity.y, 0.0f);
    // Standing still keeps the floor (no flicker between steps).
    for (int i = 0; i < 30; ++i) {
        walk(w, {0, 0, 0}, 1);
        ASSERT_TRUE(w->is_on_floor()) << "step " << i;
    }
    EXPECT_NEAR(w->global_position().y, 0.0f, 0.01f);
}

TEST_F(Slide, SlidesAlongAWallAndKeepsThePartAlongIt) {
    add_ground();
    add_box({1, 4, 40}, {3, 2, 0});  // face at x = 2.5
    auto* w = add_walker({0, 0.01f, 0});
    // 60 steps at 4 m/s would carry the walker 4 m along both axes. The wall cuts x short at 2.1,
    // and z has to keep nearly its full 4 m.
    walk(w, {4, 0, 4}, 60);
    const glm::vec3 p = w->global_position();
    EXPECT_NEAR(p.x, 2.5f - 0.4f, 0.01f);
    EXPECT_GT(p.z, 3.8f);  // almost the whole 4 m along the wall
    EXPECT_NEAR(p.y, 0.0f, 0.01f);
    EXPECT_TRUE(w->is_on_wall());
    EXPECT_TRUE(w->is_on_floor());
    EXPECT_NEAR(w->wall_normal().x, -1.0f, 1e-3f);
    ASSERT_GT(w->slide_collision_count(), 0);
    // The comparison is exact, so the last contact of the step has to be the wall. A floor contact
    // in its place would give x = 0.
    EXPECT_EQ(w->last_slide_collision()->normal.x, w->wall_normal().x);
    EXPECT_NEAR(w->velocity.x, 0.0f, 1e-4f);  // the push into the wall is gone
}

// One box height above the ground, in metres, and whether the walker is expected to end up on top
// of it.
struct StepCase {
    float height;
    bool climbs;
};

class Steps : public PhysicsFixture, public ::testing::WithParamInterface<StepCase> {};

TEST_P(Steps, ClimbsLowStepsAndStopsAtHighOnes) {
    const StepCase c = GetParam();
    add_ground();
    // The centre is at half the height, so the bottom rests at y = 0 and the top is at c.height.
    // In x the box covers 2 to 6.
    add_box({4, c.height, 10}, {4, c.height / 2, 0});  // face at x = 2
    auto* w = add_walker({0, 0.01f, 0});
    // 120 steps at 3 m/s are 6 m, no farther than the far edge of the box, so a walker that climbs
    // is still on top at the end.
    walk(w, {3, 0, 0}, 120);
    const glm::vec3 p = w->global_position();
    if (c.climbs) {
        EXPECT_GT(p.x, 3.5f);
        EXPECT_NEAR(p.y, c.height, 0.02f);
        EXPECT_TRUE(w->is_on_floor());
    } else {
        EXPECT_LT(p.x, 2.0f);
        EXPECT_NEAR(p.y, 0.0f, 0.02f);
        // At 0.35 m the edge lies below the centre of the capsule's lower round end at 0.4 m, so
        // the contact normal leans slightly upward. It still has to count as a wall.
        EXPECT_TRUE(w->is_on_wall());
    }
}

// The default step limit is 0.3 m; the capsule's 0.4 m radius must not add to it.
INSTANTIATE_TEST_SUITE_P(Heights, Steps,
                         ::testing::Values(StepCase{0.1f, true}, StepCase{0.25f, true}, StepCase{0.29f, true},
                                           StepCase{0.35f, false}, StepCase{0.6f, false}, StepCase{1.5f, false}));

// 0.25 m is a height that Steps expects to be climbed with the default limit, so only
// max_step_height can make the difference here.
TEST_F(Slide, NoStepUpWithTheLimitAtZero) {
    add_ground();
    add_box({4, 0.25f, 10}, {4, 0.125f, 0});
    auto* w = add_walker({0, 0.01f, 0});
    w->max_step_height = 0.0f;
    walk(w, {3, 0, 0}, 120);
    EXPECT_LT(w->global_position().x, 2.0f);
}

// A ramp rising toward +x from x = 0, as a thin box turned about z.
StaticBody3D* add_ramp(PhysicsFixture& f, SceneTree& tree, float degrees) {
    (void)f;
    auto* ramp = tree.root()->make_child<StaticBody3D>("Ramp");
    const float a = glm::radians(degrees);
    const float len = 20.0f;
    ramp->set_rotation({0, 0, a});
    // The box is 1 m thick, so its centre goes half the length up the slope and then 0.5 m below
    // the surface along the normal. That puts the lower end of the top face at the origin: at 30
    // degrees, (8.66, 5) + (0.25, -0.43) gives about (8.91, 4.57). Tests rely on this when they
    // take tan(angle) * x as the surface height.
    ramp->set_position(glm::vec3(std::cos(a), std::sin(a), 0) * (len / 2) + glm::vec3(std::sin(a), -std::cos(a), 0) * 0.5f);
    ramp->make_child<CollisionShape3D>("Shape", Shape3D::box({len, 1, 10}));
    return ramp;
}

TEST_F(Slide, WalksUpAGentleSlope) {
    add_ground();
    add_ramp(*this, tree, 30);
    auto* w = add_walker({-1, 0.01f, 0});
    walk(w, {3, 0, 0}, 90);
    const glm::vec3 p = w->global_position();
    EXPECT_GT(p.y, 1.0f);
    // The round end touches the slope beside the body's origin, not under it, so the origin floats
    // 0.4 / cos(30) - 0.4, about 0.06 m, above the surface. The tolerance of 0.1 leaves room for
    // that.
    EXPECT_NEAR(p.y, std::tan(glm::radians(30.0f)) * p.x, 0.1f);
    EXPECT_TRUE(w->is_on_floor());
    EXPECT_NEAR(w->floor_normal().y, std::cos(glm::radians(30.0f)), 0.02f);
}

TEST_F(Slide, StopsAtASlopeTooSteep) {
    add_ground();
    add_ramp(*this, tree, 60);
    auto* w = add_walker({-1, 0.01f, 0});
    walk(w, {3, 0, 0}, 120);
    const glm::vec3 p = w->global_position();
    // The lower round end touches both the ground and the 60 degree face at about x = -0.23. The
    // limits are looser than that, but a real climb would break them.
    EXPECT_LT(p.y, 0.3f);
    EXPECT_LT(p.x, 0.5f);
}

TEST_F(Slide, StandsOnAGentleSlopeButSlidesDownASteepOne) {
    for (float degrees : {30.0f, 60.0f}) {
        // A tree for each angle keeps the second ramp away from the first. add_walker takes no
        // tree, so the body is put together by hand below.
        SceneTree t;
        auto* ramp = add_ramp(*this, t, degrees);
        (void)ramp;
        auto* w = t.root()->make_child<CharacterBody3D>();
        w->make_child<CollisionShape3D>("Shape", Shape3D::capsule(0.4f, 1.8f))->set_position({0, 0.9f, 0});
        const float x = 5.0f;
        w->set_position({x, std::tan(glm::radians(degrees)) * x + 0.5f, 0});
        for (int i = 0; i < 120; ++i) {
            // Gravity stops once there is a floor, so on 30 degrees nothing pushes the body any
            // more. On 60 degrees the contact is never to count as floor, and the pull goes on
            // driving it downhill.
            if (!w->is_on_floor()) w->velocity.y -= 9.8f / 60.0f;
            w->move_and_slide();
        }
        if (degrees < 45.0f) {
            EXPECT_TRUE(w->is_on_floor());
            EXPECT_NEAR(w->global_position().x, x, 0.05f);
        } else {
            EXPECT_FALSE(w->is_on_floor());
            EXPECT_LT(w->global_position().x, x - 1.0f);
        }
    }
}

TEST_F(Slide, HitsTheCeilingAndLosesTheUpwardSpeed) {
    add_ground();
    add_box({10, 1, 10}, {0, 3.0f, 0});  // underside at 2.5
    auto* w = add_walker({0, 0.01f, 0});
    w->velocity = {0, 8, 0};
    w->move_and_slide();
    // 8 m/s is 0.133 m a step, so the gap of 0.69 m above the head closes on the sixth step. The
    // limit of 20 only ends the loop if no ceiling is found.
    for (int i = 0; i < 20 && !w->is_on_ceiling(); ++i) w->move_and_slide();
    EXPECT_TRUE(w->is_on_ceiling());
    EXPECT_LE(w->velocity.y, 0.0f);
    EXPECT_NEAR(w->global_position().y + 1.8f, 2.5f, 0.01f);
}

TEST_F(Slide, OnlyWhatTheMaskSeesBlocks) {
    add_ground();
    add_box({1, 4, 40}, {3, 2, 0}, 4);  // a wall on layer 4
    auto* w = add_walker({0, 0.01f, 0});
    walk(w, {4, 0, 0}, 60);
    EXPECT_GT(w->global_position().x, 3.5f);  // went through

    auto* v = add_walker({0, 0.01f, 5});
    // The mask is a set of bits: 4 is the same value that was given to add_box, not the number of
    // a layer.
    v->set_collision_mask(1 | 4);
    walk(v, {4, 0, 0}, 60);
    EXPECT_NEAR(v->global_position().x, 2.1f, 0.01f);
}

TEST_F(Slide, PushesOutOfABodyItWasPlacedIn) {
    add_ground();
    add_box({2, 4, 2}, {0.5f, 2, 0});  // covers x -0.5..1.5
    auto* w = add_walker({-0.7f, 0.01f, 0});  // capsule overlaps the box by 0.2 m
    w->move_and_slide();
    // No velocity is set, so the shift comes from resolving the overlap alone: the face at -0.5
    // less the radius of 0.4 gives -0.9.
    EXPECT_NEAR(w->global_position().x, -0.9f, 0.02f);
}

TEST_F(Slide, MovesFreelyWithoutShapes) {
    auto* body = tree.root()->make_child<CharacterBody3D>();
    body->velocity = {6, 0, 0};
    EXPECT_FALSE(body->move_and_slide());
    // With nothing to collide, the whole motion is applied: 6 m/s for one step of 1/60 s is 0.1 m.
    EXPECT_NEAR(body->global_position().x, 0.1f, 1e-5f);
}

TEST_F(Slide, MoveAndCollideStopsAtTheFirstContact) {
    add_box({1, 4, 4}, {3, 0.9f, 0});
    auto* w = add_walker({0, 0, 0});
    auto col = w->move_and_collide({5, 0, 0});
    ASSERT_TRUE(col.has_value());
    EXPECT_NEAR(w->global_position().x, 2.1f, 0.01f);
    EXPECT_NEAR(col->normal.x, -1.0f, 1e-3f);
    EXPECT_NEAR(col->travel.x + col->remainder.x, 5.0f, 1e-4f);
    // The body now rests against the box. Moving along the face must not report that touch as a
    // new hit.
    EXPECT_FALSE(w->move_and_collide({0, 0, 1}).has_value());
}

// A body that only mirrors positions given from outside, or one put to sleep, stays put.
TEST_F(Slide, PuppetsAndSleepersDoNotSlide) {
    add_ground();
    struct Case {
        const char* what;
        void (*set)(CharacterBody3D*, bool);
    };
    const Case cases[] = {
        {"puppet", [](CharacterBody3D* b, bool on) { b->puppet = on; }},
        {"asleep", [](CharacterBody3D* b, bool on) { b->set_sleeping(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* w = add_walker({0, 2, 0});
        c.set(w, true);
        w->velocity = {6, -3, 0};
        EXPECT_FALSE(w->move_and_slide());
        EXPECT_EQ(w->global_position(), glm::vec3(0, 2, 0));
        EXPECT_EQ(w->velocity, glm::vec3(6, -3, 0));
        c.set(w, false);
        // The velocity was left as it was while the body was held, so the first free step moves it
        // by 6 / 60 = 0.1 m in x.
        w->move_and_slide();
        EXPECT_GT(w->global_position().x, 0.05f);
        // The next case starts at the same spot, so this body has to be gone by then.
        w->free_now();
    }
}

TEST_F(Slide, SleepStopsThePhysicsStepAndWakingGivesItBack) {
    auto* w = add_walker({0, 0, 0});
    w->set_physics_process(true);
    w->set_sleeping(true);
    EXPECT_TRUE(w->is_sleeping());
    EXPECT_FALSE(w->is_physics_processing());
    w->set_sleeping(false);
    EXPECT_TRUE(w->is_physics_processing());
    // Waking has to restore the earlier setting, not simply switch the step on: a body that was
    // not processing before it slept stays that way.
    auto* idle = add_walker({5, 0, 0});
    idle->set_physics_process(false);
    idle->set_sleeping(true);
    idle->set_sleeping(false);
    EXPECT_FALSE(idle->is_physics_processing());
}

TEST_F(Slide, APausedBodyDoesNotSlide) {
    auto* w = add_walker({0, 0, 0});
    w->velocity = {6, 0, 0};
    tree.set_paused(true);
    EXPECT_FALSE(w->slides());
    w->move_and_slide();
    EXPECT_EQ(w->global_position().x, 0.0f);
    w->set_process_mode(ProcessMode::ALWAYS);
    tree.frame(0.0);  // the mode takes effect on the next pass
    EXPECT_TRUE(w->slides());
}

// Walking off a low ledge keeps the floor: the snap follows the edge down to the ground.
TEST_F(Slide, SnapsDownOffALowLedge) {
    add_ground();
    add_box({4, 0.06f, 4}, {0, 0.03f, 0});  // top at 0.06, edge at x = 2
    auto* w = add_walker({0, 0.07f, 0});
    walk(w, {0, 0, 0}, 5);
    ASSERT_TRUE(w->is_on_floor());
    EXPECT_NEAR(w->global_position().y, 0.06f, 0.01f);
    // 90 steps at 2 m/s are 3 m, about 1 m past the edge, so the run includes the step off the
    // box. Checking after each step catches even a single one in the air.
    for (int i = 0; i < 90; ++i) {
        walk(w, {2, 0, 0}, 1);
        ASSERT_TRUE(w->is_on_floor()) << "step " << i;
    }
    EXPECT_GT(w->global_position().x, 2.5f);
    EXPECT_NEAR(w->global_position().y, 0.0f, 0.01f);
}

// Walking over a box (convex) and over a triangle mesh (concave) of the same surface
// must end the same way, step by step: the floor snap over convex ground takes a
// shortcut that has to agree with the sweep used over concave ground.
struct GroundCase {
    const char* what;
    // Height of the surface at x = z = 0, added after the tilt.
    float top;
    float tilt;  // radians about the z axis
    glm::vec3 walk;
};

class SnapGrounds : public PhysicsFixture, public ::testing::WithParamInterface<GroundCase> {};

TEST_P(SnapGrounds, ConvexAndConcaveGroundAgree) {
    const GroundCase c = GetParam();
    const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), c.tilt, glm::vec3(0, 0, 1));
    const glm::vec3 n = glm::vec3(turn * glm::vec4(0, 1, 0, 0));
    // Maps a point given in the plane of the ground to the world. With top 0.3 and tilt 0.17,
    // at(-4, 0) is about (-3.94, -0.38, 0).
    auto at = [&](float x, float z) { return glm::vec3(turn * glm::vec4(x, 0, z, 1)) + glm::vec3(0, c.top, 0); };

    // Moving the centre down by half the thickness along the normal makes the top face pass
    // through at(0, 0), the same plane as the mesh.
    auto* box = add_box({40, 1, 40}, at(0, 0) - n * 0.5f);
    box->set_rotation({0, 0, c.tilt});
    auto* a = add_walker(at(-4, 0) + glm::vec3(0, 0.01f, 0));

    SceneTree other_tree;
    auto* mesh = other_tree.root()->make_child<StaticBody3D>();
    mesh->make_child<CollisionShape3D>(
        "Shape", Shape3D::trimesh({at(-20, -20), at(20, -20), at(20, 20), at(-20, 20)}, {0, 1, 2, 0, 2, 3}));
    auto* b = other_tree.root()->make_child<CharacterBody3D>("Walker");
    b->set_position(a->position());
    b->make_child<CollisionShape3D>("Shape", Shape3D::capsule(0.4f, 1.8f))->set_position({0, 0.9f, 0});

    // The two are compared after each step, since a snap that differs only once could even out
    // again by the end.
    for (int i = 0; i < 90; ++i) {
        walk(a, c.walk, 1);
        walk(b, c.walk, 1);
        ASSERT_EQ(a->is_on_floor(), b->is_on_floor()) << "step " << i;
        ASSERT_NEAR(glm::distance(a->global_position(), b->global_position()), 0.0f, 2e-3f) << "step " << i;
        if (a->is_on_floor()) {
            ASSERT_NEAR(glm::dot(a->floor_normal(), b->floor_normal()), 1.0f, 1e-3f) << "step " << i;
        }
    }
    EXPECT_TRUE(a->is_on_floor());
    // This is the distance from the plane, not a height. On the 0.17 tilt the foot of the upright
    // capsule sits 0.4 * (1 - cos 0.17), about 6 mm, off the surface, which the tolerance covers.
    EXPECT_NEAR(glm::dot(a->global_position() - at(0, 0), n), 0.0f, 0.02f);
}

// The two tilted cases share one ground and differ only in direction, up or down the slope. The
// function at the end turns what into the test name, so each what must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(Grounds, SnapGrounds,
                         ::testing::Values(GroundCase{"flat", 0.0f, 0.0f, {3, 0, 0}},
                                           GroundCase{"raised", 0.7f, 0.0f, {2, 0, -2}},
                                           GroundCase{"standing", 0.0f, 0.0f, {0, 0, 0}},
                                           GroundCase{"barely_tilted", 0.0f, 0.01f, {3, 0, 1}},
                                           GroundCase{"tilted_up", 0.3f, 0.17f, {3, 0, 0}},
                                           GroundCase{"tilted_down", 0.3f, 0.17f, {-3, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace virla::test
