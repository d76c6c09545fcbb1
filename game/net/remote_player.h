#pragma once
// Another player of the session as the local world shows it: the character's own body and
// worn gear built from the record of its hello, a floating name, its companion following it
// (RemotePet) and an invisible capsule that clicks and cursor tests hit (RemotePick). It
// eases toward the positions of the player's states, replays the actions and skill visuals
// the player reports, shows death and revival and celebrates level-ups; mobs that strike it
// tell that player ("hurt"). Nothing is ever computed on it: it is seen, never damaged.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "core/rules/character_state.h"
#include "core/util/json.h"
#include "engine/physics/collision_object.h"
#include "engine/render/types.h"
#include "engine/scene/weak_ref.h"
#include "game/player/remote_peer.h"

namespace virla {

class CharacterModel;
class ClipPlayer;
class CombatFx;
class EquipmentView;
class Label3D;
class Online;
class RemotePet;
struct SkillDef;

class RemotePlayer : public RemotePeer {
public:
    static constexpr float FOLLOW = 12.0f;
    static constexpr float NAME_HEIGHT = 2.15f;
    static inline const Color NAME_COLOR{0.62f, 0.86f, 1.0f, 1.0f};

    // A bare body for an appearance, with its "Model" and "EquipmentView" parts (the
    // campfire stage's builder, installed at start-up; unset: the player scene's parts).
    static inline std::function<std::unique_ptr<Node3D>(const std::string& appearance)> make_body;
    // A chat line without speaker in the chat's own colour (set by the chat).
    static inline std::function<void(const std::string& line)> announce;

    explicit RemotePlayer(std::string name = "RemotePlayer");

    CharacterPtr character;
    int64_t level = 1;
    int64_t hp = 1, hp_max = 1;
    int64_t mp = 0, mp_max = 1;
    // An object the avatar sits on and the seat point in that object's own frame.
    WeakRef<Node3D> seat;
    glm::vec3 seat_offset{0.0f};

    // Takes the id and name, reads the character record and rebuilds body, gear and pet.
    void setup(const std::string& id, const std::string& shown_name, const Json& data);
    // One "state" payload: position, yaw, bars, gait, sheathing, actions, death.
    void apply_state(const Json& data);
    // Replays a skill's visuals aimed along the ground direction `aim`.
    void show_skill(const std::string& skill_id, const glm::vec3& aim);
    void set_dueling(bool on);
    // Facing on the ground: (sin yaw, 0, cos yaw).
    glm::vec3 forward() const;
    CharacterModel* model() const { return model_; }
    EquipmentView* equipment() const { return equipment_; }
    RemotePet* pet() const { return pet_.get(); }
    Label3D* name_label() const { return label_; }
    Node3D* body() const { return body_; }

    // What the state has set so far, for readers and tests.
    bool placed() const { return placed_; }
    const glm::vec3& target_position() const { return target_; }
    float target_yaw() const { return yaw_; }

    // Installs the session's avatar hooks and the shared drops' links on `online`.
    static void install(Online& online);
    // The avatar of a user in a tree, or null.
    static RemotePlayer* of(SceneTree* tree, const std::string& user_id);

protected:
    void enter_tree() override;
    void process(double delta) override;

private:
    struct Later {
        double left;
        std::function<void()> fn;
    };
    void after_(double seconds, std::function<void()> fn);
    void rebuild_body_();
    void set_pet_(const std::string& model_id);
    void celebrate_();
    void show_death_();
    void show_area_(const SkillDef& skill, CombatFx* fx, const Color& color);
    void show_shots_(const SkillDef& skill, const glm::vec3& aim, CombatFx* fx, const Color& color);

    Node3D* body_ = nullptr;
    CharacterModel* model_ = nullptr;
    EquipmentView* equipment_ = nullptr;
    WeakRef<RemotePet> pet_;
    Label3D* label_ = nullptr;
    glm::vec3 target_{0.0f};
    float yaw_ = 0.0f;
    bool placed_ = false;
    bool shown_dead_ = false;  // what the body was last told
    std::vector<Later> later_;
};

// The companion of an avatar, walking a little behind and beside it.
class RemotePet : public Node3D {
public:
    static constexpr float SPEED = 5.5f;
    static constexpr float NEAR = 0.4f;
    static constexpr float SIDE_STEP = 0.7f;

    explicit RemotePet(std::string name = "RemotePet");
    // A pet for an avatar and a companion model id, not yet in the scene.
    static std::unique_ptr<RemotePet> create(RemotePlayer* owner, const std::string& model);

    WeakRef<RemotePlayer> owner_player;
    std::string model_id;
    // +1 walks right of the avatar's facing, -1 left.
    float side = 1.0f;

    // Where it wants to stand.
    glm::vec3 spot() const;
    const std::string& idle_clip() const { return idle_; }
    const std::string& walk_clip() const { return walk_; }
    ClipPlayer* clips() const { return clips_; }

protected:
    void enter_tree() override;
    void process(double delta) override;

private:
    void play_(const std::string& clip);
    ClipPlayer* clips_ = nullptr;
    std::string idle_, walk_;
};

// The clickable capsule of an avatar, on the usable-object layer; it detects nothing itself.
class RemotePick : public Area3D {
public:
    static constexpr float RADIUS = 0.45f;
    static constexpr float HEIGHT = 1.5f;
    static constexpr float REACH = 2.6f;
    explicit RemotePick(std::string name = "Pick");
    WeakRef<RemotePlayer> player;
};

}  // namespace virla
