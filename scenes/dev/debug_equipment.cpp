/*
 * Puts a weapon model in a character's hand and lays an upgrade glow over the weapon, the body and
 * the gear meshes, in answer to developer actions. Two wrapping indices hold the choice, so
 * repeated presses cycle. A weapon change replaces the held node and then lays the glow again,
 * because the new node has none; a glow change leaves the weapon in place. The model is set from
 * outside and may be null, in which case the indices still move. The scene tree owns the weapon
 * node, and the pointer kept here only refers to it.
 */
#include "scenes/dev/debug_equipment.h"

#include "art/art_registry.h"
#include "art/gear/gear_meshes.h"
#include "art/props/fire_props.h"
#include "core/util/log.h"
#include "engine/input/input_map.h"
#include "engine/input/keys.h"
#include "engine/render/nodes.h"
#include "game/character/character_model.h"
#include "game/services/debug_overlay.h"
#include "game/vfx/upgrade_glow.h"

namespace virla::dev {

// Rows follow the order of WEAPONS, since _make_weapon finds the kind there and uses the same
// index here: "staff" is index 2 and takes the third row.
const std::array<DebugEquipment::WeaponModel, 3> DebugEquipment::WEAPON_MODELS = {{
    {"res://assets/third_party/murvelotan_weapons/Sword.glb", "", 0.2f, {0.0f, 0.0f, 0.0f}},
    {"res://assets/third_party/murvelotan_weapons/Bow_Wooden.glb", "", 0.2f, {0.0f, 0.0f, 0.0f}},
    {"res://assets/third_party/murvelotan_adventurers/Wizard.gltf", "Wizard_Staff", 0.75f, {-90.0f, 0.0f, 0.0f}},
}};

namespace {

// Searches depth first and returns the first match. A node with the right name that is not a mesh
// is passed over, but its children are still searched.
MeshInstance3D* find_mesh(Node* node, const std::string& name) {
    if (!node) return nullptr;
    if (auto* mi = dynamic_cast<MeshInstance3D*>(node); mi && node->name() == name) return mi;
    for (const auto& c : node->children())
        if (MeshInstance3D* found = find_mesh(c.get(), name)) return found;
    return nullptr;
}

// Tests only the descendants, not the node passed in, and goes on below a matching piece as well.
void glow_pieces(Node* node, int level) {
    for (const auto& c : node->children()) {
        const std::string& n = c->name();
        if (dynamic_cast<MeshInstance3D*>(c.get()) && n.ends_with("_Pieces"))
            UpgradeGlow::apply(c.get(), level);
        glow_pieces(c.get(), level);
    }
}

}  // namespace

void DebugEquipment::bind_keys() {
    const std::pair<const char*, KeyCode> keys[] = {
        {NEXT_WEAPON, key::F7}, {NEXT_GLOW, key::F8}, {HIT, key::F10}, {DEATH, key::F11}, {POWER_UP, key::F12}};
    InputMap& map = InputMap::instance();
    for (const auto& [action, code] : keys) {
        // An action already in the map keeps its bindings, so a second call adds nothing.
        if (map.has_action(action)) continue;
        map.add_action(action);
        map.action_add_event(action, InputBinding::key(code));
    }
}

std::unique_ptr<Node3D> DebugEquipment::_make_weapon(const std::string& kind) {
    size_t i = 0;
    while (i < WEAPONS.size() && kind != WEAPONS[i]) ++i;
    if (i == WEAPONS.size()) return nullptr;
    const WeaponModel& w = WEAPON_MODELS[i];
    std::unique_ptr<Node3D> loaded = art::ArtRegistry::instantiate(w.file);
    if (!loaded) {
        log::warning(std::string("[debug] falta el modelo ") + w.file);
        return nullptr;
    }
    auto pivot = std::make_unique<Node3D>("DebugWeapon");
    if (*w.part) {
        // Only the named mesh is taken over; the rest of the file goes at once.
        MeshInstance3D* part = find_mesh(loaded.get(), w.part);
        if (!part) {
            log::warning(std::string("[debug] el modelo no tiene la malla ") + w.part);
            return nullptr;
        }
        auto* mesh = pivot->make_child<MeshInstance3D>(w.part);
        // Must come before loaded.reset(), which destroys part. The part's own transform is not
        // carried over, so the pivot alone scales and turns it.
        mesh->mesh = part->mesh;
        mesh->material_override = part->material_override;
        loaded.reset();
    } else {
        pivot->add_child(std::move(loaded));
    }
    pivot->set_scale(glm::vec3(w.scale));
    pivot->set_rotation(glm::radians(w.rotation_deg));
    return pivot;
}

void DebugEquipment::ready() {
    bind_keys();
    call_deferred([this] { equip_(); });
}

void DebugEquipment::unhandled_input(InputEvent& event) {
    if (event.is_action_pressed(NEXT_WEAPON))
        next_weapon();
    else if (event.is_action_pressed(NEXT_GLOW))
        next_glow();
    else if (event.is_action_pressed(HIT))
        hit();
    else if (event.is_action_pressed(DEATH))
        toggle_death();
    else if (event.is_action_pressed(POWER_UP))
        power_up();
}

void DebugEquipment::next_weapon() {
    weapon_index_ = (weapon_index_ + 1) % static_cast<int>(WEAPONS.size());
    equip_();
}

void DebugEquipment::next_glow() {
    glow_index_ = (glow_index_ + 1) % static_cast<int>(GLOW_LEVELS.size());
    apply_glow_();
}

void DebugEquipment::hit() {
    if (model) model->play_action("hit");
}

void DebugEquipment::toggle_death() {
    if (!model) return;
    if (model->is_dead())
        model->revive();
    else
        model->die();
}

void DebugEquipment::power_up() {
    if (model) model->play_action("power_up");
}

void DebugEquipment::equip_() {
    if (!model) return;
    if (weapon_) {
        weapon_->queue_free();
        // The deletion is only queued, so the old weapon is hidden to keep it from showing beside
        // the new one.
        weapon_->set_visible(false);
        weapon_ = nullptr;
    }
    const std::string kind = WEAPONS[weapon_index_];
    if (std::unique_ptr<Node3D> w = _make_weapon(kind)) {
        // A model without a hand node carries the weapon itself.
        Node* holder = model->hand() ? static_cast<Node*>(model->hand()) : static_cast<Node*>(model);
        weapon_ = static_cast<Node3D*>(holder->add_child(std::move(w)));
    }
    model->set_weapon(kind);
    apply_glow_();
    DebugOverlay::set_value("Arma", std::string(WEAPON_NAMES[weapon_index_]));
}

void DebugEquipment::apply_glow_() {
    const int level = glow_level();
    if (model) {
        if (weapon_) UpgradeGlow::apply(weapon_, level);
        if (model->body()) UpgradeGlow::apply(model->body(), level, Color(BODY_GLOW.x, BODY_GLOW.y, BODY_GLOW.z, 1.0f));
        glow_pieces(model, level);
    }
    // Shown even without a model; index 1 reads "+7".
    DebugOverlay::set_value("Brillo", "+" + std::to_string(level));
}

}  // namespace virla::dev
