// The mob's state machine and moods.
#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "core/rules/mood.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/anim/clip_player.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_tree.h"
#include "game/mobs/mob.h"
#include "game/mobs/mob_fx.h"
#include "game/mobs/nameplate.h"
#include "game/services/data_registry.h"
#include "game/services/ground_math.h"
#include "game/services/game_state.h"

namespace virla {

// Log phrases for rethink_, keyed by the state a mood leads to. A state without an entry logs an
// empty phrase.
const std::map<Mob::State, std::string> Mob::MOOD_NAMES = {
    {State::CHASE, "se anima y pelea"},
    {State::WARY, "duda"},
    {State::FLEE, "tiene miedo y huye"},
    {State::COWER, "acorralado, tiembla"},
};

namespace {

}  // namespace

// Asked several times per step, so the result of the dynamic_cast is kept in target_mob_ until the
// target changes. typed_target_ goes null when its node is freed, so a new node at a reused
// address is cast afresh. A target that isn't a Mob is valid as long as it is in the tree.
bool Mob::target_valid_() const {
    Node3D* n = target.get();
    if (!n || !n->is_inside_tree()) return false;
    // A live reference to the same address is the same object.
    if (typed_target_.get() != n) {
        typed_target_ = n;
        target_mob_ = dynamic_cast<Mob*>(n);
    }
    return !target_mob_ || !target_mob_->is_dead();
}

// Bosses fight regardless, and so does a mob when the config, the game state or its character is
// missing, or when max_hp would make the health division meaningless. The level gap is taken
// against the GameState character, whoever the target is: a level 5 mob facing level 8 passes -3.
std::string Mob::mood_now() {
    const ProgressionConfig* cfg = config();
    GameState* gs = GameState::instance;
    if (is_boss() || !cfg || !gs || !gs->character || max_hp <= 0) return Mood::FIGHT;
    int64_t allies = 0;
    if (pack && tree()) {
        glm::vec3 me = global_position();
        for (Node* n : tree()->group_members("mobs")) {
            auto* m = dynamic_cast<Mob*>(n);
            // Pack courage counts living mobs of the same mob_id within mood_pack_radius, leaving
            // out the mob itself.
            if (!m || m == this || m->is_dead() || m->mob_id != mob_id) continue;
            if (ground_distance(m->global_position(), me) <= cfg->mood_pack_radius) ++allies;
        }
    }
    return Mood::mob_mood(*cfg, level - gs->character->level, courage,
                          static_cast<double>(hp) / static_cast<double>(max_hp), flee_hp, allies, night);
}

// A frightened mob runs once. After that fled_ makes it cower, until set_state clears the flag on
// IDLE or RETURN.
Mob::State Mob::state_for_(const std::string& mood) const {
    if (mood == Mood::AFRAID) return fled_ ? State::COWER : State::FLEE;
    if (mood == Mood::WARY) return State::WARY;
    return State::CHASE;
}

// Steps straight away from the target, then pulls the point back inside 90% of the leash around
// home. With leash 20, home at x = 0, the mob at x = 16 and a step of 8, the raw point 24 becomes
// 18. Without a valid target the answer is home.
glm::vec3 Mob::flee_point() const {
    glm::vec3 me = global_position();
    if (!target_valid_()) return home;
    glm::vec3 away = ground::flat(me - target->global_position());
    float len = glm::length(away);
    // When both stand on the same spot there is no direction to normalize, so +Z is taken.
    away = len > 1e-4f ? away / len : glm::vec3(0.0f, 0.0f, 1.0f);
    glm::vec3 p = me + away * FLEE_STEP;
    glm::vec3 off = ground::flat(p - home);
    float max_off = 0.9f * leash_distance;
    if (glm::length(off) > max_off) off = glm::normalize(off) * max_off;
    p = glm::vec3(home.x + off.x, me.y, home.z + off.z);
    // Returning its own position means there is nowhere to run: the distance is then zero, which
    // cornered_ reads as trapped.
    if (is_safe(p, 1.0f)) return me;
    return p;
}

bool Mob::cornered_() const { return ground_distance(flee_point(), global_position()) <= CORNERED; }

// Restarts the state's clock, impact flag and clip speed even when next equals the current state,
// so callers that want to carry on undisturbed must not call it. Entering ATTACK also starts the
// wind-up through start_attack_.
void Mob::set_state(State next) {
    // Reset ahead of the switch because COWER and start_attack_ set a speed of their own there.
    anim_speed_ = 1.0;
    // behave_ shifts the model to make it tremble; leaving COWER puts it back at rest, or it would
    // stay off-centre.
    if (state == State::COWER && next != State::COWER && model_)
        model_->set_position(glm::vec3(0.0f, model_lift, 0.0f));
    state_time_ = 0.0;
    impact_done_ = false;
    if (next == State::IDLE || next == State::RETURN) fled_ = false;
    state = next;
    switch (next) {
        case State::IDLE:
        case State::WARY: play_role_("idle"); break;
        case State::FLEE:
            // The goal is picked once on entry. behave_ runs toward it without choosing again as
            // the target moves.
            flee_goal_ = flee_point();
            play_role_("run");
            break;
        case State::COWER:
            anim_speed_ = 1.5;
            play_role_("idle");
            break;
        case State::WANDER: play_role_("walk"); break;
        case State::CHASE:
        case State::RETURN: play_role_("run"); break;
        case State::ATTACK: start_attack_(); break;
        case State::HIT: play_role_("hit", true); break;
        case State::DEAD: play_role_("death", true); break;
    }
    // Comes after the switch so that it acts on the anim_speed_ the new state has chosen.
    apply_clip_speed_();
}

// Leaves velocity.y alone, which physics_process handles on its own.
void Mob::stop_() {
    velocity.x = 0.0f;
    velocity.z = 0.0f;
}

// Yaw 0 looks along +Z, hence atan2(x, z): a point due +X wants a quarter turn, about 1.57. Points
// closer than 0.1 are ignored, since their direction would jump with the smallest movement.
void Mob::face_(const glm::vec3& point, double delta) {
    glm::vec3 v = ground::flat(point - global_position());
    if (glm::length(v) < 0.1f) return;
    float want = std::atan2(v.x, v.z);
    const float yaw = ground::turn_yaw(rotation().y, want, 10.0, delta);
    // Once it has turned all the way the yaw stops changing: nothing to move then.
    const glm::vec3 turned(0.0f, yaw, 0.0f);
    if (turned != rotation()) set_rotation(turned);
}

// Sets the horizontal velocity and leaves the actual movement to physics_process. Returns true,
// with the mob stopped, on arrival or when no direction is left. The factor k scales the pace:
// speed 4 at k 0.5 gives 2.
bool Mob::move_to_(const glm::vec3& point, float speed, double k) {
    glm::vec3 me = global_position();
    agent_->set_target_position(point);
    // The agent has its new target by now, so is_navigation_finished answers for this point and
    // not for the previous one.
    if (ground_distance(point, me) <= ARRIVE_DISTANCE || agent_->is_navigation_finished()) {
        stop_();
        return true;
    }
    glm::vec3 dir = ground::flat(agent_->next_path_position() - me);
    float len = glm::length(dir);
    // The next path point can coincide with the mob's position; it then heads straight for the
    // goal.
    if (len < 1e-4f) dir = ground::flat(point - me), len = glm::length(dir);
    if (len < 1e-4f) {
        stop_();
        return true;
    }
    dir /= len;
    velocity.x = dir.x * speed * static_cast<float>(k);
    velocity.z = dir.z * speed * static_cast<float>(k);
    face_(me + dir, step_delta_);
    return false;
}

// Called from IDLE and WANDER. It may change the state, so both callers check the state again
// before going on. An infinite distance, used when there is no target, fails the radius test.
void Mob::sighting_(float d, bool target_safe) {
    if (!(d < detection_radius) || target_safe) return;
    std::string mood = mood_now();
    set_state(state_for_(mood));
    MobFx::alert(this, mood);
    if (mood != Mood::FIGHT)
        log::info(strf("[mood] %s Nv.%d te ve y %s",
                       {display_name, level, mood == Mood::WARY ? "duda" : "tiene miedo"}));
}

void Mob::rethink_() {
    bool valid = target_valid_();
    if (state != State::CHASE) {
        float d = valid ? ground_distance(target->global_position(), global_position())
                        : std::numeric_limits<float>::infinity();
        // Noticing takes less than detection_radius but losing takes 1.3 times as much: with
        // radius 10, seen under 10 and dropped beyond 13. The gap keeps a mob at the edge from
        // flipping back and forth. CHASE skips this block because behave_ applies its own leash
        // and target checks first.
        if (!valid || is_safe(target->global_position()) || d > 1.3f * detection_radius) {
            set_state(State::IDLE);
            return;
        }
    }
    State next = state_for_(mood_now());
    if (next == State::FLEE && state == State::COWER && cornered_()) return;
    // Entering the same state again would restart its clock and clip, and for FLEE choose a new
    // goal.
    if (next == state) return;
    auto it = MOOD_NAMES.find(next);
    log::info(strf("[mood] %s Nv.%d: %s", {display_name, level, it != MOOD_NAMES.end() ? it->second : ""}));
    set_state(next);
}

// At or below flee_hp the mob runs, unless it is already running or has nowhere to go: with
// flee_hp 0.25 and max_hp 200 that means 50 or less. Above it, the blow makes the mob fight back.
void Mob::scared_hit_() {
    bool cornered = cornered_();
    if (max_hp > 0 && static_cast<double>(hp) / static_cast<double>(max_hp) <= flee_hp) {
        if (state != State::FLEE && !cornered) set_state(State::FLEE);
        return;
    }
    // While this runs, CHASE skips its mood check; otherwise the next thought could send the mob
    // straight back into fear.
    counter_left_ = COUNTER_TIME;
    log::info(strf("[mood] %s Nv.%d, le pegaron: contraataca", {display_name, level}));
    set_state(State::CHASE);
}

// One step of the state machine. The attack and spell cooldowns and state_time_ run at k, so they
// stretch along with movement, while the counter-attack and mood timers run on plain delta.
void Mob::behave_(double delta) {
    const double k = k_();
    state_time_ += delta * k;
    attack_cd_ = std::max(0.0, attack_cd_ - delta * k);
    spell_cd_ = std::max(0.0, spell_cd_ - delta * k);
    counter_left_ = std::max(0.0, counter_left_ - delta);
    mood_timer_ -= delta;
    bool thinking = false;
    // Moods are weighed once every MOOD_EVERY, because mood_now may walk through the whole "mobs"
    // group.
    if (mood_timer_ <= 0.0) {
        thinking = true;
        mood_timer_ = MOOD_EVERY;
    }

    glm::vec3 me = global_position();
    bool valid = target_valid_();
    // Without a target the distance is infinite and target_safe is true, so range tests fail and
    // CHASE falls through to RETURN.
    glm::vec3 tpos = valid ? target->global_position() : me;
    float d = valid ? ground_distance(tpos, me) : std::numeric_limits<float>::infinity();
    bool target_safe = !valid || is_safe(tpos);
    bool far_home = ground_distance(me, home) > leash_distance;

    switch (state) {
        case State::IDLE: {
            sighting_(d, target_safe);
            // sighting_ may have started another state; stopping or starting to wander now would
            // undo it.
            if (state != State::IDLE) break;
            stop_();
            std::uniform_real_distribution<double> wait(2.0, 5.0);
            // The wait is drawn again on each step, so wandering can't start before 2 s, is
            // certain past 5 s and tends to come early: at 3 s each step already has one chance in
            // three.
            if (state_time_ > wait(rng_)) {
                std::uniform_real_distribution<float> u(-1.0f, 1.0f);
                float x = u(rng_), z = u(rng_);
                // x and z are drawn separately, so goals fill a square around home and a corner
                // lies about 1.41 times WANDER_RADIUS away.
                wander_goal_ = home + glm::vec3(x, 0.0f, z) * WANDER_RADIUS;
                set_state(State::WANDER);
            }
            break;
        }
        case State::WANDER:
            sighting_(d, target_safe);
            if (state != State::WANDER) break;
            if (move_to_(wander_goal_, 0.4f * move_speed, k) || state_time_ > WANDER_LIMIT) {
                stop_();
                set_state(State::IDLE);
            }
            break;
        case State::CHASE:
            // Checked ahead of mood and attack, so a mob beyond its leash turns back even with the
            // target in reach.
            if (far_home || target_safe || !valid) {
                set_state(State::RETURN);
            } else if (thinking && counter_left_ <= 0.0 && mood_now() != Mood::FIGHT) {
                rethink_();
            } else if (d <= attack_range) {
                // A ready attack goes before backing off. While the cooldown runs, a ranged mob
                // closer than 60% of preferred_distance retreats: with 10, that is under 6. Others
                // stand and keep facing the target.
                if (attack_cd_ <= 0.0) {
                    stop_();
                    set_state(State::ATTACK);
                } else if (ranged && d < 0.6f * preferred_distance) {
                    glm::vec3 away = ground::flat(me - tpos);
                    float len = glm::length(away);
                    away = len > 1e-4f ? away / len : glm::vec3(0.0f, 0.0f, 1.0f);
                    move_to_(me + away * BACK_OFF_STEP, move_speed, k);
                } else {
                    stop_();
                    face_(tpos, delta);
                }
            } else {
                move_to_(tpos, move_speed, k);
            }
            break;
        case State::ATTACK:
            stop_();
            if (!valid) {
                set_state(State::RETURN);
                break;
            }
            face_(tpos, delta);
            attack_step_();
            break;
        case State::RETURN:
            // RETURN doesn't look for targets. The time limit covers a mob that can't reach home:
            // it goes idle where it is, with full health just the same.
            if (move_to_(home, move_speed, k) || state_time_ > RETURN_LIMIT) {
                stop_();
                hp = max_hp;
                if (nameplate) nameplate->set_health(1.0f);
                set_state(State::IDLE);
            }
            break;
        case State::HIT:
            stop_();
            // Goes to CHASE without checking the target, because CHASE sends the mob home if there
            // is none.
            if (state_time_ >= HIT_STAGGER) set_state(State::CHASE);
            break;
        case State::WARY:
        case State::COWER:
            stop_();
            if (valid) face_(tpos, delta);
            if (state == State::COWER && model_) {
                float t = static_cast<float>(state_time_) * 6.2831853f * COWER_HZ;
                // The shake is an offset from the rest position, not from the last one, so it
                // can't build up. The 0.87 on one axis keeps the two waves out of step, which
                // stops the motion from being a plain circle.
                model_->set_position(glm::vec3(0.0f, model_lift, 0.0f) +
                                     glm::vec3(std::sin(t), 0.0f, std::cos(0.87f * t)) * COWER_SHAKE * fx_scale);
            }
            if (thinking) rethink_();
            break;
        case State::FLEE:
            if (move_to_(flee_goal_, move_speed, k) || state_time_ > FLEE_LIMIT) {
                stop_();
                // Set before the mob cowers, so that the next frightened mood keeps it cowering
                // instead of starting another run.
                fled_ = true;
                set_state(State::COWER);
            } else if (thinking) {
                rethink_();
            }
            break;
        case State::DEAD: stop_(); break;
    }
}

// Glides toward the last position and yaw from the network instead of thinking. The exponential
// share makes the pace independent of the step rate: with a rate of 10 and a delta of 0.1 it
// covers about 63% of the gap, the same as two steps of 0.05. Slows run out here; burns are not
// stepped.
void Mob::puppet_step_(double delta) {
    slow_step_(delta);
    net_seen += delta;
    if (!net_goal_) return;
    const glm::vec3 p = global_position();
    const float f = static_cast<float>(1.0 - std::exp(-NET_GLIDE * delta));
    set_global_position(p + (*net_goal_ - p) * f);
    glm::vec3 r = rotation();
    r.y = ground::turn_yaw(r.y, net_yaw_, NET_GLIDE, delta);
    set_rotation(r);
}

// Clip, flash and hold timers run for every mob. A puppet then follows the network and returns;
// others go through afflictions, behaviour, knock, gravity and finally the move. step_delta_ is
// stored first because move_to_ turns the mob with it.
void Mob::physics_process(double delta) {
    step_delta_ = delta;
    if (once_left_ > 0.0) {
        once_left_ -= delta;
        if (once_left_ <= 0.0) {
            once_left_ = 0.0;
            // Copied and cleared before the call, so that a follow-up set during play_role_
            // wouldn't be wiped afterwards.
            std::string next = once_then_;
            once_then_.clear();
            if (!next.empty()) play_role_(next, true);
        }
    }
    if (flash_left_ > 0.0) {
        flash_left_ -= delta;
        if (flash_left_ <= 0.0) {
            flashing_ = false;
            refresh_overlay_();
        }
    }
    if (hold_left_ > 0.0) {
        hold_left_ -= delta;
        if (hold_left_ <= 0.0) apply_clip_speed_();
    }
    if (puppet) {
        puppet_step_(delta);
        return;
    }
    afflictions_step_(delta);
    behave_(delta);

    // Comes after behave_ so that the knock overrides whatever velocity the state has chosen.
    if (knock_left_ > 0.0) {
        // The last step of a knock only covers what is left of it.
        float share = static_cast<float>(std::min(1.0, knock_left_ / delta));
        knock_left_ -= delta;
        velocity.x = knock_velocity_.x * share;
        velocity.z = knock_velocity_.z * share;
    }
    if (is_boss()) {
        boss_step_();
        velocity.y = 0.0f;
    } else if (!is_on_floor()) {
        velocity.y -= GRAVITY * static_cast<float>(delta);
    } else {
        velocity.y = 0.0f;
    }
    // A mob standing on the floor with nothing to move stays where it is.
    if (velocity != glm::vec3(0.0f) || !is_on_floor()) move_and_slide(delta);
    // Bosses get no gravity; a ray through their new position sets their height instead. The boss
    // itself and its target are excluded, so it can't be lifted onto either body. If the ray hits
    // nothing, the height stays as it was.
    if (is_boss() && tree()) {
        if (PhysicsWorld* w = PhysicsWorld::find(tree())) {
            RayQuery q;
            glm::vec3 p = global_position();
            q.from = p + glm::vec3(0.0f, FLOOR_PROBE, 0.0f);
            q.to = p - glm::vec3(0.0f, FLOOR_PROBE, 0.0f);
            q.collision_mask = SOLID_LAYER;
            q.exclude.push_back(this);
            if (auto* t = dynamic_cast<CollisionObject3D*>(target.get())) q.exclude.push_back(t);
            if (auto hit = w->intersect_ray(q)) set_global_position(glm::vec3(p.x, hit->position.y, p.z));
        }
    }
}

}  // namespace virla
