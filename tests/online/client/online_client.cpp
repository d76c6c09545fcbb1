// A headless player for the session tests: one online service with its own account file,
// driven by commands read from standard input, one a line, reporting what it sees as lines
// on standard output. Time moves only when a command says so, so what happens between two
// commands depends on nothing but the messages that came.
//
// Usage: virla_online_client <backend address> <key> <data folder>
//
// Commands (each answered by "done <command>" once carried out):
//   login <mail> <password>          sign in ("login ok <user id>" or "login error <text>")
//   character <name>                  a character of that name becomes the live one
//   level <n>                         the live character's level (its look changes)
//   states on|off                     whether received "state" events are reported
//   player <x> <y> <z> [<hp>]         the local player stands there (its state goes out)
//   noplayer                          there is no local player
//   join <code> [host]                joins (or creates, with "host") a session
//   leave                             leaves it
//   run <seconds>                     frames of 1/60 s for that long, network polled
//   frame <seconds>                   one frame of that length (a long wait at once)
//   send <event> <json object>        a broadcast through send_event
//   action <name>                     the local model started an action
//   skill <id>                        the local player used a skill
//   wait <text>                       polls until a line reported since the last other command
//                                     contains the text (time does not move)
//   near <x> <y> <z> <distance>       "near 1" when another player's avatar stands closer
//   query                             "query in_game=<0|1> host=<0|1> guest=<0|1> code=<code> host_id=<id>"
//   quit
// Reports: "status <text>", "players <id>=<name>;...", "event <name> <sender> <payload>",
// "avatar create|setup|state|skill <id> ...", "player left <id>", "session ended",
// "log <line>" for the service's "[online]" lines.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/util/log.h"
#include "engine/net/net_poll.h"
#include "engine/scene/node3d.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/online.h"

namespace virla {
namespace {

// Every event of the catalogue: the client reports each one it is handed.
const char* const EVENTS[] = {
    "hello",      "who",        "state",      "skill",      "aid",       "chat",        "trade_ask",
    "trade_yes",  "trade_no",   "trade_cancel", "trade_offer", "trade_ok", "trade_done", "team",
    "team_ask",   "team_yes",   "team_no",    "team_leave", "duel_ask",  "duel_yes",    "duel_no",
    "duel_hit",   "duel_end",   "goose",      "hunt",       "cumple",    "travel",      "clock",
    "mobs",       "fx",         "hit",        "shot",       "hurt",      "drop",        "pick",
    "picked"};

class Client {
public:
    Client(DataRegistry& shipped, const std::string& address, const std::string& key, const std::string& folder)
        : data(shipped),
          online(AccountFile(folder + "/cuenta.cfg", folder + "/cuenta.key")),
          state(&data, &bus, nullptr) {
        GameState::instance = &state;
        EventBus::instance = &bus;
        Online::instance = &online;
        state.character.reset();  // no character until one is chosen
        online.configure(address, key);
        online.request_timeout = 10.0;
        online.status_changed.connect([this](const std::string& s) { say("status " + s); });
        online.players_changed.connect([this] {
            std::string line = "players ";
            for (const auto& [id, name] : online.names) line += id + "=" + name + ";";
            if (line != last_players_) say(line);
            last_players_ = line;
        });
        online.session_ended.connect([this] { say("session ended"); });
        online.player_left.connect([this](const std::string& id) { say("player left " + id); });
        for (const char* e : EVENTS)
            online.on_event(e, [this, e](const Json& d, const std::string& from) {
                if (std::string(e) != "state" || report_states_) say(std::string("event ") + e + " " + from + " " + d.dump());
            });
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
        log::set_sink([this](log::Level, const std::string& line) {
            if (line.rfind("[online]", 0) == 0) say("log " + line);
        });
    }
    ~Client() {
        log::set_sink(nullptr);
        Online::avatar_hooks = {};
        Online::local_player = nullptr;
    }

    void say(const std::string& line) {
        std::cout << line << std::endl;
        seen_.push_back(line);
    }

