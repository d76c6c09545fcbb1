/*
 * Sizes a flat ring to the target's horizontal extent and keeps it under the target, and turns two
 * blade points into a short-lived ribbon. follow() measures the target once and starts processing;
 * update_() then moves the ring until the weak reference goes empty. The trail samples the
 * weapon's world transform while strikes() holds and keeps ageing the ribbon afterwards. Both
 * nodes are top level, so their own code places them in world space rather than inheriting a
 * parent's transform.
 */
#include "game/vfx/target_ring.h"

#include <algorithm>
#include <cmath>

#include "game/vfx/fx_kit.h"

namespace virla {

// --- TargetRing ---

TargetRing::TargetRing() : MeshInstance3D("TargetRing") {
    mat_ = FxKit::shader_material(FxKit::TARGET_RING, {{"color", FxKit::HOSTILE}, {"intensity", 0.0f}});
    mesh = FxKit::ground_mesh();
    material_override = mat_;
    cast_shadow = false;
    set_as_top_level(true);
    hide();
    set_process(false);
}

float TargetRing::model_radius(Node3D* target) {
    if (!target) return 0.0f;
    // Boxes are brought into the target's own frame, so its place and facing don't change the
    // result. A box from x -0.4 to 0.7 and z -0.3 to 0.2 gives 0.7; follow() then takes max(0.85,
    // 0.77) = 0.85.
    glm::mat4 to_target = glm::inverse(target->global_transform());
    float r = 0.0f;
    std::vector<Node*> stack{target};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (auto* mi = dynamic_cast<MeshInstance3D*>(n); mi && mi->mesh) {
            Aabb box = mi->local_aabb().transformed(to_target * mi->global_transform());
            glm::vec3 lo = box.position, hi = box.end();
            r = std::max({r, std::abs(lo.x), std::abs(lo.z), std::abs(hi.x), std::abs(hi.z)});
        }
        for (const auto& c : n->children()) stack.push_back(c.get());
    }
    return r;
}

void TargetRing::follow(Node3D* target) {
    target_ = target;
    if (!target) {
        hide();
        set_process(false);
        return;
    }
    radius_ = std::max(MIN_RADIUS, MARGIN * model_radius(target));
    pop_ = 0.0f;
    // Places and sizes the ring before show(), so it doesn't appear for a frame at the previous
    // target.
    update_(0.0);
    show();
    set_process(true);
}

void TargetRing::update_(double delta) {
    Node3D* t = target_.get();
    if (!t) {
        // Ends here for a freed target: follow() returns on null before it reaches update_().
        follow(nullptr);
        return;
    }
    // Full after a sixth of a second. From zero, a 0.05 s step gives 0.3 and a scale of 1.245.
    pop_ = std::min(1.0f, pop_ + 6.0f * static_cast<float>(delta));
    float scale = 1.0f + (1.0f - pop_) * 0.35f;
    set_scale(glm::vec3(1.0f));
    set_rotation(glm::vec3(0.0f));
    set_position(t->global_position() + glm::vec3(0.0f, 0.05f, 0.0f));
    FxKit::size_ground(this, radius_ * scale);
    mat_->set_param("intensity", pop_);
}

void TargetRing::process(double delta) { update_(delta); }

// --- WeaponTrail ---

WeaponTrail::WeaponTrail() : MeshInstance3D("WeaponTrail") {
    cast_shadow = false;
    set_as_top_level(true);
    ribbon_.lifetime = LIFETIME;
    ribbon_.max_samples = 512;
    ribbon_.color_b = COLOR;
    ribbon_.color_a = Color(COLOR.r, COLOR.g, COLOR.b, COLOR.a * 0.2f);
    auto m = std::make_shared<StandardMaterial>();
    m->unshaded = true;
    m->transparency = StandardMaterial::Transparency::ALPHA;
    m->blend = StandardMaterial::Blend::ADD;
    m->two_sided = true;
    m->no_depth_write = true;
    m->vertex_color_use_as_albedo = true;
    Surface s;
    s.primitive = Surface::Primitive::TRIANGLE_STRIP;
    s.material = m;
    mesh = Mesh::from_surface(std::move(s));
}

std::unique_ptr<WeaponTrail> WeaponTrail::create(FxModel* model, const glm::vec3& base, const glm::vec3& tip) {
    auto t = std::make_unique<WeaponTrail>();
    t->model = model;
    t->track_model_();
    t->base = base;
    t->tip = tip;
    return t;
}

void WeaponTrail::track_model_() {
    if (model == tracked_) return;
    tracked_ = model;
    model_node_ = model ? model->fx_node() : nullptr;
}

bool WeaponTrail::strikes() const {
    // The raw pointer is used after its node proves alive; a model assigned since the last frame
    // has to be tracked first.
    if (!model || model != tracked_ || !model_node_.valid()) return false;
    if (model->is_attacking()) return true;
    if (!model->is_in_action()) return false;
    std::string action = model->current_action();
    return std::find(SKILL_ACTIONS.begin(), SKILL_ACTIONS.end(), action) != SKILL_ACTIONS.end();
}

void WeaponTrail::process(double delta) {
    clock_ += static_cast<float>(delta);
    // Samples are in world space, so the mesh itself must stay at identity.
    set_transform(glm::mat4(1.0f));
    track_model_();
    if (strikes()) {
        // The weapon is the 3D parent; its transform carries the blade into the world.
        auto* weapon = parent_3d();
        glm::mat4 w = weapon ? weapon->global_transform() : glm::mat4(1.0f);
        ribbon_.add_sample(clock_, glm::vec3(w * glm::vec4(base, 1.0f)), glm::vec3(w * glm::vec4(tip, 1.0f)));
    }
    // Runs without a strike too, so the remaining ribbon can expire.
    ribbon_.trim(clock_);
    ribbon_.build(clock_, mesh->edit_surface(0));
    mesh->recompute_aabb();
}

}  // namespace virla
