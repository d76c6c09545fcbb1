#pragma once
// A duel between two players of a session; never fighting outside one. The player's own
// combat sees it through PeerLinks, which the duel fills in.
#include <cstdint>
#include <string>

#include "engine/render/types.h"
#include "game/net/remote_player.h"
#include "game/player/remote_peer.h"

namespace virla {

class Duel {
public:
    static constexpr float BODY_RADIUS = PeerLinks::DUEL_BODY_RADIUS;
    // The foe's name label while a duel is running.
    static inline const Color FOE_COLOR{1.0f, 0.42f, 0.36f, 1.0f};
    static bool fighting(const std::string& id = "") { return PeerLinks::fighting(id); }
    static RemotePlayer* foe() { return dynamic_cast<RemotePlayer*>(PeerLinks::foe()); }
    static void lose() { PeerLinks::lose(); }
    static void send_hit(int64_t amount) { PeerLinks::send_hit(amount); }
};

}  // namespace virla
