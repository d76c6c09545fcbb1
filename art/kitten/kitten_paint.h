#pragma once
// The kitten's painted fur texture and its mask. The texture is an atlas of regions
// (torso, head, tail, limbs, ears, eyes...) in a 4 x 4 grid; each body part maps its own
// unwrap (a around, s along, both 0..1) into its cell. The mask tells the fur shader
// what each texel is: red stripes, green patches, blue iris, alpha recolourable fur.
#include <glm/vec2.hpp>

#include "engine/render/texture.h"

namespace virla::art {

enum class FurRegion { TORSO, HEAD, TAIL, ARM, LEG, EAR, EAR_INNER, EYE, MUZZLE, NOSE, FOOT, TUFT, LASH };

class KittenPaint {
public:
    static constexpr int SIZE = 512;
    // Colours painted into the texture: the model's own look, a brown tabby with amber eyes.
    static constexpr float DARK[3] = {0.30f, 0.22f, 0.15f};
    static constexpr float LIGHT[3] = {0.92f, 0.87f, 0.80f};
    static constexpr float STRIPE[3] = {0.14f, 0.10f, 0.07f};

    // Texture coordinates of a point (a, s) of a region.
    static glm::vec2 uv(FurRegion region, float a, float s);

    static TexturePtr painted();
    static TexturePtr mask();

    // The painted colour and the mask value of a region point (what the textures hold).
    static glm::vec4 paint_at(FurRegion region, float a, float s);
    static glm::vec4 mask_at(FurRegion region, float a, float s);
};

}  // namespace virla::art
