/*
 * Builds a small lit stage showing the player's character with the debug equipment attached, and
 * registers the development scenes. build_showroom() assembles the tree and hands it over to the
 * caller; install_dev_scenes() stores factories that build each scene when asked.
 */
#include <glm/gtc/matrix_transform.hpp>

#include "art/mesh_kit.h"
#include "engine/render/environment.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_registry.h"
#include "game/character/character_model.h"
#include "game/menu/character_select_stage.h"
#include "game/services/game_state.h"
#include "scenes/dev/capture_scenes.h"
#include "scenes/dev/debug_equipment.h"
#include "scenes/dev/dev_scenes.h"

namespace virla::dev {

std::unique_ptr<Node> build_showroom() {
    auto root = std::make_unique<Node3D>("Showroom");
    auto* env = root->make_child<WorldEnvironment>("WorldEnvironment");
    env->environment->sky_top = Color(0.3f, 0.42f, 0.66f, 1.0f);
    env->environment->sky_horizon = Color(0.86f, 0.8f, 0.72f, 1.0f);
    env->environment->ambient_color = Color(0.6f, 0.64f, 0.78f, 1.0f);
    auto* sun = root->make_child<DirectionalLight3D>("Sun");
    sun->shadow_enabled = true;
    sun->set_position({2.0f, 4.0f, 3.0f});
    // The position serves only to give a direction: light falls from (2, 4, 3) toward the origin.
    sun->look_at({0.0f, 0.0f, 0.0f});

    auto* floor = root->make_child<MeshInstance3D>("Floor");
    floor->mesh = Mesh::from_surface(primitives::cylinder(3.0f, 3.0f, 0.1f, 40));
    floor->material_override = art::toon_material(Color(0.52f, 0.46f, 0.4f, 1.0f));
    // The disc is 0.1 thick, so lowering it by half puts its top at y 0, under the character's
    // feet.
    floor->set_position({0.0f, -0.05f, 0.0f});

    const GameState* state = GameState::instance;
    // Falls back to "gatito" when there is no game state or no character in it.
    const std::string appearance = state && state->character ? state->character->appearance : "gatito";
    CharacterModel* model = nullptr;
    if (std::unique_ptr<Node3D> body = CharacterSelectStage::make_body(appearance)) {
        Node3D* placed = root->add_child(std::move(body));
        // Stays null when no body was made or it has no such child, and the equipment node below
        // is still created with that null.
        model = dynamic_cast<CharacterModel*>(placed->find_child("Model", true));
    }
    auto* harness = root->make_child<DebugEquipment>();
    harness->model = model;

    auto* cam = root->make_child<Camera3D>("ShowroomCamera");
    cam->set_position({0.0f, 1.2f, 3.2f});
    cam->look_at({0.0f, 0.6f, 0.0f});
    cam->lens.fov_degrees = 40.0f;
    cam->make_current();
    return root;
}

void install_dev_scenes(SceneRegistry& registry) {
    registry.add(SHOWROOM, [] { return build_showroom(); });
    // The launch arguments are read when the factory runs, not when it is registered.
    registry.add(COMBAT_CAPTURE, [] { return make_combat_capture(CaptureBase::launch_args()); });
    registry.add(MOB_CAPTURE, [] { return make_mob_capture(CaptureBase::launch_args()); });
    registry.add(FIRE_LAB, [] { return make_fire_lab(CaptureBase::launch_args()); });
}

}  // namespace virla::dev
