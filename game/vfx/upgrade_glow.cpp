/*
 * Hands out glow overlays for upgraded gear and lays a second overlay, the silhouette, over the
 * player's model when a boss is framed. Glow materials come from one process-wide cache and are
 * shared by every mesh with the same tier and colour, so they must not be altered for a single
 * wearer. The silhouette therefore works on copies of them, remembers what each mesh wore, and
 * puts it back when its strength returns to zero. A refreshed equipment view triggers the same
 * take-off and put-on, so new meshes are covered.
 */
#include "game/vfx/upgrade_glow.h"

#include <algorithm>
#include <functional>
#include <tuple>

#include "core/util/format.h"
#include "core/util/log.h"
#include "game/vfx/fx_kit.h"
#include "game/vfx/target_ring.h"

namespace virla {

namespace {
// The radius r is 0 at the centre and 1 at the middle of each edge. band() gives 1 on its circle
// and about 0.37 one width away. The dashed circle has 12 dashes, each lit for just under a third
// of its period, and turns with time.
const char* AURA_SOURCE = R"(// Golden ring under a character whose best piece reached the top tier.
#render transparent additive two_sided no_depth_write unshaded no_fog shadows_off
uniform vec4 color = vec4(0.6, 0.88, 1.0, 1.0);
#fragment
float band(float r, float at, float width) {
    float d = (r - at) / width;
    return exp(-d * d);
}
void fragment_main(inout SurfaceOut s) {
    vec2 p = (v_uv - vec2(0.5)) * 2.0;
    float r = length(p);
    float a = atan(p.y, p.x);
    float t = u_time;
    float v = band(r, 0.72, 0.06);
    v += 0.6 * band(r, 0.46, 0.025);
    float dash = step(0.55, sin(12.0 * a + 1.4 * t));
    v += 0.7 * band(r, 0.59, 0.045) * dash;
    v += 0.08 * (1.0 - smoothstep(0.0, 0.85, r));
    v *= 0.8 + 0.2 * sin(2.6 * t);
    s.albedo = color.rgb * v;
    s.alpha = clamp(v, 0.0, 1.0);
}
)";

struct GlowKey {
    int tier;
    float r, g, b;
    bool operator<(const GlowKey& o) const { return std::tie(tier, r, g, b) < std::tie(o.tier, o.r, o.g, o.b); }
};

// The map is allocated once and not destroyed at exit, so its materials live as long as the
// process.
std::map<GlowKey, std::shared_ptr<ShaderMaterial>>& glow_cache() {
    static auto& cache = *new std::map<GlowKey, std::shared_ptr<ShaderMaterial>>();
    return cache;
}

bool same_rgb(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Depth first, parents before children; pushing children in reverse makes the first child come out
// first. The callback may change a mesh but must not free it, since its children are read
// afterwards.
void each_mesh(Node* node, const std::function<void(MeshInstance3D*)>& fn) {
    if (!node) return;
    std::vector<Node*> stack{node};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (auto* mi = dynamic_cast<MeshInstance3D*>(n)) fn(mi);
        for (auto it = n->children().rbegin(); it != n->children().rend(); ++it) stack.push_back(it->get());
    }
}
}  // namespace

// Row index is tier minus one. Tiers 1 to 6 differ in intensity and rim power alone, tier 7 adds
// base emission, and tiers 8 and 9 add pulse, flow and sparkle.
const std::array<UpgradeGlow::Tier, 9> UpgradeGlow::TIERS = {{
    {0.14f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 3.4f},
    {0.22f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 3.1f},
    {0.3f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.9f},
    {0.4f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.7f},
    {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.5f},
    {0.62f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.3f},
    {1.25f, 0.01f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.1f},
    {1.5f, 0.0f, 0.25f, 2.2f, 0.0f, 0.7f, 0.5f, 1.9f},
    {1.7f, 0.0f, 0.3f, 2.8f, 0.0f, 0.9f, 1.0f, 1.7f},
}};

