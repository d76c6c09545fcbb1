#pragma once
// Shared looks of the fireflies that the character select stage and the set
// glow of dressed kittens use.
#include <memory>

#include "engine/render/curves.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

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
    // A new 64 x 64 radial gradient, white opaque at the centre to transparent at the rim;
    // with core > 0 solid out to that share of the radius.
    static TexturePtr _soft_dot(float core);
    // A new unshaded, alpha-blended soft shadow material: dusky violet at 0.55 in the
    // centre to nothing at the rim.
    static std::shared_ptr<StandardMaterial> _blob_shadow();
    // A new flat 1.1 x 1.1 m square carrying _blob_shadow (its users lay it 0.006 m up).
    static MeshPtr _shadow_mesh();
    // A new opaque material of the colour, roughness 1.
    static std::shared_ptr<StandardMaterial> _flat(const Color& color);
};

}  // namespace virla
