// The mob's blows, bolts and spells, and the slows, burns and pushes it takes.
#include <algorithm>

#include <glm/geometric.hpp>

#include "core/rules/formulas.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/scene/scene_tree.h"
#include "game/mobs/combat_text.h"
#include "game/mobs/mob.h"
#include "game/mobs/mob_foe.h"
#include "game/mobs/mob_fx.h"
#include "game/mobs/mob_net.h"
#include "game/mobs/nameplate.h"
#include "game/mobs/projectile.h"

namespace virla {

namespace {

// A target counts as alive while it is inside the tree. Only a Mob can also be ruled out for being
// dead; a node of another type, such as a player's body, passes without a health check.
bool alive_target_(const WeakRef<Node3D>& t) {
    Node3D* n = t.get();
    if (!n || !n->is_inside_tree()) return false;
    if (auto* m = dynamic_cast<Mob*>(n)) return !m->is_dead();
    return true;
}

}  // namespace

// Runs from set_state on entering ATTACK. The choice between spell and plain attack is made once
// here, and attack_step_ and land_blow_ keep to it even if the target leaves spell_range during
// the wind-up.
void Mob::start_attack_() {
    bool valid = alive_target_(target);
    casting_spell_ = !spell_name.empty() && spell_cd_ <= 0.0 && valid &&
                     ground_distance(target->global_position(), global_position()) <= spell_range;
    // Without a "cast" clip the attack clip plays instead, but casting_spell_ stays true and the
    // spell still goes out.
    attack_role_ = casting_spell_ && anims.count("cast") ? "cast" : "attack";
    play_role_(attack_role_, true);
    const double k = k_();
    if (cast_time > 0.0) {
        // Stretches the clip so its impact point falls on cast_time. With a 2 s clip, an IMPACT_AT
        // of 0.5 and a cast_time of 4, the speed is 2 * 0.5 / 4 = 0.25.
        anim_speed_ = role_length(attack_role_) * IMPACT_AT / cast_time;
        // state_time_ advances by delta * k, so cast_time lasts cast_time / k real seconds. The
        // test on k also keeps a zero out of the division.
        if (k > 0.0) MobFx::cast(this, cast_time / k, fx_color, casting_spell_);
    }
    if (telegraph && k > 0.0) MobFx::warn(this, attack_range, role_length("attack") * IMPACT_AT / k);
}

// Two phases on state_time_: wind-up until release, then the rest of the clip. With len 1,
// IMPACT_AT 0.4 and no cast_time the blow lands at 0.4 and the state ends at 1.0; with cast_time 2
// those become 2.0 and 2.6. impact_done_ limits each attack to one blow.
void Mob::attack_step_() {
    double len = role_length(attack_role_);
    double release = cast_time > 0.0 ? cast_time : len * IMPACT_AT;
    if (!impact_done_ && state_time_ >= release) {
        impact_done_ = true;
        anim_speed_ = 1.0;
        apply_clip_speed_();
        land_blow_();
        // Hurting a foe runs the foe's own code, which may put this mob in another state. Going on
        // would overwrite that state with CHASE.
        if (state != State::ATTACK) return;
    }
    if (state_time_ >= release + len * (1.0 - IMPACT_AT)) {
        attack_cd_ = attack_cooldown;
        set_state(State::CHASE);
    }
}

// Melee reach is measured again at the moment of impact, so a target that has stepped beyond
// attack_range + MELEE_SLACK takes nothing. Bolts and spells go out without a second range check.
void Mob::land_blow_() {
    if (!alive_target_(target)) return;
    Node3D* t = target.get();
    glm::vec3 tpos = t->global_position();
    if (ranged && casting_spell_) {
        cast_spell_();
    } else if (ranged) {
        glm::vec3 aim = tpos + glm::vec3(0.0f, SHOT_LIFT, 0.0f);
        // The bolt hangs under the mob's parent so that it doesn't inherit the mob's own movement;
        // a mob without a parent holds it itself.
        Node* holder = parent() ? parent() : this;
        auto* bolt = holder->add_child(std::make_unique<Projectile>());
        bolt->launch(cast_point(), aim, damage, this, projectile_speed, attack_range * 1.3f, fx_color);
        mob_net::send_shot(net_id, "shot", aim);
    } else if (foe::can_take_damage(t) && ground_distance(tpos, global_position()) <= attack_range + MELEE_SLACK) {
        foe::hurt(t, damage, this);
    }
}

// The spot is fixed at the moment of casting and the damage comes spell_delay later, so a target
// that walks out of spell_radius in time escapes. The target held at the cast is the one body this
// can hurt; others in the circle are not looked at.
void Mob::cast_spell_() {
    spell_cd_ = spell_cooldown;
    glm::vec3 spot = target->global_position();
    MobFx::warn_at(spot, spell_radius, spell_delay, fx_color);
    log::info(strf("[combat] %s lanza %s", {display_name, spell_name}));
    mob_net::send_shot(net_id, "spell", spot);
    if (!tree()) return;
    // Caster and victim can both be gone before the delay ends, so the callback holds weak
    // references. Without the caster nothing happens; without the victim the thorns still show.
    WeakRef<Node3D> victim = target;
    WeakRef<Mob> self(this);
    tree()->after(spell_delay, this, [self, victim, spot] {
        Mob* me = self.get();
        if (!me) return;
        MobFx::thorns(spot, me->spell_radius, me->fx_color);
        Node3D* v = victim.get();
        if (v && foe::can_take_damage(v) && ground_distance(v->global_position(), spot) <= me->spell_radius)
            foe::hurt(v, me->spell_damage, me);
    });
}

// A puppet sends the slow over the network and also applies it here, unlike a burn, which it just
// passes on. A tint with zero alpha is not sent.
void Mob::apply_slow(double mult, double seconds, const Color& tint) {
    if (is_dead()) return;
    if (puppet && tint.a > 0.0f) mob_net::send_mob_effect(net_id, "slow", mult, seconds, tint);
    // A lower mult is the stronger slow, and its tint wins: with 0.5 active, an incoming 0.7
    // leaves the tint alone. The comparison needs the old slow_, so it comes before the line that
    // replaces it.
    if (slow_.seconds <= 0.0 || mult <= slow_.mult) slow_tint_ = tint;
    slow_ = Formulas::combine_slow(slow_.seconds > 0.0 ? slow_.mult : 1.0, std::max(0.0, slow_.seconds), mult,
                                   seconds);
    apply_clip_speed_();
    refresh_overlay_();
}

void Mob::apply_burn(int64_t tick, double seconds, Node* source) {
    if (is_dead() || tick <= 0 || seconds <= 0.0) return;
    if (puppet) {
        mob_net::send_mob_effect(net_id, "burn", static_cast<double>(tick), seconds, Color(1.0f));
        return;
    }
    // A fresh burn waits a full BURN_INTERVAL for its first tick. One already running keeps its
    // countdown, so repeated hits can't keep postponing the damage.
    if (burn_.seconds <= 0.0) burn_next_ = BURN_INTERVAL;
    burn_ = Formulas::combine_burn(burn_.seconds > 0.0 ? burn_.tick : 0, std::max(0.0, burn_.seconds), tick, seconds);
    if (source) {
        burn_source_ = source;
        std::string who = foe::account_of(source);
        // The account is stored as text, so the kill can be credited after the source is gone. A
        // source without an account leaves the earlier name in place.
        if (!who.empty()) burn_killer_ = who;
    }
    refresh_overlay_();
}

// Turns a distance into a horizontal speed held for KNOCK_TIME. Direction (3, 9, 4) with 2 meters
// drops the height, has length 5 and gives a total shift of (1.2, 0, 1.6). A later push replaces
// the running one rather than adding to it.
void Mob::push(const glm::vec3& direction, float meters) {
    if (is_dead() || meters <= 0.0f || is_boss() || puppet) return;
    glm::vec3 d(direction.x, 0.0f, direction.z);
    float len = glm::length(d);
    if (len < 1e-5f) return;
    knock_velocity_ = d / len * meters / static_cast<float>(KNOCK_TIME);
    knock_left_ = KNOCK_TIME;
}

// Shared by simulated mobs and puppets. The strength stays constant until time runs out; slow_ is
// then reset before the clip speed and overlay are refreshed.
void Mob::slow_step_(double delta) {
    if (slow_.seconds <= 0.0) return;
    slow_.seconds -= delta;
    if (slow_.seconds <= 0.0) {
        slow_ = {};
        apply_clip_speed_();
        refresh_overlay_();
    }
}

void Mob::afflictions_step_(double delta) {
    slow_step_(delta);
    if (burn_.seconds > 0.0 && !is_dead()) {
        burn_next_ -= delta;
        if (burn_next_ <= 1e-9) {
            // Adding the interval instead of assigning it keeps the overshoot, so ticks don't
            // drift: with an interval of 1, a countdown of 0.01 and a delta of 0.05 give -0.04,
            // then 0.96. The 1e-9 margin above absorbs rounding.
            burn_next_ += BURN_INTERVAL;
            burn_.seconds -= BURN_INTERVAL;
            hp = std::max<int64_t>(0, hp - burn_.tick);
            if (nameplate && max_hp > 0) nameplate->set_health(static_cast<float>(hp) / static_cast<float>(max_hp));
            CombatText::tick(this, burn_.tick, BURN_COLOR);
            log::info(strf("[combat] %s Nv.%d se quema: %d", {display_name, level, burn_.tick}));
            if (hp <= 0) {
                // The kill is whoever lit the burn, else the last hitter's.
                killer_id = !burn_killer_.empty() ? burn_killer_ : last_hit_killer_;
                die_();
                return;
            }
            // A burning mob that was resting, wandering or going home turns on its target,
            // provided the target is still alive. Moods such as FLEE and COWER are left alone.
            if ((state == State::IDLE || state == State::WANDER || state == State::RETURN) && alive_target_(target))
                set_state(State::CHASE);
            if (burn_.seconds <= 1e-9) {
                burn_ = {};
                refresh_overlay_();
            }
        }
    }
}

}  // namespace virla
