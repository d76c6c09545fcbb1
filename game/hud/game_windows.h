#pragma once
// The whole interface of a world in one call: the HUD and skill bar, the inventory,
// character and talent windows, the guide, the sample chest's catalog, the first-steps
// hints, the test panel and the game menu, and the quest dialog listening to givers.
namespace virla {

class Node;
class Player;

// Adds what the world root lacks of it (calling it again adds nothing); the windows
// follow the player. Nothing without a root or a player.
void add_game_interface(Node* world_root, Player* player);

}  // namespace virla