const std::array<Color, 9> UpgradeGlow::TIER_COLORS = {
    CELESTE, CELESTE, CELESTE, CELESTE, CELESTE, CELESTE, CELESTE, Color(0.62f, 0.5f, 1.0f, 1.0f),
    Color(1.0f, 0.76f, 0.3f, 1.0f)};

const std::array<float, 9> UpgradeGlow::SWEEP = {0.0f, 0.0f, 0.15f, 0.22f, 0.3f, 0.4f, 0.0f, 0.7f, 1.2f};

// Passing the default colour's RGB selects the tier table, whatever the alpha. Tier 8 then gives
// (0.62, 0.5, 1.0); tier 12 is clamped to 9 and gives the gold entry.
Color UpgradeGlow::_tier_color(int tier, const Color& color) {
    int t = std::clamp(tier, 1, MAX_TIER);
    Color base = same_rgb(color, DEFAULT_COLOR) ? TIER_COLORS[t - 1] : color;
    Color out = color_lightened(base, TIERS[t - 1].lighten);
    out.a = 1.0f;
    return out;
}

std::shared_ptr<ShaderMaterial> UpgradeGlow::material_for(int level, const Color& color) {
    if (level < 1) return nullptr;
    int tier = std::min(level, MAX_TIER);
    // The key holds the capped tier and the requested colour, not the resolved one. Levels 9 and
    // 12 share a material, while asking for a table colour explicitly makes a separate one.
    GlowKey key{tier, color.r, color.g, color.b};
    auto& cache = glow_cache();
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    const Tier& row = TIERS[tier - 1];
    auto m = FxKit::shader_material(SHADER, {{"glow_color", _tier_color(tier, color)},
                                             {"intensity", row.intensity},
                                             {"base_emission", row.base_emission},
                                             {"pulse_amount", row.pulse_amount},
                                             {"pulse_speed", row.pulse_speed},
                                             {"flow", row.flow},
                                             {"sparkle", row.sparkle},
                                             {"rim_power", row.rim_power},
                                             {"sweep", SWEEP[tier - 1]}});
    cache[key] = m;
    return m;
}

int UpgradeGlow::cached_count() { return static_cast<int>(glow_cache().size()); }

void UpgradeGlow::apply(Node* piece, int level, const Color& color) {
    if (!piece) return;
    if (Node* old = piece->find_child(PARTICLES_NAME)) old->free_now();
    // Below level 1 this is null, so the loop below clears the overlays instead of setting them.
    MaterialPtr m = material_for(level, color);
    // A swing trail under the piece keeps its own look.
    each_mesh(piece, [&](MeshInstance3D* mi) {
        if (!dynamic_cast<WeaponTrail*>(mi)) mi->material_overlay = m;
    });
}

const std::shared_ptr<ShaderMaterial>& UpgradeGlow::aura_material() {
    static std::shared_ptr<ShaderMaterial>& m = *new std::shared_ptr<ShaderMaterial>([] {
        auto mat = ShaderMaterial::make(Shader::from_source("upgrade_aura", AURA_SOURCE));
        mat->set_param("color", _tier_color(MAX_TIER, DEFAULT_COLOR));
        return mat;
    }());
    return m;
}

std::unique_ptr<MeshInstance3D> UpgradeGlow::ground_aura() {
    auto mi = std::make_unique<MeshInstance3D>("UpgradeAura");
    mi->mesh = FxKit::ground_mesh();
    mi->material_override = aura_material();
    mi->cast_shadow = false;
    mi->set_scale(glm::vec3(2.6f, 1.0f, 2.6f));
    mi->set_position(glm::vec3(0.0f, 0.04f, 0.0f));
    return mi;
}

// --- PlayerSilhouette ---

PlayerSilhouette::PlayerSilhouette() : Node("Silhouette") { material_ = make_material(color); }

