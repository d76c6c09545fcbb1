#pragma once
// The chat line of a session.
#include "game/player/remote_peer.h"

namespace virla {

class ChatBox {
public:
    // True while the chat input (or another text field) has the keyboard: the player's
    // movement and guard ignore keys then.
    static inline bool& typing = PeerLinks::typing;
};

}  // namespace virla
