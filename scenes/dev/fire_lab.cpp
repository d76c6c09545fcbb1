/*
 * Builds a row of four fires for captures: a campfire, a brazier, a metal torch and a lantern.
 * _setup_scene() runs in a fixed order: it fills in the camera arguments, quiets the mobs, builds
 * the row, hands its lamps over and ends in the base setup. build_() places each fire by its slot
 * and collects light points in lamps_, which _setup_scene() then appends to the scene's night
 * lights.
 */
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "art/art_registry.h"
#include "art/mesh_kit.h"
#include "art/props/fire_props.h"
#include "core/util/format.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"
#include "game/mobs/mob.h"
#include "game/mobs/mob_spawner.h"
#include "game/player/player.h"
#include "game/scenery/night_lights.h"
#include "game/vfx/fire_batch.h"
#include "scenes/dev/capture_scenes.h"

namespace virla::dev {

namespace {

std::string three(const glm::vec3& v) { return strf("%s,%s,%s", {v.x, v.y, v.z}); }

// Depth-first search that tests the node itself before its children, so the first match in tree
// order wins. Null when the subtree holds none.
NightLights* first_night_lights(Node* node) {
    if (!node) return nullptr;
    if (auto* n = dynamic_cast<NightLights*>(node)) return n;
    for (const auto& c : node->children())
        if (NightLights* found = first_night_lights(c.get())) return found;
    return nullptr;
}

// The position is the cylinder's middle, not its foot: the brazier's foot is 0.1 high and sits at
// 0.05 to rest on the ground.
MeshInstance3D* iron_cylinder(Node3D* parent, const std::string& name, float top, float bottom, float height, int sides,
                              const glm::vec3& at) {
    auto* mi = parent->make_child<MeshInstance3D>(name);
    mi->mesh = Mesh::from_surface(primitives::cylinder(top, bottom, height, sides));
    mi->material_override = art::toon_material(Color(FireLab::IRON.x, FireLab::IRON.y, FireLab::IRON.z, 1.0f), 0.3f, 0.5f);
    mi->set_position(at);
    return mi;
}

// Overrides the material on the node and on everything below it. All the meshes share the one
// material, so a later change to it shows on the whole model.
void paint_meshes(Node* node, const MaterialPtr& material) {
    if (auto* mi = dynamic_cast<MeshInstance3D*>(node)) mi->material_override = material;
    for (const auto& c : node->children()) paint_meshes(c.get(), material);
}

}  // namespace

void FireLab::_setup_scene() {
    Node* scene = _scene ? _scene : this;
    // 1. The camera, written into the arguments for the base to place.
    if (!has("cam")) {
        // The default view takes in the row from 8.4 units away. With "near" it aims at slot 1.5,
        // halfway between brazier and torch, from 4.6 units.
        glm::vec3 eye = CENTER + TOWARD_CAMERA * 8.4f + glm::vec3(0.0f, 2.4f, 0.0f);
        glm::vec3 at = CENTER + glm::vec3(0.0f, 0.9f, 0.0f);
        if (has("near")) {
            at = slot(1.5f) + glm::vec3(0.0f, 1.7f, 0.0f);
            eye = at + TOWARD_CAMERA * 4.6f + glm::vec3(0.0f, 0.2f, 0.0f);
        }
        // Both are written together, so a "cam_at" given without "cam" is replaced here.
        _args["cam"] = three(eye);
        _args["cam_at"] = three(at);
    }
    // 2. A quiet row: no mobs, no spawners.
    if (SceneTree* t = tree()) {
        for (Node* m : t->nodes_in_group("mobs")) m->queue_free();
        for (Node* s : t->nodes_in_group(MobSpawner::GROUP)) {
            s->set_process(false);
            s->set_physics_process(false);
        }
    }
    // 3. The fires.
    auto* lab = scene->make_child<Node3D>("FireLab");
    // Has to come before the lamps step, since build_() is what fills lamps_.
    build_(lab);
    // 4. Their lamps in the village night lights.
    if (NightLights* lights = first_night_lights(scene)) {
        // All lamps go in before the single refresh(). In a scene without night lights the fires
        // still stand, but their lamps are not used.
        for (const glm::vec4& l : lamps_) lights->lights.push_back(l);
        lights->refresh();
    }
    // 5. The player beside the campfire, unless placed.
    if (!has("pos"))
        if (Player* p = player()) p->teleport(slot(-0.55f) - TOWARD_CAMERA * 0.6f);
    // The base setup comes last because it places the camera from the arguments written above.
    CaptureBase::_setup_scene();
}

void FireLab::build_(Node3D* lab) {
    // Starts from an empty list, so a second build would not repeat the lamps of the first.
    lamps_.clear();
    // Slot 0: the campfire on the village's bonfire.
    const glm::vec3 s0 = slot(0.0f);
    if (auto bonfire = art::ArtRegistry::instantiate(art::FireProps::BONFIRE)) {
        bonfire->set_position(s0);
        bonfire->set_scale(glm::vec3(3.0f));
        lab->add_child(std::move(bonfire));
    }
    // Made even when the bonfire model can't be instantiated. This slot adds nothing to lamps_;
    // only the other three fires do.
    auto* campfire = lab->make_child<Campfire>();
    campfire->set_position(s0 + glm::vec3(0.0f, 0.1f, 0.0f));

    // Slot 1: an iron brazier.
    const glm::vec3 s1 = slot(1.0f);
    iron_cylinder(lab, "BrazierBowl", 0.42f, 0.2f, 0.32f, 10, s1 + glm::vec3(0.0f, 1.0f, 0.0f));
    iron_cylinder(lab, "BrazierStem", 0.06f, 0.1f, 0.85f, 8, s1 + glm::vec3(0.0f, 0.47f, 0.0f));
    iron_cylinder(lab, "BrazierFoot", 0.24f, 0.3f, 0.1f, 10, s1 + glm::vec3(0.0f, 0.05f, 0.0f));
    // The bowl is 0.32 high around y 1.0, so its rim is at 1.16 and the fire starts 0.08 below it,
    // inside the bowl.
    const glm::vec3 brazier_base = s1 + glm::vec3(0.0f, 1.08f, 0.0f);
    if (auto fire = FireBatch::create("brazier", {brazier_base})) lab->add_child(std::move(fire));
    lamps_.emplace_back(brazier_base + glm::vec3(0.0f, 0.3f, 0.0f), 0.0f);

    // Slot 2: a metal torch on a wooden post, facing the camera.
    const glm::vec3 s2 = slot(2.0f);
    auto* post = lab->make_child<MeshInstance3D>("TorchPost");
    post->mesh = Mesh::from_surface(primitives::box({0.2f, 2.6f, 0.2f}));
    post->material_override = art::toon_material(Color(WOOD.x, WOOD.y, WOOD.z, 1.0f));
    post->set_position(s2 + glm::vec3(0.0f, 1.3f, 0.0f));
    // The yaw that turns +Z toward the camera: a direction of (1, 0, 0) gives 90 degrees, (0, 0,
    // 1) gives 0.
    const float face = std::atan2(TOWARD_CAMERA.x, TOWARD_CAMERA.z);
    const glm::vec3 torch_at = s2 + TOWARD_CAMERA * 0.13f + glm::vec3(0.0f, 2.1f, 0.0f);
    if (auto torch = art::ArtRegistry::instantiate(art::FireProps::TORCH_METAL)) {
        torch->set_position(torch_at);
        torch->set_rotation({0.0f, face, 0.0f});
        // Painted before the move below, which leaves this pointer empty.
        paint_meshes(torch.get(), art::toon_material(Color(IRON.x, IRON.y, IRON.z, 1.0f), 0.3f, 0.5f));
        lab->add_child(std::move(torch));
    }
    const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), face, glm::vec3(0.0f, 1.0f, 0.0f));
    // The flame's offset belongs to the unturned model, so it gets the same yaw as the torch
    // before it is added. Change one without the other and the fire drifts off the torch head.
    const glm::vec3 flame = torch_at + glm::vec3(turn * glm::vec4(art::FireProps::TORCH_FLAME, 0.0f));
    if (auto fire = FireBatch::create("torch", {flame})) lab->add_child(std::move(fire));
    lamps_.emplace_back(flame, 0.0f);

    // Slot 3: the standing lantern.
    const glm::vec3 s3 = slot(3.0f);
    if (auto lantern = art::ArtRegistry::instantiate(art::FireProps::LANTERN)) {
        lantern->set_position(s3);
        lab->add_child(std::move(lantern));
    }
    // This flame's offset is a height alone, so it needs no turning.
    const glm::vec3 lantern_base = s3 + glm::vec3(0.0f, art::FireProps::LANTERN_FLAME, 0.0f);
    if (auto fire = FireBatch::create("lantern", {lantern_base})) lab->add_child(std::move(fire));
    lamps_.emplace_back(lantern_base + glm::vec3(0.0f, 0.04f, 0.0f), 0.8f);
}

std::unique_ptr<Node> make_fire_lab(CaptureBase::Args args) { return std::make_unique<FireLab>(std::move(args)); }

}  // namespace virla::dev
