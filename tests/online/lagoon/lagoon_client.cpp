// The world "lagoon" of the headless player (client/headless.h holds the conversation and the
// commands every world takes) for the lagoon's session tests: the online service, the shipped
// data, flat ground, the local player as the game assembles it, the avatars of the others, the
// host mirror, teams, and the birthday area's director with its sea hunt and party. Photos go
// into "fotos" of the player's own data folder; the view's capture is a small picture made here
// (a headless run draws nothing).
//
// Its own commands (each answered by "done <command>" once carried out):
//   character <name> <level>   the live character, saved in the first slot
//   spawn <x> <z>              the local player enters the world there, or moves there
//   hp <n>                     the local player's hit points, held there
//   lagoon [0|1]               places the area's director; with 0 or 1 also enters it in lake
//                              or party mode
//   sign                       uses the sea hunt's sign, as the interact key does
//   hunt                       "hunt running=<0|1> left=<s> monsters=<n> title=<t> rows=<a;b> sign=<text>"
//   monsters                   one "monster n=<net id> id=<mob> hp=<h>/<H> puppet=<0|1> at=<x>,<z>" per live mob
//   kill <net id>              the local player's blow of a huge damage on its own mob
//   strike <net id> <amount> [times]  the local player's blows on the copy of a host's mob
//   purse                      "purse gold=<n> jewel=<count of the hunt's prize in the bag>"
//   invite <id>, answer yes|no the team's question
//   team                       "team <leader> <members...>" ("team -" without one)
//   party                      "party lit=<0|1> gift=<0|1> opened=<0|1> letter=<0|1> polaroid=<0|1> busy=<0|1>"
//   letter                     "letter to=<to>|from=<from>" of the open letter ("letter none")
//   press <button>             presses a button of the open letter by its text
//   photos                     one "photo <file name> png=<0|1>" per file of the photo folder
//   shot <file>                the screen's interface (the hunt's panel among it) drawn as a PNG
//                              over the lake's blue: "shot panel <x> <y> <w> <h>", "shot title
//                              <x> <y> <w> <h> <text>" and one "shot row <n> <x> <y> <w> <h> <name
//                              from x> <name to x> <text>" per shown row; "shot skipped: <why>"
//                              without GL, "shot failed: <why>"
// Reports: "message <text>" (the player's short messages), "event hello|hunt|cumple|travel <sender> <json>",
// "log <line>" for the "[caza]" and "[cumple]" lines.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "client/gui_shot.h"
#include "client/headless.h"
#include "client/peer_world.h"
#include "core/defs/progression_config.h"
#include "core/util/log.h"
#include "engine/app/view_capture.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/font.h"
#include "engine/ui/label.h"
#include "game/camera/game_camera.h"
#include "game/menu/character_select_stage.h"
#include "game/mobs/mob.h"
#include "game/mobs/mob_fx.h"
#include "game/net/remote_player.h"
#include "game/net/team_invites.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/online.h"
#include "game/ui/peer_play.h"
#include "game/world/birthday_party.h"
#include "game/world/host_mirror.h"
#include "game/world/sea_hunt.h"

namespace virla::headless {
namespace {

std::string one_line(std::string text) {
    for (char& c : text)
        if (c == '\n') c = '|';
    return text;
}

// Every control under `root` of a kind, depth first.
template <class T>
void collect(Node* root, std::vector<T*>& out) {
    if (auto* t = dynamic_cast<T*>(root)) out.push_back(t);
    for (const auto& c : root->children()) collect(c.get(), out);
}

class LagoonWorld : public PeerWorld {
public:
    LagoonWorld(DataRegistry& shipped, const std::string& address, const std::string& key, const std::string& folder)
        : PeerWorld(shipped, address, key, folder, {"hello", "hunt", "cumple", "travel"}), photo_dir_(folder + "/fotos") {
        world->make_child<MobFx>();
        tree.set_current_scene(world);
        install_peer_play(*online_);
        mirror = world->make_child<HostMirror>();
        // The photo: a small picture of the view, written into the player's own folder.
        BirthdayParty::photo_folders = [this] { return std::vector<std::string>{photo_dir_}; };
        BirthdayParty::capture = [](std::function<void(const ViewPicture&)> done) {
            ViewPicture p;
            p.size = {32, 18};
            p.rgba.assign(32 * 18 * 4, 200);
            done(p);
            return true;
        };
        report_logs({"[caza]", "[cumple]"});
    }
    ~LagoonWorld() override {
        log::set_sink(nullptr);
        // The world's parts let go of the service before it goes.
        world->free_now();
        tree.flush_deferred();
        Online::local_player = nullptr;
        BirthdayParty::photo_folders = nullptr;
        BirthdayParty::capture = nullptr;
    }

