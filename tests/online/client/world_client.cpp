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
//   purse <n>                     the character's gold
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
//   peers                         "team <leader> <members...>", "duel <state>", "trade <state>", the last chat line
//   say <text>                    the chat entry's Enter with that text
//   invite|challenge|trade <id>   asks that player to team up, to a duel or to trade
//   answer team|duel|trade yes|no answers the open question of that kind
//   offer <cell>                  puts a bag cell in (or out of) the trade's offer
//   gold <n>                      the gold offered in the trade
//   accept                        toggles the own acceptance of the trade
//   hit <n>                       the local player's duel strike of that damage
//   saved                         "saved gold=<n> <first stack's item>=<count> items=<filled cells>" from the slot's file
//   shot <file>                   the online window drawn as a PNG: "shot <x> <y> <w> <h>" of its panel
//   lagoon [0|1], boat [reveal|board], press|release <action>: the birthday area and its boats

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "art/art.h"
#include "art/kitten/kitten_body.h"
#include "client/gui_shot.h"
#include "client/headless.h"
#include "client/peer_world.h"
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
#include "game/net/duel.h"
#include "game/net/question_panel.h"
#include "game/net/team_invites.h"
#include "game/ui/chat_box.h"
#include "game/ui/peer_play.h"
#include "game/ui/trade_window.h"
#include "game/vfx/pooled_fx.h"
#include "game/world/birthday_party.h"
#include "game/world/loot_drop.h"
#include "game/world/sailboat.h"
#include "engine/input/input.h"

namespace virla::headless {
namespace {

class SharedWorld : public PeerWorld {
public:
    SharedWorld(DataRegistry& shipped, const std::string& address, const std::string& key, const std::string& folder)
        : PeerWorld(shipped, address, key, folder,
                    {"hello", "state", "skill", "drop", "pick", "picked", "chat", "team", "team_ask", "team_yes",
                     "team_no", "duel_ask", "duel_yes", "duel_hit", "duel_end", "trade_ask", "trade_yes",
                     "trade_offer", "trade_ok", "trade_done"}) {
        state.character = state.make_character("Nadie", "gatito");
        state.playing = true;
        inventory = world->add_child(std::make_unique<InventoryWindow>());
        auto w = std::make_unique<OnlineWindow>();
        w->online = online_;
        window = world->add_child(std::move(w));
        // Teams, duels, chat and trade as the program sets them up.
        tree.set_current_scene(world);
        install_peer_play(*online_);
        chat = world->add_child(std::make_unique<ChatBox>());
        report_logs({"[online]", "[loot]", "[team]", "[duel]", "[trade]", "[chat]"});
    }
    ~SharedWorld() override { log::set_sink(nullptr); }

