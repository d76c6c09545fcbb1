#pragma once
// A kitten body's looks: the sex's body mesh with the head tuft merged in, the
// tail, the body shape, the feminine gaits and the fur material that recolours
// the painted fur to the character's fur, pattern and eyes.
#include <memory>
#include <string>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/scene/node.h"
#include "game/character/body_shaper.h"

namespace virla {

class CharacterModel;
class CharacterState;
class SkinnedMesh3D;

class KittenAppearance : public Node {
public:
    static constexpr const char* BODY = "gatito";
    static constexpr const char* FUR_SHADER = "res://assets/game/shaders/kitten_fur";
    static constexpr const char* FUR_MASK = "res://assets/game/characters/chatte_mask.png";
    static inline const Color REF_DARK{0.19f, 0.19f, 0.19f, 1.0f};
    static inline const Color REF_LIGHT{0.9f, 0.88f, 0.86f, 1.0f};
    static inline const Color REF_IRIS{0.75f, 0.47f, 0.16f, 1.0f};
    static inline const Color PATCH_DARK{0.16f, 0.14f, 0.13f, 1.0f};
    static inline const Color PATCH_ORANGE{1.0f, 0.66f, 0.3f, 1.0f};

    explicit KittenAppearance(std::string name = "KittenAppearance");

    // The body's model, set where the body is assembled.
    CharacterModel* model = nullptr;

    // Dresses the body in the character's looks.
    void apply(const CharacterState& character);

    const MeshPtr& own_mesh() const { return own_mesh_; }
    BodyShaper& shaper() { return shaper_; }

    // The fur material of resolved fur, pattern and eye options (cached by their ids);
    // `albedo` is the painted fur texture it recolours.
    static std::shared_ptr<ShaderMaterial> fur_material(const std::string& fur_id, const std::string& pattern_id,
                                                        const std::string& eyes_id, const TexturePtr& albedo);
    static int material_count();

private:
    MeshPtr sex_mesh_(const std::string& path);
    MeshPtr own_mesh_;
    BodyShaper shaper_;
};

}  // namespace virla