    SeaHunt* hunt() const { return lagoon ? lagoon->hunt() : nullptr; }

    std::vector<Mob*> live_mobs() {
        std::vector<Mob*> out;
        for (Node* n : tree.nodes_in_group("mobs"))
            if (auto* m = dynamic_cast<Mob*>(n); m && !m->is_queued_for_deletion() && !m->is_dead()) out.push_back(m);
        return out;
    }

    bool command_of_world(const std::string& what, std::istringstream& in) override {
        if (what == "sign") {
            if (SeaHunt* h = hunt())
                if (auto* sign = dynamic_cast<HuntSign*>(h->find_child("CartelCaza"))) sign->interact();
        } else if (what == "hunt") {
            SeaHunt* h = hunt();
            if (!h) {
                say("hunt none");
            } else {
                std::string rows;
                for (const std::string& r : h->panel_rows()) rows += (rows.empty() ? "" : ";") + r;
                char left[32];
                std::snprintf(left, sizeof left, "%.1f", h->time_left);
                say(std::string("hunt running=") + (h->running ? "1" : "0") + " left=" + left +
                    " monsters=" + std::to_string(h->monsters_alive()) + " title=" + h->panel_title() + " rows=" + rows +
                    " sign=" + one_line(h->sign_text()));
            }
        } else if (what == "monsters") {
            for (Mob* m : live_mobs())
                say("monster n=" + std::to_string(m->net_id) + " id=" + m->mob_id + " hp=" + std::to_string(m->hp) + "/" +
                    std::to_string(m->max_hp) + " puppet=" + (m->puppet ? "1" : "0") + " at=" +
                    std::to_string(m->global_position().x) + "," + std::to_string(m->global_position().z));
        } else if (what == "kill") {
            int64_t n = 0;
            in >> n;
            if (Mob* m = mirror->own_mob(n); m && player) m->take_damage(m->hp + 1000000, player);
        } else if (what == "strike") {
            int64_t n = 0, amount = 0, times = 1;
            in >> n >> amount >> times;
            for (int64_t i = 0; i < times; ++i)
                if (Mob* m = mirror->puppet(n); m && player && !m->is_dead()) m->take_damage(amount, player);
        } else if (what == "purse") {
            int64_t jewels = 0;
            const std::string prize = data.progression->sea_prize_jewel;
            for (const auto& c : state.character->inventory.bag)
                if (c && c->def && c->def->id == prize) jewels += c->count;
            say("purse gold=" + std::to_string(state.character->gold) + " jewel=" + std::to_string(jewels));
        } else if (what == "invite") {
            std::string id;
            in >> id;
            if (TeamInvites* t = TeamInvites::get()) t->invite(id, online_->names.count(id) ? online_->names[id] : "?");
        } else if (what == "answer") {
            std::string yes;
            in >> yes;
            if (TeamInvites::instance) TeamInvites::instance->answer(yes == "yes");
        } else if (what == "team") {
            say(team_line(online_->current_team));
        } else if (what == "party") {
            auto flag = [](bool b) { return b ? "1" : "0"; };
            if (!lagoon) {
                say("party none");
            } else {
                say(std::string("party lit=") + flag(lagoon->candles_lit()) + " gift=" + flag(lagoon->gift()) +
                    " opened=" + flag(lagoon->gift_opened()) + " letter=" + flag(lagoon->letter()) +
                    " polaroid=" + flag(lagoon->polaroid()) + " busy=" + flag(lagoon->photo_busy()));
            }
        } else if (what == "letter") {
            Control* letter = lagoon ? lagoon->letter() : nullptr;
            if (!letter) {
                say("letter none");
            } else {
                std::vector<Label*> labels;
                collect(letter, labels);
                std::string text;
                for (Label* l : labels) text += (text.empty() ? "" : "|") + one_line(l->text());
                say("letter " + text);
            }
        } else if (what == "press") {
            std::string text;
            std::getline(in >> std::ws, text);
            std::vector<Button*> buttons;
            if (Control* letter = lagoon ? lagoon->letter() : nullptr) collect(letter, buttons);
            for (Button* b : buttons)
                if (b->text() == text) {
                    b->pressed.emit();
                    break;
                }
        } else if (what == "photos") {
            std::error_code ec;
            std::vector<std::string> names;
            for (const auto& e : std::filesystem::directory_iterator(photo_dir_, ec)) names.push_back(e.path().filename().string());
            std::sort(names.begin(), names.end());
            for (const std::string& name : names) {
                std::ifstream file(std::filesystem::path(photo_dir_) / name, std::ios::binary);
                char head[8] = {};
                file.read(head, 8);
                const bool png = file.gcount() == 8 && std::string(head, 8) == std::string("\x89PNG\r\n\x1a\n", 8);
                say("photo " + name + " png=" + (png ? "1" : "0"));
            }
        } else if (what == "shot") {
            std::string file;
            in >> file;
            shot_(file);
        } else {
            return PeerWorld::command_of_world(what, in);
        }
        return true;
    }

