#pragma once
// Shared looks of the fireflies that the character select stage and the set
// glow of dressed kittens use.
#include <memory>

#include "engine/render/curves.h"
#include "engine/render/material.h"

namespace virla {

class CharacterSelectStageFx {
public:
    // A new particle-quad material: unshaded, additive, alpha-blended, facing the
    // camera and keeping the particle's scale; vertex colour times `color` over a
    // 64 x 64 soft round dot.
    static std::shared_ptr<StandardMaterial> _glow_dot(const Color& color);
    // A new ramp over a particle's life, white, with the blink of a firefly in its alpha.
    static Gradient _blink_ramp();
    // The shared 64 x 64 dot (white centre, transparent rim).
    static const TexturePtr& dot_texture();
};

}  // namespace virla
