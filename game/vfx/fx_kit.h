#pragma once
// The effect toolkit: shader names, the shared palette, three shared meshes,
// per-effect shader materials and four kinds of CPU particle systems.
#include <map>
#include <memory>
#include <string>

#include "engine/render/nodes.h"

namespace virla {

class FxKit {
public:
    // Effect shaders.
    static constexpr const char* TARGET_RING = "game/vfx/target_ring";
    static constexpr const char* MAGIC_SEAL = "game/vfx/magic_seal";
    static constexpr const char* SLASH_ARC = "game/vfx/slash_arc";
    static constexpr const char* STREAK = "game/vfx/streak";
    static constexpr const char* ORB = "game/vfx/orb";
    static constexpr const char* BURST = "game/vfx/burst";
    static constexpr const char* SHOCKWAVE = "game/vfx/shockwave";
    static constexpr const char* PILLAR = "game/vfx/pillar";
    static constexpr const char* RIM = "game/vfx/rim_highlight";
    static constexpr const char* FROST = "game/vfx/frost_tint";
    static constexpr const char* MOON_SLASH = "game/vfx/moon_slash";
    static constexpr const char* WIND_DASH = "game/vfx/wind_dash";
    static constexpr const char* GROUND_SLAM = "game/vfx/ground_slam";

    // Palette.
    static inline const Color GOLD{1.0f, 0.8f, 0.38f, 1.0f};
    static inline const Color WARM_WHITE{1.0f, 0.95f, 0.82f, 1.0f};
    static inline const Color MINT{0.35f, 1.0f, 0.8f, 1.0f};
    static inline const Color ICE{0.5f, 0.85f, 1.0f, 1.0f};
    static inline const Color ASTRAL{0.62f, 0.45f, 1.0f, 1.0f};
    static inline const Color HOSTILE{1.0f, 0.25f, 0.18f, 1.0f};
    static inline const Color EMBER{1.0f, 0.52f, 0.16f, 1.0f};
    static inline const Color EARTH{0.96f, 0.74f, 0.4f, 1.0f};
    static inline const Color SEED{1.0f, 0.8f, 0.42f, 1.0f};
    static inline const Color BRAMBLE{0.55f, 1.0f, 0.4f, 1.0f};

    using Params = std::map<std::string, UniformValue>;

    // A new material of `shader` with every entry of `params` set.
    static std::shared_ptr<ShaderMaterial> shader_material(const std::string& shader, const Params& params = {});

    // New mesh objects showing the shared meshes with `material`; no shadows.
    static std::unique_ptr<MeshInstance3D> quad(MaterialPtr material);
    static std::unique_ptr<MeshInstance3D> ground(MaterialPtr material);
    static std::unique_ptr<MeshInstance3D> tube(MaterialPtr material);

    // New particle systems, not emitting, in world space, casting no shadow.
    static std::unique_ptr<CpuParticles3D> sparks(int amount, float lifetime, const Color& color, float size);
    static std::unique_ptr<CpuParticles3D> leaves(int amount, float lifetime);
    static std::unique_ptr<CpuParticles3D> debris(int amount, float lifetime);
    static std::unique_ptr<CpuParticles3D> dust(int amount, float lifetime, const Color& color);

    // Shared resources (made on first use, kept for the run).
    static const MeshPtr& quad_mesh();
    static const MeshPtr& ground_mesh();
    static const MeshPtr& tube_mesh();
    static const std::shared_ptr<StandardMaterial>& spark_material();
    static const MeshPtr& leaf_mesh();
    static const MeshPtr& puff_mesh();

    // Procedural textures.
    static TexturePtr make_dot_texture(int size);
    static TexturePtr make_leaf_texture();
    static TexturePtr make_puff_texture();

    // Places a ground decal / tube by the shared meshes' sizing rules.
    static void size_ground(Node3D* node, float radius);
    static void size_tube(Node3D* node, float radius, float height, float base_y = 0.0f);
};

class Motes {
public:
    // A continuously emitting cloud of glowing motes in `tint`.
    static std::unique_ptr<CpuParticles3D> make(const Color& tint);
};

// Small maths shared by the effects.
namespace fx {
inline float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
float smoothstep(float a, float b, float x);
// Blends toward white by `amount`, opaque.
Color lightened(const Color& c, float amount);
// Yaw of a node's world basis (rotation about +Y, radians).
float world_yaw(const Node3D* node);
// Recolours the two points of a spark ramp: lightened opaque at birth, plain transparent at death.
void set_ramp(CpuParticles3D* p, const Color& birth, const Color& death);
}  // namespace fx

}  // namespace virla
