// A headless player with a world for the mirroring tests: the online service, a scene with
// ground, the local player's body, other players' avatars, mobs, a clock, the weather and
// the host mirror, driven by commands on standard input and reporting what it sees on
// standard output. Time moves only when a command says so.
//
// Usage: virla_mirror_client <backend address> <key> <data folder>
//
// Commands (each answered by "done <command>"):
//   login <mail> <password>           "login ok <user id>" or "login error <text>"
//   character <name>                   a character of that name becomes the live one
//   player <x> <y> <z>                 the local player stands there
//   join <code> [host] | leave         joins (or creates) a session, or leaves it
//   run <seconds>                      frames of 1/60 s, network polled
//   wait <text>                        polls (time still) until a line since the last command has it
//   query                              "query in_game=.. host=.. guest=.. host_id=.."
//   send <event> <json>                a broadcast through send_event
//   mark <n>                           a numbered mark to the others, after all sent so far
//   mob <species> <level> <x> <y> <z>  an own mob that stands still there
//   boss <species> <rank> <x> <y> <z>  an own boss of that rank at its species' top level
//   move <net id> <x> <y> <z>          an own mob moves there
//   hp <net id> <points>               an own mob's hit points and maximum
//   hide <net id>                      an own mob falls asleep (hidden)
//   hit <net id> <amount>              the local player hits the copy of that mob
//   slow <net id> <factor> <seconds>   the local player slows the copy
//   burn <net id> <tick> <seconds>     the local player sets the copy burning
//   mobs                               one "mob ..." line per mob in the world
//   clock <time> <speed>               the own clock
//   weather <state>                    the own weather forced to a state
//   sky                                "sky t=.. v=.. w=.. follow=o,r,m|none"
//   quit
// Reports: "status <text>", "avatar <id>", "killed n=.. id=.. by=.. loot=..", "banner n=.. l=.. hp=..",
// "hurt <amount> <attacker net id>", "event <name> <sender>" for the world's events,
// "mark <sender> <n> end" for another's mark, "log <line>" for "[online]" lines.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/defs/mob_def.h"
#include "core/defs/progression_config.h"
#include "core/rules/bosses.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/io/files.h"
#include "engine/net/net_poll.h"
#include "engine/physics/character_body.h"
#include "engine/physics/collision_object.h"
#include "engine/scene/scene_tree.h"
#include "game/mobs/mob.h"
#include "game/mobs/mob_foe.h"
#include "game/mobs/mob_spawner.h"
#include "game/scenery/weather.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/online.h"
#include "game/services/world_clock.h"
#include "game/world/host_mirror.h"

