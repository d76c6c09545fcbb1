#pragma once
// Dressing a kitten body: the view decides what a character shows (looks, armour,
// cape, weapons, glows, trails, aura, set fireflies); the controller hangs the
// armour meshes and the cape on the body's skeleton and takes them off again.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/defs/item_def.h"
#include "core/rules/item_instance.h"
#include "engine/anim/skeleton.h"
#include "engine/anim/skin.h"
#include "engine/render/nodes.h"
#include "engine/scene/signal.h"
#include "engine/scene/weak_ref.h"
#include "game/character/armor_meshes.h"
#include "game/vfx/fx_bodies.h"

namespace virla {

class CapeModel;
class CharacterModel;
class CharacterState;
class KittenAppearance;

class EquipmentController : public Node {
public:
    explicit EquipmentController(std::string name = "EquipmentController");

    // The body's skeleton; armour meshes and the cape hang on it.
    Skeleton3D* skeleton = nullptr;
    // The body kind handed to the armour builder.
    std::string body = "gatito";
    // Whether dressing tells the game an item was equipped; a copy that only shows the player
    // (the HUD's portrait) stays quiet, since the game's own dressing already told it.
    bool announces = true;

    // Shows the armour mesh of an item for a slot.
    void equip_pieces(const std::string& slot, const ItemDefPtr& def);
    // Shows the cape of a cape item.
    void equip_cape(const ItemPtr& item);
    // Removes whatever the slot shows.
    void unequip(const std::string& slot);
    // A copy of the meshes the slot shows.
    std::vector<MeshInstance3D*> pieces(const std::string& slot) const;
    // The cape now shown, or null.
    CapeModel* cape() const;

private:
    std::map<std::string, std::vector<WeakRef<MeshInstance3D>>> _equipped;
    std::map<std::string, WeakRef<CapeModel>> _capes;
};

class EquipmentView : public Node, public FxEquipmentView {
public:
    static constexpr float WEAPON_SCALE = 0.2f;
    static constexpr int SET_FIREFLIES = 10;
    static inline const Color SET_FIREFLY_COLOR{1.0f, 0.86f, 0.45f, 1.0f};
    static constexpr int AURA_LEVEL = 9;
    static const std::map<std::string, std::string> WEAPON_KINDS;
    static const std::vector<std::string> ARMOR_SLOTS;
    static const std::vector<std::string> AURA_SLOTS;

    explicit EquipmentView(std::string name = "EquipmentView");

    // Set where the body is assembled.
    CharacterModel* model = nullptr;
    EquipmentController* equipment = nullptr;
    KittenAppearance* kitten = nullptr;

    // Dresses the body for the character and then emits `refreshed`.
    void refresh(const CharacterState& character);
    // Emitted at the end of every refresh: the body's meshes were replaced.
    Signal<>& refreshed() override { return refreshed_; }
    Node* fx_node() override { return this; }

    // Whether the character wears a complete set with every worn piece of it at `upgrade_max`
    // (the loaded progression's when not given).
    static bool full_set_maxed(const CharacterState& character);
    static bool full_set_maxed(const CharacterState& character, int64_t upgrade_max);
    // A new weapon or shield model for the item, scaled and placed for the hand; null
    // when the item has no model scene.
    static std::unique_ptr<Node3D> weapon_model(const ItemDef& def);
    // The weapon kind of a tree ("sword" for any tree not in the table).
    static std::string weapon_kind(const std::string& tree);
    // The highest top of the mesh parts below a weapon model's root, in its own units.
    static float model_height(const Node3D& root);

    // What the view shows now (null when nothing).
    Node3D* weapon_holder() const { return _weapon.get(); }
    Node3D* shield_holder() const { return _shield.get(); }
    Node3D* aura() const { return _aura.get(); }
    CpuParticles3D* fireflies() const { return _fireflies.get(); }

private:
    void dress_(const CharacterState& character);
    void update_off_hand_(const CharacterState& character);
    void update_aura_(const CharacterState& character);
    void update_fireflies_(const CharacterState& character);
    Node3D* hold_(Node3D* parent, std::unique_ptr<Node3D> weapon, const std::string& name);
    void add_trail_(Node3D* holder, const ItemDef& def, const Node3D& weapon);

    Signal<> refreshed_;
    WeakRef<Node3D> _weapon;
    WeakRef<Node3D> _shield;
    WeakRef<Node3D> _aura;
    WeakRef<CpuParticles3D> _fireflies;
};

}  // namespace virla
