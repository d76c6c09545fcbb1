#pragma once
// One enemy of the world: a kinematic body with slide movement that carries its
// species' numbers, an animated model, a name plate, a navigation agent, its
// behaviour (states and moods), its attacks and the afflictions others put on it.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "core/defs/mob_def.h"
#include "core/rules/bosses.h"
#include "core/rules/formulas.h"
#include "core/util/json.h"
#include "engine/physics/character_body.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/types.h"
#include "engine/scene/weak_ref.h"
#include "game/services/net_named.h"
#include "game/services/world_areas.h"
#include "game/vfx/fx_bodies.h"

namespace virla {

class ClipLibrary;
class ClipPlayer;
class CollisionShape3D;
class Material;
class MeshInstance3D;
class NavAgent3D;
class Nameplate;
class ShaderMaterial;
class Skeleton3D;
class SkinnedMesh3D;
struct ProgressionConfig;

class Mob : public CharacterBody3D, public NetNamed {
public:
    enum class State { IDLE = 0, WANDER = 1, CHASE = 2, ATTACK = 3, RETURN = 4, HIT = 5, DEAD = 6, WARY = 7, FLEE = 8, COWER = 9 };

    static constexpr float SAFE_ZONE_RADIUS = WorldAreas::VILLAGE_RADIUS;
    static constexpr std::uint32_t LAYER = 4;
    static constexpr std::uint32_t SOLID_LAYER = 1;
    static constexpr float WANDER_RADIUS = 6.0f;
    static constexpr double DISSOLVE_TIME = 1.1;
    static constexpr double IMPACT_AT = 0.45;
    static constexpr double HIT_STAGGER = 0.3;
    static inline const Color HOVER_COLOR{1.0f, 0.42f, 0.28f, 1.0f};
    static inline const Color FROST_COLOR{0.35f, 0.7f, 1.0f, 1.0f};
    static inline const Color BURN_COLOR{1.0f, 0.45f, 0.12f, 1.0f};
    static constexpr double BURN_INTERVAL = 1.0;
    // Log words of a mood change, by the state it leads to.
    static const std::map<State, std::string> MOOD_NAMES;
    static constexpr float PLATE_GAP = 0.35f;
    static constexpr float BOSS_PLATE_MAX = 4.5f;
    static constexpr double KNOCK_TIME = 0.16;
    static constexpr double MOOD_EVERY = 0.5;
    static constexpr double COUNTER_TIME = 5.0;
    static constexpr float FLEE_STEP = 2.5f;
    static constexpr float COWER_SHAKE = 0.03f;
    static constexpr float COWER_HZ = 19.0f;
    static constexpr float BASE_CAPSULE_RADIUS = 0.45f;
    static constexpr float BASE_CAPSULE_HEIGHT = 1.4f;
    static constexpr float BASE_HIT_RADIUS = 0.5f;
    static constexpr float MAX_CAPSULE_RADIUS = 1.0f;
    static constexpr float BODY_RADIUS = 0.4f;
    static constexpr std::array<std::string_view, 2> PASS_STATES = {"dash", "leap"};
    static constexpr float PASS_CLEAR = 0.5f;
    static constexpr float FLOOR_PROBE = 1.5f;
    static constexpr float SHEEN_SPEED = 3.2f;
    static constexpr float SHEEN_PULSE_LOW = 0.75f;
    static constexpr float SHEEN_PULSE_HIGH = 1.25f;
    static constexpr double ARRIVE_DISTANCE = 0.6;
    static constexpr double RETURN_LIMIT = 10.0;
    static constexpr double WANDER_LIMIT = 6.0;
    static constexpr double FLEE_LIMIT = 2.0;
    static constexpr float CORNERED = 1.2f;
    static constexpr float BACK_OFF_STEP = 3.0f;
    static constexpr float MELEE_SLACK = 0.4f;
    static constexpr float SHOT_LIFT = 0.9f;
    static constexpr float CAST_LIFT = 1.2f;
    static constexpr float GRAVITY = 9.8f;
    // How quickly a copy of another player's mob closes on its reported place and facing.
    static constexpr double NET_GLIDE = 12.0;
    // Beyond this many metres from the camera per metre of the model's height the bodies draw
    // their coarse copy (a few dozen pixels tall there); their shadows always do.
    static constexpr float LOD_DISTANCE_PER_METRE = 16.0f;
    static constexpr float LOD_DISTANCE_MIN = 8.0f;
    static constexpr int LOD_CELLS = 16;  // cells across the coarse copy's largest extent

