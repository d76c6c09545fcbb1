#pragma once
// The animated model through which every kitten moves and fights. A body holds
// it as its child "Model"; under it lies the rig: the skeleton with the body's
// skinned mesh. On entering the scene it builds its animation graph (a gait
// blend with a guard layer inside a state machine of `move`, `attack`,
// `action` and `death`), its weapon and off-hand holders and its skeleton
// modifiers. Other parts then drive it through the operations below. It plays
// no sound and knows no game rule: clips, grips and timings are its own tables.
//
// Operations are meant for after the build; construction options are written
// before the model enters the scene.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/anim/blend_graph.h"
#include "engine/anim/clip.h"
#include "engine/anim/skeleton.h"
#include "engine/render/nodes.h"
#include "engine/scene/node3d.h"
#include "engine/scene/signal.h"
#include "engine/scene/weak_ref.h"
#include "game/vfx/fx_bodies.h"

namespace virla {

class PostureFix;
class ShieldArm;
class SceneTimer;

// The shared clip libraries, by key, loaded once from the art set on first use.
class ClipLibraryTable {
public:
    // Keys in table order (70).
    const std::vector<std::string>& keys() const;
    bool has(const std::string& key) const;
    // The library of that key (an empty library when its asset is missing); null for an unknown key.
    ClipLibraryPtr get(const std::string& key) const;
    // The asset path of a key ("" for an unknown key).
    std::string path(const std::string& key) const;
    int size() const { return static_cast<int>(keys().size()); }
    // Where the libraries come from: the art registry's clips at each key's path, or the
    // given maker of a library for a key and path (tests; null puts the art registry
    // back). Either way the libraries are read again on next use.
    using Source = std::function<ClipLibraryPtr(const std::string& key, const std::string& path)>;
    void set_source(Source source);

private:
    void load_() const;
    Source source_;
    mutable std::map<std::string, ClipLibraryPtr> libraries_;
    mutable bool loaded_ = false;
};

class CharacterModel : public Node3D, public FxModel {
public:
    // --- Tables ---

    // One weapon situation: gait clips, attack combo, attack length at speed 1,
    // and optionally its impact fraction and its own hit, death and dodge clips.
    struct ClipSet {
        std::string idle, walk, run;
        std::vector<std::string> combo;
        float attack_time = 0.6f;
        std::optional<float> impact_at;
        std::string hit, death, dodge;  // "" when the set has none

        const std::string& gait(int g) const { return g == 0 ? idle : g == 1 ? walk : run; }
        // The set's own clip for an action ("hit", "dodge"), "" when none.
        const std::string& action_clip(const std::string& action) const;
    };
    // A named action: its clip, the seconds it plays over, the weapon grip while it plays and its direction.
    struct Action {
        std::string clip;
        float seconds = 0.0f;
        std::string grip = "hold";
        bool backward = false;
    };
    // A holder placement: Euler angles in degrees (Ry·Rx·Rz), offset in the bone's frame, bone.
    struct Grip {
        glm::vec3 rotation{0.0f};
        glm::vec3 offset{0.0f};
        std::string bone = "RightHand";
    };
    struct Death {
        std::string clip;
        float seconds = 0.0f;
    };
    using GripTable = std::map<std::string, Grip>;  // by grip kind

    static inline ClipLibraryTable ANIM_LIBRARIES;
    static const std::map<std::string, ClipSet> WEAPON_ANIMS;  // "sword", "bow", "staff", "axe"
    static const ClipSet SHIELD_ANIMS;
    static const ClipSet GLOVES_ANIMS;
    static const std::map<std::string, Action> ACTIONS;
    static const std::map<std::string, GripTable> GRIPS;       // by weapon kind
    static const GripTable SHIELD_GRIPS;
    static const std::map<std::string, GripTable> DUAL_GRIPS;  // by second weapon's kind
    static const std::array<std::string, 3> SHEATHED_GAITS;
    static const std::map<std::string, std::string> FEMININE_GAITS;
    static inline const std::array<std::string, 3> GAITS{"idle", "walk", "run"};
    static inline const Death DEATH{"death_back/rolvex_take", 1.8f};
    static inline const std::string GUARD_CLIP = "shield_block_idle/rolvex_take";
    static inline const std::vector<std::string> SHIELD_FREE_ACTIONS{"dodge", "back_roll"};

