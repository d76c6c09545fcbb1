// The world "mirror" of the headless player (client/headless.h holds the conversation and the
// commands every world takes) for the mirroring tests: the online service, a scene with
// ground, the local player's body, other players' avatars, mobs, a clock, the weather and
// the host mirror.
//
// Its own commands (each answered by "done <command>"):
//   character <name>                   a character of that name becomes the live one
//   player <x> <y> <z>                 the local player stands there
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
// Reports: "avatar <id>", "killed n=.. id=.. by=.. loot=..", "banner n=.. l=.. hp=..",
// "hurt <amount> <attacker net id>", "event <name> <sender>" for the world's events,
// "log <line>" for "[online]" lines.
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "client/headless.h"
#include "client/world_parts.h"
#include "core/defs/mob_def.h"
#include "core/defs/progression_config.h"
#include "core/rules/bosses.h"
#include "core/util/format.h"
#include "core/util/log.h"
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

namespace virla::headless {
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

class MirrorWorld : public GameWorld {
public:
    MirrorWorld(DataRegistry& shipped, const std::string& address, const std::string& key, const std::string& folder)
        : GameWorld(shipped), online_(account_in(folder)), clock(data.progression) {
        Online::instance = &online_;
        WorldClock::instance = &clock;
        state.character.reset();
        open(online_, address, key);
        make_world();
        auto weather_node = std::make_unique<Weather>();
        weather_node->progression = data.progression;
        weather_node->roll = [] { return 0.5; };
        weather_node->time_of_day = [this] { return clock.time_of_day; };
        weather_node->clock_speed = [this] { return clock.speed; };
        weather = world->add_child(std::move(weather_node));
        body = world->make_child<Body>();
        body->online = &online_;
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
            online_.on_event(e, [this, e](const Json&, const std::string& from) {
                say(std::string("event ") + e + " " + from);
            });
        report_logs({"[online]"});
    }
    ~MirrorWorld() override {
        log::set_sink(nullptr);
        world->free_now();
        tree.flush_deferred();
        Online::avatar_hooks = {};
        Online::local_player = nullptr;
        WorldClock::instance = nullptr;
    }

    Online& online() override { return online_; }
    void frame(double seconds) override {
        poll_network();
        online_.process(seconds);
        tree.frame(seconds);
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

    bool command_of_world(const std::string& what, std::istringstream& in) override {
        if (what == "character") {
            std::string name;
            std::getline(in >> std::ws, name);
            state.character = state.make_character(name, "gatito");
        } else if (what == "player") {
            glm::vec3 p(0.0f);
            in >> p.x >> p.y >> p.z;
            body->set_position(p);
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
        } else {
            return false;
        }
        return true;
    }

    Online online_;
    WorldClock clock;
    Weather* weather = nullptr;
    Body* body = nullptr;
    HostMirror* mirror = nullptr;
};

}  // namespace

std::unique_ptr<Headless> mirror_world(DataRegistry& data, const std::string& address, const std::string& key,
                                       const std::string& folder) {
    return std::make_unique<MirrorWorld>(data, address, key, folder);
}

}  // namespace virla::headless
