/*
 * Passes a strike on a living avatar on to its player's account and changes nothing on the avatar
 * itself.
 */
#include "game/player/remote_peer.h"

#include "game/services/online.h"

namespace virla {

void RemotePeer::take_damage(int64_t raw, Node* attacker) {
    if (is_dead()) return;
    Online::get().send_hurt(user_id, raw, attacker);
}

}  // namespace virla
