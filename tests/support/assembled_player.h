#pragma once
// The local player as the game assembles it: the kitten's body holding a sword, its combat,
// and a capsule on the player's collision layer, standing at `at`.
#include <memory>

#include <glm/vec3.hpp>

#include "art/art_registry.h"
#include "art/kitten/kitten_body.h"
#include "engine/physics/collision_object.h"
#include "game/character/character_model.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"

namespace virla::test {

inline std::unique_ptr<Player> assemble_player(const glm::vec3& at) {
    auto p = std::make_unique<Player>("Player");
    auto model = std::make_unique<CharacterModel>("Model");
    model->add_child(art::ArtRegistry::instantiate(art::KittenBody::SCENE));
    p->add_child(std::move(model))->set_weapon("sword");
    p->make_child<PlayerCombat>("Combat");
    p->make_child<CollisionShape3D>("Shape", Shape3D::capsule(0.35f, 1.2f))->set_position(glm::vec3(0, 0.6f, 0));
    p->set_collision_layer(2);
    p->set_collision_mask(1);
    p->set_position(at);
    return p;
}

}  // namespace virla::test
