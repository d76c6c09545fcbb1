#pragma once
// Two rings of distant mountain ridges and a ring of rolling hills that rise from the edge of the
// playable ground, built from sums of sines (no random draws): the same settings always give the
// same skyline. Children: "Mountains" (shader "mountains", vertex red 0 far ridge, 1 near ridge),
// "Hills" (drawn with `ground_material`) and "HillsCollision" (a static body of the hills mesh).
#include <array>

#include "engine/physics/collision_object.h"
#include "engine/render/nodes.h"

namespace virla {

class Horizon : public Node3D {
public:
    static constexpr const char* SHADER = "assets/game/shaders/mountains";
    static constexpr int RIDGE_SEGMENTS = 128;
    static constexpr int HILL_SEGMENTS = 128;
    static constexpr std::array<float, 11> HILL_RINGS = {0.0f,  0.03f, 0.07f, 0.12f, 0.19f, 0.27f,
                                                         0.37f, 0.49f, 0.62f, 0.77f, 1.0f};

    explicit Horizon(std::string name = "Horizon");

    MaterialPtr ground_material;  // material of the hills
    float hill_start = 78.0f;     // ground distance where the hills begin to rise
    float hill_end = 175.0f;      // outer edge of the hills
    float hill_height = 10.0f;    // mean crest height
    float hill_variation = 6.0f;  // crest variation around the ring
    glm::vec4 near_ridge{330.0f, 30.0f, 20.0f, 4.9f};  // radius, base height, variation, phase
    glm::vec4 far_ridge{420.0f, 58.0f, 34.0f, 1.7f};

    // Ridge height at angle `a` (radians; the point lies at (cos a, 0, sin a) × radius).
    static float ridge_height(const glm::vec4& ridge, float a);
    float hill_height_at(float a, float r) const;
    // Radius of hill ring i (0..10).
    float ring_radius(int i) const;
    // The meshes, as built on entering (a single surface of triangles each).
    Surface mountains_surface() const;
    Surface hills_surface() const;

protected:
    void enter_tree() override;

private:
    bool built_ = false;
};

}  // namespace virla
