// The target ring and the weapon trail.
#include <gtest/gtest.h>

#include "game/vfx/target_ring.h"
#include "vfx_fixture.h"

namespace virla {
namespace {

using test::FakeModel;
using test::FxScene;
using test::param_f;

// The box hangs on a child of the mob, so the ring has to look below the node it follows to learn
// the size. The returned node belongs to the parent.
Node3D* mob_with_mesh(Node* parent, const glm::vec3& size, const glm::vec3& at) {
    auto* mob = parent->make_child<Node3D>("Mob");
    mob->set_position(at);
    auto* body = mob->make_child<MeshInstance3D>();
    body->mesh = Mesh::from_surface(primitives::box(size));
    return mob;
}

TEST(TargetRing, RadiusFromTheModelWithAFloor) {
    FxScene s;
    auto* ring = s.world->make_child<TargetRing>();
    EXPECT_FALSE(ring->visible());
    ring->follow(mob_with_mesh(s.world, {1.5f, 1.0f, 1.2f}, {4, 0, 4}));
    // Half the widest side, 0.75 m, times the 1.1 margin would give 0.825, still under the 0.85
    // floor.
    EXPECT_NEAR(ring->radius(), 0.85f, 1e-5f);  // reaches 0.75 m: the floor wins
    Node3D* big = mob_with_mesh(s.world, {2.0f, 3.0f, 6.0f}, {-3, 0, 0});
    ring->follow(big);
    // The larger horizontal half-extent counts, here 6.0 / 2 = 3.0 along z, so the radius is 3.3.
    EXPECT_NEAR(ring->radius(), 1.1f * 3.0f, 1e-4f);
    EXPECT_TRUE(ring->visible());
    // Placed at once, 35 % wide, then shrinking onto the target.
    EXPECT_NEAR(ring->scale().x, 2.0f * 3.3f * 1.35f, 1e-3f);
    EXPECT_NEAR(ring->global_position().y, 0.05f, 1e-5f);
    // 18 frames are enough to end the pop-in: the scale goes from 8.91 down to the plain diameter
    // of 6.6.
    s.run(0.3);
    EXPECT_EQ(ring->pop_in(), 1.0f);
    EXPECT_NEAR(ring->scale().x, 2.0f * 3.3f, 1e-3f);
    EXPECT_EQ(param_f(ring->ring_material(), "intensity"), 1.0f);
    // Following the same target again restarts the pop-in instead of being ignored as no change.
    ring->follow(big);
    EXPECT_EQ(ring->pop_in(), 0.0f);
    EXPECT_NEAR(ring->scale().x, 2.0f * 3.3f * 1.35f, 1e-3f);
}

TEST(TargetRing, HidesWhenTheTargetIsFreedOrNone) {
    FxScene s;
    auto* ring = s.world->make_child<TargetRing>();
    Node3D* mob = mob_with_mesh(s.world, {1, 1, 1}, {0, 0, 0});
    ring->follow(mob);
    s.run(0.1);
    mob->free_now();
    // The ring notices the freed target on its own next frame, then hides and stops processing.
    s.tree.frame(1.0 / 60.0);
    EXPECT_FALSE(ring->visible());
    EXPECT_FALSE(ring->is_processing());
    // A live target comes first, so the hidden state below is due to the null target and not left
    // over from the freed one.
    ring->follow(mob_with_mesh(s.world, {1, 1, 1}, {0, 0, 0}));
    ring->follow(nullptr);
    EXPECT_FALSE(ring->visible());
}

class Trail : public ::testing::Test {
protected:
    void SetUp() override {
        model = s.world->make_child<FakeModel>();
        weapon = model->make_child<Node3D>("Weapon");
        // With the weapon here, the blade runs from y 1.2 to y 2.2 at x 0.5 in the world; the
        // vertex checks rely on these numbers.
        weapon->set_position({0.5f, 1.0f, 0.0f});
        trail = weapon->add_child(WeaponTrail::create(model, {0, 0.2f, 0}, {0, 1.2f, 0}));
    }
    FxScene s;
    FakeModel* model = nullptr;
    Node3D* weapon = nullptr;
    WeaponTrail* trail = nullptr;
};

TEST_F(Trail, SamplesOnlyWhileStriking) {
    s.tree.frame(1.0 / 60.0);
    EXPECT_EQ(trail->sample_count(), 0);
    model->action = "spin";  // an action that is not a strike
    s.tree.frame(1.0 / 60.0);
    EXPECT_EQ(trail->sample_count(), 0);
    // The attacking flag is still false, so the action's name alone makes this a strike.
    model->action = "dash_strike";
    s.tree.frame(1.0 / 60.0);
    EXPECT_EQ(trail->sample_count(), 1);
    EXPECT_EQ(trail->mesh->surface(0).vertex_count(), 0u);  // one sample draws nothing
    s.tree.frame(1.0 / 60.0);
    // Each sample adds a base and a tip vertex, so two samples make 4.
    EXPECT_EQ(trail->mesh->surface(0).vertex_count(), 4u);
    // World positions of the blade, tip after base.
    EXPECT_NEAR(trail->mesh->surface(0).positions[1].y, 2.2f, 1e-4f);
    EXPECT_NEAR(trail->mesh->surface(0).positions[0].x, 0.5f, 1e-4f);
    // The trail is densest at the tip and falls to a fifth of that at the base.
    EXPECT_NEAR(trail->mesh->surface(0).colors[1].a, 0.6f, 1e-4f);
    EXPECT_NEAR(trail->mesh->surface(0).colors[0].a, 0.12f, 1e-4f);
    // The vertices are already in world space, so the weapon's offset must not be applied to them
    // a second time.
    EXPECT_EQ(trail->global_transform(), glm::mat4(1.0f));
}

TEST_F(Trail, KeepsOnlyTheLastWindowAndFadesAway) {
    model->attacking = true;
    s.run(0.5);
    // 0.15 s at 60 frames a second: about 9 samples, none older than the lifetime.
    EXPECT_GE(trail->sample_count(), 9);
    EXPECT_LE(trail->sample_count(), 10);
    // The highest index holds the oldest sample; the small margin absorbs float rounding in the
    // clock.
    EXPECT_LE(trail->clock() - trail->sample(trail->sample_count() - 1).time, WeaponTrail::LIFETIME + 1e-5f);
    model->attacking = false;
    s.run(0.1);
    EXPECT_GT(trail->sample_count(), 0);
    // 0.1 s is 6 frames and 0.07 s rounds to 4, so 10 frames, about 0.167 s, have passed since the
    // last strike, beyond the 0.15 s window.
    s.run(0.07);
    EXPECT_EQ(trail->sample_count(), 0);
    EXPECT_EQ(trail->mesh->surface(0).vertex_count(), 0u);
}

TEST_F(Trail, AModelSetDirectlyWorksAsCreateDoes) {
    auto* other = s.world->make_child<FakeModel>();
    auto* blade = s.world->make_child<Node3D>("Blade");
    auto* set = blade->make_child<WeaponTrail>();
    set->base = {0, 0.2f, 0};
    set->tip = {0, 1.2f, 0};
    set->model = other;
    other->attacking = true;
    s.tree.frame(1.0 / 60.0);
    EXPECT_EQ(set->sample_count(), 1);
    // Switched to another model: it follows that one's strikes only.
    set->model = model;
    s.tree.frame(1.0 / 60.0);
    // The first model is still attacking, so a trail that kept listening to it would show 2 here.
    EXPECT_EQ(set->sample_count(), 1);
    model->attacking = true;
    s.tree.frame(1.0 / 60.0);
    EXPECT_EQ(set->sample_count(), 2);
    // A model that is freed stops the samples.
    set->model = other;
    other->queue_free();
    s.tree.frame(1.0 / 60.0);  // freed at the end of this frame
    // Counted after the freeing frame. The oldest sample is well under 0.15 s old in the next
    // frame, so expiry can't hide a wrongly added one.
    const int before = set->sample_count();
    s.tree.frame(1.0 / 60.0);
    EXPECT_EQ(set->sample_count(), before);
}

}  // namespace
}  // namespace virla
