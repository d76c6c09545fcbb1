#pragma once
// A small world for the physics tests: a tree, static boxes and a capsule walker.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/physics/character_body.h"
#include "engine/physics/collision_object.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_tree.h"

namespace virla::test {

class PhysicsFixture : public ::testing::Test {
protected:
    SceneTree tree;

    template <class T = StaticBody3D>
    T* add_body(const Shape3D& shape, const glm::vec3& at, std::uint32_t layer = 1) {
        auto* body = tree.root()->make_child<T>();
        body->set_collision_layer(layer);
        body->set_position(at);
        body->template make_child<CollisionShape3D>("Shape", shape);
        return body;
    }
    StaticBody3D* add_box(const glm::vec3& size, const glm::vec3& at, std::uint32_t layer = 1) {
        return add_body(Shape3D::box(size), at, layer);
    }
    // Ground: a wide box whose top is at height `top`.
    StaticBody3D* add_ground(float top = 0.0f) { return add_box({200, 1, 200}, {0, top - 0.5f, 0}); }

    // A capsule 1.8 m tall and 0.4 m wide whose origin is at its feet.
    CharacterBody3D* add_walker(const glm::vec3& at) {
        auto* body = tree.root()->make_child<CharacterBody3D>("Walker");
        body->set_position(at);
        auto* shape = body->make_child<CollisionShape3D>("Shape", Shape3D::capsule(0.4f, 1.8f));
        shape->set_position({0, 0.9f, 0});
        return body;
    }

    // Runs physics steps; the walker keeps `horizontal` and falls while off the floor.
    void walk(CharacterBody3D* body, const glm::vec3& horizontal, int steps) {
        for (int i = 0; i < steps; ++i) {
            glm::vec3 v = body->velocity;
            v.x = horizontal.x;
            v.z = horizontal.z;
            if (!body->is_on_floor()) v.y -= 9.8f / 60.0f;
            body->velocity = v;
            body->move_and_slide();
        }
    }

    PhysicsWorld& world() { return *PhysicsWorld::of(&tree); }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) tree.frame(1.0 / 60.0);
    }
};

}  // namespace virla::test
