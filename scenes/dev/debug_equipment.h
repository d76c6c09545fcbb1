#pragma once
// A harness beside a character model for looking at models, grips and glows without playing:
// developer keys cycle the weapon in the model's hand and the upgrade glow of weapon, body and
// armour pieces, and play the hit, death and power-up animations.
#include <array>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "engine/scene/node.h"

namespace virla {
class CharacterModel;
class Node3D;
}  // namespace virla

namespace virla::dev {

class DebugEquipment : public Node {
public:
    static constexpr std::array<const char*, 3> WEAPONS = {"sword", "bow", "staff"};
    static constexpr std::array<const char*, 3> WEAPON_NAMES = {"Espada", "Arco", "Báculo"};
    struct WeaponModel {
        const char* file;
        const char* part;  // only this mesh of the file, or "" for all of it
        float scale;
        glm::vec3 rotation_deg;
    };
    static const std::array<WeaponModel, 3> WEAPON_MODELS;
    static constexpr std::array<int, 3> GLOW_LEVELS = {0, 7, 9};
    // The warm colour of the body's glow.
    static inline const glm::vec3 BODY_GLOW{1.0f, 0.75f, 0.3f};
    // The developer actions and the keys the harness binds to them when the map lacks them.
    static constexpr const char* NEXT_WEAPON = "debug_next_weapon";
    static constexpr const char* NEXT_GLOW = "debug_next_glow";
    static constexpr const char* HIT = "debug_hit";
    static constexpr const char* DEATH = "debug_death";
    static constexpr const char* POWER_UP = "debug_power_up";
    static void bind_keys();

    // A new pivot holding the weapon kind's model, scaled and turned as in WEAPON_MODELS;
    // null for an unknown kind or a missing file.
    static std::unique_ptr<Node3D> _make_weapon(const std::string& kind);

    explicit DebugEquipment(std::string name = "DebugEquipment") : Node(std::move(name)) {}

    CharacterModel* model = nullptr;

    int weapon_index() const { return weapon_index_; }
    int glow_index() const { return glow_index_; }
    int glow_level() const { return GLOW_LEVELS[glow_index_]; }
    Node3D* weapon() const { return weapon_; }

    // What the keys do, callable directly.
    void next_weapon();
    void next_glow();
    void hit();
    void toggle_death();
    void power_up();

protected:
    void ready() override;
    void unhandled_input(InputEvent& event) override;

private:
    void equip_();
    void apply_glow_();
    int weapon_index_ = 0;
    int glow_index_ = 0;
    Node3D* weapon_ = nullptr;
};

}  // namespace virla::dev
