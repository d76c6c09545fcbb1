#pragma once
// Capes made in code: a curved sheet from the shoulders to just above the feet,
// with lining, trims, brooches, and on rare capes a mantle, an emblem and gems,
// bent by a 5 x 6 grid of cloth bones.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/type_precision.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "core/rules/item_instance.h"
#include "engine/anim/skeleton.h"
#include "engine/anim/skin.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/nodes.h"
#include "game/character/cape_cloth.h"

namespace virla {

struct ItemDef;

class CapeModel : public BoneAttachment3D {
public:
    using Flutter = CapeFlutter;

    static constexpr const char* BONE = "UpperChest";
    static constexpr const char* FIT_MESH = "res://assets/game/armor/cape_long_gatito";
    static constexpr int COLUMNS = 5;
    static constexpr int SEGMENTS = 6;
    static constexpr int GRID_X = 16;
    static constexpr int GRID_Y = 26;
    static constexpr float FLARE = 1.75f;
    static constexpr float WRAP = 0.1f;
    static constexpr float FOLD = 0.042f;
    static constexpr float HEM_LIFT = 0.1f;
    static constexpr float TRIM = 0.045f;
    static constexpr float LIFT = 0.003f;
    static inline const glm::vec2 EMBLEM_AT{0.5f, 0.4f};
    static constexpr float EMBLEM_SIZE = 0.26f;
    static constexpr float MANTLE = 0.24f;
    static constexpr float MANTLE_WIDTH = 1.12f;
    static constexpr float ROUGHNESS = 0.85f;
    static constexpr float GEM_ROUGHNESS = 0.25f;
    static constexpr int EMBLEM_PIXELS = 192;

    enum SurfaceIndex { CLOTH = 0, LINING = 1, TRIMS = 2, EMBLEM = 3, GEMS = 4 };

    // The fit of a body: heights and depths relative to the upper chest in the standing pose.
    struct Fit {
        glm::mat3 basis{1.0f};
        float top = 0.17f;
        float back = -0.13f;
        float slope = 0.12f;
        float half = 0.2f;
        float bottom = -0.95f;
        float drop = 0.5f;
    };
    struct Weights {
        glm::u16vec4 bones{0};
        glm::vec4 weights{0.0f};
    };
    struct StyleFx {
        Color color;
        float gravity;
    };

    CapeModel();

    // The cloth simulation and the cape's one mesh "Cloth".
    Flutter* flutter = nullptr;
    std::vector<MeshInstance3D*> meshes;

    // Builds the cape of a cape item and hangs it on the skeleton (as its child);
    // null when the skeleton has no upper chest.
    static CapeModel* create(const ItemPtr& item, Skeleton3D& skeleton);

    // Class-wide pieces, also read by tests.
    static bool is_rare(const std::string& rarity);
    static float brooch_radius(const std::string& rarity);
    static StyleFx style_fx(const std::string& style);
    static Color shine_color(const ItemDef& def, int forge);
    static const Fit& fit(Skeleton3D& skeleton);
    static glm::vec3 point(const Fit& fit, float u, float v);
    static glm::vec3 normal(const Fit& fit, float u, float v);
    static Weights weights(float u, float v);
    static float mantle_hang(float u, float v, bool wavy);
    static glm::vec3 mantle_point(const Fit& fit, float u, float v, bool wavy);
    // The cape mesh of a fit (not cached) and its joints, chain by chain.
    struct Built {
        MeshPtr mesh;
        SkinPtr skin;
        std::vector<std::vector<glm::vec3>> joints;
    };
    static Built build_mesh(const Fit& fit, const std::string& rarity);
    // The emblem's signed distance at p (-1..1, y up) and its texture (cached by style).
    static float emblem_distance(const std::string& style, const glm::vec2& p);
    static TexturePtr emblem_texture(const std::string& style);
    // The material of a surface (cached by item, rarity, surface and forge level);
    // `energy` receives its emission energy, 0 when it does not emit.
    static std::shared_ptr<StandardMaterial> surface_material(const ItemPtr& item, int surface, float* energy = nullptr);
    static std::string bone_name(int chain, int bone);

    // The hem sparks (under the cape bones), once added.
    CpuParticles3D* sparkle() const { return sparkle_; }
    CpuParticles3D* trail() const { return trail_; }

protected:
    void enter_tree() override;

private:
    void add_sparks_();
    Skeleton3D* bones_ = nullptr;
    Fit fit_;
    Color spark_color_{1.0f};
    float spark_gravity_ = 0.0f;
    bool sparks_due_ = false;
    // The hem sparks still to be added when the cape enters the scene.
    bool _pending_fx = false;
    CpuParticles3D* sparkle_ = nullptr;
    CpuParticles3D* trail_ = nullptr;
};

}  // namespace virla
