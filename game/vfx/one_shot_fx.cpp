/*
 * Builds three short-lived effects: a ground strip that fills and flashes, five orbs circling
 * above a node, and a burst of tumbling feathers. Each spawn returns null without a parent;
 * otherwise the parent takes ownership and the returned pointer only borrows. From then on the
 * effects end themselves: the strip through a tween callback, the stars when their time or their
 * target runs out, the feathers on the particle system's finished signal. A caller must not count
 * on the pointer after that.
 */
#include "game/vfx/one_shot_fx.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/tween.h"

namespace virla {

namespace {
constexpr float PI = 3.14159265358979f;
}

// --- DangerLine ---

DangerLine::DangerLine() : MeshInstance3D("DangerLine") {
    mat_ = FxKit::shader_material(SHADER);
    mesh = FxKit::ground_mesh();
    material_override = mat_;
    cast_shadow = false;
}

// The count follows length over width, so marks keep their proportions: 8 long and 1.2 wide gives
// 1.5 * 8 / 1.2 = 10. A strip 1 long and 2 wide gives 0.75, which is raised to 2.
float DangerLine::chevrons_for(float length, float width) {
    // A strip counts as at least MIN_WIDTH wide, so a line of (almost) no width still
    // gets a bounded number of marks.
    float l = std::max(length, 0.1f);
    return std::max(2.0f, 1.5f * l / std::max(width, MIN_WIDTH));
}

DangerLine* DangerLine::spawn(Node* parent, const glm::vec3& from, const glm::vec3& to, float width, float seconds,
                              const Color& color) {
    if (!parent) return nullptr;
    auto line = std::make_unique<DangerLine>();
    glm::vec3 d(to.x - from.x, 0.0f, to.z - from.z);
    float len = glm::length(d);
    // Only the horizontal distance counts. Ends that coincide seen from above leave nothing to
    // normalise, so the strip then points along +z instead of turning into NaN.
    glm::vec3 along = len > 1e-5f ? d / len : glm::vec3(0.0f, 0.0f, 1.0f);
    glm::vec3 mid = (from + to) * 0.5f;
    // Local z runs along the strip, x across it.
    glm::mat4 xf = glm::translate(glm::mat4(1.0f), mid + glm::vec3(0.0f, 0.06f, 0.0f));
    // atan2(x, z) is the turn about y that carries local +z onto `along`: for +x it is a quarter
    // turn. The scale is multiplied in last so that it acts first, on the unrotated mesh, and its
    // floors keep the matrix invertible for zero width or length.
    xf = glm::rotate(xf, std::atan2(along.x, along.z), glm::vec3(0, 1, 0));
    xf = glm::scale(xf, glm::vec3(std::max(width, 0.001f), 1.0f, std::max(len, 0.001f)));
    line->set_as_top_level(true);
    line->set_transform(xf);
    line->mat_->set_param("color", color);
    line->mat_->set_param("chevrons", chevrons_for(len, width));
    line->mat_->set_param("progress", 0.0);
    line->mat_->set_param("flash", 0.0);
    line->mat_->set_param("now", 0.0);
    DangerLine* raw = parent->add_child(std::move(line));
    // The two setters below hold a share of the material, so they do not reach it through the
    // node.
    auto mat = raw->mat_;
    auto tw = raw->create_tween();
    tw->tween_float([mat](float v) { mat->set_param("progress", v); }, 0.0f, 1.0f, std::max(seconds, 0.0f));
    tw->tween_float([mat](float v) { mat->set_param("flash", v); }, 1.0f, 0.0f, FLASH);
    tw->tween_callback([raw] { raw->queue_free(); });
    return raw;
}

void DangerLine::process(double delta) {
    now_ += delta;
    mat_->set_param("now", now_);
}

// --- DizzyStars ---

DizzyStars::DizzyStars(Node3D* follow, float height, float radius, float seconds, const Color& color)
    : Node3D("DizzyStars"), follow_(follow), height_(height), radius_(radius), seconds_(seconds) {
    for (int i = 0; i < STARS; ++i) {
        mats_[i] = FxKit::shader_material(FxKit::ORB, {{"star", 1.0f},
                                                        {"spin", 5.0f},
                                                        {"glow_color", color},
                                                        {"core_color", color_lerp(color, Color(1.0f), 0.6f)},
                                                        {"intensity", 0.0f}});
        stars_[i] = add_child(FxKit::quad(mats_[i]));
        stars_[i]->set_scale(glm::vec3(0.55f * radius));
    }
    set_as_top_level(true);
    // Places the stars at age 0 with zero intensity, so none shows at the origin before the first
    // update. It needs the star nodes created above.
    apply_();
}

DizzyStars* DizzyStars::spawn(Node* parent, Node3D* follow, float height, float radius, float seconds,
                              const Color& color) {
    if (!parent) return nullptr;
    return parent->add_child(std::make_unique<DizzyStars>(follow, height, radius, seconds, color));
}

void DizzyStars::apply_() {
    Node3D* body = follow_.get();
    if (body) set_global_position(body->global_position() + glm::vec3(0.0f, height_, 0.0f));
    float a = static_cast<float>(age_);
    // Fades in over 0.2 s and out over the last FADE seconds. With seconds_ = 2 the value is 0.5
    // at age 0.1, 1 from 0.2 to 1.6, and 0.5 again at 1.8; in a very short life the two ramps
    // overlap and multiply.
    float fade = fx::clamp01(a / 0.2f) * fx::clamp01((seconds_ - a) / FADE);
    for (int i = 0; i < STARS; ++i) {
        // The stars sit 72 degrees apart and circle once in about 2 s (2 * PI / 3.2). Adding i to
        // the bob's phase keeps them from rising and falling together.
        float ang = a * SPIN + 2.0f * PI * i / STARS;
        stars_[i]->set_position(glm::vec3(std::cos(ang) * radius_, radius_ * 0.12f * std::sin(4.0f * a + i),
                                          std::sin(ang) * radius_));
        mats_[i]->set_param("intensity", fade);
    }
}

void DizzyStars::process(double delta) {
    if (done_) return;
    age_ += delta;
    // A target that disappears ends the effect early. done_ keeps any later update from repeating
    // the shutdown.
    if (age_ >= seconds_ || !follow_.valid()) {
        done_ = true;
        hide();
        queue_free();
        return;
    }
    apply_();
}

// --- FeatherBurst ---

TexturePtr FeatherBurst::make_feather_texture() {
    return Texture::generate(64, 32, [](float along, float v) {
        float across = std::abs(v - 0.5f) * 2.0f;
        // The vane starts at 12% of the length, leaving a bare quill before it.
        float s = fx::clamp01((along - 0.12f) / 0.88f);
        // Half-width of the outline, zero at both ends and about 0.89 at along = 0.56. The max
        // matters at the tip: the rounded PI can make the sine slightly negative, and pow of a
        // negative base with exponent 0.6 is NaN.
        float half = std::pow(std::max(0.0f, std::sin(PI * s)), 0.6f) * (1.0f - 0.2f * along);
        float shaft = along >= 0.02f ? 1.0f - fx::smoothstep(0.03f, 0.08f, across) : 0.0f;
        float barbs = 0.78f + 0.22f * std::sin(70.0f * along + 9.0f * across);
        float vane = fx::clamp01((half - across) * 10.0f);
        float down = (1.0f - fx::smoothstep(0.0f, 0.2f, along)) * 0.45f * fx::clamp01((0.7f - across) * 3.0f);
        // The strongest of the three layers sets the opacity, so the shaft stays solid over the
        // striped barbs and the faint down shows only where the others are weaker.
        float a = std::max({shaft, vane * barbs, down});
        float g = (1.0f - 0.1f * (0.6f * across)) * (1.0f - 0.14f * fx::smoothstep(0.85f, 1.0f, along));
        if (shaft > 0.5f) g = 0.92f;
        return Color(g, g, std::min(1.0f, g * 1.02f), a);
    });
}

const std::shared_ptr<StandardMaterial>& FeatherBurst::feather_material() {
    // Built on first use and shared by later bursts. The heap-held pointer is deliberately never
    // destroyed, so nothing depends on destruction order at exit.
    static std::shared_ptr<StandardMaterial>& m = *new std::shared_ptr<StandardMaterial>([] {
        auto mat = std::make_shared<StandardMaterial>();
        mat->unshaded = true;
        mat->transparency = StandardMaterial::Transparency::ALPHA;
        mat->vertex_color_use_as_albedo = true;
        mat->two_sided = true;
        mat->albedo_texture = make_feather_texture();
        return mat;
    }());
    return m;
}

const MeshPtr& FeatherBurst::feather_mesh() {
    static MeshPtr& mesh = *new MeshPtr([] {
        Surface s;
        const float half_len = LENGTH * 0.5f, edge = WIDTH * 0.5f;
        // Two vanes, one each side of the shaft along x, lifted at their outer edges.
        for (int side = -1; side <= 1; side += 2) {
            uint32_t base = static_cast<uint32_t>(s.positions.size());
            float outer_v = side < 0 ? 0.0f : 1.0f;
            glm::vec3 q0(-half_len, 0.0f, 0.0f), q1(half_len, 0.0f, 0.0f);
            glm::vec3 e0(-half_len, FOLD, side * edge), e1(half_len, FOLD, side * edge);
            // Multiplying by `side` cancels the sign flip of the cross product, so both vanes get
            // an upward normal. The shaft vertices are duplicated per vane to let each side keep
            // its own flat normal.
            glm::vec3 n = glm::normalize(glm::cross(e0 - q0, q1 - q0)) * static_cast<float>(side);
            for (const auto& [p, uv] : {std::pair{q0, glm::vec2(0.0f, 0.5f)}, std::pair{q1, glm::vec2(1.0f, 0.5f)},
                                        std::pair{e1, glm::vec2(1.0f, outer_v)},
                                        std::pair{e0, glm::vec2(0.0f, outer_v)}}) {
                s.positions.push_back(p);
                s.uvs.push_back(uv);
                s.normals.push_back(n);
                s.colors.push_back(Color(1.0f));
            }
            for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) s.indices.push_back(base + i);
        }
        s.material = feather_material();
        return Mesh::from_surface(std::move(s));
    }());
    return mesh;
}

