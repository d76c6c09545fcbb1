#pragma once
// Start-up of what players of a session do with each other: teams, duels, chat and trade
// hear their events through the online service, and the player layer's links (the duel,
// typing, the player menu) and the world's chat box are set.
namespace virla {

class Online;

void install_peer_play(Online& online);

}  // namespace virla