    // The mob scene's own node names.
    static constexpr const char* MODEL = "Model";
    static constexpr const char* PLATE = "Nameplate";
    static constexpr const char* SHAPE = "Shape";
    static constexpr const char* AGENT = "NavigationAgent";

    explicit Mob(std::string name = "Mob");
    ~Mob() override;

    Signal<Mob*> died;

    // --- Identity ---
    std::string mob_id;
    std::string display_name;
    int64_t level = 1;
    std::string boss_rank;  // "" for an ordinary mob, else "boss" or "super"

    // --- Stats ---
    int64_t max_hp = 10;
    int64_t hp = 10;
    int64_t damage = 3;
    int64_t armor = 0;
    int64_t base_xp = 0;
    std::string loot_table;
    float move_speed = 3.0f;
    float detection_radius = 8.0f;
    float leash_distance = 16.0f;
    float attack_range = 1.6f;
    double attack_cooldown = 1.5;
    bool interruptible = true;
    bool ranged = false;
    float knockback = 0.0f;
    bool telegraph = false;
    double courage = 1.0;
    bool pack = false;
    double flee_hp = 0.0;
    double cast_time = 0.0;
    float projectile_speed = 9.0f;
    float preferred_distance = 0.0f;
    std::string spell_name;
    float spell_radius = 0.0f;
    double spell_delay = 0.0;
    double spell_cooldown = 0.0;
    float spell_range = 0.0f;
    int64_t spell_damage = 0;
    // A factor the player's hits apply to their damage on this mob; the mob never reads it.
    double damage_taken_mult = 1.0;

    // --- Looks ---
    std::map<std::string, std::string> anims;  // role -> clip name
    bool mist = false;
    Color mist_color{0.8f, 0.86f, 1.0f, 0.42f};
    Color fx_color{0.55f, 1.0f, 0.4f, 1.0f};
    std::string cast_bone;
    float model_lift = 0.0f;
    bool appear_in_mist = false;
    Color aura_color{0.7f, 0.4f, 1.0f, 1.0f};
    float boss_glow = 1.0f;
    float boss_sheen = 0.0f;
    float boss_beam = 0.0f;
    float eye_size = 0.09f;

    // --- Set on entering the scene ---
    glm::vec3 home{0.0f};
    float hit_radius = BASE_HIT_RADIUS;
    float model_top = 1.6f;
    float fx_scale = 1.0f;
    SkinnedMesh3D* body = nullptr;  // the body whose own material reads the per-instance values
    Nameplate* nameplate = nullptr;

    // --- Play ---
    WeakRef<Node3D> target;  // what it hunts (the local player, a remote player, a companion)
    State state = State::IDLE;
    bool night = false;
    std::string killer_id;

    // --- Mirroring between players ---
    int64_t net_id = 0;
    bool puppet = false;
    double net_seen = 0.0;

    // --- Building ---
    // The model child from a model scene (a stand-in body when it is missing or holds no
    // skinned mesh); a mesh and material replace its skinned body, a library its clips.
    void setup(std::unique_ptr<Node3D> model_scene, float model_scale, MeshPtr mesh = nullptr,
               MaterialPtr material = nullptr, std::shared_ptr<ClipLibrary> library = nullptr);
    // Turns a fresh mob into a boss (before it enters the scene).
    void make_boss(const std::string& rank, const Bosses::Stats& stats, const MobDef& def);

    // --- Damage, death, vanishing ---
    // A hit; true when it killed the mob.
    bool take_damage(int64_t amount, Node* attacker);
    bool is_dead() const { return state == State::DEAD; }
    bool is_boss() const { return !boss_rank.empty(); }
    float reach_bonus() const { return hit_radius - BASE_HIT_RADIUS; }
    // Takes a live mob out of the world without death events.
    void vanish();