    static constexpr float BLEND_SPEED = 10.0f;
    static constexpr float GRIP_GRACE = 0.2f;
    static constexpr std::int64_t COMBO_WINDOW_MSEC = 600;
    static constexpr float IMPACT_AT = 0.45f;
    static constexpr float ATTACK_REQUEST_TIME = 0.5f;
    static constexpr float HIT_STOP = 0.06f;
    static constexpr float BLOCK_HOLD = 0.35f;
    static constexpr float BLOCK_RAISE_SPEED = 22.0f;
    static constexpr float BOW_BLEND_SPEED = 12.0f;
    static constexpr float BOW_DRAW_FROM = 0.52f;
    static constexpr float MIN_ATTACK_SPEED = 0.1f;
    static constexpr double ACTION_XFADE = 0.1;
    static constexpr double RETURN_XFADE = 0.2;
    static constexpr double DEATH_XFADE = 0.15;

    // State names of the animation graph.
    static inline const std::string MOVE = "move";
    static inline const std::string ATTACK = "attack";
    static inline const std::string ACTION = "action";
    static inline const std::string DEATH_STATE = "death";

    // --- Class-wide ---

    // The library pinned in place: every hips position key keeps the first key's x and z.
    static ClipLibraryPtr _in_place(const ClipLibraryPtr& library);
    // The library "bow_shot" with its one clip "rolvex_take": the bow draw from
    // BOW_DRAW_FROM joined to the recoil; built once.
    static ClipLibraryPtr bow_shot_library();
    // Developer override of the weapon grip (every kind but "back"); empty for none.
    struct DebugGrip {
        glm::vec3 rotation{0.0f};
        glm::vec3 offset{0.0f};
    };
    static inline std::optional<DebugGrip> debug_grip;
    // The monotonic clock in milliseconds that measures the combo window
    // (milliseconds since program start unless replaced, as tests do).
    static inline std::function<std::int64_t()> clock_msec;
    static std::int64_t now_msec();

    explicit CharacterModel(std::string name = "Model");
    ~CharacterModel() override;

    // --- Construction options (before entering the scene) ---
    bool sheathed = false;  // afterwards only through set_sheathed
    std::string rest_clip;  // played instead of the idle gait when not empty
    std::map<std::string, ClipLibraryPtr> extra_libraries;
    std::map<std::string, ClipLibraryPtr> library_overrides;
    std::vector<std::string> steady_leg_libraries{"warrior", "ranger", "rogue"};
    float stance_width = 0.5f;
    std::vector<std::string> full_body_clips{"Roll", "Death", "PickUp", "Walk", "Run", "Run_Weapon", "Run_Holding"};
    std::vector<std::string> steady_hip_clips{"Bow_Shoot", "Sword_Attack", "Sword_Attack2", "Dagger_Attack"};

    // --- Settings written by the owners every step ---
    bool guarding = false;  // the body holds its guard (shows with a shield in hand)

    // --- Look and gear ---
    void set_weapon(const std::string& kind);  // "sword", "bow", "staff" or "axe"
    void set_sheathed(bool on);
    void set_shield(bool on);
    void set_dual(bool on, const std::string& kind = "sword");
    void set_gloves(bool on);
    void set_feminine(bool on);
    void set_attack_speed(float speed);

    const std::string& weapon() const { return weapon_; }
    const std::string& grip() const { return grip_; }
    bool has_shield() const { return has_shield_; }
    bool dual() const { return dual_; }
    const std::string& dual_kind() const { return dual_kind_; }
    bool gloves() const { return gloves_; }
    bool feminine() const { return feminine_; }
    float attack_speed() const { return attack_speed_; }
    bool shield_in_hand() const { return has_shield_ && !sheathed; }

    // --- Locomotion ---
    // Goal 0 (idle) to 2 (run); instant sets the smoothed gait and the blend at once.
    void set_gait(float goal, bool instant = false);
    float gait() const { return gait_goal_; }
    float smoothed_gait() const { return gait_; }
    // Cross-fade of the transitions move -> action and action -> move.
    void set_action_blend(double seconds);

