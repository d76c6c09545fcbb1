#pragma once
// The frost valley's portal interactable (both ends): a stone ring on two feet with ice runes,
// a vortex and drifting motes; `interact` travels to the valley or back (`SnowLand::travel`).
// It sits in the group "interactables" with a usable box on collision layer 8; a click on the box
// finds the portal as its ancestor.
#include "engine/render/nodes.h"
#include "game/player/interactable.h"

namespace virla {

class SnowPortal : public Node3D, public Interactable {
public:
    static inline const Color ICE{0.62f, 0.86f, 1.0f, 1.0f};
    static inline const Color STONE{0.6f, 0.64f, 0.72f, 1.0f};
    static constexpr float RING_INNER = 1.3f;
    static constexpr float RING_OUTER = 1.62f;
    static constexpr float RING_HEIGHT = 1.9f;
    static constexpr int RUNES = 7;
    static constexpr unsigned USABLE_LAYER = 8;
    static constexpr const char* SHADER = "assets/game/shaders/portal_vortex";
    static constexpr const char* GROUP = "interactables";

    explicit SnowPortal(std::string name = "SnowPortal");

    bool to_valley = true;  // false for the portal back to the village
    float reach_m = 2.8f;
    float reach() const override { return reach_m; }

    // The label shown above the ring.
    std::string label_text() const;
    void interact() override;

    // A torus about the z axis (upright ring facing +z) of the given radii.
    static Surface torus(float inner, float outer, int rings, int sides);

protected:
    void enter_tree() override;

private:
    bool built_ = false;
};

}  // namespace virla
