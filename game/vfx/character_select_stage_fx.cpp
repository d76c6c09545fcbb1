/*
 * Builds textures, materials and a mesh for glowing dots and soft blob shadows. The radial
 * falloffs are computed per texel from the distance to the centre, so no image is loaded. Only the
 * texture from dot_texture is shared between callers; the other functions build new objects on
 * each call, so a result is worth keeping rather than asking for again.
 */
#include "game/vfx/character_select_stage_fx.h"

#include <algorithm>
#include <cmath>

namespace virla {

const TexturePtr& CharacterSelectStageFx::dot_texture() {
    // The pointer lives on the heap and is never deleted, so the texture is not released during
    // static destruction at exit.
    static TexturePtr& t = *new TexturePtr(Texture::generate(64, 64, [](float u, float v) {
        const float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) / 0.5f;
        const float a = std::clamp(1.0f - d, 0.0f, 1.0f);
        // Smoothstep over the linear falloff: halfway to the rim a is 0.5 and so is alpha, a
        // quarter of the way out a is 0.75 and alpha about 0.84. Corners have d near 1.41 and
        // clamp to 0.
        return Color(1.0f, 1.0f, 1.0f, a * a * (3.0f - 2.0f * a));
    }));
    return t;
}

std::shared_ptr<StandardMaterial> CharacterSelectStageFx::_glow_dot(const Color& color) {
    auto m = std::make_shared<StandardMaterial>();
    m->unshaded = true;
    m->blend = StandardMaterial::Blend::ADD;
    m->transparency = StandardMaterial::Transparency::ALPHA;
    m->billboard = StandardMaterial::Billboard::PARTICLES;
    m->billboard_keep_scale = true;
    m->vertex_color_use_as_albedo = true;
    m->no_depth_write = true;
    m->albedo = color;
    m->albedo_texture = dot_texture();
    return m;
}

Gradient CharacterSelectStageFx::_blink_ramp() {
    const auto white = [](float a) { return Color(1.0f, 1.0f, 1.0f, a); };
    return Gradient{{0.0f, white(0.0f)}, {0.2f, white(1.0f)}, {0.45f, white(0.35f)}, {0.7f, white(1.0f)}, {1.0f, white(0.0f)}};
}

namespace {

// Share of the way from the centre to the rim (the middle of the top edge).
float rim_share(float u, float v) { return std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) / 0.5f; }

}  // namespace

TexturePtr CharacterSelectStageFx::_soft_dot(float core) {
    return Texture::generate(64, 64, [core](float u, float v) {
        const float d = std::clamp(rim_share(u, v), 0.0f, 1.0f);
        float a = 1.0f - d;
        // With core 0.5, alpha is 1 up to d = 0.5 and 1 - 0.25 / 0.5 = 0.5 at d = 0.75. The 1e-4
        // floor keeps the divisor from vanishing when core is close to 1.
        if (core > 0.0f) a = d <= core ? 1.0f : 1.0f - (d - core) / std::max(1e-4f, 1.0f - core);
        return Color(1.0f, 1.0f, 1.0f, std::clamp(a, 0.0f, 1.0f));
    });
}

std::shared_ptr<StandardMaterial> CharacterSelectStageFx::_blob_shadow() {
    auto m = std::make_shared<StandardMaterial>();
    m->unshaded = true;
    m->transparency = StandardMaterial::Transparency::ALPHA;
    m->no_depth_write = true;
    m->albedo_texture = Texture::generate(64, 64, [](float u, float v) {
        const float d = std::clamp(rim_share(u, v), 0.0f, 1.0f);
        return Color(0.16f, 0.12f, 0.26f, 0.55f * (1.0f - d));
    });
    return m;
}

MeshPtr CharacterSelectStageFx::_shadow_mesh() {
    Surface s = primitives::plane(1.1f, 1.1f, 1);
    s.material = _blob_shadow();
    return Mesh::from_surface(std::move(s));
}

std::shared_ptr<StandardMaterial> CharacterSelectStageFx::_flat(const Color& color) {
    auto m = std::make_shared<StandardMaterial>();
    m->albedo = color;
    m->roughness = 1.0f;
    return m;
}

}  // namespace virla
