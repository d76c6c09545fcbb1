/*
 * Gives each peer feature the online service to listen to, then fills the static hooks through
 * which the player layer, the online window and the region reach them.
 */
#include "game/ui/peer_play.h"

#include "game/net/duel.h"
#include "game/net/team_invites.h"
#include "game/services/online.h"
#include "game/ui/chat_box.h"
#include "game/ui/online_window.h"
#include "game/ui/player_menu.h"
#include "game/ui/trade_window.h"
#include "game/world/region.h"

namespace virla {

void install_peer_play(Online& online) {
    TeamInvites::install(online);
    Duel::install(online);
    ChatBox::install(online);
    TradeWindow::install(online);
    PlayerMenu::link_player();
    OnlineWindow::leave_team = [] {
        if (TeamInvites* t = TeamInvites::get()) t->leave_team();
    };
    Region::windows.chat = [] { return std::make_unique<ChatBox>(); };
    // The online window's team line follows the team.
    Online* o = &online;
    // Team changes go out again as player changes, so listeners of players_changed need no second
    // connection.
    online.team_changed.connect(o, [o] { o->players_changed.emit(); });
}

}  // namespace virla
