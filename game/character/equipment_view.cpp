/*
 * Turns a character's inventory into what is seen on its body. A refresh first rebuilds the gear,
 * then updates the ground aura and the fireflies, and only then signals that it is done. Armour,
 * gloves and the cape go through the controller, which hangs them on the skeleton and remembers
 * them by slot; held weapons and shields go into holders on the character model. Gear is taken off
 * and built again on each refresh, while the aura and the fireflies stay as long as their
 * condition holds. The last two are children of the view's parent, which must be a Node3D for them
 * to appear.
 */
#include "game/character/equipment_view.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "art/art_registry.h"
#include "core/defs/progression_config.h"
#include "core/defs/set_def.h"
#include "core/rules/character_state.h"
#include "engine/scene/scene_tree.h"
#include "game/character/armor_meshes.h"
#include "game/character/cape_model.h"
#include "game/character/character_model.h"
#include "game/character/kitten_look.h"
#include "game/character/mesh_tools.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/vfx/character_select_stage_fx.h"
#include "game/vfx/target_ring.h"
#include "game/vfx/upgrade_glow.h"

namespace virla {

namespace {

// Detached nodes are freed at the end of the frame when a tree runs frames, else at once.
void dispose(std::unique_ptr<Node> node) {
    if (!node) return;
    SceneTree* tree = SceneTree::current();
    // Returning here lets the unique_ptr free the node at once.
    if (!tree) return;
    // A shared_ptr keeps the lambda copyable, which capturing the unique_ptr itself would not.
    std::shared_ptr<Node> held(node.release());
    tree->call_deferred([held]() mutable { held.reset(); });
}

// The node leaves its parent immediately and only its memory waits, so a new piece never hangs
// beside the old one. A node without a parent is left alone.
void detach_and_free(Node* node) {
    if (!node) return;
    if (Node* parent = node->parent()) dispose(parent->remove_child(node));
}

// Holders, auras and fireflies stay, marked for removal, until the frame ends.
void retire(Node* node) {
    if (!node) return;
    if (SceneTree::current()) {
        node->queue_free();
    } else {
        node->free_now();
    }
}

// Walks depth first, a mesh before its own children, and does not pass the root itself. The
// callbacks used here read or swap meshes and leave the child lists alone while they are being
// walked.
void for_each_mesh_below(Node* root, const std::function<void(MeshInstance3D*)>& fn) {
    for (const auto& child : root->children()) {
        if (auto* mi = dynamic_cast<MeshInstance3D*>(child.get())) fn(mi);
        for_each_mesh_below(child.get(), fn);
    }
}

std::unordered_map<uint64_t, std::pair<MeshPtr, MeshPtr>>& weapon_meshes() {
    // Allocated once and never destroyed, so no mesh is freed during static destruction at program
    // exit. Keeping the source beside the shown mesh holds on to the object whose id is the key.
    static auto& c = *new std::unordered_map<uint64_t, std::pair<MeshPtr, MeshPtr>>();  // source id -> (source, shown)
    return c;
}

void emit_equipped(const std::string& slot) {
    if (EventBus::instance) EventBus::instance->item_equipped.emit(slot);
}

int level_of(const ItemPtr& item) { return item ? static_cast<int>(item->upgrade) : 0; }

}  // namespace

// --- Controller ---

EquipmentController::EquipmentController(std::string name) : Node(std::move(name)) {}

// Appends to the slot and does not clear it, so the caller must unequip the slot first, as
// dress_() does. The signal goes out after the piece is recorded, which lets a listener find it
// through pieces().
void EquipmentController::equip_pieces(const std::string& slot, const ItemDefPtr& def) {
    if (!skeleton || !def) return;
    auto mesh = ArmorPieces::build(def, *skeleton, body);
    if (!mesh) return;
    MeshInstance3D* shown = skeleton->add_child(std::move(mesh));
    _equipped[slot].push_back(shown);
    if (announces) emit_equipped(slot);
}

void EquipmentController::equip_cape(const ItemPtr& item) {
    if (!skeleton || !item) return;
    CapeModel* cape = CapeModel::create(item, *skeleton);
    if (!cape) return;
    // The cape is recorded twice: here as the node that unequip() removes, and below as its
    // meshes, so that pieces("back") works as for other slots.
    _capes["back"] = cape;
    auto& list = _equipped["back"];
    // Only forgets the old entries without freeing their meshes; an earlier cape has to be removed
    // through unequip() beforehand.
    list.clear();
    for (MeshInstance3D* m : cape->meshes) list.push_back(m);
    if (announces) emit_equipped("back");
}

void EquipmentController::unequip(const std::string& slot) {
    auto cape = _capes.find(slot);
    if (cape != _capes.end()) {
        // Only the cape node is detached; its meshes are dropped from the slot's list rather than
        // removed one by one.
        detach_and_free(cape->second.get());
        _capes.erase(cape);
        _equipped.erase(slot);
        return;
    }
    auto it = _equipped.find(slot);
    if (it == _equipped.end()) return;
    for (auto& m : it->second) detach_and_free(m.get());
    _equipped.erase(it);
}

// Skips pieces whose node is gone. The returned pointers are not owning and should not be kept
// past the next unequip() of the slot.
std::vector<MeshInstance3D*> EquipmentController::pieces(const std::string& slot) const {
    std::vector<MeshInstance3D*> out;
    auto it = _equipped.find(slot);
    if (it == _equipped.end()) return out;
    for (const auto& m : it->second)
        if (MeshInstance3D* p = m.get()) out.push_back(p);
    return out;
}

CapeModel* EquipmentController::cape() const {
    auto it = _capes.find("back");
    return it == _capes.end() ? nullptr : it->second.get();
}

// --- View ---

const std::map<std::string, std::string> EquipmentView::WEAPON_KINDS = {
    {"blade", "sword"}, {"bow", "bow"}, {"staff", "staff"}, {"axe", "axe"}};
const std::vector<std::string> EquipmentView::ARMOR_SLOTS = {"head", "chest", "legs", "hands", "feet"};
// Includes the weapon and the off hand but not "back", so an upgraded cape does not count towards
// the ground aura.
const std::vector<std::string> EquipmentView::AURA_SLOTS = {"head", "chest", "legs", "hands", "feet", "weapon", "offhand"};

EquipmentView::EquipmentView(std::string name) : Node(std::move(name)) {}

// An unlisted tree falls back to "sword", so the model is handed one of the kinds it has clips
// for.
std::string EquipmentView::weapon_kind(const std::string& tree) {
    auto it = WEAPON_KINDS.find(tree);
    return it == WEAPON_KINDS.end() ? "sword" : it->second;
}

// Gives the highest y of the meshes below the root. The root's own scale is not included, which is
// why add_trail_() multiplies by it afterwards.
float EquipmentView::model_height(const Node3D& root) {
    float top = 0.0f;
    bool any = false;
    for_each_mesh_below(const_cast<Node3D*>(&root), [&](MeshInstance3D* mi) {
        if (!mi->mesh) return;
        const float y = mi->mesh->aabb().transformed(mi->transform()).end().y;
        // The first mesh sets the value instead of competing with 0: tops at -0.2 and -0.1 give
        // -0.1, not 0.
        top = any ? std::max(top, y) : y;
        any = true;
    });
    return any ? top : 0.0f;
}

std::unique_ptr<Node3D> EquipmentView::weapon_model(const ItemDef& def) {
    if (def.model_scene.empty()) return nullptr;
    std::unique_ptr<Node3D> root = art::ArtRegistry::instantiate(def.model_scene);
    if (!root) return nullptr;
    auto& cache = weapon_meshes();
    for_each_mesh_below(root.get(), [&](MeshInstance3D* mi) {
        if (!mi->mesh) return;
        // The lookup uses the source mesh's id, so each source is baked once and later weapons
        // with the same mesh share the result. If baking yields nothing, the source itself is
        // stored and shown.
        auto it = cache.find(mi->mesh->id());
        if (it == cache.end()) {
            MeshPtr baked = MeshTools::bake_flat_colors(mi->mesh);
            it = cache.emplace(mi->mesh->id(), std::make_pair(mi->mesh, baked ? baked : mi->mesh)).first;
        }
        mi->mesh = it->second.second;
    });
    root->set_scale(glm::vec3(WEAPON_SCALE * static_cast<float>(def.model_scale)));
    root->set_quaternion(glm::quat_cast(MeshTools::euler_basis(glm::vec3(def.model_rotation.x, def.model_rotation.y, def.model_rotation.z))));
    root->set_position(glm::vec3(def.model_offset.x, def.model_offset.y, def.model_offset.z));
    return root;
}

bool EquipmentView::full_set_maxed(const CharacterState& character) {
    const DataRegistry* reg = DataRegistry::instance;
    // Without a registry or progression table the limit is 0, and completeness of the set alone
    // decides.
    const int64_t top = reg && reg->progression ? reg->progression->upgrade_max : 0;
    return full_set_maxed(character, top);
}

bool EquipmentView::full_set_maxed(const CharacterState& character, int64_t upgrade_max) {
    for (const auto& [set, count] : character.inventory.set_pieces()) {
        // An incomplete set cannot qualify, whatever its upgrades. For a set of five at a limit of
        // 10, levels 10, 10, 10, 10 and 9 fail in the loop below; items outside the set are
        // ignored.
        if (!set || count < static_cast<int64_t>(set->pieces.size())) continue;
        bool maxed = true;
        for (const auto& [slot, item] : character.inventory.equipped)
            if (item && item->def && item->def->item_set == set && item->upgrade < upgrade_max) maxed = false;
        if (maxed) return true;
    }
    return false;
}

void EquipmentView::refresh(const CharacterState& character) {
    dress_(character);
    update_aura_(character);
    update_fireflies_(character);
    // Emitted last, so listeners see the finished body.
    refreshed_.emit();
}

// The holder keeps a neutral transform of its own, so a trail added beside the weapon is not
// scaled by the weapon's root. Retiring the holder removes weapon and trail together.
Node3D* EquipmentView::hold_(Node3D* parent, std::unique_ptr<Node3D> weapon, const std::string& name) {
    auto* holder = parent->make_child<Node3D>(name);
    holder->add_child(std::move(weapon));
    return holder;
}

void EquipmentView::add_trail_(Node3D* holder, const ItemDef& def, const Node3D& weapon) {
    // Restores the root scale that model_height() leaves out. With a result of 0.8 and no offset,
    // the trail spans y from 0.2 to 0.8, leaving out the lowest quarter around the grip.
    const float top = WEAPON_SCALE * static_cast<float>(def.model_scale) * model_height(weapon);
    const glm::vec3 offset(def.model_offset.x, def.model_offset.y, def.model_offset.z);
    holder->add_child(WeaponTrail::create(model, offset + glm::vec3(0, 0.25f * top, 0), offset + glm::vec3(0, top, 0)));
}

void EquipmentView::update_off_hand_(const CharacterState& character) {
    if (Node3D* old = _shield.get()) retire(old);
    _shield.reset();
    const ItemPtr off = character.inventory.equipped_item("offhand");
    const bool is_weapon = off && off->def && off->def->is_weapon();
    // Both setters run before the early returns below, so emptying the off hand also clears the
    // model's dual and shield state.
    model->set_dual(is_weapon, is_weapon ? weapon_kind(off->def->tree) : std::string("sword"));
    model->set_shield(off && off->def && off->def->is_shield());
    if (!off || !off->def || !model->shield_holder()) return;
    std::unique_ptr<Node3D> shown = weapon_model(*off->def);
    if (!shown) return;
    // Taken before the move; it stays valid because the holder then owns the weapon.
    const Node3D* weapon = shown.get();
    Node3D* holder = hold_(model->shield_holder(), std::move(shown), "OffHandHolder");
    _shield = holder;
    UpgradeGlow::apply(holder, level_of(off));
    if (is_weapon) add_trail_(holder, *off->def, *weapon);
}

void EquipmentView::dress_(const CharacterState& character) {
    if (kitten) kitten->apply(character);
    if (equipment) {
        for (const auto& slot : ARMOR_SLOTS) {
            // Must come before the null check: a slot emptied in the inventory has to lose its old
            // pieces too.
            equipment->unequip(slot);
            const ItemPtr item = character.inventory.equipped_item(slot);
            if (!item || !item->def) continue;
            equipment->equip_pieces(slot, item->def);
            for (MeshInstance3D* m : equipment->pieces(slot)) UpgradeGlow::apply(m, level_of(item));
        }
        equipment->unequip("back");
        if (const ItemPtr cape = character.inventory.equipped_item("back"); cape && cape->def) equipment->equip_cape(cape);
    }
    if (!model) return;
    update_off_hand_(character);
    if (Node3D* old = _weapon.get()) retire(old);
    _weapon.reset();
    // The previous weapon may have been gloves, which live in the controller, or a held one, which
    // lives in the holder; both are cleared whatever comes next.
    if (equipment) equipment->unequip("weapon");
    const ItemPtr weapon = character.inventory.equipped_item("weapon");
    const bool gloves = weapon && weapon->def && weapon->def->is_gloves();
    // Set before the return below, so that an unarmed body does not keep the glove clips. The
    // weapon kind, by contrast, stays as it was when nothing is equipped.
    model->set_gloves(gloves);
    if (!weapon || !weapon->def) return;
    model->set_weapon(weapon_kind(weapon->def->tree));
    // Gloves are worn on the skeleton like armour, so they get no holder and no trail.
    if (gloves) {
        if (equipment) {
            equipment->equip_pieces("weapon", weapon->def);
            for (MeshInstance3D* m : equipment->pieces("weapon")) UpgradeGlow::apply(m, level_of(weapon));
        }
        return;
    }
    std::unique_ptr<Node3D> shown = weapon_model(*weapon->def);
    if (!shown || !model->hand()) return;
    const Node3D* weapon_root = shown.get();
    Node3D* holder = hold_(model->hand(), std::move(shown), "WeaponHolder");
    _weapon = holder;
    UpgradeGlow::apply(holder, level_of(weapon));
    // Reads the kind just set above; bows and staves get no trail.
    if (model->weapon() == "sword" || model->weapon() == "axe") add_trail_(holder, *weapon->def, *weapon_root);
}

void EquipmentView::update_aura_(const CharacterState& character) {
    int64_t top = 0;
    for (const auto& slot : AURA_SLOTS)
        if (const ItemPtr item = character.inventory.equipped_item(slot)) top = std::max(top, item->upgrade);
    auto* root = dynamic_cast<Node3D*>(parent());
    if (top >= AURA_LEVEL) {
        // An aura already present is kept, so repeated refreshes neither stack nor restart it.
        if (!_aura.get() && root) _aura = root->add_child(UpgradeGlow::ground_aura());
    } else if (Node3D* aura = _aura.get()) {
        retire(aura);
        _aura.reset();
    }
}

void EquipmentView::update_fireflies_(const CharacterState& character) {
    const bool lit = full_set_maxed(character);
    auto* root = dynamic_cast<Node3D*>(parent());
    if (lit) {
        // Fireflies already flying are left running rather than started afresh at each refresh.
        if (_fireflies.get() || !root) return;
        auto p = std::make_unique<CpuParticles3D>("SetFireflies");
        Surface quad = primitives::quad(1.0f, 1.0f);
        quad.material = CharacterSelectStageFx::_glow_dot(SET_FIREFLY_COLOR);
        static MeshPtr& shared_quad = *new MeshPtr();  // one quad for every body
        if (!shared_quad) shared_quad = Mesh::from_surface(std::move(quad));
        p->mesh = shared_quad;
        p->cast_shadow = false;
        ParticleSystem& s = p->system;
        s.amount = SET_FIREFLIES;
        s.lifetime = 3.2f;
        // Particles stay where they were released instead of moving along with the body.
        s.local_coords = false;
        s.shape = ParticleSystem::Shape::BOX;
        s.box_extents = glm::vec3(0.45f, 0.5f, 0.45f);
        s.direction = glm::vec3(0, 1, 0);
        s.spread = 35.0f;
        s.velocity_min = 0.12f;
        s.velocity_max = 0.3f;
        // A slight upward pull: a particle going straight up at 0.3 rises about 0.96 + 0.2 = 1.16
        // in its 3.2 s.
        s.gravity = glm::vec3(0.0f, 0.04f, 0.0f);
        s.scale_min = 0.035f;
        s.scale_max = 0.06f;
        s.color_ramp = CharacterSelectStageFx::_blink_ramp();
        p->set_position(glm::vec3(0.0f, 0.8f, 0.0f));
        p->set_emitting(true);
        _fireflies = root->add_child(std::move(p));
    } else if (CpuParticles3D* f = _fireflies.get()) {
        retire(f);
        _fireflies.reset();
    }
}

}  // namespace virla
