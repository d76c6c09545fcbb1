// Off-screen views with a world of their own keep their bodies out of the main world.
#include "engine/render/nodes.h"
#include "physics_fixture.h"

namespace virla::test {
namespace {

class ViewWorlds : public PhysicsFixture {
protected:
    StaticBody3D* box_in(Node* parent, const std::string& name) {
        auto* body = parent->make_child<StaticBody3D>(name);
        body->make_child<CollisionShape3D>("Shape", Shape3D::box({2, 2, 2}));
        return body;
    }
    // Casts a ray straight down the y axis and names the first body it meets, or gives an empty
    // string when there is none. It can only find boxes that cover x = z = 0.
    static std::string hit_name(PhysicsWorld* w) {
        RayQuery q;
        q.from = {0, 10, 0};
        q.to = {0, -10, 0};
        auto hit = w->intersect_ray(q);
        return hit ? hit->collider->name() : "";
    }
};

TEST_F(ViewWorlds, BodiesInAViewOfItsOwnWorldMeetOnlyEachOther) {
    box_in(tree.root(), "Main");
    auto* own = tree.root()->make_child<SubViewport>("Own");
    auto* inner = box_in(own, "Inner");
    auto* shared = tree.root()->make_child<SubViewport>("Shared");
    shared->own_world = false;
    auto* seen = box_in(shared, "InShared");
    // Moved off the y axis, so that the ray in the main world has just one box to find.
    seen->set_position({30, 0, 0});

    PhysicsWorld* view_world = PhysicsWorld::of(inner);
    ASSERT_NE(view_world, nullptr);
    EXPECT_NE(view_world, &world());
    EXPECT_EQ(inner->world(), view_world);
    EXPECT_EQ(seen->world(), &world()) << "a view of the main world adds to it";
    // Main and InShared. Inner must not be counted here.
    EXPECT_EQ(world().object_count(), 2);
    EXPECT_EQ(view_world->object_count(), 1);
    EXPECT_EQ(hit_name(&world()), "Main");
    EXPECT_EQ(hit_name(view_world), "Inner");
}

TEST_F(ViewWorlds, AreasInAViewWatchItsBodiesAndTheWorldEndsWithTheView) {
    auto* view = tree.root()->make_child<SubViewport>("Portrait");
    auto* area = view->make_child<Area3D>("Zone");
    area->make_child<CollisionShape3D>("Shape", Shape3D::sphere(3.0f));
    std::vector<std::string> log;
    area->body_entered.connect([&](PhysicsBody3D* b) { log.push_back(b->name()); });
    box_in(tree.root(), "Outside");
    box_in(view, "Inside");
    step(2);
    // Both boxes lie within the area's 3 m sphere, so only the separate worlds keep Outside from
    // the log. The exact list also shows that Inside is reported once, not again on the second
    // step.
    EXPECT_EQ(log, std::vector<std::string>{"Inside"}) << "checked every step like the tree's areas";

    area->body_entered.disconnect_all();
    view->free_now();
    // Only Outside is left, so freeing the view took nothing from the main world.
    EXPECT_EQ(world().object_count(), 1);
    // A new view at any address starts with an empty world of its own.
    auto* next = tree.root()->make_child<SubViewport>("Next");
    auto* b = box_in(next, "Fresh");
    // A world left over from the freed view would count more than the one new box.
    EXPECT_EQ(PhysicsWorld::of(b)->object_count(), 1);
}

}  // namespace
}  // namespace virla::test