void PlayerSilhouette::set_view(FxEquipmentView* view) {
    // The view it followed before no longer re-dresses the model.
    if (view_ && view_node_.valid()) view_->refreshed().disconnect_all(this);
    view_ = view;
    view_node_ = view ? view->fx_node() : nullptr;
    if (view) {
        view->refreshed().connect(this, [this] {
            if (!shown_ || !view_node_.valid()) return;
            undress_();
            dress_();
        });
    }
}

void PlayerSilhouette::set_camera(FxFramingCamera* camera) {
    camera_ = camera;
    camera_node_ = camera ? camera->fx_node() : nullptr;
}

float PlayerSilhouette::strength_for(float boss_framing, bool on) {
    if (!on) return 0.0f;
    float s = std::clamp(boss_framing, 0.0f, 1.0f);
    return s < MIN_STRENGTH ? 0.0f : s;
}

std::shared_ptr<ShaderMaterial> PlayerSilhouette::make_material(const Color& tint) {
    auto m = FxKit::shader_material(SHADER, {{"color", tint}, {"strength", 0.0f}});
    m->render_priority = 127;
    return m;
}

bool PlayerSilhouette::under_player_() const {
    Node* p = parent();
    return p && (p->name() == "Player" || p->is_in_group("player"));
}

void PlayerSilhouette::enter_tree() {
    // Picks up a colour assigned after construction but before the node entered the tree.
    material_->set_param("color", color);
    set_process(under_player_());
}

void PlayerSilhouette::process(double) {
    float framing = 0.0f;
    if (camera_ && camera_node_.valid() && !camera_->showcase()) framing = camera_->boss_framing();
    set_strength(strength_for(framing, enabled));
}

void PlayerSilhouette::set_strength(float strength) {
    // Meshes change only when crossing between zero and a positive strength; in between, just the
    // shared parameter moves.
    if (strength > 0.0f && !shown_) dress_();
    else if (strength == 0.0f && shown_) undress_();
    if (strength != strength_) {
        strength_ = strength;
        material_->set_param("strength", strength);
    }
}

void PlayerSilhouette::dress_() {
    shown_ = true;
    Node3D* model = model_.get();
    if (!model) return;
    each_mesh(model, [&](MeshInstance3D* mi) {
        if (dynamic_cast<WeaponTrail*>(mi) || mi->is_queued_for_deletion()) return;
        MaterialPtr before = mi->material_overlay;
        MaterialPtr set;
        if (!before) {
            set = material_;
        } else if (before->kind() == Material::Kind::SHADER &&
                   static_cast<ShaderMaterial*>(before.get())->shader &&
                   static_cast<ShaderMaterial*>(before.get())->shader->path() == UpgradeGlow::SHADER) {
            // One copy per source glow, reused across meshes and later dressings. Setting
            // next_pass on the source itself would draw the silhouette on every other wearer of
            // that cached glow.
            auto& copy = glow_copies_[before.get()];
            if (!copy) {
                auto* glow = static_cast<ShaderMaterial*>(before.get());
                copy = ShaderMaterial::make(glow->shader);
                for (const auto& [k, v] : glow->params()) copy->set_param(k, v);
                copy->render_priority = glow->render_priority;
                copy->next_pass = material_;
            }
            set = copy;
        } else {
            return;  // another overlay (a fury glow, a highlight) stays alone
        }
        mi->material_overlay = set;
        dressed_.push_back(Dressed{WeakRef<MeshInstance3D>(mi), before, set});
    });
    log::info(strf("[vfx] silueta del jugador puesta (%d mallas)", {static_cast<int>(dressed_.size())}));
}

void PlayerSilhouette::undress_() {
    for (auto& d : dressed_) {
        MeshInstance3D* mi = d.mesh.get();
        // An overlay changed since dressing, for instance by UpgradeGlow::apply(), is newer than
        // the saved one and is kept.
        if (mi && mi->material_overlay == d.set) mi->material_overlay = d.before;
    }
    dressed_.clear();
    shown_ = false;
}

}  // namespace virla