    void frame(double seconds) {
        poll_network();
        online.process(seconds);
    }
    void run(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60.0) {
            frame(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    // Polls without moving time: what came is handled, no cadence runs.
    void idle() {
        poll_network();
        online.process(0.0);
    }
    bool seen(const std::string& text, size_t from) const {
        for (size_t i = from; i < seen_.size(); ++i)
            if (seen_[i].find(text) != std::string::npos) return true;
        return false;
    }

    bool command(const std::string& line) {
        std::istringstream in(line);
        std::string what;
        in >> what;
        if (what == "quit") return false;
        // A wait also counts what the command before it reported.
        if (what != "wait") wait_from_ = seen_.size();
        if (what == "login") {
            std::string mail, password;
            in >> mail >> password;
            bool done = false;
            std::string answer;
            online.login(mail, password, [&](const std::string& a) {
                answer = a;
                done = true;
            });
            for (int i = 0; i < 20000 && !done; ++i) {
                idle();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            say(answer.empty() && done ? "login ok " + online.user_id : "login error " + answer);
        } else if (what == "character") {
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
        } else if (what == "join") {
            std::string code, host;
            in >> code >> host;
            online.join(code, host == "host");
        } else if (what == "leave") {
            online.leave();
        } else if (what == "run") {
            double s = 0;
            in >> s;
            run(s);
        } else if (what == "frame") {
            double s = 0;
            in >> s;
            frame(s);
        } else if (what == "send") {
            std::string event, json;
            in >> event;
            std::getline(in >> std::ws, json);
            online.send_event(event, json.empty() ? Json::object() : Json::parse(json));
        } else if (what == "action") {
            std::string name;
            in >> name;
            online.note_action(name);
        } else if (what == "skill") {
            std::string id;
            in >> id;
            bus.skill_used.emit(id);
        } else if (what == "states") {
            std::string on;
            in >> on;
            report_states_ = on != "off";
        } else if (what == "wait") {
            std::string text;
            std::getline(in >> std::ws, text);
            const size_t from = wait_from_;
            bool found = seen(text, from);
            for (int i = 0; i < 20000 && !found; ++i) {
                idle();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                found = seen(text, from);
            }
            if (!found) say("timeout " + text);
        } else if (what == "near") {
            glm::vec3 at(0.0f);
            float distance = 0.0f;
            in >> at.x >> at.y >> at.z >> distance;
            say(std::string("near ") + (online.someone_near(at, distance) ? "1" : "0"));
        } else if (what == "query") {
            say(std::string("query in_game=") + (online.in_game() ? "1" : "0") + " host=" +
                (online.is_host() ? "1" : "0") + " guest=" + (online.is_guest() ? "1" : "0") + " code=" + online.code +
                " host_id=" + online.host_id());
        } else if (!what.empty()) {
            say("unknown " + what);
        }
        say("done " + what);
        return true;
    }

    DataRegistry& data;
    EventBus bus;
    Online online;
    GameState state;
    std::vector<std::unique_ptr<Node3D>> avatars;

private:
    Online::PlayerView player_;
    bool has_player_ = false;
    bool report_states_ = true;
    std::vector<std::string> seen_;
    size_t wait_from_ = 0;
    std::string last_players_;
};

}  // namespace
}  // namespace virla

int main(int argc, char** argv) {
    using namespace virla;
    if (argc < 4) {
        std::fprintf(stderr, "uso: %s <dirección> <clave> <carpeta>\n", argv[0]);
        return 2;
    }
    std::ios::sync_with_stdio(false);
    DataRegistry data;
    {
        log::Quiet quiet;
        if (!data.load_all(std::string(VIRLA_SOURCE_DIR) + "/data")) {
            std::cerr << data.error_report() << "\n";
            return 1;
        }
    }
    DataRegistry::instance = &data;
    auto client = std::make_unique<Client>(data, argv[1], argv[2], argv[3]);
    std::string pending;
    char buffer[4096];
    for (;;) {
        pollfd fd{0, POLLIN, 0};
        if (::poll(&fd, 1, 1) > 0) {
            const ssize_t n = ::read(0, buffer, sizeof buffer);
            if (n <= 0) break;
            pending.append(buffer, static_cast<size_t>(n));
            size_t end;
            bool go_on = true;
            while (go_on && (end = pending.find('\n')) != std::string::npos) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                go_on = client->command(line);
            }
            if (!go_on) break;
        }
        client->idle();
    }
    client->online.leave();
    return 0;
}
