#pragma once
// Rare effects that are not pooled: each is spawned under a parent, plays once
// and frees itself.
#include <memory>

#include "engine/render/nodes.h"
#include "engine/scene/weak_ref.h"
#include "game/vfx/fx_kit.h"

namespace virla {

class DangerLine : public MeshInstance3D {
public:
    static constexpr const char* SHADER = "game/vfx/danger_line";
    static constexpr float FLASH = 0.3f;
    // The narrowest strip the chevrons are counted for.
    static constexpr float MIN_WIDTH = 0.1f;
    DangerLine();
    // A warning strip on the ground from `from` to `to` that fills over `seconds`, flashes and goes.
    static DangerLine* spawn(Node* parent, const glm::vec3& from, const glm::vec3& to, float width, float seconds,
                             const Color& color);
    static float chevrons_for(float length, float width);
    ShaderMaterial* material() const { return mat_.get(); }

protected:
    void process(double delta) override;

private:
    std::shared_ptr<ShaderMaterial> mat_;
    double now_ = 0.0;
};

class DizzyStars : public Node3D {
public:
    static constexpr int STARS = 5;
    static constexpr float SPIN = 3.2f;
    static constexpr float FADE = 0.4f;
    DizzyStars(Node3D* follow, float height, float radius, float seconds, const Color& color);
    static DizzyStars* spawn(Node* parent, Node3D* follow, float height, float radius, float seconds,
                             const Color& color = FxKit::GOLD);
    MeshInstance3D* star(int i) const { return stars_[i]; }
    ShaderMaterial* star_material(int i) const { return mats_[i].get(); }

protected:
    void process(double delta) override;

private:
    void apply_();
    WeakRef<Node3D> follow_;
    float height_, radius_, seconds_;
    double age_ = 0.0;
    MeshInstance3D* stars_[STARS] = {};
    std::shared_ptr<ShaderMaterial> mats_[STARS];
    bool done_ = false;
};

class FeatherBurst : public CpuParticles3D {
public:
    static constexpr float LIFE = 3.4f;
    static constexpr float LENGTH = 0.7f;
    static constexpr float WIDTH = 0.26f;
    static constexpr float FOLD = 0.035f;
    FeatherBurst(int amount, float size);
    static FeatherBurst* spawn(Node* parent, const glm::vec3& at, int amount, float size = 1.0f);
    // The shared feather mesh (its surface carries the feather material).
    static const MeshPtr& feather_mesh();
    static const std::shared_ptr<StandardMaterial>& feather_material();
    static TexturePtr make_feather_texture();

protected:
    void enter_tree() override;
};

}  // namespace virla
