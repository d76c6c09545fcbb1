// The world "goose" of the headless player (client/headless.h holds the conversation and the
// commands every world takes) for the goose event's session test: the online service, a world
// with flat ground, the local player, the boss director and the goose event. Waits run the
// world's frames at the wall clock's pace.
//
// Its own commands (each answered by "done <command>"):
//   character <name>          a character of that name becomes the live one
//   player <x> <y> <z>        the local player stands there
//   start                     the goose event starts at once ("start 1" or "start 0")
//   boss                      skips to the boss ("boss 1" or "boss 0")
//   killboss                  the boss falls to the local player's blow
//   where                     "where <x> <z> phase=<n> visiting=<0|1>"
// Reports: "avatar create <id>", "visit 1|0", "goose status <line>",
// "goose notice <text>", "log <line>" for the "[goose]" and "[online]" lines.
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "art/art_registry.h"
#include "art/kitten/kitten_body.h"
#include "client/headless.h"
#include "client/world_parts.h"
#include "core/rules/character_state.h"
#include "core/util/log.h"
#include "engine/physics/collision_object.h"
#include "engine/scene/scene_tree.h"
#include "game/character/character_model.h"
#include "game/mobs/boss_director.h"
#include "game/mobs/mob.h"
#include "game/mobs/mob_fx.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/player/remote_peer.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/lang.h"
#include "game/services/online.h"
#include "game/world/goose_event.h"

namespace virla::headless {
namespace {

class GooseWorld : public GameWorld {
public:
    GooseWorld(DataRegistry& shipped, const std::string& address, const std::string& key, const std::string& folder)
        : GameWorld(shipped), online_(account_in(folder)) {
        Online::instance = &online_;
        save_in(state, folder);
        lang.set_tables(Lang::load_tables(std::string(VIRLA_SOURCE_DIR) + "/data/i18n"));
        Lang::instance = &lang;
        open(online_, address, key);
        Online::avatar_hooks.create = [this](const std::string& id, const std::string& name, const Json&) -> Node* {
            auto* body = world->make_child<RemotePeer>("Avatar_" + id);
            body->user_id = id;
            body->display_name = name;
            say("avatar create " + id + " " + name);
            return body;
        };
        Online::avatar_hooks.apply_state = [](Node* avatar, const Json& s) {
            const Json& p = s["p"];
            if (p.is_array() && p.size() == 3)
                static_cast<Node3D*>(avatar)->set_position({p[0].get<float>(), p[1].get<float>(), p[2].get<float>()});
        };
        Online::local_player = [this]() -> std::optional<Online::PlayerView> {
            if (!player) return std::nullopt;
            Online::PlayerView v;
            v.position = player->global_position();
            v.hp = player->combat->hp;
            v.hp_max = player->combat->hp_max();
            return v;
        };
        report_logs({"[goose]", "[online]"});
        make_world();
        world->make_child<MobFx>();
        BossDirector::ensure(world);
    }
    ~GooseWorld() override {
        log::set_sink(nullptr);
        Online::avatar_hooks = {};
        Online::local_player = nullptr;
        world->free_now();
        tree.flush_deferred();
    }

    Online& online() override { return online_; }
    // The test stops the process as it is: no leaving.
    void finish() override {}
    // Nothing comes between commands: what came waits for the next frame.
    void between() override {}
    // Game time keeps to the wall clock here, so the session's cadences stay within the
    // server's message limits.
    void wait_step() override {
        frame(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    int wait_steps() const override { return 1500; }

    void add_player(const glm::vec3& at) {
        if (player) {
            player->teleport(at);
            return;
        }
        player = world->add_child(assemble_player(at));
        state.set_player_finder([this]() -> PlayerLink* { return player; });
        event = GooseEvent::ensure(world);
    }

    void frame(double seconds) override {
        poll_network();
        online_.process(seconds);
        tree.frame(seconds);
        report_();
    }
    void run(double seconds) override {
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60.0) {
            frame(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    }

    bool command_of_world(const std::string& what, std::istringstream& in) override {
        if (what == "character") {
            std::string name;
            std::getline(in >> std::ws, name);
            state.character = state.make_character(name, "gatito");
            state.playing = true;
            state.slot = 0;
        } else if (what == "player") {
            glm::vec3 at(0.0f);
            in >> at.x >> at.y >> at.z;
            add_player(at);
            frame(1.0 / 60.0);
        } else if (what == "start") {
            say(std::string("start ") + (event && event->start_now() ? "1" : "0"));
        } else if (what == "boss") {
            say(std::string("boss ") + (event && event->skip_to_boss() ? "1" : "0"));
        } else if (what == "killboss") {
            if (Mob* b = event ? event->boss() : nullptr) b->take_damage(b->hp + 1000000, player);
            frame(1.0 / 60.0);
        } else if (what == "where") {
            const glm::vec3 p = player ? player->global_position() : glm::vec3(0.0f);
            std::ostringstream out;
            out.setf(std::ios::fixed);
            out.precision(1);
            out << "where " << p.x << " " << p.z << " phase=" << (event ? static_cast<int>(event->phase) : -1)
                << " visiting=" << (event && event->visiting() ? 1 : 0);
            say(out.str());
        } else {
            return false;
        }
        return true;
    }

    Online online_;
    Lang lang;
    Player* player = nullptr;
    GooseEvent* event = nullptr;

private:
    void report_() {
        if (!event) return;
        if (event->visiting() != visiting_) {
            visiting_ = event->visiting();
            say(std::string("visit ") + (visiting_ ? "1" : "0"));
        }
        if (event->status_text() != status_) {
            status_ = event->status_text();
            say("goose status " + status_);
        }
        if (event->notice_text() != notice_) {
            notice_ = event->notice_text();
            say("goose notice " + notice_);
        }
    }
    bool visiting_ = false;
    std::string status_, notice_;
};

}  // namespace

std::unique_ptr<Headless> goose_world(DataRegistry& data, const std::string& address, const std::string& key,
                                      const std::string& folder) {
    return std::make_unique<GooseWorld>(data, address, key, folder);
}

}  // namespace virla::headless
