#pragma once
// What the effects need to know about the bodies they follow. The character
// model, the mob, the game camera and the equipment view implement these.
#include <string>

#include <glm/vec3.hpp>

#include "engine/scene/node3d.h"
#include "engine/scene/signal.h"

namespace virla {

// A character model as the weapon trail sees it.
class FxModel {
public:
    virtual ~FxModel() = default;
    virtual bool is_attacking() const = 0;
    virtual bool is_in_action() const = 0;
    virtual std::string current_action() const = 0;
    // The model's own node (to tell whether it still lives).
    virtual Node3D* fx_node() = 0;
};

// A mob as the boss beam and the cast glow see it.
class FxMob {
public:
    virtual ~FxMob() = default;
    virtual Node3D* fx_node() = 0;
    virtual float hit_radius() const = 0;
    virtual float model_top() const = 0;
    // World point of the casting hands (its casting bone, or 1.2 m above its origin).
    virtual glm::vec3 cast_point() const = 0;
    virtual bool is_dead() const = 0;
    virtual bool is_boss() const = 0;
};

// The game camera as the player's silhouette sees it.
class FxFramingCamera {
public:
    virtual ~FxFramingCamera() = default;
    virtual Node3D* fx_node() = 0;
    // How strongly a boss is framed, 0..1.
    virtual float boss_framing() const = 0;
    // Showing the character up close (no boss framing then).
    virtual bool showcase() const = 0;
};

// The equipment view as the player's silhouette sees it.
class FxEquipmentView {
public:
    virtual ~FxEquipmentView() = default;
    virtual Node* fx_node() = 0;
    // Emitted after the worn pieces were rebuilt.
    virtual Signal<>& refreshed() = 0;
};

}  // namespace virla