    // While paused nothing is received until the next command.
    void before(const std::string& what) override { paused = what == "pause"; }
    void between() override {
        if (!paused) idle();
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
        if (what == "pet") {
            std::string id;
            in >> id;
            for (const auto& [nid, node] : data.progression->talents->nodes)
                if (node && node->path == "bow_beast") {
                    state.character->talents[node->tree][node->id] = 1;
                    break;
                }
            state.character->inventory.equipped["companion"] = ItemInstance::make(data.items.get(id));
        } else if (what == "purse") {
            in >> state.character->gold;
        } else if (what == "skill") {
            std::string id;
            in >> id;
            bus.skill_used.emit(id);
        } else if (what == "bag") {
            int64_t count = 1, free = 0;
            in >> bag_item_ >> count >> free;
            auto& bag = state.character->inventory.bag;
            for (size_t i = 0; i < bag.size(); ++i) bag[i] = i == 0 ? nullptr : ItemInstance::make(data.items.get("potion_mp_moon"));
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
        } else if (what == "shot") {
            // "shot <file>": the online window, opened, drawn as a PNG over a plain backdrop;
            // answers "shot <x> <y> <w> <h>" with the window's panel, or "shot failed: why".
            std::string file;
            in >> file;
            say(shot_(file));
        } else if (what == "window") {
            window->refresh();
            say("window code=" + window->code_field()->text() + "|players=" + window->players_label()->text() +
                "|team=" + window->team_label()->text() + "|leave_team=" +
                (window->leave_team_button()->is_visible() ? "1" : "0"));
        } else if (what == "boat") {
            // "boat reveal" brings the party's boat, "boat board" boards the local one, and
            // "boat" alone reports its pose: "boat <x> <z> <yaw> seat=<seat> driver=<id>".
            std::string act;
            in >> act;
            Sailboat* b = nullptr;
            if (lagoon) b = act == "reveal" ? lagoon->reveal_party_boat() : lagoon->boat();
            if (b && act == "board") b->board();
            if (b && act.empty()) {
                char pose[96];
                std::snprintf(pose, sizeof pose, "%.3f %.3f %.4f", b->global_position().x, b->global_position().z, b->yaw());
                say(std::string("boat ") + pose + " seat=" + std::to_string(b->seat()) + " driver=" + b->driver);
            }
        } else if (what == "press" || what == "release") {
            std::string action;
            in >> action;
            if (!Input::instance().map().has_action(action)) Input::instance().map().add_action(action);
            if (what == "press")
                Input::instance().press_action(action);
            else
                Input::instance().release_action(action);
        } else if (what == "pause") {
        } else if (what == "peers") {
            say(team_line(online_->current_team));
            say("duel " + (Duel::instance && !Duel::instance->state().empty() ? Duel::instance->state() : std::string("-")));
            say("trade " + (TradeWindow::instance && !TradeWindow::instance->state().empty() ? TradeWindow::instance->state()
                                                                                              : std::string("-")));
            say("chat " + (chat->lines().empty() ? std::string("-") : chat->lines().back().text));
        } else if (what == "say") {
            std::string text;
            std::getline(in >> std::ws, text);
            chat->send(text);
        } else if (what == "invite" || what == "challenge" || what == "trade") {
            std::string id;
            in >> id;
            const std::string name = online_->names.count(id) ? online_->names[id] : "?";
            if (what == "invite") {
                if (TeamInvites* t = TeamInvites::get()) t->invite(id, name);
            } else if (what == "challenge") {
                if (Duel* d = Duel::get()) d->challenge(id, name);
            } else if (TradeWindow* w = TradeWindow::get()) {
                w->ask(id, name);
            }
        } else if (what == "answer") {
            std::string kind, yes;
            in >> kind >> yes;
            if (kind == "team" && TeamInvites::instance) TeamInvites::instance->answer(yes == "yes");
            if (kind == "duel" && Duel::instance) Duel::instance->answer(yes == "yes");
            if (kind == "trade" && TradeWindow::instance) TradeWindow::instance->answer(yes == "yes");
        } else if (what == "offer") {
            int cell = 0;
            in >> cell;
            if (TradeWindow::instance) TradeWindow::instance->toggle_cell(cell);
        } else if (what == "gold") {
            int64_t n = 0;
            in >> n;
            if (TradeWindow::instance) TradeWindow::instance->set_gold(n);
        } else if (what == "accept") {
            if (TradeWindow::instance) TradeWindow::instance->toggle_accept();
        } else if (what == "hit") {
            int64_t n = 0;
            in >> n;
            Duel::send_hit(n);
        } else if (what == "saved") {
            std::vector<std::string> problems;
            CharacterPtr c = state.read_slot(0, problems);
            if (!c) {
                say("saved none");
            } else {
                int64_t stack = 0, filled = 0;
                for (const auto& cell : c->inventory.bag) {
                    if (!cell) continue;
                    ++filled;
                    if (cell->def && cell->def->id == bag_item_) stack += cell->count;
                }
                say("saved gold=" + std::to_string(c->gold) + " " + bag_item_ + "=" + std::to_string(stack) +
                    " items=" + std::to_string(filled));
            }
        } else if (what == "report") {
            report();
        } else {
            return PeerWorld::command_of_world(what, in);
        }
        return true;
    }

    InventoryWindow* inventory = nullptr;
    OnlineWindow* window = nullptr;
    GuiShot shot;
    ChatBox* chat = nullptr;
    bool paused = false;

protected:
    void spawned() override { inventory->set_player(player); }
    Online::PlayerView player_view() const override {
        Online::PlayerView v = PeerWorld::player_view();
        v.yaw = player->model ? player->model->rotation().y : 0.0f;
        return v;
    }

private:
    std::string shot_(const std::string& file) {
        if (!window->is_open()) window->toggle();
        window->refresh();
        tree.frame(0.0);
        if (std::string e = shot.take(tree, file, Color(0.3f, 0.4f, 0.3f, 1.0f)); !e.empty()) return "shot failed: " + e;
        const Control* panel = dynamic_cast<const Control*>(window->find_child("Panel", true));
        if (!panel) return "shot failed: no panel";
        const Rect2 r = panel->global_rect();
        return "shot " + std::to_string(static_cast<int>(r.position.x)) + " " + std::to_string(static_cast<int>(r.position.y)) +
               " " + std::to_string(static_cast<int>(r.size.x)) + " " + std::to_string(static_cast<int>(r.size.y));
    }

    std::string bag_item_;
};

}  // namespace

std::unique_ptr<Headless> shared_world(DataRegistry& data, const std::string& address, const std::string& key,
                                       const std::string& folder) {
    return std::make_unique<SharedWorld>(data, address, key, folder);
}

}  // namespace virla::headless
