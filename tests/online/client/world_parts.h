#pragma once
// What the headless players with a world build alike: the shipped data with the game's state
// and event bus, a scene tree with flat ground, and the local player as the game assembles it
// (the kitten's body, a sword, combat and a capsule on the player layer).
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "client/headless.h"
#include "engine/physics/collision_object.h"
#include "engine/scene/node3d.h"
#include "engine/scene/scene_tree.h"
#include "game/player/player.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "support/assembled_player.h"

namespace virla::headless {

using test::assemble_player;

// The saves kept in the player's own folder.
inline void save_in(GameState& state, const std::string& folder) {
    state.save_dir = folder + "/saves";
    state.legacy_save_path = folder + "/save.json";
}

inline void add_flat_ground(Node3D& world) {
    auto* ground = world.make_child<StaticBody3D>("Ground");
    ground->make_child<CollisionShape3D>("Shape", Shape3D::box(glm::vec3(400.0f, 1.0f, 400.0f)))
        ->set_position(glm::vec3(0.0f, -0.5f, 0.0f));
}


// A headless player with a world: the game's state and bus are the ones in use from the start;
// the world comes once the world makes it (after what must stand before it in the tree).
class GameWorld : public Headless {
public:
    explicit GameWorld(DataRegistry& shipped) : data(shipped), state(&data, &bus, nullptr) {
        GameState::instance = &state;
        EventBus::instance = &bus;
    }

    DataRegistry& data;
    EventBus bus;
    GameState state;
    SceneTree tree;
    Node3D* world = nullptr;

protected:
    void make_world() {
        world = tree.root()->make_child<Node3D>("World");
        add_flat_ground(*world);
    }
};

}  // namespace virla::headless
