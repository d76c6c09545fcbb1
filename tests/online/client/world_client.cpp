// The world "shared" of the headless player (client/headless.h holds the conversation and the
// commands every world takes) for the shared-play tests: the online service, the shipped data,
// a scene with flat ground, the local player as the game assembles it, the avatars of the
// others as the game builds them and the floor drops.
//
// Its own commands (each answered by "done <command>" once carried out):
//   character <name> <level>      the live character
//   pet <item id>                 the character wears that companion
//   spawn <x> <z>                 the local player enters the world there, or moves there
//   hp <n>                        the local player's hit points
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
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "art/art.h"
#include "art/kitten/kitten_body.h"
#include "client/headless.h"
#include "client/world_parts.h"
#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/talents_def.h"
#include "core/util/format.h"
#include "core/util/log.h"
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

namespace virla::headless {
namespace {

class SharedWorld : public Headless {
public:
    SharedWorld(DataRegistry& shipped, const std::string& address, const std::string& key, const std::string& folder)
        : data(shipped), state(&data, &bus, nullptr) {
        GameState::instance = &state;
        EventBus::instance = &bus;
        online_ = tree.root()->add_child(
            std::make_unique<Online>(AccountFile(folder + "/cuenta.cfg", folder + "/cuenta.key")));
        Online::instance = online_;
        state.save_dir = folder + "/saves";
        state.legacy_save_path = folder + "/save.json";
        state.character = state.make_character("Nadie", "gatito");
        state.playing = true;
        online_->configure(address, key);
        online_->request_timeout = 10.0;
        listen(*online_);
        for (const char* e : {"hello", "state", "skill", "drop", "pick", "picked"})
            online_->on_event(e, [this, e](const Json& d, const std::string& from) {
                say(std::string("event ") + e + " " + from + " " + d.dump());
            });
        RemotePlayer::make_body = CharacterSelectStage::make_body;
        RemotePlayer::install(*online_);
        world = tree.root()->make_child<Node3D>("World");
        add_flat_ground(*world);
        inventory = world->add_child(std::make_unique<InventoryWindow>());
        auto w = std::make_unique<OnlineWindow>();
        w->online = online_;
        window = world->add_child(std::move(w));
        log::set_sink([this](log::Level, const std::string& line) {
            if (line.rfind("[online]", 0) == 0 || line.rfind("[loot]", 0) == 0) say("log " + line);
        });
    }
    ~SharedWorld() override { log::set_sink(nullptr); }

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
    // While paused nothing is received until the next command.
    void before(const std::string& what) override { paused = what == "pause"; }
    void between() override {
        if (!paused) idle();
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

    bool command_of_world(const std::string& what, std::istringstream& in) override {
        if (what == "character") {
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
        } else {
            return false;
        }
        return true;
    }

    DataRegistry& data;
    EventBus bus;
    GameState state;
    SceneTree tree;
    Online* online_ = nullptr;
    Node3D* world = nullptr;
    Player* player = nullptr;
    InventoryWindow* inventory = nullptr;
    OnlineWindow* window = nullptr;
    bool paused = false;

private:
    int64_t hold_hp_ = -1;
    std::string bag_item_;
};

}  // namespace

std::unique_ptr<Headless> shared_world(DataRegistry& data, const std::string& address, const std::string& key,
                                       const std::string& folder) {
    return std::make_unique<SharedWorld>(data, address, key, folder);
}

}  // namespace virla::headless
