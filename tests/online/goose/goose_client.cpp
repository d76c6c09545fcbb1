// A headless player with a world for the goose event's session test: the online service,
// a world with flat ground, the local player, the boss director and the goose event, driven
// by commands read from standard input, one a line, reporting as lines on standard output
// (the same conversation as the session tests' headless player).
//
// Usage: virla_goose_client <backend address> <key> <data folder>
//
// Commands (each answered by "done <command>"):
//   login <mail> <password>   sign in ("login ok <user id>" or "login error <text>")
//   character <name>          a character of that name becomes the live one
//   player <x> <y> <z>        the local player stands there
//   join <code> [host]        joins (or creates, with "host") a session
//   run <seconds>             frames of 1/60 s for that long, network polled
//   wait <text>               frames until a line reported since the last other command contains it
//   start                     the goose event starts at once ("start 1" or "start 0")
//   boss                      skips to the boss ("boss 1" or "boss 0")
//   killboss                  the boss falls to the local player's blow
//   where                     "where <x> <z> phase=<n> visiting=<0|1>"
//   quit
// Reports: "status <text>" (the service), "avatar create <id>", "visit 1|0", "goose status <line>",
// "goose notice <text>", "log <line>" for the "[goose]" and "[online]" lines.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "art/art.h"
#include "art/art_registry.h"
#include "art/kitten/kitten_body.h"
#include "core/rules/character_state.h"
#include "core/util/log.h"
#include "engine/io/files.h"
#include "engine/net/net_poll.h"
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

namespace virla {
namespace {

class Client {
public:
    Client(DataRegistry& shipped, const std::string& address, const std::string& key, const std::string& folder)
        : data(shipped), online(AccountFile(folder + "/cuenta.cfg", folder + "/cuenta.key")), state(&data, &bus, nullptr) {
        GameState::instance = &state;
        EventBus::instance = &bus;
        Online::instance = &online;
        state.save_dir = folder + "/saves";
        state.legacy_save_path = folder + "/save.json";
        lang.set_tables(Lang::load_tables(std::string(VIRLA_SOURCE_DIR) + "/data/i18n"));
        Lang::instance = &lang;
        online.configure(address, key);
        online.request_timeout = 10.0;
        online.status_changed.connect([this](const std::string& s) { say("status " + s); });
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
        log::set_sink([this](log::Level, const std::string& line) {
            if (line.rfind("[goose]", 0) == 0 || line.rfind("[online]", 0) == 0) say("log " + line);
        });
        world = tree.root()->make_child<Node3D>("World");
        auto* ground = world->make_child<StaticBody3D>("Ground");
        ground->make_child<CollisionShape3D>("Shape", Shape3D::box(glm::vec3(400.0f, 1.0f, 400.0f)))
            ->set_position(glm::vec3(0.0f, -0.5f, 0.0f));
        world->make_child<MobFx>();
        BossDirector::ensure(world);
    }
    ~Client() {
        log::set_sink(nullptr);
        Online::avatar_hooks = {};
        Online::local_player = nullptr;
        world->free_now();
        tree.flush_deferred();
    }

    void say(const std::string& line) {
        std::cout << line << std::endl;
        seen_.push_back(line);
    }

    void add_player(const glm::vec3& at) {
        if (player) {
            player->teleport(at);
            return;
        }
        auto p = std::make_unique<Player>("Player");
        auto model = std::make_unique<CharacterModel>("Model");
        model->add_child(art::ArtRegistry::instantiate(art::KittenBody::SCENE));
        p->add_child(std::move(model))->set_weapon("sword");
        p->make_child<PlayerCombat>("Combat");
        p->make_child<CollisionShape3D>("Shape", Shape3D::capsule(0.35f, 1.2f))->set_position(glm::vec3(0, 0.6f, 0));
        p->set_collision_layer(2);
        p->set_collision_mask(1);
        p->set_position(at);
        player = world->add_child(std::move(p));
        state.set_player_finder([this]() -> PlayerLink* { return player; });
        event = GooseEvent::ensure(world);
    }

    void frame(double seconds) {
        poll_network();
        online.process(seconds);
        tree.frame(seconds);
        report_();
    }
    void run(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60.0) {
            frame(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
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
                poll_network();
                online.process(0.0);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            say(answer.empty() && done ? "login ok " + online.user_id : "login error " + answer);
        } else if (what == "character") {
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
        } else if (what == "join") {
            std::string code, host;
            in >> code >> host;
            online.join(code, host == "host");
        } else if (what == "run") {
            double s = 0;
            in >> s;
            run(s);
        } else if (what == "wait") {
            std::string text;
            std::getline(in >> std::ws, text);
            const size_t from = wait_from_;
            bool found = seen(text, from);
            // Game time keeps to the wall clock here, so the session's cadences stay within the
            // server's message limits.
            for (int i = 0; i < 1500 && !found; ++i) {
                frame(1.0 / 60.0);
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
                found = seen(text, from);
            }
            if (!found) say("timeout " + text);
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
    Lang lang;
    SceneTree tree;
    Node3D* world = nullptr;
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
    std::vector<std::string> seen_;
    size_t wait_from_ = 0;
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
    Resources::set_root(VIRLA_SOURCE_DIR);
    art::install();
    DataRegistry data;
    {
        log::Quiet quiet;
        if (!data.load_all(std::string(VIRLA_SOURCE_DIR) + "/data")) {
            std::cerr << data.error_report() << "\n";
            return 1;
        }
    }
    DataRegistry::instance = &data;
    GooseEvent::install();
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
    }
    client.reset();
    return 0;
}
