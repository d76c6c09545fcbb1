// Techniques on the skill keys: lookup, checks and costs, and every skill type.
#include <algorithm>
#include <cmath>

#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/rules/character_state.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/scene/scene_tree.h"
#include "game/mobs/combat_text.h"
#include "game/camera/game_camera.h"
#include "game/character/character_model.h"
#include "game/mobs/mob.h"
#include "game/player/player.h"
#include "game/player/remote_peer.h"
#include "game/player/player_combat.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "game/services/online.h"
#include "game/services/sfx.h"
#include "game/services/key_names.h"
#include "game/vfx/body_fx.h"
#include "game/vfx/fx_kit.h"
#include "game/player/player_projectile.h"
#include "game/vfx/point_fx.h"
#include "game/player/player_math.h"

namespace virla {

// Pairs each input action with its bar key. Key 0, the basic attack, is not listed here;
// locked_skill_for_key handles it apart and turns away anything outside 0 to 5.
const std::vector<std::pair<std::string, int>> PlayerCombat::SKILL_KEYS = {
    {"skill_1", 1}, {"skill_2", 2}, {"skill_3", 3}, {"skill_4", 4}, {"skill_5", 5}};

// Skill ids whose burst_ draws a BrambleBurst in place of the Shockwave and ImpactBurst pair.
// Membership changes the visuals only; radius and damage are the same for both.
const std::vector<std::string> PlayerCombat::BURST_THORNS = {"bramble_knot", "seed_arrow"};

// Fallback colours by weapon tree, used by _color_of when a skill id has no entry in SKILL_COLORS.
const std::map<std::string, Color> PlayerCombat::TREE_COLORS = {
    {"blade", FxKit::WARM_WHITE}, {"bow", FxKit::WARM_WHITE}, {"staff", FxKit::MINT}, {"axe", FxKit::EMBER}};

// Animation for each skill id. An id left out still casts, since use_skill plays "power_up" for
// it, so a new skill needs a row only if it wants another movement.
const std::map<std::string, std::string> PlayerCombat::SKILL_ACTIONS = {
    {"whirl_slash", "whirl"},      {"dash_strike", "dash_strike"},   {"multi_shot", "bow_volley"},
    {"piercing_arrow", "bow_power"}, {"astral_bolt", "cast_bolt"},   {"frost_nova", "cast_nova"},
    {"roof_drop", "roof_drop"},    {"ember_cross", "cross_slash"},   {"cat_leap", "back_roll"},
    {"ember_arrow", "bow_power"},  {"light_seeds", "cast_seeds"},    {"bramble_knot", "cast_bolt"},
    {"rumble_roar", "power_up"},   {"mist_edge", "dash_strike"},     {"kestrel_eye", "bow_power"},
    {"seed_arrow", "bow_power"},   {"moon_lance", "cast_bolt"},      {"hearth_heart", "cast_bolt"},
    {"lunar_blessing", "bless"},   {"moon_mend", "heal"},            {"serene_spring", "bless_all"},
    {"light_veil", "bless"},       {"dawn_spear", "cast_bolt"},      {"halo_burst", "cast_nova"},
    {"star_rain", "cast_bolt"},    {"arcane_focus", "bless"},        {"steel_whirl", "whirl"},
    {"thunder_thrust", "dash_strike"}, {"war_cry", "power_up"},      {"shield_bash", "dash_strike"},
    {"anvil_voice", "power_up"},   {"shield_charge", "dash_strike"}, {"firefly_swarm", "bow_volley"},
    {"tailwind", "bless_all"},     {"twin_arrow", "bow_power"},      {"wild_roar", "power_up"},
    {"bear_paw", "cross_slash"},   {"lick_wounds", "heal"},          {"timber_spin", "axe_spin"},
    {"split_strike", "axe_leap"},  {"trunk_fall", "axe_chop"},       {"lumber_cry", "axe_cry"},
    {"root_breaker", "axe_kick"},  {"wild_spin", "axe_spin_low"},    {"blood_frenzy", "axe_thump"},
    {"bear_rush", "dash_strike"}};

// Colours by skill id, which win over the tree colour. Skills such as whirl_slash have no row and
// take the colour of their tree.
const std::map<std::string, Color> PlayerCombat::SKILL_COLORS = {
    {"multi_shot", FxKit::GOLD},       {"piercing_arrow", FxKit::MINT},   {"astral_bolt", FxKit::ASTRAL},
    {"frost_nova", FxKit::ICE},        {"roof_drop", FxKit::EARTH},       {"ember_cross", FxKit::EMBER},
    {"cat_leap", FxKit::MINT},         {"ember_arrow", FxKit::EMBER},     {"light_seeds", FxKit::SEED},
    {"bramble_knot", FxKit::BRAMBLE},  {"rumble_roar", FxKit::EMBER},     {"mist_edge", FxKit::ASTRAL},
    {"kestrel_eye", FxKit::GOLD},      {"seed_arrow", FxKit::BRAMBLE},    {"moon_lance", FxKit::ICE},
    {"hearth_heart", FxKit::EMBER},    {"lunar_blessing", FxKit::GOLD},   {"moon_mend", PlayerCombat::HEAL_COLOR},
    {"serene_spring", PlayerCombat::HEAL_COLOR}, {"light_veil", FxKit::ICE}, {"dawn_spear", FxKit::GOLD},
    {"halo_burst", FxKit::SEED},       {"star_rain", FxKit::ASTRAL},      {"arcane_focus", FxKit::ASTRAL},
    {"steel_whirl", FxKit::WARM_WHITE}, {"thunder_thrust", FxKit::ICE},   {"war_cry", FxKit::EMBER},
    {"shield_bash", FxKit::GOLD},      {"anvil_voice", FxKit::GOLD},      {"shield_charge", FxKit::WARM_WHITE},
    {"firefly_swarm", FxKit::SEED},    {"tailwind", FxKit::MINT},         {"twin_arrow", FxKit::MINT},
    {"wild_roar", FxKit::EMBER},       {"bear_paw", FxKit::EARTH},        {"lick_wounds", PlayerCombat::HEAL_COLOR},
    {"timber_spin", FxKit::WARM_WHITE}, {"split_strike", FxKit::EARTH},   {"trunk_fall", FxKit::EARTH},
    {"lumber_cry", FxKit::EMBER},      {"root_breaker", FxKit::EARTH},    {"wild_spin", FxKit::EMBER},
    {"blood_frenzy", FxKit::HOSTILE},  {"bear_rush", FxKit::EMBER}};

namespace {

using namespace player_math;

// Skill angles and spreads are stored in degrees while the trigonometry here takes radians;
// multiply by this once at the point of use.
constexpr float DEG = 3.14159265358979f / 180.0f;

// Live mobs of the group, as weak references (a hit may free one).
std::vector<WeakRef<Mob>> live_mobs(SceneTree* tree) {
    // The list is built before anyone is struck, so a hit that changes the group cannot disturb
    // the walk. Callers still have to test each reference again, because an earlier hit in the
    // same loop may kill or free a later mob. A null tree gives an empty list.
    std::vector<WeakRef<Mob>> out;
    if (!tree) return out;
    for (Node* n : tree->nodes_in_group("mobs"))
        if (auto* m = dynamic_cast<Mob*>(n); m && !m->is_dead()) out.emplace_back(m);
    return out;
}

}  // namespace

// Looks up the skill's own colour first, then its tree's, and ends with warm white, so there is a
// result for any id or tree.
Color PlayerCombat::_color_of(const SkillDef& skill) {
    if (auto it = SKILL_COLORS.find(skill.id); it != SKILL_COLORS.end()) return it->second;
    if (auto it = TREE_COLORS.find(skill.tree); it != TREE_COLORS.end()) return it->second;
    return FxKit::WARM_WHITE;
}

// Finds what sits on a key for the weapon tree in hand, whether or not the character has learned
// it; skill_for_key adds that test. The result is a plain pointer without ownership, and delayed
// casts keep it, so the definition has to outlive them.
const SkillDef* PlayerCombat::locked_skill_for_key(int key) const {
    const CharacterState* c = character_();
    const GameData* data = data_();
    if (!data) return nullptr;
    const std::string tree_id = weapon_tree();
    if (key == 0) {
        auto s = SkillDef::find(data->skills, tree_id, 0);
        return s.get();
    }
    // The basic attack was answered above on purpose: it needs no character state, whereas the bar
    // keys are read from the character.
    if (!c || key < 1 || key > 5) return nullptr;
    const std::string id = c->bar_skill(tree_id, key, data->skills);
    if (id.empty()) return nullptr;
    return data->skills.get(id).get();
}

// Same lookup as locked_skill_for_key, but a skill that is not basic comes back only if the
// character knows it. Basic attacks pass even when there is no character or config.
const SkillDef* PlayerCombat::skill_for_key(int key) const {
    const SkillDef* s = locked_skill_for_key(key);
    const CharacterState* c = character_();
    const auto* cfg = cfg_();
    if (!s) return nullptr;
    if (s->is_basic()) return s;
    if (!c || !cfg || !c->knows_skill(*cfg, s->id)) return nullptr;
    return s;
}

// Reach of the current weapon's basic attack; DEFAULT_REACH stands in when the tree has none.
float PlayerCombat::attack_reach() const {
    const SkillDef* s = skill_for_key(0);
    return s ? static_cast<float>(s->reach) : DEFAULT_REACH;
}

// A key press ends in one of three ways: the known skill is used, an unlearned skill on the key is
// named with a hint, or the key is reported as free.
void PlayerCombat::skill_key_(int key) {
    if (const SkillDef* s = skill_for_key(key)) {
        use_skill(s);
        return;
    }
    // Getting here means skill_for_key gave nothing, so a hit from the looser lookup is a skill
    // that is on the bar but cannot be used yet.
    if (const SkillDef* locked = locked_skill_for_key(key)) {
        say(strf(I18n::t("%s se aprende con el juramento de la virla (%s)"),
                 {I18n::t(locked->name), KeyNames::of("talent_window", "T")}));
        play_sound("error");
        return;
    }
    say(strf(I18n::t("Tecla %d libre: las técnicas se eligen con %s"),
             {static_cast<int64_t>(key), KeyNames::of("toggle_skills", "H")}));
}

// Runs every refusal before anything is spent, then pays mana and cooldown, starts the animation
// and hands over to the helper for the skill type. Most effects land later, after hit_delay; the
// price is paid at the key press, so dying in between does not give it back.
void PlayerCombat::use_skill(const SkillDef* skill) {
    Player* p = player.get();
    CharacterModel* m = model_();
    // This refusal is silent, unlike the ones below: pressing keys during a running action is
    // normal play and should not flood the player with messages.
    if (!skill || !p || !alive_() || (m && m->is_in_action())) return;
    // Only support skills work in a safe zone. The test stands before the mana and cooldown lines
    // so a refused attack costs nothing.
    if (p->in_safe_zone() && !skill->is_support()) {
        say(I18n::t("En la aldea no se pelea"));
        return;
    }
    // A skill without an entry has not been used yet and counts as ready, as does one whose
    // remaining time is zero or less.
    if (auto it = cooldowns.find(skill->id); it != cooldowns.end() && it->second > 0.0) {
        say(strf(I18n::t("La técnica %s todavía no está lista"), {I18n::t(skill->name)}));
        play_sound("error");
        return;
    }
    // Having exactly the cost is enough: with 20 mana a skill costing 20 goes through and leaves
    // 0.
    if (mp < skill->mana_cost) {
        say(I18n::t("No alcanza el maná"));
        play_sound("error");
        return;
    }
    mp -= skill->mana_cost;
    mana_changed.emit(mp, mp_max());
    cooldowns[skill->id] = skill->cooldown;
    // Aiming comes before the type branches because they read the player's facing, aim direction
    // or aim point, some of them immediately.
    p->aim_at_focus();
    const auto act = SKILL_ACTIONS.find(skill->id);
    if (m) m->play_action(act == SKILL_ACTIONS.end() ? "power_up" : act->second);
    if (EventBus::instance) EventBus::instance->skill_used.emit(skill->id);
    // The seal must follow play_action, since its duration is read from the action just started.
    // The floor of 0.1 keeps it from getting a zero length.
    if (skill->tree == "staff" && fx && m)
        fx->take<MagicSeal>()->play(p, _color_of(*skill), static_cast<float>(std::max(m->action_seconds(), 0.1)),
                                    skill->type == "area" ? 1.4f : 1.1f);
    // The type string picks the helper. A new type needs its own branch here; without one the cost
    // and animation happen but nothing else follows.
    const std::string& type = skill->type;
    if (type == "area") {
        cast_area_(*skill);
    } else if (type == "dash") {
        cast_dash_(*skill);
    } else if (type == "projectile") {
        // An ordinary projectile skill serves as both arguments of release: it gives the damage
        // and also the flight shape. The pointer is copied into the callback, as the reference
        // parameter ends with this call.
        const SkillDef* s = skill;
        after_(skill->hit_delay, [this, s] {
            if (alive_()) release(*s, *s);
        });
    } else if (type == "leap") {
        cast_leap_(*skill);
    } else if (type == "buff" || type == "heal") {
        cast_support_(*skill);
    }
}

// --- Area ---

void PlayerCombat::cast_area_(const SkillDef& skill) {
    // Splits an area skill into visuals that start now and a blow that lands after hit_delay. The
    // damage for every variant goes through area_hit_, so the branches here only choose what is
    // drawn.
    Player* p = player.get();
    CharacterModel* m = model_();
    // An angle of 360 or more means a full circle; anything smaller is a cone in front of the
    // player.
    const bool cone = skill.angle < 360.0;
    const Color color = _color_of(skill);
    // Burning cones get two crossing arcs that time themselves against the blow, so they have to
    // be started now and not inside the delayed callback.
    if (skill.burns() && cone) {
        cross_slash_(skill);
    } else if (m && fx && (skill.id == "whirl_slash" || (!cone && (skill.tree == "blade" || skill.tree == "axe")))) {
        // The sweep is given hit_delay as its time so that it builds up to the blow. It is for
        // whirl_slash and for full circles of the blade and axe trees.
        fx->take<MoonSlash>()->play(m, static_cast<float>(skill.radius), static_cast<float>(skill.hit_delay));
    }
    (void)p;
    const SkillDef* s = &skill;
    after_(skill.hit_delay, [this, s, cone, color] {
        if (!alive_()) return;
        // Burning cones are left out because cross_slash_ has already drawn their arcs; the other
        // cones get a single arc at the moment of the hit.
        if (cone && !s->burns())
            if (CharacterModel* model = model_(); model && fx)
                fx->take<SlashArc>()->play(model, color, static_cast<float>(s->angle) * DEG,
                                           static_cast<float>(s->radius), 0.15f);
        area_hit_(*s);
    });
}

// Draws two mirrored arcs, at +45 and -45 degrees, and plays their swings. It deals no damage:
// cast_area_ schedules that separately.
void PlayerCombat::cross_slash_(const SkillDef& skill) {
    const SkillDef* s = &skill;
    const Color color = _color_of(skill);
    // Counts back from the blow so the second arc ends with it. With a hit_delay of 0.40 the first
    // arc starts at 0.21 and the second at 0.27, leaving 0.13 for it to run. Delays under 0.19
    // start the first arc at once.
    const double first = std::max(0.0, skill.hit_delay - 0.13 - 0.06);
    after_(first, [this, s, color] {
        CharacterModel* m = model_();
        if (!m || !fx) return;
        fx->take<SlashArc>()->play(m, color, static_cast<float>(s->angle) * DEG, static_cast<float>(s->radius), 0.13f,
                                   45.0f * DEG, 1.0f);
        play_sound("swing");
        after_(0.06, [this, s, color] {
            // The model is fetched again because this runs a little later and the one seen by the
            // outer callback may be gone.
            CharacterModel* m2 = model_();
            if (!m2 || !fx) return;
            fx->take<SlashArc>()->play(m2, fx::lightened(color, 0.3f), static_cast<float>(s->angle) * DEG,
                                       static_cast<float>(s->radius), 0.13f, -45.0f * DEG, 1.15f, true);
            play_sound("swing");
        });
    });
}

// Strikes the live mobs around the player once, at the position and facing held when the blow
// lands, not when the key was pressed. The duel foe is tested with the same shape.
void PlayerCombat::area_hit_(const SkillDef& skill) {
    Player* p = player.get();
    if (!p) return;
    const bool cone = skill.angle < 360.0;
    // Half the opening, since the angle is measured from the centre line to either side: a 90
    // degree skill reaches 45 degrees left and right, about 0.785 radians.
    const float half = static_cast<float>(skill.angle) * 0.5f * DEG;
    const glm::vec3 here = p->global_position();
    const glm::vec3 facing = p->forward();
    const float radius = static_cast<float>(skill.radius);
    bool any = false;
    for (auto& ref : live_mobs(tree())) {
        Mob* mob = ref.get();
        if (!mob || mob->is_dead()) continue;
        const glm::vec3 off = flat(mob->global_position() - here);
        const float d = glm::length(off);
        // Large mobs are reached sooner: with a radius of 3 and a reach bonus of 0.5, a mob is
        // struck up to 3.5 away.
        if (d > radius + mob->reach_bonus()) continue;
        // Within 0.5 the cone is ignored, because the direction to a mob nearly on top of the
        // player means little and would make point-blank hits fail at random. Farther out the cone
        // is widened by the mob's reach bonus at that distance.
        if (cone && d > 0.5f && flat_angle(facing, off) > half + widening(mob->reach_bonus(), d)) continue;
        hit_mob(mob, skill.skill_mult, &skill);
        any = true;
    }
    // A full circle is passed as a zero facing with a half angle of pi; a cone passes its real
    // facing and half angle.
    if (duel_strike_(here, radius, skill, skill.skill_mult, cone ? facing : glm::vec3(0.0f),
                     cone ? half : static_cast<float>(M_PI)))
        any = true;
    // Only the ring and the sound are made here. The loop above has already run, and no slow is
    // applied by this block.
    if (skill.slows()) {
        if (fx) fx->take<Shockwave>()->play(here, radius, _color_of(skill), 0.55f, 1.0f);
        play_sound("nova");
    }
    shake_(0.3f);
    // The shake comes with every blow, but the short freeze is kept for one that struck a mob or
    // the duel foe.
    if (any)
        if (CharacterModel* m = model_()) m->hit_stop();
}

// --- Dash ---

void PlayerCombat::cast_dash_(const SkillDef& skill) {
    // A forward dash strikes mobs through a callback as the player moves. A backward dash passes
    // no such callback; instead it may slow mobs in front of the starting point and fire a shot
    // after a delay.
    Player* p = player.get();
    if (!p) return;
    const glm::vec3 aim = p->aim_direction();
    const float reach = static_cast<float>(skill.reach);
    const float seconds = static_cast<float>(skill.dash_seconds);
    const Color color = _color_of(skill);
    const SkillDef* s = &skill;
    if (!skill.dash_back) {
        // The callback is handed to the player and may be called after this object is gone, so it
        // holds a weak reference and does nothing once that is empty.
        WeakRef<PlayerCombat> self(this);
        const glm::vec3 dir = aim;
        p->dash(dir, reach, seconds, skill.dash_invulnerable,
                [self, s, dir, color](Mob* mob) {
                    PlayerCombat* c = self.get();
                    if (!c || !mob) return;
                    Player* pl = c->player.get();
                    // hit_mob may free the mob. The weak reference is taken before the hit and
                    // read again after it, so the burst and push below work only on a mob that
                    // still exists.
                    WeakRef<Mob> ref(mob);
                    c->hit_mob(mob, s->skill_mult, s);
                    mob = ref.get();
                    if (!mob) return;
                    if (c->fx) c->fx->take<ImpactBurst>()->play(mob->global_position() + glm::vec3(0, 0.8f, 0), color, 1.6f);
                    if (s->dash_push > 0.0 && !mob->is_boss() && pl) {
                        // A vector at right angles to the dash, flipped towards the side the mob
                        // stands on. Dashing along (0, 0, -1) gives (1, 0, 0); a mob 2 to the left
                        // has a dot product of -2 and is pushed along (-1, 0, 0).
                        glm::vec3 side(-dir.z, 0.0f, dir.x);
                        if (glm::dot(flat(mob->global_position() - pl->global_position()), side) < 0.0f) side = -side;
                        // Mostly sideways with a little forward carry. A dash_push of 2 with the
                        // vectors above gives (2, 0, -0.35), sent as a unit direction and a length
                        // of about 2.03. The length test avoids dividing by zero.
                        const glm::vec3 push = side * static_cast<float>(s->dash_push) + dir * 0.35f;
                        const float len = glm::length(push);
                        if (len > 1e-6f) mob->push(push / len, len);
                    }
                },
                skill.dash_through);
        if (fx) fx->take<WindDash>()->play(p, dir, reach, seconds);
        return;
    }
    // Saved before the dash moves the player, so the gust below stays centred on where the leap
    // back began.
    const glm::vec3 start = p->global_position();
    p->dash(-aim, reach, seconds, skill.dash_invulnerable, nullptr, false, aim);
    if (fx) fx->take<WindDash>()->play(p, -aim, reach, seconds);
    // The gust acts at once, without waiting for hit_delay, and slows without dealing damage.
    if (skill.slows()) {
        const float radius = static_cast<float>(skill.radius);
        if (fx) fx->take<Shockwave>()->play(start + aim * radius * 0.45f, radius * 0.55f, color, 0.45f);
        for (auto& ref : live_mobs(tree())) {
            Mob* mob = ref.get();
            if (!mob) continue;
            const glm::vec3 off = flat(mob->global_position() - start);
            const float d = glm::length(off);
            if (d > radius + mob->reach_bonus()) continue;
            // Mobs closer than 0.5 are slowed whatever their direction; the others must lie within
            // GUST_ANGLE of the aim, widened for their size.
            if (d < 0.5f || flat_angle(aim, off) <= GUST_ANGLE + widening(mob->reach_bonus(), d))
                mob->apply_slow(skill.slow_mult, skill.slow_seconds, slow_tint(color));
        }
    }
    if (skill.dash_shot) {
        after_(skill.hit_delay, [this, s] {
            if (!alive_()) return;
            // Looked up when the delay ends, so the weapon held at that moment decides. Its basic
            // attack gives the shot's form while the dash skill gives the damage; a weapon whose
            // basic is not a projectile fires nothing.
            const SkillDef* basic = locked_skill_for_key(0);
            if (basic && basic->type == "projectile") release(*s, *basic);
        });
    }
}

// --- Projectiles ---

void PlayerCombat::release(const SkillDef& skill, const SkillDef& shape) {
    // Takes two definitions: skill sets damage, colour and kind, shape sets count, spread, homing
    // and what launch reads. They are the same for normal shots and differ for the shot after a
    // dash.
    Player* p = player.get();
    CharacterState* c = character_();
    const auto* cfg = cfg_();
    if (!p || !fx) return;
    const glm::vec3 facing = p->forward();
    const glm::vec3 start = p->global_position() + glm::vec3(0.0f, SHOT_HEIGHT, 0.0f) + facing * SHOT_AHEAD;
    glm::vec3 aim = facing;
    Mob* focus = p->attack_focus();
    if (focus) {
        // Aims from the muzzle at the focused mob's AIM_HEIGHT, so the shot may tilt up or down.
        // If the two points almost coincide the facing is kept, because normalizing a zero vector
        // gives no usable direction.
        const glm::vec3 to = focus->global_position() + glm::vec3(0.0f, PlayerProjectile::AIM_HEIGHT, 0.0f) - start;
        if (glm::length(to) > 1e-4f) aim = glm::normalize(to);
    }
    const bool arrow = skill.tree == "bow";
    const Color color = _color_of(skill);
    if (!arrow && skill.is_basic()) fx->take<MagicSeal>()->play(p, color, 0.3f, 0.8f);
    // A count of zero or less still fires one shot.
    const int64_t count = std::max<int64_t>(1, shape.count);
    // Talent bonuses for pierce and reach apply to arrows only. The pierce bonus is rounded to the
    // nearest whole number, so 1.6 adds 2.
    const int64_t extra_pierce = arrow && c && cfg ? std::llround(c->talent_bonus(*cfg, "pierce", "bow")) : 0;
    const double extra_range = arrow && c && cfg ? c->talent_bonus(*cfg, "reach", "bow") : 0.0;
    const SkillDef* s = &skill;
    WeakRef<PlayerCombat> self(this);
    for (int64_t i = 0; i < count; ++i) {
        // Spreads the shots evenly across the fan: 3 shots over 30 degrees leave at -15, 0 and 15.
        // A single shot is handled apart, since count - 1 would be a division by zero.
        const double angle =
            count == 1 ? 0.0 : -shape.spread / 2.0 + shape.spread * static_cast<double>(i) / static_cast<double>(count - 1);
        const float a = static_cast<float>(angle) * DEG;
        // Turns the aim about the vertical axis and leaves y alone, so every shot in the fan
        // climbs or falls at the same slope.
        const glm::vec3 dir(aim.x * std::cos(a) + aim.z * std::sin(a), aim.y, -aim.x * std::sin(a) + aim.z * std::cos(a));
        auto* shot = fx->take<PlayerProjectile>();
        // Shots without homing get no target even when a mob is focused; they were merely aimed at
        // it. The hit callback stays with the shot during its flight, so it holds this object
        // weakly, but s must remain valid until the last hit.
        shot->launch(arrow ? PlayerProjectile::Kind::ARROW : PlayerProjectile::Kind::ORB, start, dir, shape,
                     shape.homing > 0.0 ? focus : nullptr, color,
                     [self, s](Mob* mob, int index) {
                         if (PlayerCombat* pc = self.get()) pc->projectile_hit_(mob, index, *s);
                     },
                     extra_pierce, extra_range);
        // Strikes on the duel foe use the plain skill_mult, without the pierce falloff or the
        // distance bonus that projectile_hit_ works out for mobs.
        if (PeerLinks::fighting())
            shot->on_duel = [self, s](Node3D* foe) {
                if (PlayerCombat* pc = self.get()) pc->duel_hit(foe, s, s->skill_mult);
            };
    }
    play_sound(arrow ? "bow" : "cast");
}

// Turns one contact of a shot into damage. The index comes from the projectile and feeds the
// pierce falloff.
void PlayerCombat::projectile_hit_(Mob* mob, int index, const SkillDef& skill) {
    Player* p = player.get();
    CharacterState* c = character_();
    const auto* cfg = cfg_();
    if (!mob || !p) return;
    // A bursting shot deals no separate direct hit: the struck mob is at the centre of the blast
    // and takes its damage there, so it is not hurt twice.
    if (skill.burst > 0.0) {
        burst_(mob->global_position(), skill, mob->reach_bonus());
        return;
    }
    double mult = Formulas::pierce_mult(skill.skill_mult, skill.falloff, index);
    // The distance runs from where the player stands now, not from where the shot was fired, so
    // moving during the flight changes the bonus.
    if (skill.tree == "bow" && c && cfg && c->slot_unlocked(*cfg, "far_shot"))
        mult *= Formulas::far_shot_mult(*cfg, ground_distance(p->global_position(), mob->global_position()), skill.reach);
    hit_mob(mob, mult, &skill);
}

// Blast around a struck mob. The extra is that mob's reach bonus, so the ring clears its body: a
// burst of 2 on a mob with 0.5 gives 2.5. Each mob's own bonus is then added in the distance test.
void PlayerCombat::burst_(const glm::vec3& centre_in, const SkillDef& skill, float extra) {
    Player* p = player.get();
    if (!p) return;
    const float radius = static_cast<float>(skill.burst) + extra;
    glm::vec3 centre = centre_in;
    // Effects are drawn at the player's height, whatever the height of the struck mob's origin.
    centre.y = p->global_position().y;
    const Color color = _color_of(skill);
    if (fx) {
        if (std::find(BURST_THORNS.begin(), BURST_THORNS.end(), skill.id) != BURST_THORNS.end()) {
            fx->take<BrambleBurst>()->play(centre, radius, color, 1.3f);
        } else {
            fx->take<Shockwave>()->play(centre, radius, color, 0.45f);
            fx->take<ImpactBurst>()->play(centre + glm::vec3(0, 0.8f, 0), color, 1.8f);
        }
    }
    play_sound("nova");
    for (auto& ref : live_mobs(tree())) {
        Mob* mob = ref.get();
        if (!mob || mob->is_dead()) continue;
        if (ground_distance(mob->global_position(), centre) <= radius + mob->reach_bonus())
            hit_mob(mob, skill.skill_mult, &skill);
    }
    duel_strike_(centre, radius, skill, skill.skill_mult, glm::vec3(0.0f), static_cast<float>(M_PI));
}

// --- Leap ---

void PlayerCombat::cast_leap_(const SkillDef& skill) {
    // Works out the landing point now but deals the damage in the callback that runs on landing.
    Player* p = player.get();
    if (!p) return;
    const auto point = p->aim_point();
    Mob* focus = p->attack_focus();
    // A focused mob's reach bonus is added to the gap, so the landing point allows for the size of
    // a large target.
    const double gap = skill.leap_gap + (focus ? focus->reach_bonus() : 0.0);
    glm::vec3 dir = p->forward();
    double distance = skill.reach;
    const glm::vec3 here = p->global_position();
    // Without an aim point, or with one practically underfoot, the leap goes the full reach
    // straight ahead. The 0.01 limit also keeps normalize away from a zero vector.
    if (point && ground_distance(*point, here) > 0.01f) {
        dir = glm::normalize(flat(*point - here));
        distance = Formulas::leap_distance(ground_distance(*point, here), skill.reach, gap);
    }
    const glm::vec3 to = here + dir * static_cast<float>(distance);
    const SkillDef* s = &skill;
    WeakRef<PlayerCombat> self(this);
    p->leap(to, static_cast<float>(skill.leap_seconds), static_cast<float>(skill.leap_height), [self, s] {
        PlayerCombat* c = self.get();
        if (!c || !c->alive_()) return;
        Player* pl = c->player.get();
        if (!pl) return;
        // The blow is centred on where the player really is on landing, which need not be the
        // planned point.
        const glm::vec3 at = pl->global_position();
        const float radius = static_cast<float>(s->radius);
        if (c->fx) c->fx->take<GroundSlam>()->play(at, radius);
        c->shake_(0.55f);
        play_sound("nova");
        bool any = false;
        for (auto& ref : live_mobs(c->tree())) {
            Mob* mob = ref.get();
            if (!mob || mob->is_dead()) continue;
            if (ground_distance(mob->global_position(), at) <= radius + mob->reach_bonus()) {
                c->hit_mob(mob, s->skill_mult, s);
                any = true;
            }
        }
        if (c->duel_strike_(at, radius, *s, s->skill_mult, glm::vec3(0.0f), static_cast<float>(M_PI))) any = true;
        if (any)
            if (CharacterModel* m = c->model_()) m->hit_stop();
    });
    play_sound("dodge");
}

// --- Support ---

void PlayerCombat::cast_support_(const SkillDef& skill) {
    // Power and the teammate under the cursor are fixed at the key press; who actually receives
    // the aid is decided after hit_delay, once the caster is known to be alive.
    Player* p = player.get();
    CharacterState* c = character_();
    const auto* cfg = cfg_();
    if (!p || !c || !cfg) return;
    const double power = Formulas::skill_power(*cfg, c->attribute(*cfg, skill.scales));
    // Noted now because the cursor may have moved on by the time the cast finishes. The reference
    // is weak, as the teammate may leave in the meantime.
    WeakRef<Node3D> noted(p->teammate_under_cursor());
    const SkillDef* s = &skill;
    after_(skill.hit_delay, [this, s, power, noted] {
        Player* pl = player.get();
        if (!alive_() || !pl) return;
        std::vector<RemotePeer*> to;
        Online& online = Online::get();
        const Team* team = online.team();
        // A party skill gathers living team members within radius. A single-target skill takes
        // only the noted teammate, and only if still alive and within reach.
        if (s->party) {
            if (tree() && team)
                for (Node* n : tree()->nodes_in_group(RemotePeer::GROUP)) {
                    auto* r = dynamic_cast<RemotePeer*>(n);
                    if (r && !r->is_dead() && team->has(r->user_id) &&
                        ground_distance(r->global_position(), pl->global_position()) <= s->radius)
                        to.push_back(r);
                }
            if (fx) fx->take<Shockwave>()->play(pl->global_position(), static_cast<float>(s->radius), _color_of(*s), 0.6f);
        } else if (auto* r = dynamic_cast<RemotePeer*>(noted.get());
                   r && !r->is_dead() && ground_distance(r->global_position(), pl->global_position()) <= s->reach) {
            to.push_back(r);
        }
        const Color line = s->type == "heal" ? HEAL_COLOR : _color_of(*s);
        // The caster always shares in a party skill. A single-target skill falls back to the
        // caster when no valid teammate was found.
        if (s->party || to.empty()) {
            receive_aid(s, power);
            CombatText::gain(pl, I18n::t(s->name), line);
        }
        std::string names;
        for (RemotePeer* r : to) {
            // Sends the skill id and the caster's power, rounded to three decimals, so 1.23456
            // goes out as 1.235. For a teammate this loop otherwise only draws effects and text;
            // it does not touch their health.
            Json data = {{"to", r->user_id}, {"s", s->id}, {"p", std::round(power * 1000.0) / 1000.0}};
            online.send_event("aid", data);
            aid_fx(r, *s);
            CombatText::gain(r, I18n::t(s->name), line);
            if (!names.empty()) names += ", ";
            names += r->display_name;
        }
        log::info(strf("[combat] %s (potencia ×%s) a %s",
                       {I18n::t(s->name), fixed_text(power, 2), names.empty() ? std::string("vos") : names}));
    });
}

// Applies a heal or a buff to the local player, with the power given by whoever cast it. An empty
// from_name, as in the player's own casts, skips the thank-you message.
void PlayerCombat::receive_aid(const SkillDef* skill, double power, const std::string& from_name) {
    CharacterState* c = character_();
    const auto* cfg = cfg_();
    Player* p = player.get();
    if (!skill || !c || !cfg || !alive_()) return;
    if (skill->type == "heal") {
        // Limited to the missing health so the number shown is what was really gained: at 90 of
        // 100 a heal of 25 gives 10. The inner max keeps the amount from going negative when hp is
        // above the maximum.
        const int64_t amount =
            std::min(Formulas::heal_amount(hp_max(), skill->heal_pct, power), std::max<int64_t>(0, hp_max() - hp));
        hp += amount;
        health_changed.emit(hp, hp_max());
        CombatText::gain(p, strf("+%d", {amount}), HEAL_COLOR);
    } else {
        CharacterState::BuffStats stats;
        // Every stat is scaled by power, so 0.2 at a power of 1.5 becomes 0.3.
        for (const auto& [key, value] : skill->buff_stats) stats[key] = value * power;
        c->add_buff(skill->id, stats, skill->buff_seconds);
        // barrier_max is read after the buff has been added, so that it can count it. Taking the
        // larger value means a new cast does not lower a barrier already standing.
        if (stats.count("barrier")) barrier = std::max(barrier, static_cast<double>(c->barrier_max(*cfg)));
        if (EventBus::instance) EventBus::instance->character_changed.emit();
    }
    if (p) aid_fx(p, *skill);
    if (!from_name.empty()) say(strf(I18n::t("%s te dio %s"), {from_name, I18n::t(skill->name)}));
    log::info(strf("[combat] recibe %s (potencia ×%s%s)",
                   {I18n::t(skill->name), fixed_text(power, 2),
                    from_name.empty() ? std::string() : std::string(" de ") + from_name}));
}

// Visuals and sound only, shared by the local player and remote teammates. Heals use HEAL_COLOR
// even when the skill has a colour of its own.
void PlayerCombat::aid_fx(Node3D* target, const SkillDef& skill) {
    if (!target) return;
    const bool heal = skill.type == "heal";
    const Color color = heal ? HEAL_COLOR : _color_of(skill);
    if (fx) {
        fx->take<LevelPillar>()->play(target, color);
        fx->take<MagicSeal>()->play(target, color, 0.9f, 1.3f);
    }
    play_sound(heal ? "potion" : "cast");
}

// --- Sea-hunt harpoon ---

bool PlayerCombat::can_harpoon(Mob* target, float distance) const {
    // Answers whether a throw is allowed and changes nothing. throw_harpoon does not repeat the
    // target, range and wait tests, so ask here first. A distance equal to the range is still
    // accepted.
    const CharacterState* c = character_();
    const auto* cfg = cfg_();
    if (!target || !c || !cfg || cfg->sea_harpoon_item.empty()) return false;
    if (!cfg->sea_points.count(target->mob_id)) return false;
    if (distance > cfg->sea_harpoon_range || harpoon_wait_ > 0.0) return false;
    return c->inventory.count_of(cfg->sea_harpoon_item) > 0;
}

// Spends one harpoon from the bag, starts the wait and fires it through release like a bow shot.
void PlayerCombat::throw_harpoon() {
    CharacterState* c = character_();
    const auto* cfg = cfg_();
    if (!c || !cfg) return;
    // Stays at -1 when no cell holds the item; the method then leaves before starting the wait or
    // firing.
    int64_t cell = -1;
    for (int64_t i = 0; i < static_cast<int64_t>(c->inventory.bag.size()); ++i) {
        const auto& item = c->inventory.bag[static_cast<std::size_t>(i)];
        if (item && item->def && item->def->id == cfg->sea_harpoon_item) {
            cell = i;
            break;
        }
    }
    if (cell < 0) return;
    c->inventory.remove(cell, 1);
    harpoon_wait_ = cfg->sea_harpoon_cooldown;
    // One record for every throw, so shots still flying keep theirs.
    if (!harpoon_) harpoon_ = std::make_unique<SkillDef>();
    // Every field below is written again on each throw. The "bow" tree makes release fire an arrow
    // and apply the bow's pierce and reach talents.
    SkillDef& h = *harpoon_;
    h.id = "arponcito";
    h.name = I18n::t("Arponcito");
    h.type = "projectile";
    h.tree = "bow";
    h.source = "basic";
    // Damage scales with the main attribute of the character's path, or with "str" when the path
    // has none.
    const std::string primary = Formulas::primary_attribute(c->path);
    h.scales = primary.empty() ? "str" : primary;
    h.skill_mult = cfg->sea_harpoon_mult;
    h.reach = cfg->sea_harpoon_range;
    h.radius = cfg->sea_harpoon_radius;
    h.speed = cfg->sea_harpoon_speed;
    h.homing = cfg->sea_harpoon_homing;
    h.count = 1;
    release(h, h);
    if (EventBus::instance) EventBus::instance->inventory_changed.emit();
    // Counted after the removal above, so the message appears with the throw that used the last
    // one.
    if (c->inventory.count_of(cfg->sea_harpoon_item) <= 0)
        say(I18n::t("Te quedaste sin arponcitos: los vende Marea, en el muelle"));
}

}  // namespace virla
