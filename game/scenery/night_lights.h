#pragma once
// The village's light sources (lamps, fires, lit windows) published to every world shader as
// one small global table "village_lamps" with its count "village_lamp_count", and a glowing
// halo drawn on each lamp. Stands at the world origin, unturned: positions are world positions.
#include <string>
#include <vector>

#include "engine/render/nodes.h"

namespace virla {

class NightLights : public Node3D {
public:
    static constexpr const char* TEXTURE_NAME = "village_lamps";
    static constexpr const char* COUNT_NAME = "village_lamp_count";

    explicit NightLights(std::string name = "NightLights");

    // (x, y, z, w) per light: position, and the halo size of a lamp (w <= 0: a plain light).
    std::vector<glm::vec4> lights;
    glm::vec2 reach{2.0f, 1.1f};   // reach = first + second x height
    glm::vec2 energy{1.2f, 0.7f};  // of a lamp, of a plain light
    float halo_energy = 1.1f;
    float halo_core = 1.6f;
    float halo_rays = 0.35f;
    glm::vec2 flicker{0.3f, 1.0f};  // of a lamp, of a plain light

    // 0.06 + 0.54 x fract(i x 0.618034 + 0.3): spreads neighbours over [0.06, 0.6).
    static float ignition(int index);
    // Rebuilds the table from `lights` and publishes it with the count (the halos stay).
    void refresh();
    const TexturePtr& texture() const { return texture_; }
    MultiMeshInstance3D* halos() const { return halos_; }

protected:
    void enter_tree() override;
    void exit_tree() override;

private:
    void build_halos_();
    TexturePtr texture_;
    MultiMeshInstance3D* halos_ = nullptr;
    bool built_ = false;
};

}  // namespace virla