    // The village disc around the origin (and the frost valley's refuge).
    static bool is_safe(const glm::vec3& point, float margin = 0.0f);
    // The frost valley's refuge test (point, margin); set by the valley while it exists.
    static inline std::function<bool(const glm::vec3&, float)> refuge_test;

    // --- Night ---
    void set_night(bool on);
    void set_night_glow(float amount);

    // --- Looks ---
    std::vector<glm::vec3> eye_positions();
    void set_targeted(bool on);
    bool highlighted() const { return highlighted_; }
    void set_highlighted(bool on);
    void dim_aura(float amount);
    void play_once(const std::string& clip, double seconds = -1.0);
    // "flash", "hover" or "frost" on every mesh of the mob.
    void show_overlay(const std::string& kind);
    // Whether it counts as dissolving (after death or while vanishing).
    bool is_dissolving() const { return dissolving_; }

    // --- Behaviour ---
    std::string mood_now();

    // --- Attacks and afflictions ---
    glm::vec3 cast_point() const;
    void apply_slow(double mult, double seconds, const Color& tint = FROST_COLOR);
    bool is_slowed() const { return slow_.seconds > 0.0; }
    // `source` is who lit it; a kill by a tick is theirs (else the last hitter's).
    void apply_burn(int64_t tick, double seconds, Node* source = nullptr);
    bool is_burning() const { return burn_.seconds > 0.0; }
    void push(const glm::vec3& direction, float meters);
    const Formulas::Slow& slow() const { return slow_; }
    const Formulas::Burn& burn() const { return burn_; }

    // --- Mirroring between players ---
    // The snapshot entry the host sends for this mob: "n" net id, "m" species, "l" level,
    // "k" boss rank, "p" position and "r" yaw (hundredths), "h"/"H" hit points and their
    // maximum, "s" state number and "by" the killer.
    Json net_state() const;
    // Takes an entry on a copy: the place (plus `offset`) and facing to glide to, and unless
    // already dead its hit points and state; a dead state makes it die with "by" as killer.
    // Values of the wrong type are left out.
    void apply_net(const Json& entry, const glm::vec3& offset = glm::vec3(0.0f));
    // Replays the host's ranged attack on a copy: a "spell" warns at the point and its
    // thorns rise after the spell's delay; anything else flies a bolt there. Neither hurts.
    void show_shot(const std::string& kind, const glm::vec3& point);
    int64_t net_number() const override { return net_id; }
    // The place and facing a copy glides to (none before its first entry).
    std::optional<glm::vec3> net_goal() const { return net_goal_; }
    float net_yaw() const { return net_yaw_; }

    // --- Reading for tests, the hub and the camera ---
    double state_time() const { return state_time_; }
    double attack_cooldown_left() const { return attack_cd_; }
    double counter_left() const { return counter_left_; }
    double anim_speed() const { return anim_speed_; }
    bool fled() const { return fled_; }
    bool is_passable() const { return passing_; }
    bool is_appearing() const { return appearing_; }
    Node3D* model() const { return model_; }
    ClipPlayer* clip_player() const { return player_; }
    // The overlay material now on the meshes (null for none).
    const std::shared_ptr<Material>& overlay() const { return overlay_now_; }
    glm::vec3 flee_point() const;
    // The clip length of a role (1 s when missing).
    double role_length(const std::string& role) const;
    FxMob* fx_body() { return &fx_link_; }
    // The species record (null for an unknown species).
    const MobDef* def() const;
    static const ProgressionConfig* config();
    // Ground distance.
    static float ground_distance(const glm::vec3& a, const glm::vec3& b);

    // The seeded source of its wander goals and waits.
    std::mt19937& rng() { return rng_; }

