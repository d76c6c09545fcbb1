/*
 * Flies a mob's bolt in a straight line and ends it once. The constructor builds the orb and trail
 * with overlap checks off, and launch sets the flight and turns them on. From then on
 * physics_process moves the bolt and tests remote players by distance, while on_body_ receives the
 * bodies it overlaps. Both finish through end_, where done_ turns later calls into no-ops.
 */
#include "game/mobs/projectile.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/physics/physics_world.h"
#include "engine/render/curves.h"
#include "engine/render/material.h"
#include "engine/scene/scene_tree.h"
#include "game/mobs/mob.h"
#include "game/mobs/mob_foe.h"
#include "game/mobs/mob_fx.h"
#include "game/vfx/fx_kit.h"
#include "game/vfx/one_shot_fx.h"

namespace virla {

// The bolt sits on no collision layer, and its mask leaves out the mobs' layer. Monitoring stays
// off until launch, so a bolt that is built but not launched meets no body.
Projectile::Projectile(std::string name) : Area3D(std::move(name)) {
    set_collision_layer(0);
    set_collision_mask(ALL_LAYERS & ~Mob::LAYER & ~8u);
    make_child<CollisionShape3D>("Shape", Shape3D::sphere(BODY_RADIUS));
    orb_mat_ = FxKit::shader_material(FxKit::ORB, {{"star", 1.0f}, {"spin", 6.0f}});
    auto orb = FxKit::quad(orb_mat_);
    orb->set_scale(glm::vec3(ORB_SIZE));
    orb_ = add_child(std::move(orb));
    auto trail = FxKit::sparks(22, static_cast<float>(TRAIL_LIFE), Color(1.0f), 0.16f);
    trail->system.gravity = glm::vec3(0.0f, 0.4f, 0.0f);
    trail->system.direction = glm::vec3(0.0f, 1.0f, 0.0f);
    trail->system.spread = 180.0f;
    trail->system.velocity_min = 0.1f;
    trail->system.velocity_max = 0.5f;
    trail_ = add_child(std::move(trail));
    set_monitoring(false);
    body_entered.connect(this, &Projectile::on_body_);
}

void Projectile::launch(const glm::vec3& from, const glm::vec3& to, int64_t damage, Mob* owner, float speed,
                        float reach, const Color& color) {
    set_global_position(from);
    glm::vec3 d = to - from;
    float len = glm::length(d);
    // A target closer than 1e-5 gives no usable direction, so the bolt flies along +Z instead of
    // dividing by zero. From (0,1,0) to (3,1,4) at speed 10, d has length 5 and the velocity is
    // (6,0,8).
    velocity_ = (len > 1e-5f ? d / len : glm::vec3(0.0f, 0.0f, 1.0f)) * speed;
    damage_ = damage;
    owner_ = owner;
    owner_raw_ = owner;
    reach_left_ = reach;
    speed_ = speed;
    color_ = color;
    orb_mat_->set_param("glow_color", color);
    orb_mat_->set_param("core_color", color_lerp(color, Color(1.0f), 0.55f));
    Color a = color_lightened(color, 0.4f);
    a.a = 0.9f;
    Color b = color;
    b.a = 0.0f;
    trail_->system.color_ramp = Gradient{{0.0f, a}, {1.0f, b}};
    trail_->set_emitting(true);
    set_monitoring(true);
    launched_ = true;
}

// Call it after launch: the tint comes from color_ and the heading from velocity_, and both are
// set there.
void Projectile::as_feather(float length) {
    orb_->mesh = FeatherBurst::feather_mesh();
    // Tinting a copy keeps this bolt's colour out of the shared feather material.
    auto m = std::make_shared<StandardMaterial>(*FeatherBurst::feather_material());
    m->albedo = color_lerp(color_, Color(1.0f), 0.45f);
    orb_->material_override = m;
    orb_->set_scale(glm::vec3(length / FeatherBurst::LENGTH));
    orb_->set_rotation(glm::vec3(0.0f, 1.5707963f, 0.0f));
    if (glm::length(velocity_) > 1e-5f) {
        glm::vec3 p = global_position();
        // look_at needs an up vector that is not parallel to the heading, so a nearly vertical
        // flight uses X instead of Y.
        glm::vec3 up = std::abs(glm::normalize(velocity_).y) > 0.99f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        look_at(p + velocity_, up);
    }
}

void Projectile::physics_process(double delta) {
    if (!launched_ || done_) return;
    flown_ += delta;
    set_global_position(global_position() + velocity_ * static_cast<float>(delta));
    reach_left_ -= speed_ * static_cast<float>(delta);
    if (remote_hits && tree()) {
        glm::vec3 me = global_position();
        for (Node* n : tree()->nodes_in_group("remote_players")) {
            auto* rp = dynamic_cast<Node3D*>(n);
            if (!rp) continue;
            // A remote player is tested as an upright cylinder of radius 0.5, reaching from 0.1
            // below its origin to 1.9 above it.
            glm::vec3 off = me - (rp->global_position() + glm::vec3(0.0f, REMOTE_CENTER, 0.0f));
            if (glm::length(glm::vec2(off.x, off.z)) < REMOTE_RADIUS && std::abs(off.y) < 1.0f) {
                if (!harmless) foe::hurt(rp, damage_, owner_.get());
                end_(true);
                return;
            }
        }
    }
    if (reach_left_ <= 0.0f) end_(false);
}

void Projectile::on_body_(PhysicsBody3D* body) {
    if (done_ || !body) return;
    // The raw pointer is compared and not dereferenced, since the owner may be gone by now; damage
    // takes the weak reference instead.
    if (body == owner_raw_ || dynamic_cast<Mob*>(body)) return;
    if (!harmless && foe::can_take_damage(body)) foe::hurt(body, damage_, owner_.get());
    end_(true);
}

void Projectile::end_(bool hit) {
    if (done_) return;
    done_ = true;
    hit_ = hit;
    WeakRef<Projectile> self(this);
    if (tree()) {
        // end_ can run inside the body_entered signal, so monitoring is switched off after the
        // physics step has finished with the overlap.
        tree()->call_deferred([self] {
            if (auto* p = self.get()) p->set_monitoring(false);
        });
    }
    orb_->hide();
    trail_->set_emitting(false);
    MobFx::impact(global_position(), color_, hit ? HIT_BURST : MISS_BURST);
    if (tree()) {
        // The node outlives its hidden orb by one trail lifetime, so sparks already emitted can
        // fade out.
        tree()->after(TRAIL_LIFE, this, [self] {
            if (auto* p = self.get()) p->queue_free();
        });
    } else {
        queue_free();
    }
}

}  // namespace virla
