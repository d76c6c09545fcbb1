/*
 * Flies the player's arrows and orbs, builds the arrow mesh and reports what they strike. A
 * projectile is reused: launch resets its state, physics_process steers, moves and tests for
 * contact, and strike_ calls the hit callback and spends a pierce. When range or pierces run out,
 * or the duel foe is hit, end_flight_ hides the body but leaves the trail, and tick finishes the
 * effect once that has faded. fading_ links these stages: negative in flight, zero or more
 * afterwards.
 */
#include "game/player/player_projectile.h"

#include <algorithm>
#include <cmath>
#include <random>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"
#include "game/mobs/mob.h"
#include "game/player/remote_peer.h"
#include "game/services/online.h"
#include "game/vfx/fx_kit.h"
#include "game/vfx/point_fx.h"
#include "game/services/ground_math.h"

namespace virla {

namespace {

using ground::flat;

// Every normal points up, which is enough here because the arrow's material is unshaded and takes
// its colour from the vertices.
void add_tri(Surface& s, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const Color& col) {
    for (const glm::vec3& p : {a, b, c}) {
        s.positions.push_back(p);
        s.colors.push_back(col);
        s.normals.push_back(glm::vec3(0.0f, 1.0f, 0.0f));
    }
}

// Emits four triangles, two for each side, so the quad has a face whichever way it is seen.
void add_quad(Surface& s, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
              const Color& col) {
    add_tri(s, a, b, c, col);
    add_tri(s, a, c, d, col);
    // The other winding too.
    add_tri(s, a, c, b, col);
    add_tri(s, a, d, c, col);
}

// The fixed seed repeats the same sequence on each run. It only picks the orb's spin direction.
std::mt19937& spin_rng() {
    static std::mt19937 gen(7u);
    return gen;
}

// Climbs from the given node to the nearest CombatFx. Returns null if there is none, and the
// callers then skip the impact burst.
CombatFx* pool_of(Node* n) {
    for (; n; n = n->parent())
        if (auto* p = dynamic_cast<CombatFx*>(n)) return p;
    return nullptr;
}

}  // namespace

const MeshPtr& PlayerProjectile::arrow_mesh() {
    static MeshPtr mesh = [] {
        Surface s;
        const Color shaft(0.62f, 0.42f, 0.24f, 1.0f), tip(0.92f, 0.95f, 1.0f, 1.0f), fin(0.75f, 1.0f, 0.92f, 1.0f);
        constexpr float PI = 3.14159265358979f;
        // Shaft: a three-sided prism.
        const float r = 0.016f;
        // Corners sit at 0, 120 and 240 degrees, and each side is two triangles.
        for (int i = 0; i < 3; ++i) {
            const float a0 = 2.0f * PI * i / 3.0f, a1 = 2.0f * PI * (i + 1) / 3.0f;
            const glm::vec3 p0(r * std::cos(a0), r * std::sin(a0), 0.0f), p1(r * std::cos(a1), r * std::sin(a1), 0.0f);
            const glm::vec3 back(0, 0, 0.42f), front(0, 0, -0.32f);
            add_tri(s, p0 + back, p1 + back, p1 + front, shaft);
            add_tri(s, p0 + back, p1 + front, p0 + front, shaft);
        }
        // Tip: a four-sided pyramid.
        const float tr = 0.045f;
        const glm::vec3 apex(0, 0, -0.48f);
        for (int i = 0; i < 4; ++i) {
            const float a0 = 2.0f * PI * i / 4.0f, a1 = 2.0f * PI * (i + 1) / 4.0f;
            add_tri(s, glm::vec3(tr * std::cos(a0), tr * std::sin(a0), -0.32f),
                    glm::vec3(tr * std::cos(a1), tr * std::sin(a1), -0.32f), apex, tip);
        }
        // Fletching: two crossed fins.
        for (int axis = 0; axis < 2; ++axis) {
            auto at = [axis](float off, float z) {
                return axis == 0 ? glm::vec3(off, 0.0f, z) : glm::vec3(0.0f, off, z);
            };
            for (float side : {1.0f, -1.0f})
                add_quad(s, at(0.0f, 0.26f), at(0.0f, 0.44f), at(0.05f * side, 0.46f), at(0.05f * side, 0.32f), fin);
        }
        auto m = StandardMaterial::make();
        m->unshaded = true;
        m->vertex_color_use_as_albedo = true;
        m->two_sided = true;
        m->no_fog = true;
        s.material = m;
        return Mesh::from_surface(std::move(s));
    }();
    return mesh;
}

// Builds both looks, arrow with streak and orb, plus the shared trail. launch then shows one and
// hides the other, so a reused projectile can change kind.
PlayerProjectile::PlayerProjectile() : PooledFx("PlayerProjectile") {
    auto arrow = std::make_unique<MeshInstance3D>("Arrow");
    arrow->mesh = arrow_mesh();
    arrow->cast_shadow = false;
    arrow_ = add_child(std::move(arrow));
    streak_mat_ = FxKit::shader_material(FxKit::STREAK);
    streak_ = add_child(FxKit::quad(streak_mat_));
    streak_->set_position(glm::vec3(0.0f, 0.0f, 0.45f));
    streak_->cast_shadow = false;
    orb_mat_ = FxKit::shader_material(FxKit::ORB);
    orb_ = add_child(FxKit::quad(orb_mat_));
    orb_->cast_shadow = false;
    trail_ = add_child(FxKit::sparks(18, static_cast<float>(TRAIL_LIFE), Color(1.0f), 0.16f));
    auto& s = trail_->system;
    s.gravity = glm::vec3(0.0f, 0.6f, 0.0f);
    s.direction = glm::vec3(0.0f, 1.0f, 0.0f);
    s.spread = 180.0f;
    s.velocity_min = 0.1f;
    s.velocity_max = 0.4f;
    trail_->set_emitting(false);
}

// Overwrites everything left by the previous flight. Range and pierces are the skill's values plus
// the caller's extras.
void PlayerProjectile::launch(Kind kind, const glm::vec3& from, const glm::vec3& direction, const SkillDef& skill,
                              Mob* target, const Color& color, Hit hit, int64_t extra_pierce, double extra_range) {
    kind_ = kind;
    color_ = color;
    speed_ = static_cast<float>(skill.speed);
    const float len = glm::length(direction);
    // A direction of almost no length falls back to -Z, avoiding a division by zero.
    velocity_ = (len > 1e-6f ? direction / len : glm::vec3(0.0f, 0.0f, -1.0f)) * speed_;
    range_ = skill.reach + extra_range;
    radius_ = static_cast<float>(skill.radius);
    homing_ = skill.homing;
    target_ = target;
    pierces_ = skill.pierce + extra_pierce;
    hit_list_.clear();
    hit_ = std::move(hit);
    // Cleared on every launch, so a caller that wants duel hits must set on_duel after this call.
    on_duel = nullptr;
    fading_ = -1.0;
    set_global_position(from);
    if (kind == Kind::ARROW) {
        arrow_->show();
        streak_->show();
        orb_->hide();
        const bool big = skill.pierce > 0;
        arrow_->set_scale(glm::vec3(big ? 1.9f : 1.4f));
        streak_->set_scale(big ? glm::vec3(0.26f, 1.0f, 3.6f) : glm::vec3(0.16f, 1.0f, 2.2f));
        streak_mat_->set_param("color", color);
    } else {
        arrow_->hide();
        streak_->hide();
        orb_->show();
        // The quad is four times the hit radius: radius 0.5 gives a scale of 2.0 and is also the
        // smallest that shows the star.
        orb_->set_scale(glm::vec3(4.0f * radius_));
        orb_mat_->set_param("glow_color", color);
        orb_mat_->set_param("star", radius_ >= 0.5f ? 1.0 : 0.0);
        orb_mat_->set_param("spin", std::uniform_int_distribution<int>(0, 1)(spin_rng()) ? 4.0 : -4.0);
    }
    trail_->system.amount = kind == Kind::ARROW ? 8 : 18;
    fx::set_ramp(trail_, Color(glm::vec3(fx::lightened(color, 0.4f)), 0.9f), Color(glm::vec3(color), 0.0f));
    trail_->restart();
    trail_->set_emitting(true);
    face_velocity_();
    reset_age();
    start();
    set_physics_process(true);  // the flight moves in the physics step
}

// Builds a basis whose -Z follows the velocity. With almost no velocity the old orientation stays.
void PlayerProjectile::face_velocity_() {
    const float len = glm::length(velocity_);
    if (len < 1e-6f) return;
    const glm::vec3 fwd = velocity_ / len;
    // Near vertical flight the usual up axis is almost parallel to the direction and the cross
    // product would vanish, so X is used instead.
    const glm::vec3 up = std::abs(fwd.y) >= 0.98f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 z = -fwd;
    const glm::vec3 x = glm::normalize(glm::cross(up, z));
    const glm::vec3 y = glm::cross(z, x);
    glm::mat4 m = global_transform();
    // Each new axis takes the length of the old column, which preserves the node's scale.
    m[0] = glm::vec4(x * glm::length(glm::vec3(m[0])), 0.0f);
    m[1] = glm::vec4(y * glm::length(glm::vec3(m[1])), 0.0f);
    m[2] = glm::vec4(z * glm::length(glm::vec3(m[2])), 0.0f);
    set_global_transform(m);
}

// One flight step: steer, move, keep above the floor height, turn the body, then test mobs, the
// duel foe and the range. Contact uses the new position, so the order matters.
void PlayerProjectile::physics_process(double delta) {
    if (!active || fading_ >= 0.0) return;
    const float dt = static_cast<float>(delta);
    // 1: homing
    Mob* t = target_.get();
    // A dead target is dropped and the shot flies straight on.
    if (t && t->is_dead()) {
        target_.reset();
        t = nullptr;
    }
    if (homing_ > 0.0 && t) {
        const glm::vec3 want = t->global_position() + glm::vec3(0.0f, AIM_HEIGHT, 0.0f) - global_position();
        const float wl = glm::length(want), vl = glm::length(velocity_);
        if (wl > 1e-6f && vl > 1e-6f) {
            const glm::vec3 a = velocity_ / vl, b = want / wl;
            const float angle = std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f));
            const glm::vec3 axis = glm::cross(a, b);
            // Skips a shot already on course, and one whose target is exactly behind, where no
            // rotation axis exists.
            if (angle >= 0.001f && glm::length(axis) > 1e-6f) {
                // homing_ is the turn limit in radians per second: 3.0 over a step of 1/60 s
                // allows 0.05 rad. Capping at the remaining angle prevents overshoot.
                const float turn = std::min(angle, static_cast<float>(homing_) * dt);
                const glm::mat4 rot = glm::rotate(glm::mat4(1.0f), turn, glm::normalize(axis));
                velocity_ = glm::normalize(glm::vec3(rot * glm::vec4(a, 0.0f))) * vl;
            }
        }
    }
    // 2: move
    glm::vec3 pos = global_position() + velocity_ * dt;
    // Range is spent by path length, so a curving shot uses it up faster than its distance from
    // the start suggests.
    range_ -= glm::length(velocity_) * dt;
    // 3: never below the lowest flight height while descending
    if (pos.y < MIN_HEIGHT && velocity_.y < 0.0f && glm::length(flat(velocity_)) > 1e-6f) {
        pos.y = MIN_HEIGHT;
        // The downward part is removed but the full speed is kept, so the shot skims along level.
        velocity_ = glm::normalize(flat(velocity_)) * glm::length(velocity_);
    }
    set_global_position(pos);
    // 4
    face_velocity_();
    // 5: mobs
    if (SceneTree* tree = this->tree()) {
        for (Node* n : tree->nodes_in_group("mobs")) {
            auto* m = dynamic_cast<Mob*>(n);
            if (!m || m->is_dead()) continue;
            bool seen = false;
            // Overlap lasts several steps, so a mob already struck is skipped for the rest of the
            // flight.
            for (const auto& h : hit_list_) seen = seen || h.get() == m;
            if (seen) continue;
            const glm::vec3 off = flat(m->global_position() - pos);
            // Measured on the ground plane, so height is ignored: radii of 0.5 and 0.25 touch when
            // the centres are under 0.75 apart.
            if (glm::length(off) < m->hit_radius + radius_) {
                // True means the flight is over. Otherwise the loop goes on, and a piercing shot
                // can strike several mobs in one step.
                if (strike_(m)) return;
            }
        }
    }
    // 6: the duel foe
    if (on_duel) {
        if (Node3D* foe = PeerLinks::foe()) {
            if (glm::length(flat(foe->global_position() - pos)) < PeerLinks::DUEL_BODY_RADIUS + radius_) {
                // Moved out and cleared before the call, so the foe is struck at most once per
                // flight. This hit ends the flight whatever pierces remain.
                DuelHit call = std::move(on_duel);
                on_duel = nullptr;
                if (CombatFx* pool = pool_of(parent())) pool->take<ImpactBurst>()->play(pos, color_, 1.0f);
                call(foe);
                end_flight_();
                return;
            }
        }
    }
    // 7
    if (range_ <= 0.0) end_flight_();
}

