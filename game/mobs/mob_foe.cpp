/*
 * Passes damage and questions from the mobs to a node by casting it to MobFoe. A null node, or one
 * without that interface, gives false, an empty string or no effect.
 */
#include "game/mobs/mob_foe.h"

#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"
#include "game/mobs/mob_net.h"

namespace virla::foe {

// Without a node to start from, the current scene tree is searched.
Node* local_player(const Node* anywhere) {
    SceneTree* tree = anywhere ? anywhere->tree() : SceneTree::current();
    if (!tree) return nullptr;
    return tree->first_node_in_group("player");
}

bool can_take_damage(Node* node) {
    if (!node) return false;
    if (auto* f = dynamic_cast<MobFoe*>(node)) return f->can_take_damage();
    return false;
}

void hurt(Node* node, int64_t raw, Node* attacker) {
    if (!node) return;
    if (auto* f = dynamic_cast<MobFoe*>(node)) {
        f->take_damage(raw, attacker);
        return;
    }
}

std::string state_of(Node* node) {
    if (!node) return "";
    if (auto* f = dynamic_cast<MobFoe*>(node)) return f->foe_state();
    return "";
}

// Climbs from the node through its parents and stops at the first one in a player group.
// remote_players is tested first, so a node in both groups answers with its own account.
std::string account_of(Node* node) {
    // A body a player brought (a companion, a summoned helper) counts as that player.
    for (Node* n = node; n; n = n->parent()) {
        if (n->is_in_group("remote_players")) {
            auto* f = dynamic_cast<MobFoe*>(n);
            return f ? f->account_id() : "";
        }
        if (n->is_in_group("player")) return mob_net::account_id();
    }
    return "";
}

}  // namespace virla::foe
