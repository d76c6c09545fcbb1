/*
 * Each frame, finds a camera and the first node of the player group and writes the shader values
 * for the opening; with either one missing, or on leaving the tree, NOTHING closes it.
 */
#include "game/camera/player_reveal.h"

#include <algorithm>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "engine/render/material.h"
#include "engine/scene/scene_tree.h"

namespace virla {

void PlayerReveal::process(double) { publish(); }

void PlayerReveal::exit_tree() {
    ShaderGlobals::set("player_reveal", NOTHING);
    Node3D::exit_tree();
}

void PlayerReveal::publish() {
    Camera3D* cam = camera_.of(this);
    auto* player = tree() ? dynamic_cast<Node3D*>(tree()->first_node_in_group("player")) : nullptr;
    if (!cam || !player) {
        ShaderGlobals::set("player_reveal", NOTHING);
        return;
    }
    const glm::vec3 feet = player->global_position();
    ShaderGlobals::set("player_position", feet);
    const glm::vec3 focus = feet + glm::vec3(0.0f, FOCUS_HEIGHT, 0.0f);
    const glm::mat4 view = glm::inverse(cam->global_transform());
    // The camera looks along its negative z, so the sign is flipped to make depth positive in
    // front.
    const float depth = -(view * glm::vec4(focus, 1.0f)).z;
    const glm::vec2 size = glm::max(viewport, glm::vec2(1.0f));
    const glm::vec2 screen = cam->unproject_position(focus, size) / size;
    // At 24 m this gives 0.13 * 12 / 24 = 0.065; nearer than 1 m it stays at 1.56.
    const float radius = RADIUS * REFERENCE_DISTANCE / std::max(glm::length(focus - cam->global_position()), 1.0f);
    ShaderGlobals::set("player_reveal", glm::vec4(screen.x, screen.y, depth, radius));
}

}  // namespace virla