    HostMirror* mirror = nullptr;

protected:
    void spawned() override {
        player->combat->message.connect([this](const std::string& text) { say("message " + one_line(text)); });
    }

private:
    static std::string rect_of(const Control& c) {
        const Rect2 r = c.global_rect();
        char out[96];
        std::snprintf(out, sizeof out, "%.0f %.0f %.0f %.0f", r.position.x, r.position.y, r.size.x, r.size.y);
        return out;
    }

    void shot_(const std::string& file) {
        bool no_context = false;
        if (std::string e = shot.take(tree, file, Color(0.16f, 0.36f, 0.48f, 1.0f), &no_context); !e.empty()) {
            say((no_context ? "shot skipped: " : "shot failed: ") + e);
            return;
        }
        SeaHunt* h = hunt();
        auto* panel = h ? dynamic_cast<Control*>(h->find_child("Panel", true)) : nullptr;
        if (!panel || !panel->is_visible_in_tree()) {
            say("shot failed: no panel shown");
            return;
        }
        say("shot panel " + rect_of(*panel));
        if (auto* t = dynamic_cast<Label*>(panel->find_child("Titulo", true))) say("shot title " + rect_of(*t) + " " + t->text());
        for (int i = 1; i <= SeaHunt::HUD_ROWS; ++i) {
            auto* row = dynamic_cast<Label*>(panel->find_child("Fila" + std::to_string(i), true));
            if (!row || !row->is_visible_in_tree()) continue;
            // Where the name runs along the row: after "<place>. ", up to " · <points>".
            const std::string& text = row->text();
            const size_t from = text.find(". ") + 2, to = text.rfind(" · ");
            const FontPtr font = row->get_theme_font();
            const int size = row->font_size();
            const float left = row->global_rect().position.x;
            char span[64] = "0 0";
            if (font && from != std::string::npos + 2 && to != std::string::npos && to > from)
                std::snprintf(span, sizeof span, "%.0f %.0f", left + font->text_width(text.substr(0, from), size),
                              left + font->text_width(text.substr(0, to), size));
            say("shot row " + std::to_string(i) + " " + rect_of(*row) + " " + span + " " + text);
        }
    }

    GuiShot shot;
    std::string photo_dir_;
};

}  // namespace

std::unique_ptr<Headless> lagoon_world(DataRegistry& data, const std::string& address, const std::string& key,
                                       const std::string& folder) {
    return std::make_unique<LagoonWorld>(data, address, key, folder);
}

}  // namespace virla::headless
