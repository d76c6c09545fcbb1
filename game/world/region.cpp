/*
 * Gives the world scene the player body that matches the saved character, puts it where it may
 * stand and lets the game state find it. enter_tree() swaps and places the body once, then
 * registers a finder; ready() hangs the windows and the warm-up on that body, so the swap has to
 * come first. The finder captures this region, so it is withdrawn on leaving the tree and
 * registered again on each return.
 */
#include "game/world/region.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/util/log.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "game/camera/game_camera.h"
#include "game/player/player.h"
#include "game/services/game_state.h"
#include "game/camera/player_holder.h"
#include "game/world/host_mirror.h"
#include "game/world/shader_warmup.h"
#include "game/world/snow_land.h"

namespace virla {

namespace {

// The origin doubles as "nothing saved", and is also the answer when there is no game state or
// character.
glm::vec3 saved_position() {
    const GameState* gs = GameState::instance;
    if (!gs || !gs->character) return glm::vec3(0.0f);
    const auto& p = gs->character->position;
    return {p.x, p.y, p.z};
}

std::string body_scene() {
    const GameState* gs = GameState::instance;
    return GameState::appearance_scene(gs && gs->character ? gs->character->appearance : "");
}

// Moves a direct child to `index`, kept within the list.
void place_at(Node* parent, Node* child, int index) {
    parent->move_child(child, std::clamp(index, 0, parent->child_count() - 1));
}

}  // namespace

Region::~Region() {
    // The flag keeps a region that never registered a finder from clearing one set by another.
    if (finder_set_ && GameState::instance) GameState::instance->set_player_finder(nullptr);
}

// The lake test scales the spot by the half-axes, so the lake's edge lies at 1. With half-axes 10
// and 5, a spot 11 east of the centre gives 1.1 and is refused, while 12.5 gives 1.25 and passes.
bool Region::is_playable(const glm::vec3& spot, float radius, const glm::vec3& lake_center, const glm::vec2& lake_radii) {
    const glm::vec2 ground(spot.x, spot.z);
    if (radius > 0.0f && std::hypot(ground.x, ground.y) > radius) return false;
    if (lake_radii.x > 0.0f && lake_radii.y > 0.0f) {
        const glm::vec2 q((spot.x - lake_center.x) / lake_radii.x, (spot.z - lake_center.z) / lake_radii.y);
        if (std::hypot(q.x, q.y) < LAKE_CLEARANCE) return false;
    }
    return true;
}

glm::vec3 Region::start_position(const glm::vec3& saved, const glm::vec3& placed, bool in_valley) const {
    if (saved == glm::vec3(0.0f)) return placed;
    if (in_valley || is_playable(saved)) return saved;
    char vec[96];
    std::snprintf(vec, sizeof vec, "(%g, %g, %g)", saved.x, saved.y, saved.z);
    char line[256];
    std::snprintf(line, sizeof line,
                  "[save] la posición guardada %s quedó fuera del mapa o en el lago: aparece en el inicio", vec);
    log::info(line);
    return SPAWN;
}

Player* Region::player() const { return dynamic_cast<Player*>(find_child("Player")); }

void Region::enter_tree() {
    Node3D::enter_tree();
    // Once per load: a root moved in the tree keeps its body where it is.
    if (!placed_) {
        placed_ = true;
        swap_player_();
    }
    if (GameState::instance) {
        // Looks the player up by name on each call instead of keeping a pointer, which a replaced
        // body would leave dangling.
        GameState::instance->set_player_finder([this]() -> PlayerLink* { return player(); });
        finder_set_ = true;
    }
}

void Region::exit_tree() {
    if (finder_set_ && GameState::instance) GameState::instance->set_player_finder(nullptr);
    finder_set_ = false;
    Node3D::exit_tree();
}

void Region::swap_player_() {
    Node* placed = find_child("Player");
    if (!placed) return;
    Node* body = placed;
    const std::string scene = body_scene();
    if (placed->get_meta("scene") != scene) {
        std::unique_ptr<Node> made = SceneRegistry::instance().build(scene);
        auto* fresh = dynamic_cast<Player*>(made.get());
        if (fresh) {
            // Released only once the cast has succeeded; a node of another type stays with `made`
            // and is freed with it.
            made.release();
            std::unique_ptr<Player> owned(fresh);
            owned->set_name("Player");
            owned->set_meta("scene", scene);
            if (auto* old3d = dynamic_cast<Node3D*>(placed)) owned->set_transform(old3d->transform());
            if (auto* old = dynamic_cast<Player*>(placed)) owned->camera = old->camera;
            // The holders must be repointed while the old body still exists, as it is destroyed
            // just below.
            for (const auto& c : children())
                if (auto* holder = dynamic_cast<PlayerHolder*>(c.get())) holder->repoint_player(placed, fresh);
            // The index is read before the removal, since add_child() appends; the move then
            // restores the old place among the children. Removing first also avoids two children
            // named "Player".
            const int at = placed->index();
            remove_child(placed).reset();
            body = add_child(std::move(owned));
            move_child(body, at);
        } else if (!scene.empty()) {
            log::warning("[save] no se pudo armar el cuerpo " + scene + ": queda el jugador de la escena");
        }
    }
    auto* body3d = dynamic_cast<Node3D*>(body);
    if (!body3d) return;
    const glm::vec3 saved = saved_position();
    // A fresh body has already taken over the old transform, so position() is the scene's placed
    // spot with or without a swap.
    body3d->set_position(start_position(saved, body3d->position(), SnowLand::contains(saved)));
    // A valley saved in builds before its first frame, so the body has ground.
    if (saved != glm::vec3(0.0f))
        for (const auto& c : children())
            if (auto* valley = dynamic_cast<SnowLand*>(c.get())) valley->saved_position = saved;
}

void Region::ready() {
    Node3D::ready();
    Player* body = player();
    if (!body) return;
    add_windows_(body);
    if (!find_child(HostMirror::NAME)) add_child(std::make_unique<HostMirror>());
    if (ShaderWarmup::wanted(this)) ShaderWarmup::start(this, dynamic_cast<Camera3D*>(find_child("GameCamera")));
}

void Region::add_windows_(Player* body) {
    if (add_interface) add_interface(this, body);
    Node* talents = find_child("TalentWindow");
    // Taken before the chat is added. Without a talent window and with 8 children, the chat lands
    // at 8 and the online window then moves in at 8, ahead of it.
    const int after_windows = talents ? talents->index() + 1 : child_count();
    if (windows.chat)
        if (std::unique_ptr<Node> chat = windows.chat()) {
            chat->set_name("ChatBox");
            add_child(std::move(chat));
        }
    if (windows.online)
        if (std::unique_ptr<Node> online = windows.online()) {
            online->set_name("OnlineWindow");
            place_at(this, add_child(std::move(online)), after_windows);
        }
}

}  // namespace virla
