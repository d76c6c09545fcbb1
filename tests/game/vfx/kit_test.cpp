// The toolkit's shared resources, materials, particle systems and textures; the one-shot effects.
#include <gtest/gtest.h>

#include "game/vfx/fx_kit.h"
#include "game/vfx/one_shot_fx.h"
#include "vfx_fixture.h"

namespace virla {
namespace {

using test::FxScene;
using test::param_f;

TEST(FxKit, MaterialsAndRampsAreNeverShared) {
    auto a = FxKit::shader_material(FxKit::PILLAR, {{"color", FxKit::GOLD}});
    auto b = FxKit::shader_material(FxKit::PILLAR, {{"color", FxKit::ICE}});
    // Two material objects over one shader: the parameters are separate, while the shader is
    // loaded once.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->shader, b->shader);
    EXPECT_EQ(std::get<glm::vec4>(*a->param("color")), FxKit::GOLD);
    EXPECT_EQ(std::get<glm::vec4>(*b->param("color")), FxKit::ICE);

    auto s1 = FxKit::sparks(10, 0.5f, FxKit::GOLD, 0.1f);
    auto s2 = FxKit::sparks(10, 0.5f, FxKit::GOLD, 0.1f);
    // Recolours the first system only; the second must still start in gold. Effects in the pool
    // rely on this when they change a ramp for a new play.
    fx::set_ramp(s1.get(), FxKit::ICE, FxKit::ICE);
    EXPECT_EQ(s2->system.color_ramp.sample(0.0f), FxKit::GOLD);
    EXPECT_EQ(s1->system.color_ramp.stop_count(), 2);
    // The ramp ends transparent although both colours given were opaque, so set_ramp adds the
    // fade-out itself.
    EXPECT_EQ(s1->system.color_ramp.sample(1.0f).a, 0.0f);
    EXPECT_FALSE(s1->emitting());
    EXPECT_FALSE(s1->cast_shadow);
    EXPECT_FALSE(s1->system.local_coords);
    EXPECT_NEAR(s1->system.scale_curve.sample(1.0f), 0.35f, 1e-5f);
    EXPECT_EQ(s1->mesh->surface(0).material, FxKit::spark_material());
}

TEST(FxKit, DebrisOwnsItsCubeWhileLeavesAndDustShare) {
    // Each debris system has its own cube and material, so recolouring one leaves the others
    // alone. Leaves and dust share one mesh whatever their amount, lifetime or colour.
    auto d1 = FxKit::debris(12, 0.9f), d2 = FxKit::debris(12, 0.9f);
    EXPECT_NE(d1->mesh, d2->mesh);
    EXPECT_NE(d1->mesh->surface(0).material, d2->mesh->surface(0).material);
    EXPECT_EQ(FxKit::leaves(5, 1.0f)->mesh, FxKit::leaves(9, 2.0f)->mesh);
    EXPECT_EQ(FxKit::dust(5, 1.0f, FxKit::EARTH)->mesh, FxKit::dust(3, 1.0f, FxKit::ICE)->mesh);
    auto dust = FxKit::dust(5, 1.0f, FxKit::EARTH);
    EXPECT_TRUE(dust->system.one_shot);
    EXPECT_EQ(dust->system.explosiveness, 0.9f);
    EXPECT_NEAR(dust->system.color_ramp.sample(0.5f).a, 0.8f, 1e-5f);
}

TEST(FxKit, FactoriesSetTheirMotion) {
    struct Case {
        const char* name;
        std::unique_ptr<CpuParticles3D> made;
        float spread, speed_min, speed_max, gravity_y, scale_min, scale_max;
    };
    // The later checks pick the systems by position (0 leaves, 1 debris, 2 dust), so the order of
    // the rows matters.
    Case cases[] = {
        {"leaves", FxKit::leaves(11, 1.0f), 85.0f, 1.6f, 3.6f, -2.2f, 0.7f, 1.25f},
        {"debris", FxKit::debris(11, 1.0f), 38.0f, 3.5f, 6.5f, -15.0f, 0.6f, 1.5f},
        {"dust", FxKit::dust(11, 1.0f, FxKit::EARTH), 15.0f, 1.0f, 2.0f, 0.4f, 0.85f, 1.3f},
    };
    // By reference, since a row owns its particle system and cannot be copied.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& s = c.made->system;
        EXPECT_EQ(s.amount, 11);
        EXPECT_TRUE(s.one_shot);
        EXPECT_FALSE(s.local_coords);
        EXPECT_FALSE(c.made->cast_shadow);
        EXPECT_EQ(s.direction, glm::vec3(0, 1, 0));
        EXPECT_FLOAT_EQ(s.spread, c.spread);
        EXPECT_FLOAT_EQ(s.velocity_min, c.speed_min);
        EXPECT_FLOAT_EQ(s.velocity_max, c.speed_max);
        EXPECT_EQ(s.gravity, glm::vec3(0, c.gravity_y, 0));
        EXPECT_FLOAT_EQ(s.scale_min, c.scale_min);
        EXPECT_FLOAT_EQ(s.scale_max, c.scale_max);
    }
    // From here on come the values that differ in kind between the three factories and so have no
    // column in the table.
    const auto& leaves = cases[0].made->system;
    EXPECT_FLOAT_EQ(leaves.sphere_radius, 0.45f);
    EXPECT_FLOAT_EQ(leaves.damping_min, 1.5f);
    EXPECT_FLOAT_EQ(leaves.damping_max, 3.0f);
    EXPECT_FLOAT_EQ(leaves.angular_velocity_max, 420.0f);
    EXPECT_EQ(leaves.color_initial.sample(0.35f), Color(0.36f, 0.72f, 0.32f, 1.0f));
    EXPECT_EQ(leaves.color_ramp.sample(0.7f), Color(1.0f));
    EXPECT_EQ(leaves.color_ramp.sample(1.0f).a, 0.0f);
    const auto& debris = cases[1].made->system;
    EXPECT_FLOAT_EQ(debris.explosiveness, 0.95f);
    EXPECT_FLOAT_EQ(debris.sphere_radius, 0.8f);
    EXPECT_FLOAT_EQ(debris.angular_velocity_min, -540.0f);
    EXPECT_EQ(debris.rotation_axis, glm::vec3(0, 1, 0));
    // Debris keeps its full size for three quarters of its life and shrinks to nothing in the last
    // quarter.
    EXPECT_NEAR(debris.scale_curve.sample(0.75f), 1.0f, 1e-5f);
    EXPECT_NEAR(debris.scale_curve.sample(1.0f), 0.0f, 1e-5f);
    EXPECT_NEAR(cases[1].made->mesh->aabb().size.x, 0.13f, 1e-4f);
    const auto& dust = cases[2].made->system;
    // Dust starts in a flat ring between 0.4 and 0.8 from the centre. The outward pull works
    // against strong damping, and the gravity of +0.4 in the table lets it rise slowly.
    EXPECT_FLOAT_EQ(dust.ring_radius, 0.8f);
    EXPECT_FLOAT_EQ(dust.ring_inner_radius, 0.4f);
    EXPECT_FLOAT_EQ(dust.ring_height, 0.1f);
    EXPECT_FLOAT_EQ(dust.damping_min, 7.0f);
    EXPECT_FLOAT_EQ(dust.damping_max, 9.0f);
    EXPECT_FLOAT_EQ(dust.radial_accel_min, 16.0f);
    EXPECT_FLOAT_EQ(dust.radial_accel_max, 22.0f);
    EXPECT_NEAR(dust.scale_curve.sample(0.0f), 0.5f, 1e-5f);
    EXPECT_NEAR(dust.scale_curve.sample(0.4f), 1.0f, 1e-5f);
    EXPECT_NEAR(dust.color_ramp.sample(0.0f).a, 0.95f, 1e-5f);
    EXPECT_EQ(glm::vec3(dust.color_ramp.sample(0.0f)), glm::vec3(FxKit::EARTH));
}

TEST(FxKit, SharedMeshesHaveTheirSizes) {
    Aabb tube = FxKit::tube_mesh()->aabb();
    EXPECT_NEAR(tube.size.x, 1.0f, 1e-4f);
    EXPECT_NEAR(tube.size.y, 1.0f, 1e-4f);
    // Centred on its origin, so whoever stretches the tube upwards must also lift it by half its
    // height.
    EXPECT_NEAR(tube.center().y, 0.0f, 1e-4f);
    EXPECT_EQ(FxKit::tube_mesh()->surface(0).vertex_count(), 2u * 17u);  // open: no caps
    EXPECT_NEAR(FxKit::ground_mesh()->aabb().size.y, 0.0f, 1e-6f);
    EXPECT_NEAR(FxKit::quad_mesh()->aabb().size.z, 0.0f, 1e-6f);
    // A null material is accepted here.
    auto g = FxKit::ground(nullptr);
    EXPECT_FALSE(g->cast_shadow);
}

TEST(FxKit, TexturesHaveSoftEdges) {
    auto dot = FxKit::make_dot_texture(32);
    EXPECT_EQ(dot->pixel(0, 0).a, 0.0f);
    EXPECT_GT(dot->pixel(16, 16).a, 0.9f);
    auto leaf = FxKit::make_leaf_texture();
    EXPECT_EQ(leaf->width(), 32);
    EXPECT_EQ(leaf->height(), 16);
    EXPECT_EQ(leaf->pixel(0, 0).a, 0.0f);
    // The middle row at the left edge is the tip of the leaf: nearly transparent there, but opaque
    // in the centre.
    EXPECT_LT(leaf->pixel(0, 8).a, 0.25f);  // pointed ends
    EXPECT_GT(leaf->pixel(16, 8).a, 0.9f);
    EXPECT_NEAR(leaf->pixel(16, 8).r, 0.82f, 0.01f);  // mid-rib
    auto puff = FxKit::make_puff_texture();
    EXPECT_EQ(puff->pixel(0, 0).a, 0.0f);
    EXPECT_GT(puff->pixel(16, 17).a, 0.9f);
    auto feather = FeatherBurst::make_feather_texture();
    EXPECT_EQ(feather->width(), 64);
    EXPECT_EQ(feather->pixel(63, 0).a, 0.0f);
    EXPECT_GT(feather->pixel(32, 16).a, 0.9f);
}

TEST(Motes, EmitSlowGlowingDots) {
    auto m = Motes::make(FxKit::MINT);
    // Motes emit from the start, unlike sparks, which wait to be triggered.
    EXPECT_TRUE(m->emitting());
    EXPECT_EQ(m->system.amount, 10);
    EXPECT_EQ(m->position().y, 0.75f);
    EXPECT_NEAR(m->system.color_ramp.sample(0.3f).a, 0.9f, 1e-5f);
    // They fade in from nothing, so a new dot does not pop into view.
    EXPECT_EQ(m->system.color_ramp.sample(0.0f).a, 0.0f);
}

TEST(DangerLine, ChevronsFollowLengthAndWidth) {
    // The count is 1.5 times length over width, 15 for 10 by 1, and never below 2: a line of 2 by
    // 2 would give 1.5.
    EXPECT_NEAR(DangerLine::chevrons_for(10.0f, 1.0f), 15.0f, 1e-4f);
    EXPECT_NEAR(DangerLine::chevrons_for(2.0f, 2.0f), 2.0f, 1e-4f);
    // A line of no width (or almost none) counts as 0.1 m wide.
    EXPECT_NEAR(DangerLine::chevrons_for(10.0f, 0.0f), 150.0f, 1e-3f);
    EXPECT_NEAR(DangerLine::chevrons_for(10.0f, 0.01f), 150.0f, 1e-3f);
    EXPECT_NEAR(DangerLine::chevrons_for(10.0f, -1.0f), 150.0f, 1e-3f);
    EXPECT_NEAR(DangerLine::chevrons_for(0.0f, 0.1f), 2.0f, 1e-4f);
    FxScene s;
    DangerLine* line = DangerLine::spawn(s.world, {0, 0, 0}, {0, 0, 10}, 1.0f, 1.0f, FxKit::HOSTILE);
    // The line frees itself when it is done, so its end is watched through a weak reference and
    // the raw pointer is not used afterwards.
    WeakRef<Node> alive(line);
    // The node sits midway between the two ends, a little above the ground.
    EXPECT_NEAR(line->global_position().z, 5.0f, 1e-4f);
    EXPECT_NEAR(line->global_position().y, 0.06f, 1e-4f);
    s.run(0.5);
    EXPECT_NEAR(param_f(line->material(), "progress"), 0.5f, 0.03f);
    // At 1.15 s, 0.15 s after the warning has filled, the flash stands at half. By 1.45 s the node
    // is gone.
    s.run(0.65);
    EXPECT_NEAR(param_f(line->material(), "flash"), 0.5f, 0.06f);
    s.run(0.3);
    EXPECT_FALSE(alive.valid());
}

TEST(DizzyStars, CircleTheirBodyAndGoWithIt) {
    FxScene s;
    auto* body = s.world->make_child<Node3D>("Body");
    body->set_position({1, 0, 0});
    DizzyStars* stars = DizzyStars::spawn(s.world, body, 1.5f, 0.4f, 2.0f);
    WeakRef<Node> alive(stars);
    s.run(0.1);
    EXPECT_NEAR(stars->global_position().y, 1.5f, 1e-4f);
    // After 0.1 s the stars are at half intensity, so they fade in over about 0.2 s.
    EXPECT_NEAR(param_f(stars->star_material(0), "intensity"), 0.5f, 0.05f);
    // Measured in the ground plane only, because the orbit radius says nothing about height.
    EXPECT_NEAR(glm::length(glm::vec2(stars->star(2)->position().x, stars->star(2)->position().z)), 0.4f, 1e-4f);
    body->free_now();
    // Two separate frames after the body is freed; by the end of the second the stars must be
    // gone, long before their 2.0 s are up.
    s.run(1.0 / 60.0);
    s.run(1.0 / 60.0);
    EXPECT_FALSE(alive.valid());

    auto* other = s.world->make_child<Node3D>("Other");
    // Here the body stays alive, so the asked 0.5 s alone ends the effect.
    WeakRef<Node> timed(DizzyStars::spawn(s.world, other, 1.0f, 0.3f, 0.5f));
    s.run(0.55);
    EXPECT_FALSE(timed.valid());
}

TEST(FeatherBurst, AtLeastOneFeatherThenGone) {
    FxScene s;
    // A count of 0 is raised to one feather.
    FeatherBurst* burst = FeatherBurst::spawn(s.world, {0, 1, 0}, 0);
    WeakRef<Node> alive(burst);
    EXPECT_EQ(burst->system.amount, 1);
    EXPECT_TRUE(burst->emitting());
    s.run(3.0, 0.05);
    EXPECT_TRUE(alive.valid());
    // The burst is still there at 3 s and has removed itself by 4 s.
    s.run(1.0, 0.05);
    EXPECT_FALSE(alive.valid());
    EXPECT_NEAR(FeatherBurst::feather_mesh()->aabb().size.x, FeatherBurst::LENGTH, 1e-4f);
    EXPECT_NEAR(FeatherBurst::feather_mesh()->aabb().size.y, FeatherBurst::FOLD, 1e-4f);
}

}  // namespace
}  // namespace virla
