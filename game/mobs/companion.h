#pragma once
// The pet a worn companion item brings: it walks beside and a little behind the
// player, bites the player's foes at a fixed rhythm with damage from the item and
// now and then uses the item's ability (distract, slow, stun, burn, push) on its foe
// and the mobs around it. It shows a model only while a companion is worn.
#include <map>
#include <memory>
#include <random>
#include <string>

#include "core/rules/item_instance.h"
#include "engine/render/types.h"
#include "engine/scene/node3d.h"
#include "engine/scene/weak_ref.h"

namespace virla {

class ClipPlayer;
class Mob;

// Builds a pet's model from its bundle ("assets/game/companions/<id>").
class CompanionModel {
public:
    static constexpr const char* DIR = "res://assets/game/companions/";
    static constexpr const char* OUTLINE = "res://assets/game/mobs/outline";
    // The pet's model, not yet in the scene; a stand-in (one warning) for a missing bundle.
    static std::unique_ptr<Node3D> create(const std::string& id);
};

class Companion : public Node3D {
public:
    static constexpr float SPEED = 5.5f;
    static constexpr double CHECK_EVERY = 0.5;
    static const std::map<std::string, Color> ABILITY_COLORS;

    explicit Companion(std::string name = "Companion");

    // The local player (set by the player before adding the pet).
    WeakRef<Node3D> player;

    // --- Reading ---
    const ItemPtr& item() const { return item_; }
    Node3D* model() const { return model_.get(); }
    // The foe it fights now (null for none).
    Mob* foe();
    double attack_left() const { return attack_left_; }
    double ability_left() const { return ability_left_; }
    std::mt19937& rng() { return rng_; }
    // Where it stands beside the player.
    glm::vec3 spot() const;

protected:
    void enter_tree() override;
    void exit_tree() override;
    void physics_process(double delta) override;

private:
    void check_item_();
    void pick_clips_();
    void attack_(Mob* foe);
    void use_ability_(Mob* foe, int64_t hit);
    void walk_to_(const glm::vec3& point, double delta);
    void turn_to_(const glm::vec3& point, double delta);
    void play_(const std::string& role);
    Mob* player_target_() const;

    ItemPtr item_;
    WeakRef<Node3D> model_;
    ClipPlayer* clips_ = nullptr;
    std::map<std::string, std::string> roles_;
    double check_in_ = 0.0;
    double attack_left_ = 0.0;
    double ability_left_ = 0.0;
    float side_ = 1.0f;
    bool check_now_ = true;
    WeakRef<Mob> selected_;
    std::mt19937 rng_{0x70657400u};
};

}  // namespace virla
