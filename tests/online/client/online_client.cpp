// The world-less headless player of the session tests ("session", client/headless.h holds the
// conversation and the commands every world takes): one online service with its own account
// file and the avatars the session makes, reported as they come. Time moves only when a
// command says so, so what happens between two commands depends on nothing but the messages
// that came.
//
// Its own commands (each answered by "done <command>" once carried out):
//   character <name>                  a character of that name becomes the live one
//   level <n>                         the live character's level (its look changes)
//   states on|off                     whether received "state" events are reported
//   player <x> <y> <z> [<hp>]         the local player stands there (its state goes out)
//   noplayer                          there is no local player
//   frame <seconds>                   one frame of that length (a long wait at once)
//   action <name>                     the local model started an action
//   skill <id>                        the local player used a skill
//   unload                            the avatars are gone (as when the world is left)
//   near <x> <y> <z> <distance>       "near 1" when another player's avatar stands closer
// Reports: "players <id>=<name>;...", "event <name> <sender> <payload>",
// "avatar create|setup|state|skill <id> ...", "player left <id>", "session ended",
// "log <line>" for the service's "[online]" lines.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/headless.h"
#include "core/util/log.h"
#include "engine/scene/node3d.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/online.h"

namespace virla::headless {
namespace {

// Every event of the catalogue: the client reports each one it is handed.
const char* const EVENTS[] = {
    "hello",      "who",        "state",      "skill",      "aid",       "chat",        "trade_ask",
    "trade_yes",  "trade_no",   "trade_cancel", "trade_offer", "trade_ok", "trade_done", "team",
    "team_ask",   "team_yes",   "team_no",    "team_leave", "duel_ask",  "duel_yes",    "duel_no",
    "duel_hit",   "duel_end",   "goose",      "hunt",       "cumple",    "travel",      "clock",
    "mobs",       "fx",         "hit",        "shot",       "hurt",      "drop",        "pick",
    "picked"};

class SessionWorld : public Headless {
public:
    SessionWorld(DataRegistry& shipped, const std::string& address, const std::string& key, const std::string& folder)
        : data(shipped),
          online_(account_in(folder)),
          state(&data, &bus, nullptr) {
        GameState::instance = &state;
        EventBus::instance = &bus;
        Online::instance = &online_;
        state.character.reset();  // no character until one is chosen
        open(online_, address, key);
        online_.players_changed.connect([this] {
            std::string line = "players ";
            for (const auto& [id, name] : online_.names) line += id + "=" + name + ";";
            if (line != last_players_) say(line);
            last_players_ = line;
        });
        online_.session_ended.connect([this] { say("session ended"); });
        online_.player_left.connect([this](const std::string& id) { say("player left " + id); });
        report_events(online_, EVENTS, [this](const std::string& e) { return e != "state" || report_states_; });
        Online::avatar_hooks.create = [this](const std::string& id, const std::string& name, const Json&) -> Node* {
            auto body = std::make_unique<Node3D>("Avatar_" + id);
            Node* raw = body.get();
            avatars.push_back(std::move(body));
            say("avatar create " + id + " " + name);
            return raw;
        };
        Online::avatar_hooks.setup = [this](Node* avatar, const std::string& name, const Json&) {
            say("avatar setup " + avatar->name().substr(7) + " " + name);
        };
        Online::avatar_hooks.apply_state = [this](Node* avatar, const Json& s) {
            auto* body = static_cast<Node3D*>(avatar);
            const Json& p = s["p"];
            body->set_position({p[0].get<float>(), p[1].get<float>(), p[2].get<float>()});
            say("avatar state " + avatar->name().substr(7) + " " + p.dump() + " " + s["a"].dump());
        };
        Online::avatar_hooks.show_skill = [this](Node* avatar, const std::string& skill, const glm::vec3& aim) {
            say("avatar skill " + avatar->name().substr(7) + " " + skill + " " + Json({aim.x, aim.z}).dump());
        };
        Online::local_player = [this]() -> std::optional<Online::PlayerView> {
            if (!has_player_) return std::nullopt;
            return player_;
        };
        report_logs({"[online]"});
    }
    ~SessionWorld() override {
        log::set_sink(nullptr);
        Online::avatar_hooks = {};
        Online::local_player = nullptr;
    }

    Online& online() override { return online_; }
    void frame(double seconds) override {
        poll_network();
        online_.process(seconds);
    }
    bool command_of_world(const std::string& what, std::istringstream& in) override {
        if (what == "character") {
            std::string name;
            std::getline(in >> std::ws, name);
            state.character = state.make_character(name, "gatito");
        } else if (what == "level") {
            int64_t level = 1;
            in >> level;
            if (state.character) state.character->level = level;
        } else if (what == "player") {
            in >> player_.position.x >> player_.position.y >> player_.position.z;
            int64_t hp = 0;
            if (in >> hp) player_.hp = hp;
            has_player_ = true;
        } else if (what == "noplayer") {
            has_player_ = false;
        } else if (what == "frame") {
            double s = 0;
            in >> s;
            frame(s);
        } else if (what == "action") {
            std::string name;
            in >> name;
            online_.note_action(name);
        } else if (what == "skill") {
            std::string id;
            in >> id;
            bus.skill_used.emit(id);
        } else if (what == "states") {
            std::string on;
            in >> on;
            report_states_ = on != "off";
        } else if (what == "unload") {
            avatars.clear();  // the world went, and its avatars with it
        } else if (what == "near") {
            glm::vec3 at(0.0f);
            float distance = 0.0f;
            in >> at.x >> at.y >> at.z >> distance;
            say(std::string("near ") + (online_.someone_near(at, distance) ? "1" : "0"));
        } else {
            return false;
        }
        return true;
    }

    DataRegistry& data;
    EventBus bus;
    Online online_;
    GameState state;
    std::vector<std::unique_ptr<Node3D>> avatars;

private:
    Online::PlayerView player_;
    bool has_player_ = false;
    bool report_states_ = true;
    std::string last_players_;
};

}  // namespace

std::unique_ptr<Headless> session_world(DataRegistry& data, const std::string& address, const std::string& key,
                                        const std::string& folder) {
    return std::make_unique<SessionWorld>(data, address, key, folder);
}

}  // namespace virla::headless
