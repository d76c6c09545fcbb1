#pragma once
// Stylised fires drawn as one instanced mesh per batch, and the campfire with
// its flickering light and crackle.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source3d.h"
#include "engine/render/nodes.h"
#include "game/vfx/fx_kit.h"

namespace virla {

class FireBatch : public Node3D {
public:
    static constexpr const char* SHADER = "assets/game/shaders/fire";
    enum Piece { GLOW = 0, SMOKE = 1, FLAMES = 2, EMBER = 3, WISP = 4, GROUND = 5 };
    static constexpr float KINDS = 5.0f;

    struct Preset {
        float size;
        int embers, wisps, smoke;
        bool ground_glow;
    };
    static inline const std::map<std::string, Preset> PRESETS = {
        {"campfire", {1.0f, 22, 9, 11, true}},
        {"brazier", {0.55f, 7, 4, 3, false}},
        {"torch", {0.32f, 2, 2, 0, false}},
        {"lantern", {0.1f, 0, 0, 0, false}},
    };

    explicit FireBatch(std::string name = "FireBatch");

    // Settings (set before the batch enters the scene, or call build() again).
    std::vector<glm::vec4> spots;  // x, y, z of a fire's base and its size
    bool flames = true;
    int smoke_puffs = 0;
    int embers = 3;
    int wisps = 0;
    bool ground_glow = false;
    bool night_only = false;
    std::vector<float> ignite_at;
    FxKit::Params shader_overrides;

    std::shared_ptr<ShaderMaterial> material;

    // A batch of a preset with one fire on each base; null for an unknown preset.
    static std::unique_ptr<FireBatch> create(const std::string& preset, const std::vector<glm::vec3>& bases);
    // (Re)builds the instanced mesh from the settings.
    void build();

    MultiMeshInstance3D* mesh_object() const { return mesh_object_; }
    const MultiMeshPtr& multimesh() const { return multimesh_; }

protected:
    void enter_tree() override;

private:
    MultiMeshInstance3D* mesh_object_ = nullptr;
    MultiMeshPtr multimesh_;
};

class Campfire : public FireBatch {
public:
    static constexpr const char* SOUND = "assets/game/audio/campfire_loop.wav";
    static constexpr float SOUND_UNIT_SIZE = 2.5f;
    static constexpr float SOUND_DISTANCE = 20.0f;
    static inline const Color LIGHT_COLOR{1.0f, 0.62f, 0.28f, 1.0f};

    Campfire();
    float size = 1.0f;
    float light_energy_day = 0.5f;
    float light_energy_night = 1.7f;

    static FxKit::Params campfire_overrides();
    // Light energy at a night amount and a flicker factor.
    static float energy_for(float night, float flicker, float day_energy = 0.5f, float night_energy = 1.7f);
    // The flicker at t seconds with a random value in [-0.05, 0.05].
    static float flicker_at(float t, float jitter);
    OmniLight3D* light() const { return light_; }
    // The looping, positional crackle on the ambience bus.
    AudioSource3D* crackle() const { return sound_; }

protected:
    void enter_tree() override;
    void process(double delta) override;

private:
    OmniLight3D* light_ = nullptr;
    AudioSource3D* sound_ = nullptr;
    double t_ = 0.0;
    EffectRandom random_;
    bool set_up_ = false;
};

}  // namespace virla
