#pragma once
// A scene tree with a pool and a few stand-in bodies for the effect tests.
#include <memory>
#include <string>

#include "engine/io/files.h"
#include "engine/render/material.h"
#include "engine/scene/scene_tree.h"
#include "game/vfx/fx_bodies.h"
#include "game/vfx/pooled_fx.h"

namespace virla::test {

// The effects' shared materials load their shader files once for the whole run, so the
// resource root must point at the source tree before any test builds one.
inline const bool kVfxRootSet = (Resources::set_root(VIRLA_SOURCE_DIR), true);

struct FakeMob : Node3D, FxMob {
    FakeMob() : Node3D("Mob") {}
    Node3D* fx_node() override { return this; }
    float hit_radius() const override { return hit; }
    float model_top() const override { return top; }
    glm::vec3 cast_point() const override { return global_position() + glm::vec3(0.0f, 1.2f, 0.0f); }
    bool is_dead() const override { return dead; }
    bool is_boss() const override { return boss; }
    float hit = 0.5f, top = 1.6f;
    bool dead = false, boss = false;
};

struct FakeModel : Node3D, FxModel {
    FakeModel() : Node3D("Model") {}
    bool is_attacking() const override { return attacking; }
    bool is_in_action() const override { return !action.empty(); }
    std::string current_action() const override { return action; }
    Node3D* fx_node() override { return this; }
    bool attacking = false;
    std::string action;
};

class FxScene {
public:
    FxScene() {
        world = tree.root()->make_child<Node3D>("World");
        pool = world->make_child<CombatFx>("Fx");
    }
    // Runs frames of `dt` until `seconds` have passed.
    void run(double seconds, double dt = 1.0 / 60.0) {
        int n = static_cast<int>(seconds / dt + 0.5);
        for (int i = 0; i < n; ++i) tree.frame(dt);
    }
    // Frames until the effect goes idle; the seconds it took (or -1 past `limit`).
    double time_to_finish(const PooledFx* fx, double limit = 10.0, double dt = 1.0 / 120.0) {
        double t = 0.0;
        while (fx->active && t < limit) {
            tree.frame(dt);
            t += dt;
        }
        return fx->active ? -1.0 : t;
    }
    SceneTree tree;
    Node3D* world = nullptr;
    CombatFx* pool = nullptr;
};

inline float param_f(const ShaderMaterial* m, const std::string& name) {
    const UniformValue* v = m->param(name);
    return v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : -999.0f;
}

}  // namespace virla::test