namespace virla {
namespace {

std::string fixed(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

std::string at_text(const glm::vec3& p) { return fixed(p.x) + "," + fixed(p.y) + "," + fixed(p.z); }

// The local player's body: mobs and the session hurt it.
struct Body : CharacterBody3D, MobFoe {
    std::function<void(int64_t, Node*)> on_hurt;
    Online* online = nullptr;
    Body() : CharacterBody3D("Player") {
        make_child<CollisionShape3D>("Shape", Shape3D::capsule(0.4f, 1.6f))->set_position(glm::vec3(0, 0.8f, 0));
    }
    bool can_take_damage() const override { return true; }
    void take_damage(int64_t raw, Node* attacker) override {
        if (on_hurt) on_hurt(raw, attacker);
    }
    std::string account_id() const override { return online ? online->account_id() : ""; }
};

// Another player's avatar: where its states put it.
struct Avatar : Node3D, MobFoe {
    std::string user;
    explicit Avatar(const std::string& id) : Node3D("Avatar_" + id), user(id) {}
    bool can_take_damage() const override { return true; }
    void take_damage(int64_t raw, Node* attacker) override { Online::get().send_hurt(user, raw, attacker); }
    std::string account_id() const override { return user; }

protected:
    void enter_tree() override {
        Node3D::enter_tree();
        add_to_group("remote_players");
    }
};

class Client {
public:
    Client(DataRegistry& shipped, const std::string& address, const std::string& key, const std::string& folder)
        : data(shipped),
          online(AccountFile(folder + "/cuenta.cfg", folder + "/cuenta.key")),
          state(&data, &bus, nullptr),
          clock(data.progression) {
        GameState::instance = &state;
        EventBus::instance = &bus;
        Online::instance = &online;
        WorldClock::instance = &clock;
        state.character.reset();
        online.configure(address, key);
        online.request_timeout = 10.0;
        online.status_changed.connect([this](const std::string& s) { say("status " + s); });
        world = tree.root()->make_child<Node3D>("World");
        auto* ground = world->make_child<StaticBody3D>("Ground");
        ground->make_child<CollisionShape3D>("Shape", Shape3D::box(glm::vec3(400.0f, 1.0f, 400.0f)))
            ->set_position(glm::vec3(0.0f, -0.5f, 0.0f));
        auto weather_node = std::make_unique<Weather>();
        weather_node->progression = data.progression;
        weather_node->roll = [] { return 0.5; };
        weather_node->time_of_day = [this] { return clock.time_of_day; };
        weather_node->clock_speed = [this] { return clock.speed; };
        weather = world->add_child(std::move(weather_node));
        body = world->make_child<Body>();
        body->online = &online;
        body->add_to_group("player");
        body->on_hurt = [this](int64_t raw, Node* attacker) {
            auto* m = dynamic_cast<Mob*>(attacker);
            say("hurt " + std::to_string(raw) + " " + std::to_string(m ? m->net_id : 0));
        };
        mirror = world->make_child<HostMirror>();
        bus.mob_killed.connect([this](Node* n) {
            auto* m = dynamic_cast<Mob*>(n);
            if (m)
                say("killed n=" + std::to_string(m->net_id) + " id=" + m->mob_id + " by=" + m->killer_id +
                    " loot=" + m->loot_table);
        });
        bus.boss_spawned.connect([this](Node* n) {
            auto* m = dynamic_cast<Mob*>(n);
            if (m)
                say("banner n=" + std::to_string(m->net_id) + " l=" + std::to_string(m->level) +
                    " hp=" + std::to_string(m->hp) + "/" + std::to_string(m->max_hp));
        });
        Online::avatar_hooks.create = [this](const std::string& id, const std::string&, const Json&) -> Node* {
            say("avatar " + id);
            return world->add_child(std::make_unique<Avatar>(id));
        };
        Online::avatar_hooks.setup = [](Node*, const std::string&, const Json&) {};
        Online::avatar_hooks.apply_state = [](Node* avatar, const Json& s) {
            const Json& p = s["p"];
            static_cast<Node3D*>(avatar)->set_position({p[0].get<float>(), p[1].get<float>(), p[2].get<float>()});
        };
        Online::avatar_hooks.show_skill = [](Node*, const std::string&, const glm::vec3&) {};
        Online::local_player = [this]() -> std::optional<Online::PlayerView> {
            if (!state.character) return std::nullopt;
            Online::PlayerView v;
            v.position = body->global_position();
            v.hp = v.hp_max = 100;
            return v;
        };
        // The world's events as they are handed on (after the mirror's own handlers).
        for (const char* e : {"mobs", "clock", "hit", "fx", "shot", "hurt"})
            online.on_event(e, [this, e](const Json&, const std::string& from) {
                say(std::string("event ") + e + " " + from);
            });
        online.on_event("mark", [this](const Json& d, const std::string& from) {
            say("mark " + from + " " + std::to_string(d.value("k", int64_t(0))) + " end");
        });
        log::set_sink([this](log::Level, const std::string& line) {
            if (line.rfind("[online]", 0) == 0) say("log " + line);
        });
    }
    ~Client() {
        log::set_sink(nullptr);
        world->free_now();
        tree.flush_deferred();
        Online::avatar_hooks = {};
        Online::local_player = nullptr;
        WorldClock::instance = nullptr;
    }

    void say(const std::string& line) {
        std::cout << line << std::endl;
        seen_.push_back(line);
    }
    void frame(double seconds) {
        poll_network();
        online.process(seconds);
        tree.frame(seconds);
    }
    void idle() {
        poll_network();
        online.process(0.0);
    }
    bool seen(const std::string& text, size_t from) const {
        for (size_t i = from; i < seen_.size(); ++i)
            if (seen_[i].find(text) != std::string::npos) return true;
        return false;
    }
    Mob* own(int64_t n) const { return mirror->own_mob(n); }

    void list_mobs() {
        for (Node* n : tree.group_members("mobs")) {
            auto* m = dynamic_cast<Mob*>(n);
            if (!m) continue;
            say("mob n=" + std::to_string(m->net_id) + " id=" + m->mob_id + " l=" + std::to_string(m->level) +
                " rank=" + m->boss_rank + " hp=" + std::to_string(m->hp) + "/" + std::to_string(m->max_hp) +
                " s=" + std::to_string(static_cast<int>(m->state)) + " at=" + at_text(m->global_position()) +
                " by=" + m->killer_id + " puppet=" + (m->puppet ? "1" : "0") +
                " slow=" + fixed(m->is_slowed() ? m->slow().mult : 1.0) +
                " burn=" + std::to_string(m->is_burning() ? m->burn().tick : 0));
        }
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
                idle();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            say(answer.empty() && done ? "login ok " + online.user_id : "login error " + answer);
        } else if (what == "character") {
            std::string name;
            std::getline(in >> std::ws, name);
            state.character = state.make_character(name, "gatito");
        } else if (what == "player") {
            glm::vec3 p(0.0f);
            in >> p.x >> p.y >> p.z;
            body->set_position(p);
        } else if (what == "join") {
            std::string code, host;
            in >> code >> host;
            online.join(code, host == "host");
        } else if (what == "leave") {
            online.leave();
        } else if (what == "run") {
            double s = 0;
            in >> s;
            for (double t = 0; t < s - 1e-9; t += 1.0 / 60.0) {
                frame(1.0 / 60.0);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        } else if (what == "wait") {
            std::string text;
            std::getline(in >> std::ws, text);
            bool found = seen(text, wait_from_);
            for (int i = 0; i < 20000 && !found; ++i) {
                idle();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                found = seen(text, wait_from_);
            }
            if (!found) say("timeout " + text);
        } else if (what == "query") {
            say(std::string("query in_game=") + (online.in_game() ? "1" : "0") + " host=" +
                (online.is_host() ? "1" : "0") + " guest=" + (online.is_guest() ? "1" : "0") +
                " host_id=" + online.host_id());
        } else if (what == "send") {
            std::string event, json;
            in >> event;
            std::getline(in >> std::ws, json);
            online.send_event(event, json.empty() ? Json::object() : Json::parse(json));
        } else if (what == "mark") {
            int64_t k = 0;
            in >> k;
            online.send_event("mark", Json{{"k", k}});
        } else if (what == "mob" || what == "boss") {
            std::string species, rank;
            int64_t level = 1;
            glm::vec3 p(0.0f);
            in >> species;
            if (what == "mob") in >> level;
            else in >> rank;
            in >> p.x >> p.y >> p.z;
            auto def = data.mobs.get(species);
            if (def) {
                std::unique_ptr<Mob> m;
                if (what == "boss") {
                    auto st = Bosses::stats(*data.progression, rank, def->hp_base, def->dmg_base, def->armor_base,
                                            def->level_range.second, false, def->spell_dmg_mult);
                    if (st) {
                        m = MobSpawner::create_mob(*def, st->level);
                        m->make_boss(rank, *st, *def);
                    }
                } else {
                    m = MobSpawner::create_mob(*def, level);
                }
                if (m) {
                    m->set_position(p);
                    Mob* placed = world->add_child(std::move(m));
                    placed->set_physics_process(false);
                    if (what == "boss") bus.boss_spawned.emit(placed);
                }
            }
        } else if (what == "move" || what == "hp" || what == "hide") {
            int64_t n = 0;
            in >> n;
            if (Mob* m = own(n)) {
                if (what == "move") {
                    glm::vec3 p(0.0f);
                    in >> p.x >> p.y >> p.z;
                    m->set_position(p);
                } else if (what == "hp") {
                    int64_t hp = 1;
                    in >> hp;
                    m->max_hp = m->hp = hp;
                } else {
                    m->hide();
                }
            }
        } else if (what == "hit" || what == "slow" || what == "burn") {
            int64_t n = 0;
            in >> n;
            if (Mob* m = mirror->puppet(n)) {
                if (what == "hit") {
                    int64_t amount = 0;
                    in >> amount;
                    m->take_damage(amount, body);
                } else if (what == "slow") {
                    double factor = 1.0, seconds = 0.0;
                    in >> factor >> seconds;
                    m->apply_slow(factor, seconds, Color(0.4f, 0.7f, 1.0f, 1.0f));
                } else {
                    int64_t tick = 0;
                    double seconds = 0.0;
                    in >> tick >> seconds;
                    m->apply_burn(tick, seconds, body);
                }
            }
        } else if (what == "mobs") {
            list_mobs();
        } else if (what == "clock") {
            in >> clock.time_of_day >> clock.speed;
        } else if (what == "weather") {
            int s = 0;
            in >> s;
            weather->force(s);
            weather->state = s;
        } else if (what == "sky") {
            std::string follow = "none";
            if (weather->follow)
                follow = fixed(weather->follow->x) + "," + fixed(weather->follow->y) + "," + fixed(weather->follow->z);
            say("sky t=" + fixed(clock.time_of_day) + " v=" + fixed(clock.speed) + " w=" +
                std::to_string(weather->state) + " follow=" + follow);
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
    WorldClock clock;
    SceneTree tree;
    Node3D* world = nullptr;
    Weather* weather = nullptr;
    Body* body = nullptr;
    HostMirror* mirror = nullptr;

private:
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
