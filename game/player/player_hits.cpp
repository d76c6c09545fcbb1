// The basic attack's impact, the hit of the local player on a mob, fury and the duel strikes.
#include <algorithm>
#include <cmath>

#include "core/defs/progression_config.h"
#include "core/rules/character_state.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/render/material.h"
#include "engine/render/nodes.h"
#include "engine/scene/scene_tree.h"
#include "game/mobs/combat_text.h"
#include "game/character/character_model.h"
#include "game/mobs/mob.h"
#include "game/player/player.h"
#include "game/player/remote_peer.h"
#include "game/player/player_combat.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/online.h"
#include "game/services/sfx.h"
#include "game/vfx/body_fx.h"
#include "game/vfx/fx_kit.h"
#include "game/vfx/one_shot_fx.h"
#include "game/vfx/point_fx.h"
#include "game/player/player_math.h"

namespace virla {

namespace {

using namespace player_math;

// The angle between two flat vectors (0 for a zero one).
}  // namespace

// Gives asin(bonus / distance), the angle the body's half-width covers from the attacker. A bonus
// of 0.5 at distance 1.0 adds asin(0.5), about 0.52 rad or 30 degrees. The floor of 0.01 and the
// clamp keep a zero distance or an overlapping body at no more than 90 degrees.
float PlayerCombat::widening(float reach_bonus, float distance) {
    return std::asin(std::clamp(reach_bonus / std::max(distance, 0.01f), 0.0f, 1.0f));
}

// Goes through hue, saturation and value, raises saturation by half (capped at 1) and dims value
// to 95%. FELL_COLOR (0.85, 0.62, 0.3) has saturation 0.65, becomes 0.97, and comes out near
// (0.81, 0.48, 0.02). Alpha is fixed at 1, and FxKit::ICE skips the maths.
Color PlayerCombat::slow_tint(const Color& c) {
    if (c == FxKit::ICE) return Mob::FROST_COLOR;
    const float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    const float v = mx, s = mx > 0.0f ? (mx - mn) / mx : 0.0f;
    float h = 0.0f;
    // A grey has no hue, so h stays 0 and the divisions by d are skipped.
    if (mx > mn) {
        const float d = mx - mn;
        if (mx == c.r)
            h = std::fmod((c.g - c.b) / d, 6.0f);
        else if (mx == c.g)
            h = (c.b - c.r) / d + 2.0f;
        else
            h = (c.r - c.g) / d + 4.0f;
        // fmod keeps the sign, so a red-led colour with more blue than green lands below 0: (1, 0,
        // 0.5) gives -0.5, wrapped to 5.5.
        if (h < 0.0f) h += 6.0f;
    }
    const float s2 = std::min(1.0f, s * 1.5f), v2 = v * 0.95f;
    const float cc = v2 * s2, x = cc * (1.0f - std::abs(std::fmod(h, 2.0f) - 1.0f)), m = v2 - cc;
    glm::vec3 rgb(0.0f);
    if (h < 1.0f) rgb = {cc, x, 0};
    else if (h < 2.0f) rgb = {x, cc, 0};
    else if (h < 3.0f) rgb = {0, cc, x};
    else if (h < 4.0f) rgb = {0, x, cc};
    else if (h < 5.0f) rgb = {x, 0, cc};
    else rgb = {cc, 0, x};
    return Color(rgb + glm::vec3(m), 1.0f);
}

// A projectile weapon only releases its shot here. A melee swing gathers the mobs in its shape,
// strikes them, tries the duel foe, then plays the arc.
void PlayerCombat::on_impact_() {
    const SkillDef* skill = skill_for_key(0);
    Player* p = player.get();
    CharacterModel* m = model_();
    const auto* cfg = cfg_();
    CharacterState* c = character_();
    if (!skill || !p || !m || !cfg || !c || !tree()) return;
    if (skill->type == "projectile") {
        release(*skill, *skill);
        return;
    }
    play_sound("swing");
    const glm::vec3 facing = p->forward();
    Mob* focus = p->attack_focus();
    const bool fell = m->weapon() == "axe" && m->last_in_combo() && c->slot_unlocked(*cfg, "fell");
    const float reach = static_cast<float>(skill->reach);
    const double mult = fell ? cfg->trait_fell_mult : 1.0;
    bool any = false;
    const glm::vec3 here = p->global_position();
    // Targets are gathered before any is struck and held weakly, so a mob freed by an earlier hit
    // reads as null in the second loop.
    std::vector<WeakRef<Mob>> hit;
    for (Node* n : tree()->nodes_in_group("mobs")) {
        auto* mob = dynamic_cast<Mob*>(n);
        if (!mob || mob->is_dead()) continue;
        const glm::vec3 off = flat(mob->global_position() - here);
        const float d = glm::length(off);
        // The mob's body extends both limits: with reach 2.0 and bonus 0.5 the cone ends at 2.5,
        // and at distance 1.0 its half-angle grows from 75 to about 105 degrees.
        const bool in_cone = d <= reach + mob->reach_bonus() &&
                             flat_angle(facing, off) <= MELEE_ANGLE + widening(mob->reach_bonus(), d);
        // The focused mob needs no angle check and gets 0.6 more distance, so reach 2.0 with bonus
        // 0.5 still hits it at 3.1.
        const bool is_focus = mob == focus && d <= reach + FOCUS_SLACK + mob->reach_bonus();
        if (in_cone || is_focus) hit.emplace_back(mob);
    }
    for (auto& ref : hit) {
        Mob* mob = ref.get();
        if (!mob || mob->is_dead()) continue;
        hit_mob(mob, mult, skill);
        any = true;
        // hit_mob may have killed or freed the mob, so the pointer is fetched again before the
        // slow and stun.
        mob = ref.get();
        if (fell && mob && !mob->is_dead()) {
            mob->apply_slow(cfg->trait_fell_slow, cfg->trait_fell_stun, slow_tint(FELL_COLOR));
            DizzyStars::spawn(mob, mob, mob->model_top + 0.15f, 0.35f * mob->fx_scale,
                              static_cast<float>(cfg->trait_fell_stun));
        }
    }
    // Runs before the duel strike sets its own result, so the shockwave needs a mob to have been
    // hit. With reach 2.0 it is centred 1.2 ahead.
    if (fell && any) {
        if (fx) fx->take<Shockwave>()->play(here + facing * reach * 0.6f, 1.4f, FELL_COLOR, 0.35f);
        shake_(0.35f);
    }
    if (duel_strike_(here, reach, *skill, 1.0, facing, MELEE_ANGLE)) any = true;
    // Flips on each melee impact, misses included, so successive arcs alternate between the two
    // tilts.
    slash_side_ = !slash_side_;
    if (fx)
        fx->take<SlashArc>()->play(m, _color_of(*skill), 2.3f, reach, 0.13f,
                                   (slash_side_ ? -22.0f : 18.0f) * static_cast<float>(M_PI) / 180.0f, 1.0f,
                                   slash_side_);
    if (any) m->hit_stop();
}

// Rolls the damage, reduces it by armour, applies the mob's own multiplier, and only then deals
// it. Slow, burn, life steal, the number on screen and the event all use that final figure.
void PlayerCombat::hit_mob(Mob* mob, double skill_mult, const SkillDef* skill) {
    CharacterState* c = character_();
    const auto* cfg = cfg_();
    if (!mob || !c || !cfg) return;
    const std::string tree_id = skill ? skill->tree : weapon_tree();
    const std::string attr = skill && !skill->scales.empty() ? skill->scales : Formulas::primary_attribute(tree_id);
    // The two rolls are drawn in separate statements because the evaluation order of call
    // arguments is not fixed. A replaced roll source therefore supplies the damage roll first and
    // the critical roll second.
    const double dmg_roll = roll();
    const double crit_roll = roll();
    const Formulas::Hit h = c->roll_damage(*cfg, skill_mult, dmg_roll, crit_roll, attr);
    int64_t damage = std::max<int64_t>(1, Formulas::damage_taken(*cfg, h.dmg, static_cast<double>(mob->armor), false));
    // The minimum of 1 is applied again because rounding can reach 0: damage 1 at multiplier 0.4
    // rounds to 0 and is raised to 1.
    if (mob->damage_taken_mult != 1.0)
        damage = std::max<int64_t>(1, std::llround(static_cast<double>(damage) * mob->damage_taken_mult));
    // Taken before the damage, since the mob may be gone afterwards. Later uses go through ref,
    // and the log falls back to "?" and level 0.
    WeakRef<Mob> ref(mob);
    Player* p = player.get();
    mob->take_damage(damage, p);
    add_fury_();
    mob = ref.get();
    if (skill && mob && !mob->is_dead()) {
        if (skill->slows()) mob->apply_slow(skill->slow_mult, skill->slow_seconds, slow_tint(_color_of(*skill)));
        if (skill->burns())
            mob->apply_burn(Formulas::burn_tick(damage, skill->burn_mult), static_cast<double>(skill->burn_seconds), p);
        // The talent's burn is separate from the skill's own, so one staff hit can apply both.
        // Each tick is derived from the final damage.
        const double talent_burn = c->talent_bonus(*cfg, "burn", "staff");
        if (skill->tree == "staff" && talent_burn > 0.0)
            mob->apply_burn(Formulas::burn_tick(damage, talent_burn), cfg->talent_burn_seconds, p);
    }
    const int64_t steal = c->life_steal_heal(*cfg, damage);
    if (steal > 0) heal_by_(steal);
    log::info(strf("[combat] %s Nv.%d recibe %d%s%s",
                   {ref.get() ? ref.get()->display_name : std::string("?"), ref.get() ? ref.get()->level : 0, damage,
                    std::string(h.crit ? " (crítico)" : ""),
                    steal > 0 ? strf(" · +%d de vida", {steal}) : std::string()}));
    CombatText::damage(ref.get(), damage, h.crit, false);
    // Listeners must accept a null mob, which is what ref yields when the hit freed it.
    if (EventBus::instance) EventBus::instance->damage_dealt.emit(ref.get(), damage, h.crit);
    if (h.crit) shake_(0.25f);
}

// Adds one stack up to the configured cap and writes the matching speed and steal into the buff.
// It does nothing until the fury slot is unlocked.
void PlayerCombat::add_fury_() {
    CharacterState* c = character_();
    const auto* cfg = cfg_();
    if (!c || !cfg || !c->slot_unlocked(*cfg, "fury")) return;
    // At least 1, so a configured 0 still gives a valid cap.
    const int64_t full = std::max<int64_t>(1, cfg->trait_fury_stacks);
    const int64_t before = fury;
    fury = std::min(full, fury + 1);
    c->add_buff(FURY_BUFF,
                {{"attack_speed", Formulas::fury_speed(*cfg, fury)}, {"life_steal", Formulas::fury_steal(*cfg, fury)}},
                cfg->trait_fury_decay);
    // add_buff keeps the larger values; a fresh stack count replaces them.
    auto& buff = c->buffs[FURY_BUFF];
    buff.stats["attack_speed"] = Formulas::fury_speed(*cfg, fury);
    buff.stats["life_steal"] = Formulas::fury_steal(*cfg, fury);
    // At the cap the buff above is still renewed, but speed, glow and shockwave are left alone.
    // With a cap of 5 the wave plays on going from 4 to 5, not on later hits.
    if (fury == before) return;
    if (CharacterModel* m = model_()) m->set_attack_speed(static_cast<float>(c->attack_speed(*cfg)));
    update_fury_glow_();
    if (fury == full) {
        if (Player* p = player.get(); p && fx) fx->take<Shockwave>()->play(p->global_position(), 2.2f, FURY_COLOR, 0.4f);
        log::info(strf("[combat] furia llena (%d cargas)", {fury}));
    }
}

// Shows the stack count as a rim overlay on the body, and must be called after fury changes.
void PlayerCombat::update_fury_glow_() {
    CharacterModel* m = model_();
    const auto* cfg = cfg_();
    MeshInstance3D* body = m ? m->body() : nullptr;
    if (!body || !cfg) return;
    if (fury <= 0) {
        // Only this glow is removed; an overlay set by something else stays.
        if (fury_glow_ && body->material_overlay == fury_glow_) body->material_overlay = nullptr;
        return;
    }
    if (!fury_glow_) {
        auto glow = FxKit::shader_material(FxKit::RIM);
        glow->set_param("fill", 0.04);
        glow->set_param("power", 2.5);
        fury_glow_ = glow;
    }
    const float full = static_cast<float>(std::max<int64_t>(1, cfg->trait_fury_stacks));
    Color col = FURY_COLOR;
    // Opacity runs from 0.25 up to 1: with a cap of 5, one stack gives 0.4 and five give 1.0.
    col.a = 0.25f + 0.75f * static_cast<float>(fury) / full;
    std::static_pointer_cast<ShaderMaterial>(fury_glow_)->set_param("color", col);
    body->material_overlay = fury_glow_;
}

// Tests the duel foe against a circle or cone and passes a match to duel_hit. Returns true when
// the foe was inside the shape.
bool PlayerCombat::duel_strike_(const glm::vec3& centre, float radius, const SkillDef& skill, double skill_mult,
                                const glm::vec3& facing, float half_angle) {
    if (!PeerLinks::fighting()) return false;
    RemotePeer* foe = PeerLinks::foe();
    if (!foe || foe->is_dead()) return false;
    const glm::vec3 off = flat(foe->global_position() - centre);
    const float d = glm::length(off);
    if (d > radius + PeerLinks::DUEL_BODY_RADIUS) return false;
    // A zero facing means a full circle. Within 0.5 the angle is skipped too, because the
    // direction to a foe that close is unreliable.
    if (glm::length(facing) > 0.0f && d > 0.5f && flat_angle(facing, off) > half_angle) return false;
    duel_hit(foe, &skill, skill_mult);
    return true;
}

// Rolls like hit_mob but applies no armour, slow or burn here. The roll is scaled by
// duel_damage_mult, so 40 at 0.25 sends 10, and never less than 1. Only the amount is sent; the
// foe's health is not changed here.
void PlayerCombat::duel_hit(Node3D* foe, const SkillDef* skill, double skill_mult) {
    CharacterState* c = character_();
    const auto* cfg = cfg_();
    if (!foe || !c || !cfg) return;
    const std::string attr = skill && !skill->scales.empty() ? skill->scales : Formulas::primary_attribute(weapon_tree());
    const double dmg_roll = roll();
    const double crit_roll = roll();
    const Formulas::Hit h = c->roll_damage(*cfg, skill_mult, dmg_roll, crit_roll, attr);
    const int64_t amount = std::max<int64_t>(1, std::llround(static_cast<double>(h.dmg) * cfg->duel_damage_mult));
    PeerLinks::send_hit(amount);
    CombatText::damage(foe, amount, h.crit, false);
    add_fury_();
    auto* remote = dynamic_cast<RemotePeer*>(foe);
    log::info(strf("[duel] golpe a %s: %d%s",
                   {remote ? remote->display_name : foe->name(), amount, std::string(h.crit ? " (crítico)" : "")}));
}

}  // namespace virla
