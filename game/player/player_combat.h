#pragma once
// The local player's combat node, the child "Combat" of the player: live hit
// and mana points with their regeneration, the magic barrier, damage taken,
// death and respawn, potions, the short-message line, the basic attack's hit
// resolution, techniques and kill rewards.
#include <cstdint>
#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "core/defs/skill_def.h"
#include "engine/render/types.h"
#include "engine/scene/node.h"
#include "engine/scene/signal.h"
#include "engine/scene/weak_ref.h"

namespace virla {

class CharacterModel;
class CharacterState;
class Material;
class Node3D;
struct InputEvent;
class CombatFx;
class ItemInstance;
class Mob;
class Player;
class QuestDef;
struct GameData;
struct ProgressionConfig;

class PlayerCombat : public Node {
public:
    // --- Vitals ---
    static inline const glm::vec3 RESPAWN_POINT{0.0f, 0.0f, 7.0f};
    static inline const Color BARRIER_COLOR{0.55f, 0.85f, 1.0f, 1.0f};
    static inline const Color BLOCK_COLOR{1.0f, 0.9f, 0.62f, 1.0f};
    static const std::map<std::string, std::string> TREE_OF_WEAPON;

    // --- Basic attack ---
    static constexpr float MELEE_ANGLE = 1.309f;  // 75 degrees
    static constexpr float FOCUS_SLACK = 0.6f;
    static inline const Color FELL_COLOR{0.85f, 0.62f, 0.3f, 1.0f};
    static inline const Color FURY_COLOR{1.0f, 0.28f, 0.18f, 1.0f};
    static inline const std::string FURY_BUFF = "trait_fury";

    // --- Techniques ---
    static const std::vector<std::pair<std::string, int>> SKILL_KEYS;  // "skill_1" -> 1 ...
    static constexpr float GUST_ANGLE = 1.0472f;  // 60 degrees
    static constexpr float SHOT_HEIGHT = 1.25f;
    static constexpr float SHOT_AHEAD = 0.5f;
    static inline const Color HEAL_COLOR{0.45f, 1.0f, 0.55f, 1.0f};
    static const std::vector<std::string> BURST_THORNS;
    static const std::map<std::string, Color> TREE_COLORS;
    static const std::map<std::string, std::string> SKILL_ACTIONS;
    static const std::map<std::string, Color> SKILL_COLORS;
    static constexpr float DEFAULT_REACH = 2.0f;

    explicit PlayerCombat(std::string name = "Combat");
    ~PlayerCombat() override;

    // --- Signals ---
    Signal<int64_t, int64_t> health_changed;  // hp, hp max
    Signal<int64_t, int64_t> mana_changed;    // mp, mp max
    Signal<> potions_changed;
    Signal<const std::string&> message;       // one translated text

    // --- Public state ---
    WeakRef<Player> player;
    int64_t hp = 1;
    int64_t mp = 0;
    double barrier = 0.0;
    int64_t fury = 0;
    std::map<std::string, double> cooldowns;
    double potion_cooldown = 0.0;
    CombatFx* fx = nullptr;  // the child pool of effects
    int64_t death_xp_lost = 0;

    // --- Vitals ---
    int64_t hp_max() const;
    int64_t mp_max() const;
    std::string weapon_tree() const;
    void refresh_max();
    void take_damage(int64_t raw, Node* attacker, double block_roll = -1.0);
    int64_t potion_count(const std::string& effect) const;
    void drink(const std::string& effect);
    void drink_at(int64_t index);
    bool respawning() const { return respawning_; }
    // Sends the short-message line (an already translated text).
    void say(const std::string& text) { message.emit(text); }

    // --- Hits ---
    // One hit of the local player on a mob; every hitting shape comes here.
    void hit_mob(Mob* mob, double skill_mult = 1.0, const SkillDef* skill = nullptr);
    // The extra half-angle a mob's body adds to a cone at that ground distance.
    static float widening(float reach_bonus, float distance);
    // The tint a slow of that colour shows on a mob.
    static Color slow_tint(const Color& color);
    // Rolls and sends one duel hit on the foe.
    void duel_hit(Node3D* foe, const SkillDef* skill, double skill_mult);

    // --- Techniques ---
    const SkillDef* locked_skill_for_key(int key) const;
    const SkillDef* skill_for_key(int key) const;
    float attack_reach() const;
    void use_skill(const SkillDef* skill);
    bool can_harpoon(Mob* target, float distance) const;
    void throw_harpoon();
    void receive_aid(const SkillDef* skill, double power, const std::string& from_name = "");
    void aid_fx(Node3D* target, const SkillDef& skill);
    static Color _color_of(const SkillDef& skill);
    // Releases a shot (basic bow and staff attacks, projectile skills, dash shots).
    void release(const SkillDef& skill, const SkillDef& shape);

    // --- Rewards ---
    void gain_xp(int64_t xp);
    bool turn_in_quest(const QuestDef& quest);
    void on_mob_killed(Node* mob);

    // Fresh uniform rolls in [0, 1) (tests replace the source).
    std::function<double()> roll;
    // Lays an item on the ground as a local drop of the player's (under that parent, at
    // that point); the loot system of the world sets it.
    static inline std::function<void(Node* parent, std::shared_ptr<ItemInstance> item, const glm::vec3& at)>
        floor_drop;

protected:
    void ready() override;
    void enter_tree() override;
    void exit_tree() override;
    // A mate's support skill received in the session ("aid"): taken when addressed to this
    // player and the skill is a support one, with the power kept within 1..10.
    void on_aid(const Json& data, const std::string& sender);
    void process(double delta) override;
    void unhandled_input(InputEvent& event) override;

private:
    CharacterState* character_() const;
    const ProgressionConfig* cfg_() const;
    const GameData* data_() const;
    int aid_handle_ = 0;
    CharacterModel* model_() const;
    bool alive_() const;
    void die_();
    void respawn_();
    void on_impact_();
    void add_fury_();
    void update_fury_glow_();
    void area_hit_(const SkillDef& skill);
    void cast_area_(const SkillDef& skill);
    void cross_slash_(const SkillDef& skill);
    bool duel_strike_(const glm::vec3& centre, float radius, const SkillDef& skill, double skill_mult,
                      const glm::vec3& facing, float half_angle);
    void cast_dash_(const SkillDef& skill);
    void cast_leap_(const SkillDef& skill);
    void cast_support_(const SkillDef& skill);
    void projectile_hit_(Mob* mob, int index, const SkillDef& skill);
    void burst_(const glm::vec3& centre, const SkillDef& skill, float extra);
    void heal_by_(int64_t amount);
    void shake_(float strength);
    void after_(double seconds, std::function<void()> fn);
    void skill_key_(int key);

    bool respawning_ = false;
    double harpoon_wait_ = 0.0;
    double since_hit_ = 1e9;
    double hp_acc_ = 0.0;
    double mp_acc_ = 0.0;
    bool slash_side_ = false;
    std::shared_ptr<Material> fury_glow_;
    std::unique_ptr<SkillDef> harpoon_;
};

}  // namespace virla
