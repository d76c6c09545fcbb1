// A headless player with a world for the shared-play tests: the online service, the shipped
// data, a scene with flat ground, the local player as the game assembles it, the avatars of
// the others as the game builds them and the floor drops; driven by commands read from
// standard input, one a line, reporting what its world holds as lines on standard output.
// Time moves only when a command says so.
//
// Usage: virla_world_client <backend address> <key> <data folder>
//
// Commands (each answered by "done <command>" once carried out):
//   login <mail> <password>       sign in ("login ok <user id>" or "login error <text>")
//   character <name> <level>      the live character
//   pet <item id>                 the character wears that companion
//   spawn <x> <z>                 the local player enters the world there, or moves there
//   hp <n>                        the local player's hit points
//   join <code> [host]            joins (or creates, with "host") a session
//   leave                         leaves it
//   run <seconds>                 frames of 1/60 s for that long, network polled
//   skill <id>                    the local player used a skill
//   bag <item id> <count> <free>  the bag holds that stack in its first cell and `free` empty cells
//   throw                         the first bag cell goes on the floor, as the inventory throws it
//   pick                          uses the nearest drop on the floor
//   create                        "Crear partida" of the world's online window
//   window                        "window code=<code field>|players=<players line>|team=<team line>|leave_team=<0|1>"
//   pause                         nothing is received until the next command (what comes waits)
//   report                        "avatar <id> <x> <z> dead=<0|1> level=<n> pet=<x>,<z>|none",
//                                 "drop <net id>|local <owner> <count>", "bag <count of the first stack's item>",
//                                 "shots <n>" (player projectiles flying)
//   mark <n>                      a numbered mark to the others, after all sent so far
//                                 (another's is reported as "mark <sender> <n> end")
//   wait <text>                   polls until a line reported since the last other command contains the text
//   quit
#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "art/art.h"
#include "art/kitten/kitten_body.h"
#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/talents_def.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/io/files.h"
#include "engine/net/net_poll.h"
#include "engine/physics/character_body.h"
#include "engine/physics/collision_object.h"
#include "engine/scene/scene_tree.h"
#include "game/camera/game_camera.h"
#include "game/character/character_model.h"
#include "game/menu/character_select_stage.h"
#include "game/net/remote_player.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/player/player_projectile.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/online.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "game/ui/inventory_window.h"
#include "game/ui/online_window.h"
#include "game/vfx/pooled_fx.h"
#include "game/world/loot_drop.h"

namespace virla {
namespace {

class WorldClient {
public:
    WorldClient(DataRegistry& shipped, const std::string& address, const std::string& key, const std::string& folder)
        : data(shipped), state(&data, &bus, nullptr) {
        GameState::instance = &state;
        EventBus::instance = &bus;
        online = tree.root()->add_child(
            std::make_unique<Online>(AccountFile(folder + "/cuenta.cfg", folder + "/cuenta.key")));
        Online::instance = online;
        state.save_dir = folder + "/saves";
        state.legacy_save_path = folder + "/save.json";
        state.character = state.make_character("Nadie", "gatito");
        state.playing = true;
        online->configure(address, key);
        online->request_timeout = 10.0;
        online->status_changed.connect([this](const std::string& s) { say("status " + s); });
        for (const char* e : {"hello", "state", "skill", "drop", "pick", "picked"})
            online->on_event(e, [this, e](const Json& d, const std::string& from) {
                say(std::string("event ") + e + " " + from + " " + d.dump());
            });
        online->on_event("mark", [this](const Json& d, const std::string& from) {
            say("mark " + from + " " + std::to_string(d.value("k", int64_t(0))) + " end");
        });
        RemotePlayer::make_body = CharacterSelectStage::make_body;
        RemotePlayer::install(*online);
        world = tree.root()->make_child<Node3D>("World");
        auto* ground = world->make_child<StaticBody3D>("Ground");
        ground->make_child<CollisionShape3D>("Shape", Shape3D::box(glm::vec3(400.0f, 1.0f, 400.0f)))
            ->set_position(glm::vec3(0.0f, -0.5f, 0.0f));
        inventory = world->add_child(std::make_unique<InventoryWindow>());
        auto w = std::make_unique<OnlineWindow>();
        w->online = online;
        window = world->add_child(std::move(w));
        log::set_sink([this](log::Level, const std::string& line) {
            if (line.rfind("[online]", 0) == 0 || line.rfind("[loot]", 0) == 0) say("log " + line);
        });
    }
    ~WorldClient() { log::set_sink(nullptr); }

