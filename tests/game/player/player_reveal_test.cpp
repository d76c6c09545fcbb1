// Where the player stands on screen, as the world's materials read it.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/material.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"
#include "game/camera/player_reveal.h"

using namespace virla;

namespace {

// A global that is absent or of another type gives a vector of -9, so the tests can compare a
// value without dereferencing a null pointer.
glm::vec4 reveal() {
    const UniformValue* v = ShaderGlobals::get("player_reveal");
    return v && std::get_if<glm::vec4>(v) ? *std::get_if<glm::vec4>(v) : glm::vec4(-9.0f);
}

class Reveal : public ::testing::Test {
protected:
    void SetUp() override {
        world = tree.root()->make_child<Node3D>("World");
        shown = world->make_child<PlayerReveal>();
    }
    void TearDown() override {
        world->free_now();
        tree.flush_deferred();
    }
    Node3D* add_player(const glm::vec3& at) {
        auto* p = world->make_child<Node3D>("Player");
        // The group is what marks this node as the player; it is otherwise a plain node with a
        // position.
        p->add_to_group("player");
        p->set_position(at);
        return p;
    }
    // A current camera at a point, looking at another.
    Camera3D* add_camera(const glm::vec3& at, const glm::vec3& look) {
        auto* c = world->make_child<Camera3D>("Camera");
        // lookAt gives the transform from world to camera, while a node stores the one from camera
        // to world, hence the inverse.
        c->set_global_transform(glm::inverse(glm::lookAt(at, look, glm::vec3(0.0f, 1.0f, 0.0f))));
        c->current = true;
        return c;
    }
    SceneTree tree;
    Node3D* world = nullptr;
    PlayerReveal* shown = nullptr;
};

TEST_F(Reveal, NothingToRevealWithoutACameraOrWithoutAPlayer) {
    // A plausible old value is planted first, so the check passes only if the frame overwrites it.
    ShaderGlobals::set("player_reveal", glm::vec4(0.1f, 0.2f, 3.0f, 0.4f));
    tree.frame(1.0 / 60.0);
    EXPECT_EQ(reveal(), PlayerReveal::NOTHING);
    add_camera({0, 5, 10}, {0, 1, 0});
    // Planted again because the first half has already cleared it. This time there is a camera and
    // still no player.
    ShaderGlobals::set("player_reveal", glm::vec4(0.1f, 0.2f, 3.0f, 0.4f));
    tree.frame(1.0 / 60.0);
    EXPECT_EQ(reveal(), PlayerReveal::NOTHING);
}

TEST_F(Reveal, TheFocusPointItsDepthAndTheRadiusByDistance) {
    Node3D* p = add_player({4.0f, 0.0f, -2.0f});
    const glm::vec3 focus = p->global_position() + glm::vec3(0.0f, PlayerReveal::FOCUS_HEIGHT, 0.0f);
    struct Case {
        float distance;
        float radius;
    };
    // The radius is 1.56 divided by the distance: 6 gives 0.26 and 12 gives 0.13. At 0.5 the
    // result is 1.56, the value for a distance of 1, so coming closer than that does not widen it.
    for (const Case& c : {Case{6.0f, 0.26f}, Case{12.0f, 0.13f}, Case{0.5f, 1.56f}}) {
        SCOPED_TRACE(c.distance);
        // The direction is normalized before scaling, so the camera stands at exactly the distance
        // of the case and looks down at 45 degrees.
        Camera3D* cam = add_camera(focus + glm::normalize(glm::vec3(0.0f, 1.0f, 1.0f)) * c.distance, focus);
        tree.frame(1.0 / 60.0);
        const glm::vec4 r = reveal();
        EXPECT_NEAR(r.x, 0.5f, 1e-3f);  // the camera looks at the focus: mid-screen
        EXPECT_NEAR(r.y, 0.5f, 1e-3f);
        EXPECT_NEAR(r.z, c.distance, 1e-3f);
        EXPECT_NEAR(r.w, c.radius, 1e-4f);
        const UniformValue* at = ShaderGlobals::get("player_position");
        ASSERT_TRUE(at && std::get_if<glm::vec3>(at));
        EXPECT_NEAR(glm::length(*std::get_if<glm::vec3>(at) - p->global_position()), 0.0f, 1e-5f);
        // Leaves no second current camera for the next case.
        cam->free_now();
    }
    // Off the middle: a player seen to the left and above the screen's centre.
    Camera3D* cam = add_camera({0.0f, 6.0f, 10.0f}, {3.0f, 0.0f, -2.0f});
    tree.frame(1.0 / 60.0);
    // The projected point is in pixels; dividing by the viewport gives the 0 to 1 range of the
    // stored value.
    const glm::vec2 want = cam->unproject_position(focus, shown->viewport) / shown->viewport;
    EXPECT_NEAR(reveal().x, want.x, 1e-4f);
    EXPECT_NEAR(reveal().y, want.y, 1e-4f);
    EXPECT_GT(reveal().x, 0.5f);
}

TEST_F(Reveal, LeavingTheWorldLeavesNothingToReveal) {
    add_player({0, 0, 0});
    add_camera({0, 5, 10}, {0, 1, 0});
    tree.frame(1.0 / 60.0);
    EXPECT_GT(reveal().z, 0.0f);
    shown->free_now();
    // No frame runs after the node is freed, so leaving the tree must itself reset the global. The
    // check before it shows that there was something to reset.
    EXPECT_EQ(reveal(), PlayerReveal::NOTHING);
}

}  // namespace
