// Vitals, damage taken, death and respawn, potions and the kill rewards.
#include "game/player/player_combat.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "core/defs/item_def.h"
#include "core/defs/mob_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/quest_def.h"
#include "core/rules/bosses.h"
#include "core/rules/character_state.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/scene/scene_tree.h"
#include "game/camera/game_camera.h"
#include "game/character/character_model.h"
#include "game/mobs/mob.h"
#include "game/mobs/combat_text.h"
#include "game/style/ui_theme.h"
#include "game/player/player.h"
#include "game/player/remote_peer.h"
#include "game/services/data_registry.h"
#include "game/services/event_bus.h"
#include "game/services/game_state.h"
#include "game/services/i18n.h"
#include "game/services/online.h"
#include "game/services/sfx.h"
#include "game/services/debug_overlay.h"
#include "game/vfx/body_fx.h"
#include "game/vfx/fx_kit.h"
#include "game/vfx/point_fx.h"
#include "game/vfx/pooled_fx.h"
#include "game/player/player_math.h"

namespace virla {

// Maps the model's weapon name to a skill tree id. Only the sword differs from its own name,
// becoming "blade"; weapon_tree() treats a weapon missing here as "blade" too, so a new weapon
// kind needs a row.
const std::map<std::string, std::string> PlayerCombat::TREE_OF_WEAPON = {
    {"sword", "blade"}, {"bow", "bow"}, {"staff", "staff"}, {"axe", "axe"}};

namespace {

using namespace player_math;

// One generator is shared by the whole program, seeded on the first call and then kept, so
// successive rolls continue one sequence instead of reseeding.
std::mt19937& rng() {
    static std::mt19937 gen(std::random_device{}());
    return gen;
}

}  // namespace

PlayerCombat::PlayerCombat(std::string name) : Node(std::move(name)) {
    // Rolls fall in [0, 1): zero can come up, one cannot. Being an assignable callable, it can be
    // swapped for a fixed sequence when outcomes must be repeatable.
    roll = [] { return std::uniform_real_distribution<double>(0.0, 1.0)(rng()); };
}

PlayerCombat::~PlayerCombat() = default;

CharacterState* PlayerCombat::character_() const {
    return GameState::instance ? GameState::instance->character.get() : nullptr;
}

const GameData* PlayerCombat::data_() const { return DataRegistry::instance; }

const ProgressionConfig* PlayerCombat::cfg_() const {
    return DataRegistry::instance ? DataRegistry::instance->progression.get() : nullptr;
}

CharacterModel* PlayerCombat::model_() const {
    Player* p = player.get();
    return p ? p->model : nullptr;
}

// Two signs of death are checked: the respawning_ flag, which spans the whole wait, and the
// model's own dead state. With no model, the flag alone decides.
bool PlayerCombat::alive_() const {
    CharacterModel* m = model_();
    return !respawning_ && !(m && m->is_dead());
}

// The player reference must be set before this runs, because model_() goes through it; otherwise
// the attack impact signal is never connected. Vitals are filled before the two signals go out, so
// listeners first see full bars.
void PlayerCombat::ready() {
    auto pool = std::make_unique<CombatFx>("Fx");
    fx = add_child(std::move(pool));
    if (CharacterModel* m = model_()) m->attack_impact.connect(this, [this] { on_impact_(); });
    if (EventBus::instance) {
        EventBus::instance->mob_killed.connect(this, [this](Node* mob) { on_mob_killed(mob); });
        EventBus::instance->character_changed.connect(this, [this] { refresh_max(); });
    }
    hp = hp_max();
    mp = mp_max();
    health_changed.emit(hp, hp_max());
    mana_changed.emit(mp, mp_max());
}

void PlayerCombat::enter_tree() {
    Node::enter_tree();
    // A handle of zero means "not subscribed". The test keeps a second entry into the tree from
    // registering the handler twice, which would apply each aid message twice.
    if (aid_handle_ == 0)
        aid_handle_ = Online::get().on_event("aid", [this](const Json& d, const std::string& from) { on_aid(d, from); });
}

void PlayerCombat::exit_tree() {
    // The handler captures this, so it has to be removed when the node leaves the tree. Zeroing
    // the handle afterwards lets enter_tree() subscribe again if the node comes back.
    if (aid_handle_ != 0) Online::get().off_event(aid_handle_);
    aid_handle_ = 0;
    Node::exit_tree();
}

void PlayerCombat::on_aid(const Json& data, const std::string& sender) {
    auto aid = RealtimeReader::aid(data);
    Online& online = Online::get();
    // Messages that don't parse, or that name another user as receiver, are dropped here. The
    // skill is then looked up in the local data and must be a support skill, so an unknown id or
    // an attack skill has no effect.
    if (!aid || aid->to != online.user_id || !player) return;
    const GameData* d = data_();
    const SkillDef* skill = d ? d->skills.get(aid->skill).get() : nullptr;
    if (!skill || !skill->is_support()) return;
    auto name = online.names.find(sender);
    receive_aid(skill, aid->power, name != online.names.end() ? name->second : "?");
}

int64_t PlayerCombat::hp_max() const {
    const auto* c = character_();
    const auto* cfg = cfg_();
    // The fallback is 1 rather than 0, so without a character or config the player still starts
    // with a hit point instead of at the value that counts as death. Mana has no such meaning and
    // falls back to 0.
    return c && cfg ? c->hp_max(*cfg) : 1;
}

int64_t PlayerCombat::mp_max() const {
    const auto* c = character_();
    const auto* cfg = cfg_();
    return c && cfg ? c->mp_max(*cfg) : 0;
}

std::string PlayerCombat::weapon_tree() const {
    CharacterModel* m = model_();
    if (!m) return "blade";
    auto it = TREE_OF_WEAPON.find(m->weapon());
    return it == TREE_OF_WEAPON.end() ? "blade" : it->second;
}

// Only ever lowers the current values. At 80 of 100, a maximum rising to 120 gives 80 of 120,
// while one falling to 60 gives 60 of 60. Both signals are sent even when nothing was clamped,
// because the maximum itself may have moved.
void PlayerCombat::refresh_max() {
    hp = std::min(hp, hp_max());
    mp = std::min(mp, mp_max());
    health_changed.emit(hp, hp_max());
    mana_changed.emit(mp, mp_max());
}

void PlayerCombat::shake_(float strength) {
    Player* p = player.get();
    if (GameCamera* cam = p ? p->camera.get() : nullptr) cam->shake(strength);
}

void PlayerCombat::after_(double seconds, std::function<void()> fn) {
    if (!tree()) return;
    tree()->after(seconds, this, std::move(fn));
}

void PlayerCombat::heal_by_(int64_t amount) {
    // The dead can't be healed through here, so a late heal doesn't raise hit points during the
    // respawn wait. At full health it returns without a signal.
    if (amount <= 0 || !alive_() || hp >= hp_max()) return;
    hp = std::min(hp_max(), hp + amount);
    health_changed.emit(hp, hp_max());
}

// --- Per frame ---

void PlayerCombat::process(double delta) {
    CharacterState* c = character_();
    const auto* cfg = cfg_();
    if (!c || !cfg) return;
    // 1: barrier
    const double most = static_cast<double>(c->barrier_max(*cfg));
    since_hit_ += delta;
    // The maximum can shrink, for example with a change of stats, so an excess is cut at once.
    // Recharge waits until barrier_delay seconds have passed since the last damaging hit and runs
    // at a share of the maximum per second: with a maximum of 200, a rate of 0.1 and a step of 0.5
    // s it adds 10.
    if (barrier > most) {
        barrier = most;
    } else if (since_hit_ >= cfg->barrier_delay && barrier < most) {
        barrier = std::min(most, barrier + most * cfg->barrier_regen * delta);
    }
    DebugOverlay::set_value("Escudo mágico",
                            strf("%d / %d", {static_cast<int64_t>(barrier), static_cast<int64_t>(most)}));
    // 2: harpoon wait, buffs, fury
    harpoon_wait_ = std::max(0.0, harpoon_wait_ - delta);
    // An expired buff may have raised the maximums. This signal reaches refresh_max() through the
    // connection made in ready(), so current values are clamped before regeneration below uses
    // them.
    if (c->tick_buffs(delta) && EventBus::instance) EventBus::instance->character_changed.emit();
    // Fury has no timer of its own: it lasts as long as its buff. Checking after tick_buffs()
    // clears the count and the glow in the same frame the buff runs out.
    if (fury > 0 && !c->buffs.count(FURY_BUFF)) {
        fury = 0;
        update_fury_glow_();
    }
    // 3: cooldowns
    for (auto& [id, left] : cooldowns) left = std::max(0.0, left - delta);
    potion_cooldown = std::max(0.0, potion_cooldown - delta);
    // 4
    if (fx) {
        auto [active, all] = fx->counts();
        DebugOverlay::set_value("Efectos", strf("%d (pool %d)", {active, all}));
    }
    // 5
    if (respawning_) return;
    // 6: regeneration
    hp_acc_ += c->hp_regen(*cfg) * delta;
    mp_acc_ += c->mp_regen(*cfg) * delta;
    // Hit points are whole numbers, so fractions gather in an accumulator until they make at least
    // one point. Two steps of 0.6 give 1.2: one point is added and 0.2 is carried on.
    if (hp_acc_ >= 1.0 && hp < hp_max()) {
        hp = std::min(hp_max(), hp + static_cast<int64_t>(hp_acc_));
        health_changed.emit(hp, hp_max());
    }
    if (mp_acc_ >= 1.0 && mp < mp_max()) {
        mp = std::min(mp_max(), mp + static_cast<int64_t>(mp_acc_));
        mana_changed.emit(mp, mp_max());
    }
    // The whole part is dropped even when the pool was full and nothing was added. Time spent at
    // full health therefore banks less than one point, not a burst of healing for the next wound.
    hp_acc_ -= std::floor(hp_acc_);
    mp_acc_ -= std::floor(mp_acc_);
}

// --- Damage taken ---

void PlayerCombat::take_damage(int64_t raw, Node* attacker, double block_roll) {
    CharacterModel* m = model_();
    Player* p = player.get();
    CharacterState* c = character_();
    const auto* cfg = cfg_();
    if (!alive_() || !c || !cfg) return;
    const bool invulnerable = p && p->invulnerable;
    const bool guarding = p && p->guarding;
    // Block test
    bool blocked = false;
    auto* from = attacker && attacker->is_3d() ? static_cast<Node3D*>(attacker) : nullptr;
    if (!invulnerable && m && m->shield_in_hand() && from && p) {
        glm::vec3 off = from->global_position() - p->global_position();
        off.y = 0.0f;
        bool in_front = true;
        // Closer than a centimetre there is no usable direction and normalizing would divide by
        // almost zero, so such an attacker counts as in front.
        if (glm::length(off) >= 0.01f) {
            const float cosang = glm::dot(glm::normalize(off), p->forward());
            // The arc is the full width, so half of it lies on each side of the facing: 120
            // degrees blocks up to 60 to the left or right. The clamp matters because rounding can
            // push the dot product just past 1, where acos gives NaN and a frontal blow would fail
            // the test.
            const float half = static_cast<float>(cfg->block_arc_deg * 0.5 * M_PI / 180.0);
            in_front = std::acos(std::clamp(cosang, -1.0f, 1.0f)) <= half;
        }
        // A raised guard blocks every frontal blow as long as the character has some block chance.
        // Without it the block is down to chance.
        if (in_front) {
            if (guarding)
                blocked = c->block_chance(*cfg) > 0.0;
            else
                blocked = c->roll_block(*cfg, block_roll >= 0.0 ? block_roll : roll());
        }
    }
    int64_t damage = c->damage_taken(*cfg, raw, invulnerable, blocked, blocked && guarding);
    // A hit that comes to nothing ends before since_hit_ is reset, so it neither interrupts the
    // barrier's recharge nor shows any reaction.
    if (damage <= 0) return;
    since_hit_ = 0.0;
    // The barrier fills in fractions but absorbs in whole points, so below 1 it doesn't take part.
    // With 12.7 stored, 12 can absorb, and the fraction is lost when the remainder is written
    // back. A blow fully absorbed ends here: no health change, no player_damaged signal and no hit
    // animation.
    if (barrier >= 1.0) {
        const int64_t whole = static_cast<int64_t>(barrier);
        auto [left, through] = Formulas::absorb(whole, damage);
        if (p && damage - through > 0) CombatText::gain(p, strf("-%d", {damage - through}), BARRIER_COLOR);
        barrier = static_cast<double>(left);
        damage = through;
        if (damage <= 0) return;
    }
    // A duel never takes the last hit point.
    auto* foe = dynamic_cast<RemotePeer*>(attacker);
    // The limit applies only when the attacker is the very peer being fought. Blows from mobs or
    // anyone else during a duel can still kill.
    const bool duel = foe && PeerLinks::fighting(foe->user_id);
    // With 30 hit points a blow of 50 becomes 29 and leaves 1, which the check further down takes
    // as a lost duel.
    if (duel) damage = std::min(damage, std::max<int64_t>(0, hp - 1));
    hp = std::max<int64_t>(0, hp - damage);
    health_changed.emit(hp, hp_max());
    if (EventBus::instance) EventBus::instance->player_damaged.emit(damage);
    if (blocked) {
        if (m) m->block();
        if (fx && m) {
            Node3D* holder = m->shield_holder() ? m->shield_holder() : m;
            fx->take<ImpactBurst>()->play(holder->global_position() + (p ? p->forward() : glm::vec3(0.0f)) * 0.12f,
                                          BLOCK_COLOR, 1.25f);
        }
        CombatText::block(p, damage);
        if (EventBus::instance) EventBus::instance->player_blocked.emit(damage);
    } else {
        CombatText::damage(p, damage, false, true);
    }
    log::info(strf("[combat] el jugador %s %d (le quedan %d)",
                   {blocked ? "bloquea y recibe" : "recibe", damage, hp}));
    // The order matters: real death comes first, then a lost duel, and the flinch only if neither
    // applies. The flinch is also skipped after a block, which has its own animation, and while
    // the model is busy, so it doesn't cut off an action under way.
    if (hp <= 0)
        die_();
    else if (duel && hp <= 1)
        PeerLinks::lose();
    else if (!blocked && m && !m->is_busy())
        m->play_action("hit");
}

void PlayerCombat::die_() {
    if (respawning_) return;
    // Set before anything else, because the calls and signals below may lead back into this class.
    // From here alive_() is false, so further damage is ignored and the XP penalty is charged once
    // per death.
    respawning_ = true;
    if (CharacterModel* m = model_()) m->die();
    if (PeerLinks::fighting()) PeerLinks::lose();
    CharacterState* c = character_();
    const auto* cfg = cfg_();
    // Stored before player_died goes out, so a listener can read the loss of this death.
    death_xp_lost = c && cfg ? c->apply_death_penalty(*cfg) : 0;
    if (EventBus::instance) EventBus::instance->player_died.emit();
    log::info(strf("[combat] el jugador muere y pierde %d XP", {death_xp_lost}));
    const double wait = cfg ? cfg->respawn_delay : 3.0;
    after_(wait, [this] { respawn_(); });
}

void PlayerCombat::respawn_() {
    // The respawn point is asked for before the body moves, since it depends on where the player
    // died.
    if (Player* p = player.get()) p->teleport(p->respawn_point());
    if (CharacterModel* m = model_()) m->revive();
    hp = hp_max();
    mp = mp_max();
    health_changed.emit(hp, hp_max());
    mana_changed.emit(mp, mp_max());
    // Cleared only once the vitals are full again, so listeners to the health signals above still
    // find the player out of play, and player_respawned is sent with everything restored.
    respawning_ = false;
    if (EventBus::instance) EventBus::instance->player_respawned.emit();
}

// --- Potions ---

int64_t PlayerCombat::potion_count(const std::string& effect) const {
    const CharacterState* c = character_();
    if (!c) return 0;
    int64_t n = 0;
    // Adds up stack sizes, not slots: stacks of 5 and 3 give 8. A potion with several effects
    // counts toward each of them.
    for (const auto& item : c->inventory.bag)
        if (item && item->def && item->def->is_consumable() && item->def->value(effect) > 0.0) n += item->count;
    return n;
}

void PlayerCombat::drink(const std::string& effect) {
    const CharacterState* c = character_();
    if (!c) return;
    const bool hp_pool = effect == "heal_hp";
    const double missing = static_cast<double>(hp_pool ? hp_max() - hp : mp_max() - mp);
    int64_t cover = -1, largest = -1;
    double cover_v = 0.0, largest_v = 0.0;
    for (int64_t i = 0; i < static_cast<int64_t>(c->inventory.bag.size()); ++i) {
        const auto& item = c->inventory.bag[static_cast<std::size_t>(i)];
        if (!item || !item->def || !item->def->is_consumable()) continue;
        const double v = item->def->value(effect);
        if (v <= 0.0) continue;
        // Looks for the smallest potion that covers what is missing, to waste little, and falls
        // back on the largest. Missing 120 with potions of 50, 150 and 300 picks 150; missing 400
        // picks 300. Strict comparisons keep the earliest slot on a tie.
        if (v >= missing && (cover < 0 || v < cover_v)) {
            cover = i;
            cover_v = v;
        }
        if (largest < 0 || v > largest_v) {
            largest = i;
            largest_v = v;
        }
    }
    const int64_t pick = cover >= 0 ? cover : largest;
    if (pick < 0) {
        say(I18n::t("No te quedan pociones"));
        play_sound("error");
        return;
    }
    drink_at(pick);
}

void PlayerCombat::drink_at(int64_t index) {
    CharacterState* c = character_();
    const auto* cfg = cfg_();
    CharacterModel* m = model_();
    // The cooldown is checked here as well as at the keys, because this can be called directly
    // with a slot index and not only through drink().
    if (!c || !cfg || potion_cooldown > 0.0 || (m && m->is_dead())) return;
    auto item = c->inventory.get_item(index);
    if (!item || !item->def || !item->def->is_consumable()) return;
    auto def = c->inventory.use_potion(index);
    if (!def) return;
    // The wait starts only after the bag has really given up a potion, so a failed use costs
    // nothing. Both pools share this one cooldown.
    potion_cooldown = cfg->potion_cooldown;
    const int64_t heal = static_cast<int64_t>(def->value("heal_hp"));
    const int64_t mana = static_cast<int64_t>(def->value("heal_mp"));
    hp = std::min(hp_max(), hp + std::max<int64_t>(0, heal));
    mp = std::min(mp_max(), mp + std::max<int64_t>(0, mana));
    health_changed.emit(hp, hp_max());
    mana_changed.emit(mp, mp_max());
    potions_changed.emit();
    // Listeners get a single effect name: a potion that restores both pools is reported as
    // "heal_hp".
    if (EventBus::instance) EventBus::instance->potion_used.emit(heal > 0 ? "heal_hp" : "heal_mp");
}

// --- Input ---

void PlayerCombat::unhandled_input(InputEvent& event) {
    Player* p = player.get();
    GameCamera* cam = p ? p->camera.get() : nullptr;
    if (respawning_ || (cam && cam->showcase())) return;
    if (event.is_action_pressed("potion_hp")) {
        // While the cooldown runs the key is ignored silently. Calling drink() anyway could show
        // the "no potions left" message and play the error sound for a press that could not have
        // worked.
        if (potion_cooldown <= 0.0) drink("heal_hp");
        return;
    }
    if (event.is_action_pressed("potion_mp")) {
        if (potion_cooldown <= 0.0) drink("heal_mp");
        return;
    }
    for (const auto& [action, key] : SKILL_KEYS)
        if (event.is_action_pressed(action)) {
            skill_key_(key);
            return;
        }
}

// --- Rewards ---

void PlayerCombat::on_mob_killed(Node* node) {
    auto* mob = dynamic_cast<Mob*>(node);
    const GameData* data = data_();
    CharacterState* c = character_();
    const auto* cfg = cfg_();
    if (!mob || !data || !c || !cfg) return;
    auto def = data->mobs.get(mob->mob_id);
    if (!def) return;
    // Base experience for the kill, from the boss rule or the mob's own definition; both weigh the
    // mob's level against the character's. In a session it may still be divided below.
    int64_t xp = mob->is_boss() ? Bosses::xp(*cfg, mob->boss_rank, def->base_xp, mob->level, c->level, mob->night)
                                : def->xp_for(*cfg, mob->level, c->level, mob->night);
    Online& online = Online::get();
    const std::string me = online.account_id();
    const std::string& killer = mob->killer_id;
    // Only a known killer (and, through the team rule, its mates) earns anything.
    if (killer.empty()) {
        log::warning(strf("[combat] %s murió sin autor: no da experiencia", {mob->display_name}));
        return;
    }
    if (online.in_game()) {
        const Team* team = online.team();
        // Returning here or at the distance test skips the whole reward: no experience, no heal on
        // kill and no quest progress.
        if (!Team::earns_kill(team, me, killer)) return;
        Player* p = player.get();
        if (!p) return;
        const glm::vec3 at = mob->global_position();
        // A teammate must be near the fallen mob to share in it. The killer is exempt, so a long
        // shot still pays.
        if (killer != me && glm::length(p->global_position() - at) > cfg->party_radius) return;
        // Starts at 1 for the local player, who isn't in the remote peer group. Two mates within
        // the radius make 3. Distance is measured from the mob, not from the player.
        int64_t members = 1;
        if (team && tree())
            for (Node* n : tree()->nodes_in_group(RemotePeer::GROUP)) {
                auto* r = dynamic_cast<RemotePeer*>(n);
                if (r && team->has(r->user_id) && glm::length(r->global_position() - at) <= cfg->party_radius)
                    ++members;
            }
        xp = Formulas::party_xp(*cfg, xp, members);
    }
    // Heal on kill
    auto [kill_hp, kill_mp] = c->kill_heal(*cfg);
    if (kill_hp > 0) heal_by_(kill_hp);
    if (kill_mp > 0 && mp < mp_max()) {
        mp = std::min(mp_max(), mp + kill_mp);
        mana_changed.emit(mp, mp_max());
    }
    gain_xp(xp);
    if (xp > 0) CombatText::gain(mob, strf(I18n::t("+%d XP"), {xp}), UiTheme::MINT, 0.3);
    // Quest counts
    auto advanced = c->quests.on_kill(data->quests, mob->mob_id, mob->is_boss());
    for (const auto& quest : advanced) {
        if (!quest) continue;
        CombatText::gain(mob,
                         strf("%s %d/%d", {quest->name, c->quests.progress(quest->id), quest->count}),
                         UiTheme::GOLD, 0.6);
        if (quest && c->quests.is_complete(*quest)) {
            log::info(strf("[quest] cumplida %s", {quest->id}));
            play_sound("level_up");
            if (EventBus::instance) EventBus::instance->quest_completed.emit(quest->id);
        }
    }
    if (!advanced.empty() && EventBus::instance) EventBus::instance->quests_changed.emit();
}

void PlayerCombat::gain_xp(int64_t xp) {
    CharacterState* c = character_();
    const auto* cfg = cfg_();
    if (!c || !cfg) return;
    // Returns how many levels were gained. Below 1 nothing else happens; with several at once the
    // refill, effects and signal still come once, carrying the final level. The maximums are read
    // after this call, so the refill uses the new level's values.
    const int64_t levels = c->add_xp(*cfg, xp);
    log::info(strf("[combat] +%d XP (nivel %d, %d XP)", {xp, c->level, c->xp}));
    if (levels < 1) return;
    hp = hp_max();
    mp = mp_max();
    health_changed.emit(hp, hp_max());
    mana_changed.emit(mp, mp_max());
    Player* p = player.get();
    if (CharacterModel* m = model_()) m->play_action("power_up");
    if (fx && p) {
        fx->take<LevelPillar>()->play(p);
        fx->take<Shockwave>()->play(p->global_position(), 3.5f, FxKit::GOLD, 0.8f);
    }
    if (EventBus::instance) EventBus::instance->level_up.emit(c->level);
    log::info(strf("[combat] ¡nivel %d!", {c->level}));
}

bool PlayerCombat::turn_in_quest(const QuestDef& quest) {
    CharacterState* c = character_();
    const auto* cfg = cfg_();
    const GameData* data = data_();
    // The quest log's turn_in() comes last in the test, so the quest is not handed in unless the
    // character, config and data are there to pay for it. If it refuses, nothing is granted.
    if (!c || !cfg || !data || !c->quests.turn_in(quest)) return false;
    const int64_t xp = Formulas::quest_xp(*cfg, quest.reward_xp, quest.level);
    log::info(strf("[quest] entregada %s: +%d XP, +%d de oro", {quest.id, xp, quest.reward_gold}));
    gain_xp(xp);
    if (xp > 0) CombatText::gain(player.get(), strf(I18n::t("+%d XP"), {xp}), UiTheme::MINT);
    if (quest.reward_gold > 0) {
        c->gold += quest.reward_gold;
        if (EventBus::instance) EventBus::instance->loot_picked.emit(quest.reward_gold, nullptr);
    }
    for (const auto& entry : quest.reward_items) {
        // Reward entries are loose JSON. One without a string id, or naming an unknown item, is
        // passed over and the rest are still given.
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string()) continue;
        auto def = data->items.get(entry["id"].get<std::string>());
        if (!def) continue;
        const int64_t count = entry.value("count", int64_t{1});
        auto item = ItemInstance::make(def, "common", count);
        const int64_t left = c->inventory.add(item);
        // What does not fit lies on the ground beside the player, as loot does.
        Player* p = player.get();
        if (left > 0 && p && floor_drop)
            floor_drop(p->parent() ? p->parent() : p, ItemInstance::make(def, "common", left),
                       p->global_position() + glm::vec3(0.6f, 0.2f, 0.6f));
        else if (left > 0)
            log::warning(strf("[quest] %s: %d sin lugar en la bolsa", {def->id, left}));
        // Only what went into the bag is announced: of 5 with 2 left over, 3 are reported here and
        // the other 2 go to the ground when there is a player and a floor_drop handler.
        if (left < count && EventBus::instance)
            EventBus::instance->loot_picked.emit(0, ItemInstance::make(def, "common", count - left));
    }
    if (EventBus::instance) {
        EventBus::instance->inventory_changed.emit();
        EventBus::instance->quests_changed.emit();
    }
    // Saved after experience, gold and items are all in place, so the save holds the handed-in
    // quest together with its rewards.
    if (GameState::instance) GameState::instance->save_game();
    return true;
}

}  // namespace virla
