// Instance data and ribbon strips.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/multimesh.h"
#include "engine/render/nodes.h"
#include "engine/render/ribbon.h"

namespace virla {
namespace {

// Checks data held per instance of a repeated mesh, and a fading strip swept between pairs of
// points. The multimesh case fills, limits and then shrinks one object, so later expectations rest
// on counts set earlier. The ribbon cases pass sample times by hand, while the trail node case
// drives a ribbon through advance, which supplies the time and refreshes the strip mesh.
TEST(MultiMesh, InstancesKeepTransformColourAndCustomDataAndVisibleCountLimitsDrawing) {
    MultiMesh mm;
    mm.mesh = Mesh::from_surface(primitives::box(glm::vec3(1.0f)));
    mm.set_instance_count(5);
    for (int i = 0; i < 5; ++i) {
        mm.set_instance_transform(i, glm::translate(glm::mat4(1.0f), {i * 2.0f, 0, 0}));
        mm.set_instance_color(i, Color(0.1f * i, 0, 0, 1));
        mm.set_instance_custom_data(i, {0.2f * i, 0.5f, 1.0f, 0.04f});
    }
    mm.set_instance_custom_data(9, {9, 9, 9, 9});  // out of range: ignored
    EXPECT_EQ(mm.instance_count(), 5);
    EXPECT_EQ(mm.drawn_count(), 5);
    EXPECT_FLOAT_EQ(mm.instance_custom_data(3).x, 0.6f);
    EXPECT_FLOAT_EQ(mm.instance_color(2).r, 0.2f);
    // Unit boxes sit at x = 0, 2, 4, 6 and 8, so the far face is at 8 + 0.5.
    EXPECT_FLOAT_EQ(mm.aabb().end().x, 8.5f);
    mm.set_visible_count(2);
    EXPECT_EQ(mm.drawn_count(), 2);
    EXPECT_FLOAT_EQ(mm.aabb().end().x, 2.5f) << "the box follows the drawn instances";
    // A visible count above the instance count is capped, so 99 draws 5.
    mm.set_visible_count(99);
    EXPECT_EQ(mm.drawn_count(), 5);
    // The second vector is a size, not a corner: the end is -1 + 2 = 1, whatever the instances
    // cover.
    mm.set_custom_aabb(Aabb{{-1, -1, -1}, {2, 2, 2}});
    EXPECT_FLOAT_EQ(mm.aabb().end().x, 1.0f);
    mm.set_instance_count(3);
    EXPECT_EQ(mm.instance_count(), 3);
    EXPECT_FLOAT_EQ(mm.instance_transform(2)[3].x, 4.0f) << "shrinking keeps the first instances";
}

TEST(Ribbon, NeedsTwoSamplesAndFadesFromNewestToOldest) {
    Ribbon r;
    r.lifetime = 0.15f;
    r.color_a = Color(1.0f, 0.93f, 0.8f, 0.6f * 0.2f);
    r.color_b = Color(1.0f, 0.93f, 0.8f, 0.6f);
    Surface s;
    r.add_sample(0.0f, {0, 0, 0}, {0, 1, 0});
    r.build(0.0f, s);
    EXPECT_TRUE(s.positions.empty()) << "one sample draws nothing";
    r.add_sample(0.05f, {1, 0, 0}, {1, 1, 0});
    r.build(0.05f, s);
    ASSERT_EQ(s.positions.size(), 4u);
    EXPECT_EQ(s.primitive, Surface::Primitive::TRIANGLE_STRIP);
    // Newest first: hilt then tip.
    EXPECT_EQ(s.positions[0], glm::vec3(1, 0, 0));
    EXPECT_EQ(s.positions[1], glm::vec3(1, 1, 0));
    // color_b tints the tip and color_a the hilt; at age zero neither has faded.
    EXPECT_NEAR(s.colors[1].a, 0.6f, 1e-5f);
    EXPECT_NEAR(s.colors[0].a, 0.12f, 1e-5f);
    // Vertex 3 is the older tip, aged 0.05 of 0.15 s, so a third of its alpha is gone: 0.4.
    EXPECT_NEAR(s.colors[3].a, 0.6f * (1.0f - 0.05f / 0.15f), 1e-5f);
    // Samples older than the lifetime go.
    r.trim(0.16f);
    // The ages are now 0.16 and 0.11 s, so only the first sample has passed 0.15.
    EXPECT_EQ(r.sample_count(), 1);
    r.trim(0.3f);
    EXPECT_EQ(r.sample_count(), 0);
}

TEST(Ribbon, KeepsAtMostItsCapacityNewestFirst) {
    Ribbon r;
    r.max_samples = 4;
    for (int i = 0; i < 10; ++i) r.add_sample(static_cast<float>(i), {i, 0, 0}, {i, 1, 0});
    EXPECT_EQ(r.sample_count(), 4);
    // Index 0 is the newest sample; times 9, 8, 7 and 6 remain.
    EXPECT_FLOAT_EQ(r.sample(0).time, 9.0f);
    EXPECT_FLOAT_EQ(r.sample(3).time, 6.0f);
}

TEST(Ribbon, TrailNodeRebuildsItsStripEveryUpdate) {
    RibbonTrail3D trail;
    trail.ribbon.lifetime = 0.15f;
    trail.add_sample({0, 0, 0}, {0, 1, 0});
    trail.advance(1.0 / 60.0);
    EXPECT_TRUE(trail.strip_mesh()->surface(0).positions.empty());
    trail.add_sample({0.1f, 0, 0}, {0.1f, 1, 0});
    trail.advance(1.0 / 60.0);
    EXPECT_EQ(trail.strip_mesh()->surface(0).positions.size(), 4u);
    // Twelve steps add 0.2 s, which outlasts the 0.15 s lifetime even for the newer sample.
    for (int i = 0; i < 12; ++i) trail.advance(1.0 / 60.0);
    EXPECT_TRUE(trail.strip_mesh()->surface(0).positions.empty()) << "gone within the lifetime after the strike";
}

}  // namespace
}  // namespace virla
