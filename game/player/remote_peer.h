#pragma once
// What the local player's own code knows of the other players of a session: each one is an
// avatar in the group "remote_players" with its account, its shown name and whether it is
// dead, which mobs can strike (the strike is told to that player). The avatar itself (body,
// gear, pet and pick) is built in game/net; the duel, the chat and the player menu live
// above the player too and reach it through the links below, which they fill in at start-up.
#include <cstdint>
#include <functional>
#include <string>

#include <glm/vec2.hpp>

#include "engine/scene/node3d.h"
#include "game/mobs/mob_foe.h"

namespace virla {

class RemotePeer : public Node3D, public MobFoe {
public:
    static constexpr const char* GROUP = "remote_players";
    explicit RemotePeer(std::string name = "RemotePlayer") : Node3D(std::move(name)) {}

    std::string user_id;
    std::string display_name;
    // The player's last state had no hit points left.
    bool dead = false;
    bool is_dead() const { return dead; }

    // Mobs strike the avatar while it is alive; the strike is sent to that player as "hurt".
    bool can_take_damage() const override { return !dead; }
    void take_damage(int64_t raw, Node* attacker) override;
    std::string account_id() const override { return user_id; }

protected:
    void enter_tree() override { add_to_group(GROUP); }
};

// The exchanges between players that the local player's combat and controls take part in.
// Unset links behave as alone: no duel, nobody typing, no player menu.
struct PeerLinks {
    static constexpr float DUEL_BODY_RADIUS = 0.5f;
    // True while a text field has the keyboard (movement and guard ignore keys then).
    static inline bool typing = false;
    // A duel in its fight phase (against that id when one is given).
    static inline std::function<bool(const std::string& id)> duel_fighting;
    static inline std::function<RemotePeer*()> duel_foe;
    static inline std::function<void()> duel_lose;
    static inline std::function<void(int64_t amount)> duel_send_hit;
    // Opens the player menu for an avatar at a screen point.
    static inline std::function<void(RemotePeer* avatar, const glm::vec2& at)> open_menu;

    static bool fighting(const std::string& id = "") { return duel_fighting && duel_fighting(id); }
    static RemotePeer* foe() { return duel_foe ? duel_foe() : nullptr; }
    static void lose() {
        if (duel_lose) duel_lose();
    }
    static void send_hit(int64_t amount) {
        if (duel_send_hit) duel_send_hit(amount);
    }
};

}  // namespace virla
