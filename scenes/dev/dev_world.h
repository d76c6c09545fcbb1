#pragma once
// The dev world: a lit evening green under a shader sky, twenty campfires each lighting the
// ground around it, and the interface over it: a portrait drawn by an off-screen view of its
// own world, shown in a panel, and a password field. It runs in the application loop.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/line_edit.h"

namespace virla::dev {

struct DevWorld {
    Node3D* world = nullptr;
    Camera3D* camera = nullptr;
    std::shared_ptr<ShaderMaterial> sky;
    std::vector<glm::vec3> fires;  // base of each campfire
    SubViewport* portrait = nullptr;
    Control* portrait_panel = nullptr;
    LineEdit* password = nullptr;
};

// The portrait's colours: its background and the kitten's fur.
inline const Color PORTRAIT_BACKGROUND{0.16f, 0.52f, 0.56f, 1.0f};
inline const Color PORTRAIT_FUR{0.95f, 0.55f, 0.18f, 1.0f};
// What the password field holds at start.
inline const char* PASSWORD_TEXT = "gatito123";
// The sky's zenith and horizon colours at dusk.
inline const glm::vec3 SKY_ZENITH{0.32f, 0.38f, 0.66f};
inline const glm::vec3 SKY_HORIZON{1.0f, 0.74f, 0.55f};

// Builds the world and its interface under the tree's root (the art registry must be installed
// and the resource root set).
DevWorld build_dev_world(SceneTree& tree);

}  // namespace virla::dev
