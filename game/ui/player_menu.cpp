/*
 * Offers actions on one remote player and passes the chosen one to the feature that carries it
 * out. A pointer event reaches open through the hook set by link_player, the constructor fills the
 * popup from options, and the popup's id signal leads to choose. The avatar is held weakly because
 * it can leave while the menu is up. The menu node frees itself when its popup closes.
 */
#include "game/ui/player_menu.h"

#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/popup_menu.h"
#include "game/mobs/mob_foe.h"
#include "game/net/duel.h"
#include "game/net/remote_player.h"
#include "game/net/team_invites.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/services/i18n.h"
#include "game/services/online.h"
#include "game/style/ui_theme.h"
#include "game/ui/chat_box.h"
#include "game/ui/player_gear_window.h"
#include "game/ui/trade_window.h"

namespace virla {

// The first five options are fixed, and the team part depends on who shares our team. With no
// team, an invite is offered. If both are in it, the leader gets kick and leave, while another
// member gets only leave. If the other player is outside it, only a leader whose team has room can
// invite, so a plain member sees just the five.
std::vector<PlayerMenu::Option> PlayerMenu::options(const Team& team, const std::string& me, const std::string& other) {
    std::vector<Option> out = {Option::TRADE, Option::FOLLOW, Option::INSPECT, Option::MESSAGE, Option::DUEL};
    if (team.has(other) && team.has(me)) {
        if (team.leader == me) out.push_back(Option::TEAM_KICK);
        out.push_back(Option::TEAM_LEAVE);
    } else if (!team.size() || (team.leader == me && !team.is_full())) {
        out.push_back(Option::TEAM_INVITE);
    }
    return out;
}

// These names stay untranslated because choose writes them to the log; option_text gives the words
// for the player.
const char* PlayerMenu::option_name(Option o) {
    switch (o) {
    case Option::TRADE: return "TRADE";
    case Option::FOLLOW: return "FOLLOW";
    case Option::INSPECT: return "INSPECT";
    case Option::MESSAGE: return "MESSAGE";
    case Option::DUEL: return "DUEL";
    case Option::TEAM_INVITE: return "TEAM_INVITE";
    case Option::TEAM_KICK: return "TEAM_KICK";
    case Option::TEAM_LEAVE: return "TEAM_LEAVE";
    }
    return "";
}

std::string PlayerMenu::option_text(Option o) {
    switch (o) {
    case Option::TRADE: return I18n::t("Comerciar");
    case Option::FOLLOW: return I18n::t("Seguir");
    case Option::INSPECT: return I18n::t("Ver equipo");
    case Option::MESSAGE: return I18n::t("Mensaje");
    case Option::DUEL: return I18n::t("Retar a duelo");
    case Option::TEAM_INVITE: return I18n::t("Invitar al team");
    case Option::TEAM_KICK: return I18n::t("Sacar del team");
    case Option::TEAM_LEAVE: return I18n::t("Salir del team");
    }
    return "";
}

// The options are worked out once here, so a team change while the menu is open does not alter its
// items. A session without a team function counts as having no team.
PlayerMenu::PlayerMenu(PeerSession session, RemotePlayer* r) : CanvasLayer("PlayerMenu", LAYER), s_(std::move(session)) {
    remote = r;
    auto root = std::make_unique<Control>("Root");
    root->set_anchors_preset(LayoutPreset::FULL_RECT);
    root->set_mouse_filter(MouseFilter::IGNORE);
    Control* rc = add_child(std::move(root));
    popup_ = rc->make_child<PopupMenu>("Menu");
    rc->set_theme(UiTheme::theme());
    popup_->add_heading(r ? r->display_name : "");
    Team none;
    shown_ = options(s_.team ? s_.team() : none, s_.me(), r ? r->user_id : "");
    // The enum value serves as the item id and is cast back in the handler below, so the two casts
    // must stay in step.
    for (Option o : shown_) popup_->add_item(option_text(o), static_cast<int>(o));
    popup_->id_pressed.connect(this, [this](int id) { choose(static_cast<Option>(id)); });
    // Freeing is queued, since this runs inside a signal of the popup, which is a child of this
    // node.
    popup_->closed.connect(this, [this] { queue_free(); });
}

// Does nothing once the avatar is gone or about to be freed.
void PlayerMenu::choose(Option o) {
    RemotePlayer* r = remote.get();
    if (!r || r->is_queued_for_deletion()) return;
    log::info(strf("[online] menú de %s: %s", {r->display_name, std::string(option_name(o))}));
    switch (o) {
    case Option::TRADE:
        TradeWindow::ask(r);
        break;
    case Option::FOLLOW:
        if (auto* p = dynamic_cast<Player*>(foe::local_player(r))) {
            p->follow(r);
            if (p->combat) p->combat->say(strf(I18n::t("Seguís a %s (moverte lo corta)"), {r->display_name}));
        }
        break;
    case Option::INSPECT:
        // Without a character record for the avatar, show_for returns null and no window opens.
        InspectWindow::show_for(r, r->character);
        break;
    case Option::MESSAGE:
        if (ChatBox::instance) ChatBox::instance->whisper(r->display_name);
        break;
    case Option::DUEL:
        Duel::challenge(r);
        break;
    case Option::TEAM_INVITE:
        TeamInvites::invite(r);
        break;
    case Option::TEAM_KICK:
        if (TeamInvites* t = TeamInvites::get()) t->kick(r->user_id);
        break;
    case Option::TEAM_LEAVE:
        if (TeamInvites* t = TeamInvites::get()) t->leave_team();
        break;
    }
}

// Needs a running scene, as the menu becomes its child before the popup is placed.
PlayerMenu* PlayerMenu::open(RemotePlayer* r, const glm::vec2& at) {
    SceneTree* tree = SceneTree::current();
    if (!r || !tree || !tree->current_scene()) return nullptr;
    auto* menu = tree->current_scene()->add_child(std::make_unique<PlayerMenu>(PeerSession::of(Online::get()), r));
    menu->popup()->popup_at(at);
    return menu;
}

void PlayerMenu::link_player() {
    // A peer that is not a RemotePlayer casts to null, which open turns down.
    PeerLinks::open_menu = [](RemotePeer* peer, const glm::vec2& at) { open(dynamic_cast<RemotePlayer*>(peer), at); };
}

}  // namespace virla
