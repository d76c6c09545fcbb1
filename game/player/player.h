#pragma once
// The local player's body and controller: a kinematic body with slide movement
// and gravity, the one member of the group "player". It turns input actions into
// walking, running, click-to-move, targeting and chasing, automatic basic
// attacks, dodges and following; it runs the dashes and leaps that techniques
// start and keeps the visible state that the model, the mobs and remote mirrors
// read. Hit points and skills live in the child "Combat".
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/physics/character_body.h"
#include "engine/scene/weak_ref.h"
#include "game/mobs/mob_foe.h"
#include "game/services/game_state.h"

namespace virla {

class CharacterModel;
class CombatFx;
class EquipmentView;
class GameCamera;
class Mob;
class RemotePeer;
class PlayerCombat;
class SceneRegistry;
class TargetRing;

class Player : public CharacterBody3D, public PlayerLink, public MobFoe {
public:
    static constexpr float ARRIVE_DISTANCE = 0.15f;
    static constexpr float TURN_SPEED = 14.0f;
    static constexpr float WALK_STRIDE = 0.85f;
    static constexpr float RUN_STRIDE = 1.4f;
    static constexpr float PICK_SLACK = 0.9f;
    static constexpr float APPROACH = 0.85f;
    static constexpr float FOLLOW_GAP = 2.2f;
    static constexpr float FOLLOW_RUN = 6.0f;
    static constexpr float BACK_DODGE = -0.5f;
    static constexpr float DASH_CONTACT = 1.3f;  // dash contact distance before a mob's reach bonus
    static constexpr float GRAVITY = 9.8f;
    static constexpr float RAY_LENGTH = 100.0f;

    using Contact = std::function<void(Mob*)>;

    explicit Player(std::string name = "Player");
    ~Player() override;

    // The player scene of the kitten body: this logic with the children "Model",
    // "EquipmentView", "Combat", "Silhouette" and its collision shape.
    static std::unique_ptr<Player> build_scene();
    // Registers that scene under the appearance's scene path.
    static void register_scene(SceneRegistry& registry);

    // --- Public state ---
    WeakRef<GameCamera> camera;
    std::string state = "idle";  // idle walk run guard attack action dash leap dead
    bool invulnerable = false;
    bool guarding = false;
    WeakRef<Mob> target;
    WeakRef<Mob> hovered;
    WeakRef<Node3D> following;
    WeakRef<Node3D> aboard;
    CharacterModel* model = nullptr;      // the child "Model"
    PlayerCombat* combat = nullptr;       // the child "Combat"
    EquipmentView* equipment_view = nullptr;  // the child "EquipmentView" when present

    // The view size the mouse positions refer to (the window's, set by the world).
    glm::vec2 viewport{1280.0f, 720.0f};

    // --- Queries ---
    bool in_safe_zone() const;
    // Where a death here comes back: the frost valley's arrival point inside the valley, else
    // the village point.
    glm::vec3 respawn_point() const;
    glm::vec3 forward() const;
    glm::vec3 aim_direction() const;
    std::optional<glm::vec3> aim_point() const;
    std::optional<glm::vec3> cursor_point() const { return cursor_; }
    Mob* attack_focus() const;
    bool is_leaping() const { return leap_.left > 0.0 || leap_.running; }
    bool is_dashing() const { return dash_.left > 0.0; }
    // The other player whose pick area is under the pointer (none outside a session).
    RemotePeer* teammate_under_cursor() const;
    RemotePeer* peer_under(const glm::vec2& screen) const;

    // --- Operations ---
    void set_target(Mob* mob);
    bool target_nearest(float radius);
    void aim_at_focus();
    void take_damage(int64_t raw, Node* attacker) override;
    void teleport(const glm::vec3& point);
    void dash(const glm::vec3& direction, float distance, float duration, bool invulnerable_during,
              Contact contact = nullptr, bool through = false, const glm::vec3& facing = glm::vec3(0.0f));
    void leap(const glm::vec3& to, float duration, float height, std::function<void()> landing);
    void follow(Node3D* node);
    void dodge();
    // Turns the model toward a point now (a facing step of one second).
    void face_now(const glm::vec3& point);

    // The blink: seals at both ends, the body hidden for `seconds`.
    static void blink_fx(Node3D* body, const glm::vec3& from, const glm::vec3& to, float seconds, CombatFx* fx);

    // The mob under a screen point (bosses yield to a small mob near the cursor point).
    Mob* mob_under(const glm::vec2& screen) const;

    // MobFoe (what mob blows reach)
    bool can_take_damage() const override;
    std::string foe_state() const override { return state; }
    std::optional<Lead> companion_lead() const override;
    // The local account, whose kill a blow of this player is.
    std::string account_id() const override;

    // PlayerLink (saving)
    glm::vec3 world_position() const override { return global_position(); }
    bool is_dead() const override;
    bool has_target() const override { return target.valid(); }

protected:
    void enter_tree() override;
    void ready() override;
    void exit_tree() override;
    void physics_process(double delta) override;
    void unhandled_input(InputEvent& event) override;

private:
    struct DashRun {
        double left = 0.0;
        glm::vec3 dir{0.0f};
        float speed = 0.0f;
        bool invulnerable = false;
        Contact contact;
        bool through = false;
        std::vector<WeakRef<Mob>> touched;
        glm::vec3 facing{0.0f};
    };
    struct LeapRun {
        double left = 0.0;
        double total = 0.0;
        glm::vec3 velocity{0.0f};
        float height = 0.0f;
        bool running = false;
        std::function<void()> landing;
    };

    bool can_act_() const;
    bool showcase_() const;
    bool shield_in_hand_() const;
    std::optional<glm::vec3> cursor_at_(const glm::vec2& screen) const;
    Node3D* interactable_under_(const glm::vec2& screen) const;
    // The first node on the usable-object layer under a screen point that `take` answers
    // with (looking past colliders it answers null for).
    Node* on_usable_layer_(const glm::vec2& screen, const std::function<Node*(Node*)>& take) const;
    Node3D* nearest_interactable_(float* distance) const;
    void use_interactable_(Node3D* node);
    void update_hover_();
    bool engage_(Mob* mob, glm::vec3& dir, bool& chasing);
    void start_attack_();
    void dash_contacts_();
    void turn_toward_(const glm::vec3& goal, double delta);
    void refresh_attack_speed_();
    void keep_shadow_copy_();

    // The body mesh (and its edit count) the shadow copy was last made for.
    uint64_t shadow_copy_of_ = 0;
    uint64_t shadow_copy_version_ = 0;
    std::optional<glm::vec3> destination_;
    std::optional<glm::vec3> cursor_;
    bool click_held_ = false;
    bool click_run_ = false;
    glm::vec3 last_dir_{0.0f};
    WeakRef<Node3D> pending_;
    WeakRef<Mob> focus_;
    DashRun dash_;
    LeapRun leap_;
    double dodge_wait_ = 0.0;
    float stride_ = 0.0f;
    float model_lift_ = 0.0f;
    TargetRing* ring_ = nullptr;
};

}  // namespace virla
