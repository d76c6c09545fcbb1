// The online service's links to what it cannot see from below: the avatars it makes, moves
// and frees, and the shared floor drops it carries between the players.
#include "engine/scene/scene_tree.h"
#include "game/mobs/mob_foe.h"
#include "game/net/remote_player.h"
#include "game/services/online.h"
#include "game/world/loot_drop.h"
#include "game/world/sailboat.h"

namespace virla {

namespace {

RemotePlayer* avatar(Node* node) { return dynamic_cast<RemotePlayer*>(node); }

void own_id_from(const Online& online) { world::LootDrop::local_user_id = online.account_id(); }

}  // namespace

void RemotePlayer::install(Online& online) {
    Online::AvatarHooks& h = Online::avatar_hooks;
    h.create = [](const std::string& user_id, const std::string& shown_name, const Json& character) -> Node* {
        Node* player = foe::local_player(nullptr);
        if (!player || !player->parent()) return nullptr;
        auto* r = player->parent()->add_child(std::make_unique<RemotePlayer>());
        r->setup(user_id, shown_name, character);
        return r;
    };
    h.setup = [](Node* node, const std::string& shown_name, const Json& character) {
        if (RemotePlayer* r = avatar(node)) r->setup(r->user_id, shown_name, character);
    };
    h.apply_state = [](Node* node, const Json& state) {
        if (RemotePlayer* r = avatar(node)) r->apply_state(state);
    };
    h.show_skill = [](Node* node, const std::string& skill_id, const glm::vec3& aim) {
        if (RemotePlayer* r = avatar(node)) r->show_skill(skill_id, aim);
    };
    // A player aboard one of the lagoon's boats sits on its hull.
    LagoonSession::seat_avatar = [](Node3D* node, Node3D* hull, const glm::vec3& seat) {
        if (RemotePlayer* r = avatar(node)) {
            r->seat = hull;
            r->seat_offset = seat;
        }
    };

    // Shared drops: they speak through the service, as the account it holds now.
    Online* service = &online;
    own_id_from(online);
    online.status_changed.connect(service, [service](const std::string&) { own_id_from(*service); });
    online.signed_in.connect(service, [service] { own_id_from(*service); });
    world::LootDrop::send_event = [service](const std::string& event, const Json& payload) {
        service->send_event(event, payload);
    };
    // A player who leaves takes its drops along; at the end of one's own session one keeps
    // one's own drops as ordinary ones and loses the others'.
    online.player_left.connect(service, [](const std::string& user) {
        world::LootDrop::forget_owner(SceneTree::current(), user);
    });
    online.session_ended.connect(service, [service] {
        own_id_from(*service);
        world::LootDrop::end_sharing(SceneTree::current());
    });
    online.on_event("drop", [service](const Json& data, const std::string& sender) {
        own_id_from(*service);
        world::LootDrop::on_drop(SceneTree::current(), data, sender);
    });
    online.on_event("pick", [service](const Json& data, const std::string& sender) {
        own_id_from(*service);
        world::LootDrop::on_pick(SceneTree::current(), data, sender);
    });
    online.on_event("picked", [service](const Json& data, const std::string& sender) {
        own_id_from(*service);
        world::LootDrop::on_picked(SceneTree::current(), data, sender);
    });
}

}  // namespace virla
