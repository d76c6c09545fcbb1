#pragma once
// What the headless players whose others are the game's own avatars build alike: the online
// service as a node of the tree (its account and saves in the player's folder), the shipped
// data, flat ground, the avatars as the game builds them, and the local player as it enters
// the world. Each world adds its own parts in its constructor, then sets the scene and the
// peer play going.
//
// Commands these worlds take (each world may take more):
//   character <name> <level>   the live character, in the first slot
//   spawn <x> <z>              the local player enters the world there, or moves there
//   hp <n>                     the local player's hit points
//   lagoon [0|1]               places the birthday area's director; with 0 or 1 also enters
//                              it in lake or party mode
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "client/headless.h"
#include "client/world_parts.h"
#include "core/defs/progression_config.h"
#include "engine/scene/scene_tree.h"
#include "game/camera/game_camera.h"
#include "game/menu/character_select_stage.h"
#include "game/net/remote_player.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/online.h"
#include "game/world/birthday_party.h"
#include "game/services/team.h"

namespace virla::headless {

class PeerWorld : public GameWorld {
public:
    PeerWorld(DataRegistry& shipped, const std::string& address, const std::string& key, const std::string& folder,
              std::initializer_list<const char*> events)
        : GameWorld(shipped) {
        online_ = tree.root()->add_child(std::make_unique<Online>(account_in(folder)));
        Online::instance = online_;
        save_in(state, folder);
        open(*online_, address, key);
        report_events(*online_, events);
        RemotePlayer::make_body = CharacterSelectStage::make_body;
        RemotePlayer::install(*online_);
        make_world();
    }

    Online& online() override { return *online_; }
    void frame(double seconds) override {
        poll_network();
        tree.frame(seconds);
        if (player && hold_hp_ >= 0) player->combat->hp = hold_hp_;
    }
    void idle() override {
        poll_network();
        online_->process(0.0);
        tree.flush_deferred();
    }

    void spawn(float x, float z) {
        if (player) {
            player->teleport({x, 0.0f, z});
            return;
        }
        player = world->add_child(assemble_player({x, 0.0f, z}));
        auto* cam = world->make_child<GameCamera>("GameCamera");
        cam->target = player;
        player->camera = cam;
        spawned();
        state.set_player_finder([this]() -> PlayerLink* { return player; });
        Online::local_player = [this]() -> std::optional<Online::PlayerView> {
            if (!player) return std::nullopt;
            return player_view();
        };
    }

    bool command_of_world(const std::string& what, std::istringstream& in) override {
        if (what == "character") {
            std::string name;
            int64_t level = 1;
            in >> name >> level;
            CharacterPtr made = state.make_character(name, "gatito");
            made->set_level(*data.progression, level);
            state.create_in_slot(0, made);
        } else if (what == "spawn") {
            float x = 0, z = 0;
            in >> x >> z;
            spawn(x, z);
        } else if (what == "hp") {
            in >> hold_hp_;
        } else if (what == "lagoon") {
            int party = 0;
            if (!lagoon) lagoon = world->make_child<BirthdayParty>();
            if (in >> party) lagoon->enter(party != 0);
        } else {
            return false;
        }
        return true;
    }

    Online* online_ = nullptr;
    Player* player = nullptr;
    BirthdayParty* lagoon = nullptr;

protected:
    // What the world hooks to its player once made (before the service can see it).
    virtual void spawned() {}
    // What the service sends of the local player.
    virtual Online::PlayerView player_view() const {
        Online::PlayerView v;
        v.position = player->global_position();
        v.forward = player->forward();
        v.hp = player->combat->hp;
        v.hp_max = player->combat->hp_max();
        v.mp = static_cast<double>(player->combat->mp);
        v.mp_max = player->combat->mp_max();
        return v;
    }

    int64_t hold_hp_ = -1;
};

// The team line: "team <leader> <members...>" ("team -" without one).
inline std::string team_line(const Team& t) {
    std::string line = "team " + (t.leader.empty() ? std::string("-") : t.leader);
    for (const std::string& m : t.members) line += " " + m;
    return line;
}

}  // namespace virla::headless
