/*
 * Checks when an Area3D reports bodies entering and leaving, using a log filled from its two
 * signals. SetUp places one spherical area that watches layer 1; the tests add walkers, boxes or
 * another area, advance the tree and compare the log. Reports come out of physics steps, so a test
 * has to step before it expects an entry. The last test stands apart from the fixture and follows
 * a PhysicsWorld through the life of its tree.
 */
#include <string>

#include "physics_fixture.h"

namespace virla::test {
namespace {

class Areas : public PhysicsFixture {
protected:
    Area3D* area = nullptr;
    // A test may free the area, which leaves the plain pointer dangling; TearDown asks this
    // reference before touching it.
    WeakRef<Area3D> area_ref;
    std::vector<std::string> log;

    void SetUp() override {
        area = add_body<Area3D>(Shape3D::sphere(1.6f), {0, 0.4f, 0}, 8);
        area->set_collision_mask(1);
        area_ref = area;
        area->body_entered.connect([this](PhysicsBody3D* b) { log.push_back("in " + b->name()); });
        area->body_exited.connect([this](PhysicsBody3D* b) { log.push_back("out " + b->name()); });
    }
    // The log dies before the tree, whose teardown reports the bodies leaving.
    void TearDown() override {
        if (area_ref.valid()) {
            area->body_entered.disconnect_all();
            area->body_exited.disconnect_all();
        }
    }
    CharacterBody3D* add_mover(const std::string& name, const glm::vec3& at, std::uint32_t layer = 1) {
        auto* b = add_walker(at);
        b->set_name(name);
        b->set_collision_layer(layer);
        return b;
    }
};

TEST_F(Areas, ReportEnterAndExitOnceEach) {
    auto* cat = add_mover("Cat", {-6, 0, 0});
    step(3);
    EXPECT_TRUE(log.empty());
    // At 6 m/s and 60 steps a second the cat moves 0.1 m a step, 12 m in all: from x = -6 to 6,
    // past both sides of the sphere.
    for (int i = 0; i < 120; ++i) {  // walks through the area and out the other side
        cat->velocity = {6, 0, 0};
        cat->move_and_slide();
        step();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"in Cat", "out Cat"}));
    EXPECT_TRUE(area->overlapping_bodies().empty());
}

TEST_F(Areas, StayingInsideReportsNothingMore) {
    auto* cat = add_mover("Cat", {0.5f, 0, 0});
    step(10);
    EXPECT_EQ(log, std::vector<std::string>{"in Cat"});
    EXPECT_TRUE(area->overlaps_body(cat));
    EXPECT_EQ(area->overlapping_bodies(), std::vector<PhysicsBody3D*>{cat});
}

TEST_F(Areas, WatchOnlyTheLayersOfTheirMask) {
    // Layer values are bits: 4 shares none with the area's mask of 1, although Mob stands inside.
    add_mover("Mob", {0.5f, 0, 0}, 4);
    add_box({1, 1, 1}, {0.3f, 0, 0.3f}, 1)->set_name("Crate");  // bodies of any kind count
    step(2);
    EXPECT_EQ(log, std::vector<std::string>{"in Crate"});
}

TEST_F(Areas, OtherAreasAreNotBodies) {
    // It overlaps and its layer matches the mask, so only its being an area keeps it out of the
    // log.
    auto* other = add_body<Area3D>(Shape3D::sphere(1.0f), {0.5f, 0, 0}, 1);
    (void)other;
    step(2);
    EXPECT_TRUE(log.empty());
}

TEST_F(Areas, ABodyLeavingTheTreeInsideIsReportedGone) {
    auto* cat = add_mover("Cat", {0.5f, 0, 0});
    step();
    cat->queue_free();
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"in Cat", "out Cat"}));
    EXPECT_TRUE(area->overlapping_bodies().empty());
}

TEST_F(Areas, TurningMonitoringOffReportsTheLeavingAndStopsWatching) {
    add_mover("Cat", {0.5f, 0, 0});
    step();
    // The cat has not moved, yet it is reported as leaving. Once monitoring is on again it counts
    // as a new entry.
    area->set_monitoring(false);
    step(3);
    EXPECT_EQ(log, (std::vector<std::string>{"in Cat", "out Cat"}));
    area->set_monitoring(true);
    step();
    EXPECT_EQ(log.back(), "in Cat");
}

TEST_F(Areas, AHandlerMayFreeTheAreaOrBodies) {
    std::vector<WeakRef<CharacterBody3D>> movers = {add_mover("A", {0.5f, 0, 0}), add_mover("B", {-0.5f, 0, 0})};
    area->body_entered.connect([this, &movers](PhysicsBody3D*) {
        for (auto& m : movers)
            if (m.valid()) m->free_now();
        area->queue_free();
    });
    step(3);
    // The second body was gone before its notice: it is never reported at all.
    ASSERT_EQ(log.size(), 2u);
    // Either body may be noticed first, so the name is taken from the first entry: "in A" without
    // its three leading characters gives "A", and "out A" is expected.
    EXPECT_EQ(log[1], "out " + log[0].substr(3));
    EXPECT_FALSE(area_ref.valid());
}

TEST_F(Areas, ChecksWaitForThePhysicsStep) {
    add_mover("Cat", {0.5f, 0, 0});
    EXPECT_TRUE(log.empty());
    // 0.001 s is less than one step of 1/60 s, so this frame runs no physics.
    tree.frame(0.001);  // no physics step yet
    EXPECT_TRUE(log.empty());
    tree.frame(1.0 / 60.0);
    EXPECT_EQ(log, std::vector<std::string>{"in Cat"});
}

TEST_F(Areas, PausedTreesCheckNothing) {
    add_mover("Cat", {0.5f, 0, 0});
    tree.set_paused(true);
    step(3);
    EXPECT_TRUE(log.empty());
    tree.set_paused(false);
    step();
    EXPECT_EQ(log, std::vector<std::string>{"in Cat"});
}

TEST(PhysicsWorldLife, EndsWithItsTree) {
    auto tree = std::make_unique<SceneTree>();
    auto* body = tree->root()->make_child<StaticBody3D>();
    body->make_child<CollisionShape3D>("Shape", Shape3D::box({1, 1, 1}));
    ASSERT_NE(PhysicsWorld::find(tree.get()), nullptr);
    EXPECT_EQ(PhysicsWorld::find(tree.get())->object_count(), 1);
    tree.reset();
    // A later tree (perhaps at the same address) starts with a world of its own.
    auto next = std::make_unique<SceneTree>();
    // find only looks and gives null when there is no world, while of creates one, so find has to
    // be asked first.
    EXPECT_EQ(PhysicsWorld::find(next.get()), nullptr);
    EXPECT_EQ(PhysicsWorld::of(next.get())->object_count(), 0);
}

}  // namespace
}  // namespace virla::test