    // Enters a state (the mob's own operations and the behaviour use it).
    void set_state(State next);

protected:
    void enter_tree() override;
    void exit_tree() override;
    void physics_process(double delta) override;

private:
    class FxLink : public FxMob {
    public:
        explicit FxLink(Mob* mob) : mob_(mob) {}
        Node3D* fx_node() override { return mob_; }
        float hit_radius() const override { return mob_->hit_radius; }
        float model_top() const override { return mob_->model_top; }
        glm::vec3 cast_point() const override { return mob_->cast_point(); }
        bool is_dead() const override { return mob_->is_dead(); }
        bool is_boss() const override { return mob_->is_boss(); }

    private:
        Mob* mob_;
    };

    // --- actor (mob.cpp) ---
    void measure_and_fit_();
    void use_coarse_bodies_();
    void find_eyes_();
    void die_();
    void start_dissolve_();
    void set_dissolve_(float p);
    void appear_();
    void refresh_overlay_();
    void put_overlay_(const std::shared_ptr<Material>& m);
    void flash_();
    void hold_anim_();
    void apply_clip_speed_();
    void play_role_(const std::string& role, bool restart = false);
    void boss_step_();
    Node* find_target_() const;
    std::string killer_of_(Node* attacker) const;

    // --- behaviour (mob_behaviour.cpp) ---
    bool target_valid_() const;
    void behave_(double delta);
    void sighting_(float d, bool target_safe);
    void rethink_();
    void scared_hit_();
    State state_for_(const std::string& mood) const;
    bool move_to_(const glm::vec3& point, float speed, double k);
    void face_(const glm::vec3& point, double delta);
    void stop_();
    bool cornered_() const;

    // --- attacks (mob_attacks.cpp) ---
    void start_attack_();
    void attack_step_();
    void land_blow_();
    void cast_spell_();
    void afflictions_step_(double delta);
    void slow_step_(double delta);
    void puppet_step_(double delta);
    double k_() const { return slow_.seconds > 0.0 ? slow_.mult : 1.0; }

    FxLink fx_link_{this};
    bool highlighted_ = false;

    double state_time_ = 0.0;
    double attack_cd_ = 0.0;
    double spell_cd_ = 0.0;
    bool impact_done_ = false;
    bool casting_spell_ = false;
    glm::vec3 wander_goal_{0.0f};
    glm::vec3 flee_goal_{0.0f};
    bool fled_ = false;
    double mood_timer_ = 0.0;
    double counter_left_ = 0.0;
    double once_left_ = 0.0;
    std::string once_then_;
    double anim_speed_ = 1.0;
    Formulas::Slow slow_;
    Color slow_tint_ = FROST_COLOR;
    Formulas::Burn burn_;
    double burn_next_ = 0.0;
    WeakRef<Node> burn_source_;
    std::string burn_killer_;
    glm::vec3 knock_velocity_{0.0f};
    double knock_left_ = 0.0;
    bool flashing_ = false;
    double flash_left_ = 0.0;
    double hold_left_ = 0.0;
    std::vector<MeshInstance3D*> meshes_;
    std::vector<std::shared_ptr<ShaderMaterial>> dissolve_mats_;
    bool dissolving_ = false;
    bool appearing_ = false;
    bool passing_ = false;
    std::shared_ptr<ShaderMaterial> sheen_mat_;
    std::shared_ptr<Material> flash_mat_;
    std::shared_ptr<Material> overlay_now_;
    Skeleton3D* skeleton_ = nullptr;
    int eye_bone_ = -1;
    glm::mat4 eye_bind_{1.0f};
    std::vector<glm::vec3> eye_points_;
    int cast_bone_index_ = -1;
    Node3D* model_ = nullptr;
    ClipPlayer* player_ = nullptr;
    NavAgent3D* agent_ = nullptr;
    CollisionShape3D* shape_ = nullptr;
    std::optional<glm::vec3> net_goal_;
    bool place_on_enter_ = false;
    float net_yaw_ = 0.0f;
    std::string attack_role_ = "attack";
    std::string last_hit_killer_;
    double step_delta_ = 1.0 / 60.0;
    std::mt19937 rng_{0x6d6f62u};
    // The target last checked and whether it is a mob (saves a cast every step).
    mutable WeakRef<Node3D> typed_target_;
    mutable Mob* target_mob_ = nullptr;
};

}  // namespace virla
