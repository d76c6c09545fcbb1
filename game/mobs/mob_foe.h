#pragma once
// What a mob's blows, bolts and spells reach: the local player, remote players and
// anything else that can be hurt. Bodies that want to be hit implement MobFoe; the
// helpers below also know the local player.
#include <cstdint>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

namespace virla {

class CombatFx;
class Mob;
class Node;

class MobFoe {
public:
    virtual ~MobFoe() = default;
    virtual bool can_take_damage() const = 0;
    virtual void take_damage(int64_t raw, Node* attacker) = 0;
    // "dash", "leap"... (bosses let a dashing foe through).
    virtual std::string foe_state() const { return ""; }
    // The account whose kill a blow of this body is ("" for none).
    virtual std::string account_id() const { return ""; }

    // What a companion at this body's side follows: where the body faces, the effect pool
    // its blows draw from (null: the mobs' own) and the mob the body is fighting.
    struct Lead {
        glm::vec3 facing{0.0f, 0.0f, 1.0f};
        CombatFx* effects = nullptr;
        Mob* target = nullptr;
    };
    // None for a body that leads no companion.
    virtual std::optional<Lead> companion_lead() const { return std::nullopt; }
};

namespace foe {
// The local player (the one member of the group "player"), or null.
Node* local_player(const Node* anywhere);
bool can_take_damage(Node* node);
void hurt(Node* node, int64_t raw, Node* attacker);
std::string state_of(Node* node);
// Whose kill a blow by this node is: a remote player's account, the own account for the
// local player, and the same for anything under them (a companion); "" for anything else.
std::string account_of(Node* node);
}  // namespace foe

}  // namespace virla
