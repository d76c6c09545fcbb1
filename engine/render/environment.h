#pragma once
// What surrounds a 3D view: background and sky, ambient light and fog.
#include <memory>

#include "engine/render/material.h"
#include "engine/render/types.h"

namespace virla {

struct Environment {
    enum class Background { SKY, COLOR, TRANSPARENT };
    Background background = Background::SKY;
    Color background_color{0.3f, 0.4f, 0.5f, 1.0f};

    // Sky: a vertical gradient with a sun and a moon disc.
    Color sky_top{0.32f, 0.55f, 0.86f, 1.0f};
    Color sky_horizon{0.78f, 0.86f, 0.92f, 1.0f};
    Color sky_ground{0.62f, 0.66f, 0.66f, 1.0f};
    float sky_curve = 0.35f;              // how fast the gradient leaves the horizon
    bool sun_disc = true;                 // drawn against the first directional light
    Color sun_color{1.0f, 0.93f, 0.75f, 1.0f};
    float sun_size_degrees = 3.0f;
    bool moon_disc = false;
    glm::vec3 moon_direction{-0.3f, 0.6f, -0.7f};  // toward the moon
    Color moon_color{0.85f, 0.9f, 1.0f, 1.0f};
    float moon_size_degrees = 2.5f;
    // A shader material whose shader is a sky shader draws the sky instead of the gradient
    // (its params are the sky's parameters: colours, sun and moon directions...).
    std::shared_ptr<ShaderMaterial> sky_material;

    Color ambient_color{0.55f, 0.6f, 0.7f, 1.0f};
    float ambient_energy = 0.7f;
    // Scales every light (ambient, directional, omni) in linear light before the lit
    // surface is written out as sRGB; emission, unshaded surfaces and the sky keep theirs.
    float exposure = 1.0f;

    // Distance fog from fog_begin to fog_end (metres from the camera).
    bool fog_enabled = false;
    Color fog_color{0.7f, 0.78f, 0.85f, 1.0f};
    float fog_begin = 20.0f;
    float fog_end = 120.0f;
    float fog_max = 1.0f;  // strongest fog share
    // Height fog: thickest at fog_height_bottom, gone at fog_height_top.
    bool fog_height_enabled = false;
    float fog_height_top = 2.0f;
    float fog_height_bottom = -1.0f;
    float fog_height_amount = 0.6f;
};

using EnvironmentPtr = std::shared_ptr<Environment>;

}  // namespace virla