FeatherBurst::FeatherBurst(int amount, float size) : CpuParticles3D("FeatherBurst") {
    mesh = feather_mesh();
    cast_shadow = false;
    auto& s = system;
    // At least one particle is emitted. `size` scales the spawn radius, speeds and feather scale,
    // but not gravity, damping or lifetime.
    s.amount = std::max(1, amount);
    s.lifetime = LIFE;
    s.one_shot = true;
    s.explosiveness = 0.85f;
    s.local_coords = false;
    s.shape = ParticleSystem::Shape::SPHERE;
    s.sphere_radius = 0.4f * size;
    s.direction = glm::vec3(0, 1, 0);
    s.spread = 80.0f;
    s.velocity_min = 3.0f * size;
    s.velocity_max = 7.5f * size;
    s.gravity = glm::vec3(0, -2.2f, 0);
    s.damping_min = 2.8f;
    s.damping_max = 4.8f;
    s.rotation_axis = glm::vec3(0, 1, 0);
    s.angle_min = -180.0f;
    s.angle_max = 180.0f;
    s.angular_velocity_min = -480.0f;
    s.angular_velocity_max = 480.0f;
    s.tangential_accel_min = -2.5f;
    s.tangential_accel_max = 2.5f;
    s.scale_min = 0.75f * size;
    s.scale_max = 1.5f * size;
    s.color_initial = Gradient{{0.0f, Color(1.0f)}, {0.6f, rgb(1.0f, 0.96f, 0.86f)}, {1.0f, rgb(0.82f, 0.84f, 0.88f)}};
    s.color_ramp = Gradient{{0.0f, Color(1.0f)}, {0.75f, Color(1.0f)}, {1.0f, Color(1.0f, 1.0f, 1.0f, 0.0f)}};
    finished.connect(this, [this] { queue_free(); });
}

FeatherBurst* FeatherBurst::spawn(Node* parent, const glm::vec3& at, int amount, float size) {
    if (!parent) return nullptr;
    auto burst = std::make_unique<FeatherBurst>(amount, size);
    // Position is set before add_child because entering the tree starts the emission, and with
    // local_coords off the feathers are released in world space.
    burst->set_as_top_level(true);
    burst->set_position(at);
    return parent->add_child(std::move(burst));
}

void FeatherBurst::enter_tree() {
    // The base class enters first, then the burst starts; entering the tree again would start it
    // again.
    CpuParticles3D::enter_tree();
    restart();
}

}  // namespace virla