    void say(const std::string& line) {
        std::cout << line << std::endl;
        seen_.push_back(line);
    }
    void frame(double seconds) {
        poll_network();
        tree.frame(seconds);
        if (player && hold_hp_ >= 0) player->combat->hp = hold_hp_;
    }
    void idle() {
        poll_network();
        online->process(0.0);
        tree.flush_deferred();
    }
    bool seen(const std::string& text, size_t from) const {
        for (size_t i = from; i < seen_.size(); ++i)
            if (seen_[i].find(text) != std::string::npos) return true;
        return false;
    }

    void spawn(float x, float z) {
        if (player) {
            player->teleport({x, 0.0f, z});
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
        p->set_position({x, 0.0f, z});
        player = world->add_child(std::move(p));
        auto* cam = world->make_child<GameCamera>("GameCamera");
        cam->target = player;
        player->camera = cam;
        state.set_player_finder([this]() -> PlayerLink* { return player; });
        inventory->set_player(player);
        Online::local_player = [this]() -> std::optional<Online::PlayerView> {
            if (!player) return std::nullopt;
            Online::PlayerView v;
            v.position = player->global_position();
            v.forward = player->forward();
            v.yaw = player->model ? player->model->rotation().y : 0.0f;
            v.hp = player->combat->hp;
            v.hp_max = player->combat->hp_max();
            v.mp = static_cast<double>(player->combat->mp);
            v.mp_max = player->combat->mp_max();
            return v;
        };
    }

    void report() {
        for (Node* n : tree.nodes_in_group(RemotePlayer::GROUP)) {
            auto* r = dynamic_cast<RemotePlayer*>(n);
            if (!r || r->is_queued_for_deletion()) continue;
            char pet[64] = "none";
            if (RemotePet* p = r->pet())
                std::snprintf(pet, sizeof pet, "%.2f,%.2f", p->global_position().x, p->global_position().z);
            char at[64];
            std::snprintf(at, sizeof at, "%.2f %.2f", r->global_position().x, r->global_position().z);
            say("avatar " + r->user_id + " " + at + " dead=" + (r->is_dead() ? "1" : "0") +
                " level=" + std::to_string(r->level) + " pet=" + pet);
        }
        for (Node* n : tree.nodes_in_group("loot")) {
            auto* d = dynamic_cast<world::LootDrop*>(n);
            if (!d || d->is_queued_for_deletion() || !d->item) continue;
            say("drop " + (d->net_id.empty() ? std::string("local") : d->net_id) + " " + d->net_owner + " " +
                std::to_string(d->item->count));
        }
        if (!bag_item_.empty()) {
            int64_t count = 0;
            for (const auto& c : state.character->inventory.bag)
                if (c && c->def && c->def->id == bag_item_) count += c->count;
            say("bag " + std::to_string(count));
        }
        int shots = 0;
        if (player && player->combat && player->combat->fx)
            for (const auto& c : player->combat->fx->children())
                if (auto* s = dynamic_cast<PlayerProjectile*>(c.get()); s && s->flying()) ++shots;
        say("shots " + std::to_string(shots));
    }

    bool command(const std::string& line) {
        std::istringstream in(line);
        std::string what;
        in >> what;
        if (what == "quit") return false;
        if (what != "wait") wait_from_ = seen_.size();
        paused = what == "pause";
        if (what == "login") {
            std::string mail, password;
            in >> mail >> password;
            bool done = false;
            std::string answer;
            online->login(mail, password, [&](const std::string& a) {
                answer = a;
                done = true;
            });
            for (int i = 0; i < 20000 && !done; ++i) {
                idle();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            say(answer.empty() && done ? "login ok " + online->user_id : "login error " + answer);
        } else if (what == "character") {
            std::string name;
            int64_t level = 1;
            in >> name >> level;
            state.character = state.make_character(name, "gatito");
            state.character->set_level(*data.progression, level);
        } else if (what == "pet") {
            std::string id;
            in >> id;
            for (const auto& [nid, node] : data.progression->talents->nodes)
                if (node && node->path == "bow_beast") {
                    state.character->talents[node->tree][node->id] = 1;
                    break;
                }
            state.character->inventory.equipped["companion"] = ItemInstance::make(data.items.get(id));
        } else if (what == "spawn") {
            float x = 0, z = 0;
            in >> x >> z;
            spawn(x, z);
        } else if (what == "hp") {
            in >> hold_hp_;
        } else if (what == "join") {
            std::string code, host;
            in >> code >> host;
            online->join(code, host == "host");
        } else if (what == "leave") {
            online->leave();
        } else if (what == "run") {
            double s = 0;
            in >> s;
            for (double t = 0; t < s - 1e-9; t += 1.0 / 60.0) {
                frame(1.0 / 60.0);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        } else if (what == "mark") {
            int64_t k = 0;
            in >> k;
            online->send_event("mark", Json{{"k", k}});
        } else if (what == "skill") {
            std::string id;
            in >> id;
            bus.skill_used.emit(id);
        } else if (what == "bag") {
            int64_t count = 1, free = 0;
            in >> bag_item_ >> count >> free;
            auto& bag = state.character->inventory.bag;
            for (size_t i = 0; i < bag.size(); ++i) bag[i] = i == 0 ? nullptr : ItemInstance::make(data.items.get("potion_mp_sap"));
            auto it = ItemInstance::make(data.items.get(bag_item_));
            it->count = count;
            bag[0] = it;
            for (int64_t i = 0; i < free && static_cast<size_t>(i + 1) < bag.size(); ++i) bag[bag.size() - 1 - i] = nullptr;
        } else if (what == "throw") {
            inventory->drop_on_floor(ItemDrag::from(CellRef::bag(0)));
        } else if (what == "pick") {
            world::LootDrop* best = nullptr;
            float best_d = 1e9f;
            for (Node* n : tree.nodes_in_group("loot"))
                if (auto* d = dynamic_cast<world::LootDrop*>(n); d && !d->is_queued_for_deletion() && player) {
                    const float dist = glm::length(d->global_position() - player->global_position());
                    if (dist < best_d) best = d, best_d = dist;
                }
            if (best) say(std::string("pick ") + (best->pick_up() ? "taken" : "kept"));
        } else if (what == "create") {
            window->create_button()->pressed.emit();
        } else if (what == "window") {
            window->refresh();
            say("window code=" + window->code_field()->text() + "|players=" + window->players_label()->text() +
                "|team=" + window->team_label()->text() + "|leave_team=" +
                (window->leave_team_button()->is_visible() ? "1" : "0"));
        } else if (what == "pause") {
        } else if (what == "report") {
            report();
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
        } else if (!what.empty()) {
            say("unknown " + what);
        }
        say("done " + what);
        return true;
    }

    DataRegistry& data;
    EventBus bus;
    GameState state;
    SceneTree tree;
    Online* online = nullptr;
    Node3D* world = nullptr;
    Player* player = nullptr;
    InventoryWindow* inventory = nullptr;
    OnlineWindow* window = nullptr;
    bool paused = false;

private:
    std::vector<std::string> seen_;
    size_t wait_from_ = 0;
    int64_t hold_hp_ = -1;
    std::string bag_item_;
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
    auto client = std::make_unique<WorldClient>(data, argv[1], argv[2], argv[3]);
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
        if (!client->paused) client->idle();
    }
    client->online->leave();
    return 0;
}
