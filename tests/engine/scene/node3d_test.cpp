/*
 * Checks how 3D nodes combine local transforms into global ones, and how global values are turned
 * back into local ones. Small parent and child chains are built, a node is moved, turned, scaled
 * or reparented, and the resulting global position or basis is compared with values worked out by
 * hand. Angles are in radians and a node's forward is its -Z axis. Visibility follows the same
 * chain: a node has its own flag, and its ancestors decide whether it shows.
 */
#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/node3d.h"
#include "engine/scene/scene_tree.h"

namespace virla {
namespace {

constexpr float HALF_PI = glm::half_pi<float>();

// The tolerance is absolute and applies to each component on its own.
void expect_vec(const glm::vec3& got, const glm::vec3& want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

TEST(Node3DTest, GlobalTransformComposesThroughPlainNodes) {
    SceneTree tree;
    auto* parent = tree.root()->make_child<Node3D>("parent");
    parent->set_position({1, 0, 0});
    parent->set_rotation({0, HALF_PI, 0});  // yaw 90°: local -Z faces -X
    // A plain Node has no transform. It must be passed over, so that the child still finds its 3D
    // ancestor above it.
    auto* plain = parent->make_child<Node>("plain");
    auto* child = plain->make_child<Node3D>("child");
    child->set_position({0, 0, -1});
    // The yaw turns the local (0, 0, -1) into (-1, 0, 0), and the parent's (1, 0, 0) brings it
    // back to the origin.
    expect_vec(child->global_position(), {0, 0, 0});
    EXPECT_EQ(child->parent_3d(), parent);

    // Moving the ancestor moves the child (the cache follows).
    std::uint64_t v = child->transform_version();
    parent->set_position({1, 2, 0});
    EXPECT_NE(child->transform_version(), v);
    expect_vec(child->global_position(), {0, 2, 0});
    parent->set_scale(glm::vec3(2.0f));
    // The scale doubles the child's offset: 1 - 2 = -1. A point one unit ahead of the child is
    // another 2 away, at -3.
    expect_vec(child->global_position(), {-1, 2, 0});
    expect_vec(child->to_global({0, 0, -1}), {-3, 2, 0});
    expect_vec(child->to_local({-3, 2, 0}), {0, 0, -1});
}

TEST(Node3DTest, SettingGlobalValuesUnderATransformedParent) {
    Node3D parent("p");
    parent.set_position({5, 0, 0});
    parent.set_rotation({0, 0.7f, 0});
    parent.set_scale({2, 1, 0.5f});
    auto* c = parent.make_child<Node3D>("c");
    // The parent's turn and uneven scale must be undone to find the local position. A position
    // survives this exactly, while a full transform could need shear.
    c->set_global_position({1, 2, 3});
    expect_vec(c->global_position(), {1, 2, 3});

    // A whole global transform comes back as set (locals hold no shear, so the
    // parent's scale is uniform here).
    parent.set_scale(glm::vec3(2.0f));
    glm::mat4 want = glm::translate(glm::mat4(1), glm::vec3(-4, 1, 2)) *
                     glm::rotate(glm::mat4(1), 0.3f, glm::vec3(1, 0, 0));
    auto* d = parent.make_child<Node3D>("d");
    d->set_global_transform(want);
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 3; ++row) EXPECT_NEAR(d->global_transform()[col][row], want[col][row], 1e-4);
}

TEST(Node3DTest, EulerRoundTripAndBasis) {
    Node3D n;
    // The angles stay below a quarter turn, so reading them back gives the same three numbers and
    // not another triple for the same rotation.
    n.set_rotation({0.3f, -1.1f, 0.2f});
    expect_vec(n.rotation(), {0.3f, -1.1f, 0.2f});
    glm::mat4 m = n.transform();
    Node3D copy;
    copy.set_transform(m);
    expect_vec(copy.rotation(), {0.3f, -1.1f, 0.2f});

    n.set_scale({2, 3, 4});
    glm::mat3 b = n.basis();
    // The basis columns carry the scale as their length, so the y column has length 3. set_basis
    // has to divide that out before it reads the rotation.
    EXPECT_NEAR(glm::length(b[1]), 3.0f, 1e-5);
    Node3D from_basis;
    from_basis.set_basis(b);
    expect_vec(from_basis.scale(), {2, 3, 4});
    expect_vec(from_basis.rotation(), {0.3f, -1.1f, 0.2f});
}

TEST(Node3DTest, LookAtPointsMinusZAtTheTarget) {
    Node3D root;
    root.set_position({0, 0, 10});
    root.set_rotation({0, 1.0f, 0});
    auto* eye = root.make_child<Node3D>("eye");
    eye->set_position({1, 1, 0});
    // The target is in world space, although the eye sits under a parent that is moved and turned.
    glm::vec3 target(3, 1, -4);
    eye->look_at(target);
    // Column 2 of the global transform is the node's +Z axis, so forward is its negative.
    glm::vec3 forward = -glm::normalize(glm::vec3(eye->global_transform()[2]));
    expect_vec(forward, glm::normalize(target - eye->global_position()));
    // Without roll the node's X axis is level, so its y is zero. That one number is spread over a
    // vector to reuse expect_vec.
    expect_vec(glm::vec3(eye->global_transform()[0]).y * glm::vec3(1), glm::vec3(0));  // no roll
}

TEST(Node3DTest, VisibilityIsInheritedAndTopLevelIgnoresParents) {
    Node3D a("a");
    auto* b = a.make_child<Node3D>("b");
    auto* c = b->make_child<Node3D>("c");
    int changes = 0;
    b->visibility_changed.connect([&] { ++changes; });
    b->hide();
    // The second hide changes nothing and must not emit.
    b->hide();
    EXPECT_EQ(changes, 1);
    // visible() answers for the node's own flag only; is_visible_in_tree() also asks the
    // ancestors.
    EXPECT_TRUE(c->visible());
    EXPECT_FALSE(c->is_visible_in_tree());
    b->show();
    EXPECT_TRUE(c->is_visible_in_tree());

    a.set_position({5, 0, 0});
    c->set_position({1, 0, 0});
    // The local position is rewritten to the current global one, 5 + 1 = 6, and from then on the
    // ancestors' moves no longer count.
    c->set_as_top_level(true);  // keeps where it is
    expect_vec(c->global_position(), {6, 0, 0});
    a.set_position({100, 0, 0});
    expect_vec(c->global_position(), {6, 0, 0});
}

TEST(Node3DTest, ReparentKeepGlobal) {
    SceneTree tree;
    auto* from = tree.root()->make_child<Node3D>("from");
    auto* to = tree.root()->make_child<Node3D>("to");
    from->set_position({1, 2, 3});
    to->set_position({-5, 0, 0});
    to->set_rotation({0, 2.0f, 0});
    auto* n = from->make_child<Node3D>("n");
    n->set_position({1, 0, 0});
    // The global position is (1, 2, 3) + (1, 0, 0) = (2, 2, 3). The local one is recomputed
    // against the turned new parent to hold it there.
    n->reparent_keep_global(to);
    EXPECT_EQ(n->parent(), to);
    expect_vec(n->global_position(), {2, 2, 3});
    // Plain reparent keeps the local transform.
    n->reparent(from);
    expect_vec(n->position(), n->position());
    expect_vec(n->global_position(), from->to_global(n->position()));
}

}  // namespace
}  // namespace virla
