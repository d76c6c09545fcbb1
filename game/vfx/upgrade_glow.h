#pragma once
// Overlay materials over a character's own meshes: the glow of forged gear by
// upgrade tier, and the silhouette that keeps the player readable near a boss.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/render/nodes.h"
#include "engine/scene/weak_ref.h"
#include "game/vfx/fx_bodies.h"

namespace virla {

class UpgradeGlow {
public:
    static constexpr const char* SHADER = "assets/game/shaders/upgrade_glow";
    static inline const Color DEFAULT_COLOR{0.45f, 0.8f, 1.0f, 1.0f};
    static inline const Color CELESTE{0.35f, 0.75f, 1.0f, 1.0f};
    static constexpr const char* PARTICLES_NAME = "UpgradeGlowParticles";
    static constexpr int MAX_TIER = 9;

    // intensity, base emission, pulse amount, pulse speed, lighten, flow, sparkle, rim power
    struct Tier {
        float intensity, base_emission, pulse_amount, pulse_speed, lighten, flow, sparkle, rim_power;
    };
    static const std::array<Tier, 9> TIERS;
    static const std::array<Color, 9> TIER_COLORS;
    static const std::array<float, 9> SWEEP;

    // Sets the level's glow as the overlay of every mesh of `piece` (none below level 1).
    static void apply(Node* piece, int level, const Color& color = DEFAULT_COLOR);
    // The shared glow material of a level and colour, null below level 1.
    static std::shared_ptr<ShaderMaterial> material_for(int level, const Color& color = DEFAULT_COLOR);
    // The tier's colour: the table's for DEFAULT_COLOR, else the given one; lightened by the tier.
    static Color _tier_color(int tier, const Color& color);
    // A new 2.6 m ground ring "UpgradeAura" in the top tier's colour.
    static std::unique_ptr<MeshInstance3D> ground_aura();
    static const std::shared_ptr<ShaderMaterial>& aura_material();
    // Materials made so far.
    static int cached_count();
};

class PlayerSilhouette : public Node {
public:
    static constexpr const char* SHADER = "game/vfx/player_silhouette";
    static inline const Color DEFAULT_COLOR{0.4f, 0.8f, 1.0f, 1.0f};
    static constexpr float MIN_STRENGTH = 0.01f;

    PlayerSilhouette();

    bool enabled = true;
    Color color = DEFAULT_COLOR;
    // Set by the player's scene.
    void set_model(Node3D* model) { model_ = model; }
    void set_view(FxEquipmentView* view);
    void set_camera(FxFramingCamera* camera);

    static float strength_for(float boss_framing, bool on);
    static std::shared_ptr<ShaderMaterial> make_material(const Color& tint = DEFAULT_COLOR);

    void set_strength(float strength);
    bool is_shown() const { return shown_; }
    int dressed_count() const { return static_cast<int>(dressed_.size()); }
    float strength() const { return strength_; }
    ShaderMaterial* material() const { return material_.get(); }

protected:
    void enter_tree() override;
    void process(double delta) override;

private:
    struct Dressed {
        WeakRef<MeshInstance3D> mesh;
        MaterialPtr before;
        MaterialPtr set;
    };
    void dress_();
    void undress_();
    bool under_player_() const;

    WeakRef<Node3D> model_;
    FxEquipmentView* view_ = nullptr;
    WeakRef<Node> view_node_;
    FxFramingCamera* camera_ = nullptr;
    WeakRef<Node3D> camera_node_;
    std::shared_ptr<ShaderMaterial> material_;
    float strength_ = 0.0f;
    bool shown_ = false;
    std::vector<Dressed> dressed_;
    std::map<const Material*, std::shared_ptr<ShaderMaterial>> glow_copies_;
};

}  // namespace virla
