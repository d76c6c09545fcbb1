#pragma once
// The pop-up menu on another player's avatar: trade, follow, see its gear, whisper, duel,
// and the team actions that make sense for the local player and that avatar.
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/scene/weak_ref.h"
#include "engine/ui/control.h"
#include "game/net/peer_session.h"

namespace virla {

class PopupMenu;
class RemotePeer;
class RemotePlayer;

class PlayerMenu : public CanvasLayer {
public:
    static constexpr int LAYER = 9;
    enum class Option { TRADE, FOLLOW, INSPECT, MESSAGE, DUEL, TEAM_INVITE, TEAM_KICK, TEAM_LEAVE };

    PlayerMenu(PeerSession session, RemotePlayer* remote);

    // A menu for the avatar under the current scene, popped up at a screen point.
    static PlayerMenu* open(RemotePlayer* remote, const glm::vec2& at);
    // What the menu offers for a player, given our team.
    static std::vector<Option> options(const Team& team, const std::string& me, const std::string& other);
    static const char* option_name(Option o);
    static std::string option_text(Option o);

    WeakRef<RemotePlayer> remote;
    const std::vector<Option>& shown() const { return shown_; }
    PopupMenu* popup() const { return popup_; }
    void choose(Option o);
    // Links the player's pointer to the menu.
    static void link_player();

private:
    PeerSession s_;
    std::vector<Option> shown_;
    PopupMenu* popup_ = nullptr;
};

}  // namespace virla