    // --- Actions and attacks ---
    // A named action of ACTIONS; refused during an action or death. Emits `acted`.
    void play_action(const std::string& action);
    // Any clip once over `seconds` through the action state; emits nothing.
    void play_clip(const std::string& clip, double seconds);
    // The next basic attack of the combo unless busy. Emits `acted` with "attack".
    void attack();
    // The last attack started is the last step of the combo.
    bool last_in_combo() const;
    // Freezes the animation for HIT_STOP seconds (a call during a freeze does not lengthen it).
    void hit_stop();
    // Raises the shield arm for BLOCK_HOLD seconds when a shield is in hand.
    void block();
    void die();
    void revive();

    bool is_attacking() const override;
    bool is_in_action() const override;
    bool is_dead() const;
    bool is_busy() const;
    std::string current_action() const override { return current_action_; }
    Node3D* fx_node() override { return this; }

    // --- Parts ---
    Skeleton3D* skeleton() const { return skeleton_; }
    MeshInstance3D* body() const { return body_; }
    Node3D* hand() const { return hand_; }
    Node3D* shield_holder() const { return shield_holder_; }
    BlendGraph* driver() const { return driver_; }
    bool is_built() const { return built_; }

    // --- What plays (read by tools and tests) ---
    // The set in force for the weapon, off hand, gloves and sheathing.
    const ClipSet& current_set() const;
    std::array<std::string, 3> gait_clips() const;
    const std::string& attack_clip() const;
    const std::string& action_clip() const;
    bool action_backward() const;
    double action_seconds() const;
    const std::string& death_clip() const;
    // Seconds over which the attack slot plays its clip.
    double attack_length() const;
    int combo_step() const { return combo_step_; }
    const std::string& state() const;
    float guard_amount() const { return guard_amount_; }
    float block_left() const { return block_left_; }
    bool frozen() const { return frozen_; }
    PostureFix* relaxed_arms() const { return relaxed_arms_; }
    ShieldArm* shield_arm() const { return shield_arm_; }
    // The bone attachment of a bone (created on first use); null without a skeleton.
    BoneAttachment3D* attachment(const std::string& bone);

    // --- Signals ---
    Signal<const std::string&> acted;
    Signal<> attack_impact;

protected:
    void enter_tree() override;
    void process(double delta) override;

private:
    void build_();
    void derive_gaits_();
    void retime_attack_();
    void apply_grip_(const std::string& kind);
    void place_off_hand_();
    void start_action_(const std::string& clip, double seconds, bool backward, const std::string& grip);
    bool clip_playable_(const std::string& clip) const;
    void step_combat_(double delta);
    void step_ends_(double delta);
    void step_arms_(double delta);
    float impact_fraction_() const;

    bool built_ = false;
    Skeleton3D* skeleton_ = nullptr;
    MeshInstance3D* body_ = nullptr;
    Node3D* hand_ = nullptr;
    Node3D* shield_holder_ = nullptr;
    BlendGraph* driver_ = nullptr;
    WeakRef<BlendGraph> driver_life_;  // the driver, whether it is still under the model or not
    StateMachineNode* machine_ = nullptr;
    Blend1DNode* gait_blend_ = nullptr;
    Blend2Node* guard_blend_ = nullptr;
    std::array<ClipNode*, 3> gait_slots_{};
    ClipNode* attack_slot_ = nullptr;
    ClipNode* action_slot_ = nullptr;
    ClipNode* death_slot_ = nullptr;
    PostureFix* relaxed_arms_ = nullptr;
    ShieldArm* shield_arm_ = nullptr;
    std::map<std::string, BoneAttachment3D*> attachments_;

    std::string weapon_ = "sword";
    std::string grip_ = "hold";
    bool has_shield_ = false;
    bool dual_ = false;
    std::string dual_kind_ = "sword";
    bool gloves_ = false;
    bool feminine_ = false;
    float attack_speed_ = 1.0f;
    std::string current_action_;

    float gait_ = 0.0f;
    float gait_goal_ = 0.0f;
    float lower_in_ = 0.0f;

    int combo_step_ = -1;
    std::int64_t attack_ended_msec_ = 0;
    double attack_elapsed_ = 0.0;
    bool impact_sent_ = true;
    float attack_pending_ = 0.0f;
    bool was_attacking_ = false;
    bool was_in_action_ = false;
    float guard_amount_ = 0.0f;
    float block_left_ = 0.0f;
    bool frozen_ = false;
    std::shared_ptr<SceneTimer> freeze_timer_;
};

}  // namespace virla