// Records the mob, runs the callback with its hit index (0 for the first) and returns whether the
// flight has ended.
bool PlayerProjectile::strike_(Mob* mob) {
    hit_list_.emplace_back(mob);
    const int index = static_cast<int>(hit_list_.size()) - 1;
    const glm::vec3 pos = global_position();
    // The burst sits 40% of the way from the mob to the shot, at flight height. It is worked out
    // before the callback, which may free the mob.
    glm::vec3 at = mob->global_position() + (pos - mob->global_position()) * 0.4f;
    at.y = pos.y;
    if (hit_) hit_(mob, index);
    if (CombatFx* pool = pool_of(parent()))
        pool->take<ImpactBurst>()->play(at, color_,
                                        kind_ == Kind::ARROW ? 1.0f : std::clamp(radius_ * 3.0f, 1.0f, 1.8f));
    // The callback itself may have stopped this projectile, so its state is checked before a
    // pierce is spent.
    if (!active || fading_ >= 0.0) return true;
    // With 2 pierces the shot passes through two mobs and ends on the third.
    if (pierces_ > 0) {
        --pierces_;
        return false;
    }
    end_flight_();
    return true;
}

// Stops new sparks but does not finish the effect, giving those already out TRAIL_LIFE seconds to
// fade.
void PlayerProjectile::end_flight_() {
    fading_ = TRAIL_LIFE;
    arrow_->hide();
    streak_->hide();
    orb_->hide();
    trail_->set_emitting(false);
}

void PlayerProjectile::tick(double delta) {
    if (fading_ < 0.0) return;
    fading_ -= delta;
    if (fading_ <= 0.0) {
        fading_ = 0.0;
        // The callbacks and weak references are released before finish, so an idle projectile
        // holds nothing from its last flight.
        hit_ = nullptr;
        on_duel = nullptr;
        target_.reset();
        hit_list_.clear();
        finish();
    }
}

}  // namespace virla
