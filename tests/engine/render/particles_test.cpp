// CPU particles simulated over time.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/nodes.h"
#include "engine/render/particles.h"

namespace virla {
namespace {

// Steps a CPU particle simulation through fixed time slices and compares the result with values
// worked out by hand. The cases configure a system, call restart, then update it, reading raw
// particles for motion and the instance list for what would be drawn. Ranges are often collapsed
// to one value, and gravity set to zero, so that a single effect can be measured despite random
// spawning. The last case repeats the one-shot check through a scene node, which passes on its
// place in the tree and a finished signal.
const glm::mat4 ID(1.0f);

// Takes whole steps of dt, so a duration that is not a multiple of dt overruns by part of a step.
// The small margin keeps rounding in t from adding an extra step at the end.
void run(ParticleSystem& ps, float seconds, float dt = 1.0f / 60.0f, const glm::mat4& at = ID) {
    for (float t = 0.0f; t < seconds - 1e-6f; t += dt) ps.update(dt, at);
}

TEST(Particles, OneShotBurstEmitsEverythingOnceAndReportsFinishedOnce) {
    ParticleSystem ps;
    ps.amount = 12;
    ps.lifetime = 0.5f;
    ps.one_shot = true;
    ps.explosiveness = 1.0f;
    int finished = 0;
    ps.on_finished = [&] { ++finished; };
    ps.restart();
    ps.update(0.01f, ID);
    EXPECT_EQ(ps.alive_count(), 12);
    EXPECT_EQ(ps.instances().size(), 12u);
    // The burst is now 0.31 s old, still inside the 0.5 s lifetime; the next run takes it to 0.61
    // s, past the end.
    run(ps, 0.3f);
    EXPECT_EQ(ps.alive_count(), 12);
    run(ps, 0.3f);
    EXPECT_EQ(ps.alive_count(), 0);
    EXPECT_FALSE(ps.emitting());
    EXPECT_EQ(finished, 1);
    run(ps, 1.0f);
    EXPECT_EQ(finished, 1) << "no second notice and no re-emission";
    EXPECT_EQ(ps.alive_count(), 0);
    // Restarting plays it again.
    ps.restart();
    ps.update(0.01f, ID);
    EXPECT_EQ(ps.alive_count(), 12);
}

TEST(Particles, BurstRatioSpreadsEmissionOverTheWindow) {
    struct Case {
        float explosiveness;
        int alive_at_quarter;  // of 20 particles, lifetime 1 s, after 0.25 s
    };
    // Emission is spread over lifetime * (1 - explosiveness). At 0.25 s a ratio of 0 has released
    // a quarter of 20, which is 5; 0.5 has a 0.5 s window and is halfway, at 10; 0.9 finished its
    // 0.1 s window long ago. Nothing has died yet, so the alive count equals the emitted count.
    for (Case c : {Case{0.0f, 5}, Case{0.5f, 10}, Case{0.9f, 20}}) {
        SCOPED_TRACE(c.explosiveness);
        ParticleSystem ps;
        ps.amount = 20;
        ps.lifetime = 1.0f;
        ps.one_shot = true;
        ps.explosiveness = c.explosiveness;
        ps.restart();
        run(ps, 0.25f, 0.005f);
        EXPECT_NEAR(ps.alive_count(), c.alive_at_quarter, 1);
    }
}

TEST(Particles, ContinuousEmissionKeepsTheFullAmountAliveAndStopsWhenSwitchedOff) {
    ParticleSystem ps;
    ps.amount = 30;
    ps.lifetime = 0.6f;
    ps.restart();
    run(ps, 0.3f);
    // Thirty particles over 0.6 s is 50 per second, so 0.3 s gives 15.
    EXPECT_NEAR(ps.alive_count(), 15, 1);
    run(ps, 2.0f);
    // One slot may be between its death and its next emission, hence 29 rather than 30.
    EXPECT_GE(ps.alive_count(), 29);
    ps.set_emitting(false);
    run(ps, 0.3f);
    // Switching off only stops new particles; those in flight live out their time. After 0.3 s
    // about half of them remain, and after 0.7 s in total the youngest has passed 0.6 s.
    EXPECT_LT(ps.alive_count(), 18);
    run(ps, 0.4f);
    EXPECT_EQ(ps.alive_count(), 0);
}

TEST(Particles, PreRunFillsTheSystemAtStart) {
    ParticleSystem ps;
    ps.amount = 10;
    ps.lifetime = 1.0f;
    ps.preprocess = 1.0f;
    ps.restart();
    // There is no update call here: restart itself simulates the preprocess time and also fills
    // the instance list.
    EXPECT_GE(ps.alive_count(), 9);
    EXPECT_FALSE(ps.instances().empty());
}

TEST(Particles, GravityDampingAndSpeedShapeTheMotion) {
    ParticleSystem fall;
    fall.amount = 1;
    fall.lifetime = 5.0f;
    fall.explosiveness = 1.0f;
    fall.gravity = {0.0f, -10.0f, 0.0f};
    fall.restart();
    run(fall, 1.0f, 0.001f);
    // Falling from rest covers 10 * 1^2 / 2 = 5 m; the tolerance takes up the error of stepping.
    EXPECT_NEAR(fall.particles()[0].position.y, -5.0f, 0.05f);

    ParticleSystem damped;
    damped.amount = 1;
    damped.lifetime = 5.0f;
    damped.explosiveness = 1.0f;
    damped.gravity = glm::vec3(0.0f);
    damped.direction = {0, 1, 0};
    damped.spread = 0.0f;
    damped.velocity_min = damped.velocity_max = 4.0f;
    damped.damping_min = damped.damping_max = 8.0f;
    damped.restart();
    run(damped, 0.25f, 0.001f);
    // Damping takes off speed at a constant rate: 4 - 8 * 0.25 = 2.
    EXPECT_NEAR(glm::length(damped.particles()[0].velocity), 2.0f, 0.05f);
    run(damped, 1.0f, 0.001f);
    // The speed runs out at 0.5 s and this is 1.25 s, so the comparison can be exact: the velocity
    // must be held at zero.
    EXPECT_EQ(glm::length(damped.particles()[0].velocity), 0.0f) << "damping stops, never reverses";
    // Distance covered while slowing from 4 to 0 at 8 m/s^2: 1 m.
    EXPECT_NEAR(damped.particles()[0].position.y, 1.0f, 0.02f);
}

TEST(Particles, DirectionAndSpreadBoundTheLaunchAngle) {
    for (float spread : {0.0f, 30.0f}) {
        ParticleSystem ps;
        ps.amount = 200;
        ps.lifetime = 2.0f;
        ps.explosiveness = 1.0f;
        ps.gravity = glm::vec3(0.0f);
        ps.direction = {0, 0, -1};
        ps.spread = spread;
        ps.velocity_min = 1.0f;
        ps.velocity_max = 3.0f;
        ps.restart();
        ps.update(0.001f, ID);
        float widest = 0.0f;
        for (const auto& p : ps.particles()) {
            ASSERT_TRUE(p.alive);
            float speed = glm::length(p.velocity);
            EXPECT_GE(speed, 1.0f - 1e-4f);
            EXPECT_LE(speed, 3.0f + 1e-4f);
            // The launch axis is -z, so -z / speed is the cosine of the angle to it. Rounding can
            // push that ratio just past 1, where acos would return NaN, hence the clamp.
            widest = std::max(widest, glm::degrees(std::acos(std::clamp(-p.velocity.z / speed, -1.0f, 1.0f))));
        }
        // Spread is measured from the axis to the edge of the cone, not across it. The 0.1 degree
        // margin is needed because acos magnifies rounding near 1.
        EXPECT_LE(widest, spread + 0.1f);
        if (spread > 0.0f) {
            // Guards against a cone that is far too narrow: with a spread of 30, at least one of
            // 200 launches must exceed 24 degrees.
            EXPECT_GT(widest, spread * 0.8f);
        }
    }
}

TEST(Particles, EmissionShapesStayInsideTheirBounds) {
    ParticleSystem ring;
    ring.shape = ParticleSystem::Shape::RING;
    ring.ring_radius = 2.0f;
    ring.ring_inner_radius = 1.5f;
    ring.ring_height = 0.2f;
    ParticleSystem sphere;
    sphere.shape = ParticleSystem::Shape::SPHERE;
    sphere.sphere_radius = 0.8f;
    ParticleSystem box;
    box.shape = ParticleSystem::Shape::BOX;
    box.box_extents = {0.45f, 0.08f, 0.3f};
    for (auto* ps : {&ring, &sphere, &box}) {
        ps->amount = 300;
        ps->lifetime = 1.0f;
        ps->explosiveness = 1.0f;
        ps->gravity = glm::vec3(0.0f);
        ps->restart();
        // The tiny step emits the whole burst while leaving particles next to their spawn points.
        ps->update(0.0001f, ID);
    }
    for (const auto& p : ring.particles()) {
        float r = glm::length(glm::vec2(p.position.x, p.position.z));
        EXPECT_GE(r, 1.5f - 1e-3f);
        EXPECT_LE(r, 2.0f + 1e-3f);
        // Ring height is the full thickness, centred on the emitter, so 0.2 allows 0.1 either way;
        // box_extents below are half sizes.
        EXPECT_LE(std::abs(p.position.y), 0.1f + 1e-4f);
    }
    for (const auto& p : sphere.particles()) EXPECT_LE(glm::length(p.position), 0.8f + 1e-4f);
    for (const auto& p : box.particles()) {
        EXPECT_LE(std::abs(p.position.x), 0.45f + 1e-4f);
        EXPECT_LE(std::abs(p.position.y), 0.08f + 1e-4f);
        EXPECT_LE(std::abs(p.position.z), 0.3f + 1e-4f);
    }
}

TEST(Particles, WorldSpaceParticlesStayBehindAMovingEmitterLocalOnesFollow) {
    for (bool local : {false, true}) {
        ParticleSystem ps;
        ps.amount = 1;
        ps.lifetime = 5.0f;
        ps.explosiveness = 1.0f;
        ps.gravity = glm::vec3(0.0f);
        ps.local_coords = local;
        glm::mat4 start = glm::translate(ID, {1, 0, 0});
        ps.restart(start);
        ps.update(0.01f, start);
        glm::mat4 moved = glm::translate(ID, {5, 0, 0});
        ps.update(0.01f, moved);
        // Instance transforms are in world space in both modes. A world-space particle keeps its
        // spawn place at x = 1, while a local one is carried by the latest emitter matrix to 5.
        float x = ps.instances()[0].transform[3].x;
        EXPECT_NEAR(x, local ? 5.0f : 1.0f, 1e-4f) << (local ? "local" : "world");
    }
}

TEST(Particles, RadialAndTangentialAccelerationPushOutAndAround) {
    ParticleSystem ps;
    ps.amount = 1;
    ps.lifetime = 5.0f;
    ps.explosiveness = 1.0f;
    ps.gravity = glm::vec3(0.0f);
    ps.shape = ParticleSystem::Shape::RING;
    ps.ring_radius = ps.ring_inner_radius = 1.0f;
    ps.radial_accel_min = ps.radial_accel_max = 2.0f;
    ps.restart();
    // The particle is emitted by this first step, so its start position can only be read
    // afterwards.
    ps.update(0.001f, ID);
    glm::vec3 p0 = ps.particles()[0].position;
    run(ps, 1.0f, 0.001f);
    EXPECT_NEAR(glm::length(ps.particles()[0].position), 2.0f, 0.05f);  // 1 + a t^2 / 2
    EXPECT_NEAR(glm::dot(glm::normalize(ps.particles()[0].position), glm::normalize(p0)), 1.0f, 1e-3f);

    // The copy brings the ring setup and a live particle along; the restart below begins a fresh
    // one with the changed accelerations.
    ParticleSystem swirl = ps;
    swirl.radial_accel_min = swirl.radial_accel_max = 0.0f;
    swirl.tangential_accel_min = swirl.tangential_accel_max = 1.0f;
    swirl.restart();
    swirl.update(0.001f, ID);
    glm::vec3 s0 = swirl.particles()[0].position;
    run(swirl, 0.5f, 0.001f);
    glm::vec3 s1 = swirl.particles()[0].position;
    // Moves around the up axis, not along it.
    EXPECT_NEAR(s1.y, s0.y, 1e-4f);
    // Half a second at 1 m/s^2 moves it about 0.125 m.
    EXPECT_GT(glm::length(s1 - s0), 0.1f);
    // The path must be nearly at right angles to the starting radius; a small cosine is allowed
    // because the path may curve.
    EXPECT_LT(std::abs(glm::dot(glm::normalize(s1 - s0), glm::normalize(s0))), 0.3f);
}

TEST(Particles, SizeCurveColourRampAndSpinShapeEachInstance) {
    ParticleSystem ps;
    ps.amount = 1;
    ps.lifetime = 1.0f;
    ps.explosiveness = 1.0f;
    ps.gravity = glm::vec3(0.0f);
    ps.scale_min = ps.scale_max = 2.0f;
    ps.scale_curve.add_point(0.0f, 1.0f);
    ps.scale_curve.add_point(1.0f, 0.35f);
    ps.color = Color(1.0f, 0.5f, 0.5f, 1.0f);
    ps.color_ramp = Gradient{{0.0f, Color(1, 1, 1, 1)}, {1.0f, Color(1, 1, 1, 0)}};
    ps.angle_min = ps.angle_max = 90.0f;
    ps.angular_velocity_min = ps.angular_velocity_max = 180.0f;
    ps.restart();
    // A step of zero length still emits, which exposes the values at age zero.
    ps.update(0.0f, ID);
    ASSERT_EQ(ps.instances().size(), 1u);
    // The length of the first basis column is the instance scale: 2 times the curve's starting
    // value of 1.
    EXPECT_NEAR(glm::length(glm::vec3(ps.instances()[0].transform[0])), 2.0f, 1e-3f);
    EXPECT_NEAR(ps.instances()[0].color.a, 1.0f, 1e-3f);
    EXPECT_NEAR(ps.instances()[0].color.g, 0.5f, 1e-3f);
    EXPECT_NEAR(ps.instances()[0].custom.x, glm::radians(90.0f), 1e-3f);
    run(ps, 0.5f, 0.01f);
    const InstanceData& mid = ps.instances()[0];
    // Halfway through life the curve has gone from 1 to 0.675, giving a scale of 1.35.
    EXPECT_NEAR(glm::length(glm::vec3(mid.transform[0])), 2.0f * 0.675f, 0.02f);
    EXPECT_NEAR(mid.color.a, 0.5f, 0.02f);
    // The spin adds 180 * 0.5 = 90 degrees to the initial 90; the custom data holds radians.
    EXPECT_NEAR(mid.custom.x, glm::radians(180.0f), 0.02f);
    EXPECT_NEAR(mid.custom.y, 0.5f, 0.02f) << "life fraction";
}

TEST(Particles, NodeSimulatesInItsUpdateAndEmitsFinished) {
    Node3D root;
    auto* node = root.make_child<CpuParticles3D>();
    node->system.amount = 4;
    node->system.lifetime = 0.2f;
    node->system.one_shot = true;
    node->system.explosiveness = 1.0f;
    int finished = 0;
    node->finished.connect([&] { ++finished; });
    root.set_position({0, 3, 0});
    node->restart();
    node->advance(0.01);
    ASSERT_EQ(node->system.instances().size(), 4u);
    // The node was never moved itself, so the height of 3 comes from its parent; the tolerance
    // leaves room for motion in the first step.
    EXPECT_NEAR(node->system.instances()[0].transform[3].y, 3.0f, 0.2f);
    // This reaches 0.31 s, beyond the 0.2 s lifetime, with steps left over that would reveal a
    // repeated signal.
    for (int i = 0; i < 30; ++i) node->advance(0.01);
    EXPECT_EQ(finished, 1);
}

}  // namespace
}  // namespace virla
