#pragma once
// Publishes every frame where the player stands on screen, for the world's materials that
// let it show through the scenery in front of it: the global shader values
// "player_position" (the player's feet) and "player_reveal" (screen x and y as shares of the
// view from the top-left, depth in front of the camera, radius of the opening as a share of
// the view's height; (0.5, 0.5, -1, 0) when there is nothing to reveal).
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/nodes.h"
#include "engine/scene/node3d.h"

namespace virla {

class PlayerReveal : public Node3D {
public:
    static constexpr float RADIUS = 0.13f;             // share of the screen at the reference distance
    static constexpr float REFERENCE_DISTANCE = 12.0f;  // m
    static constexpr float FOCUS_HEIGHT = 1.0f;         // m above the player's feet
    static inline const glm::vec4 NOTHING{0.5f, 0.5f, -1.0f, 0.0f};

    explicit PlayerReveal(std::string name = "PlayerReveal") : Node3D(std::move(name)) {}

    // The view size the screen shares refer to (the window's).
    glm::vec2 viewport{1280.0f, 720.0f};

    // One frame's values (the per-frame update calls it).
    void publish();

protected:
    void process(double delta) override;
    void exit_tree() override;

private:
    CurrentCamera camera_;
};

}  // namespace virla
