#pragma once
// Village figures that live on their own. `NpcCharacter` loops its idle clip,
// now and then plays a chore, turns toward a near player, greets with a gesture
// and shows a speech bubble; `NpcArcher` practises at a target; `Npc` loops one
// clip from a random moment. None can be attacked or used: the service point
// beside a figure is the interactable. The figure's model is its child "Model";
// set the fields before it enters the tree.
#include <array>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/anim/clip.h"
#include "engine/render/nodes.h"
#include "engine/scene/node3d.h"
#include "engine/scene/weak_ref.h"

namespace virla {

class ClipPlayer;
class Control;
class Label;
class Texture;
class SceneTree;

class NpcCharacter : public Node3D {
public:
    static constexpr double BLEND = 0.35;
    static constexpr float TURN_SPEED = 5.0f;
    static constexpr double FADE_TIME = 0.2;
    static constexpr float BUBBLE_WIDTH = 230.0f;
    static constexpr int BUBBLE_LAYER = 1;  // under the HUD
    static constexpr std::array<std::string_view, 4> GREET_GESTURES = {
        "assets/third_party/chatte/anims/gesture_wave.fbx",
        "assets/third_party/chatte/anims/gesture_nod.fbx",
        "assets/third_party/chatte/anims/gesture_acknowledge.fbx",
        "assets/third_party/chatte/anims/gesture_cocky.fbx",
    };
    // The one figure whose bubble shows, or none.
    static NpcCharacter* speaker;

    explicit NpcCharacter(std::string name = "NpcCharacter");
    ~NpcCharacter() override;

    // --- Settings ---
    ClipLibraryPtr idle;
    std::vector<ClipLibraryPtr> chores;
    glm::vec2 chore_pause{3.0f, 8.0f};
    double speed = 1.0;
    ClipLibraryPtr celebration;
    std::string display_name;
    std::string greeting;
    std::shared_ptr<Texture> portrait;
    float talk_radius = 4.5f;
    float bubble_height = 2.3f;
    // Seed of the figure's own random draws (chore waits, gestures, idle start).
    unsigned seed = 1;

    // --- Operations ---
    // Plays a random chore (overridable).
    virtual void play_chore();
    // The celebration library, or a random chore when there is none.
    void celebrate();
    // Adds the library when new and plays its first clip.
    void play_library(const ClipLibraryPtr& library);
    bool is_idle() const;

    // --- State, for tests and the bubble ---
    bool talking() const { return talking_; }
    // Name a library is registered under ("" when never added).
    std::string library_name(const ClipLibraryPtr& library) const;
    ClipPlayer* anim() const { return anim_; }
    Node3D* model() const;
    // The bubble's opacity (0 to 1) and whether it is shown this frame.
    float bubble_opacity() const { return opacity_; }
    bool bubble_shown() const { return bubble_shown_; }
    // The bubble's panel and its greeting label (none without a greeting).
    Control* bubble() const { return bubble_; }
    Label* bubble_text() const { return bubble_label_; }

protected:
    void enter_tree() override;
    void ready() override;
    void exit_tree() override;
    void process(double delta) override;
    // A chore clip began (the archer hooks its shot here).
    virtual void chore_started(const ClipLibraryPtr& /*library*/) {}
    // Something else took over from the current clip.
    virtual void clip_changed() {}

    std::mt19937 rng_;
    double random_range_(double lo, double hi);

private:
    std::string register_(const ClipLibraryPtr& library);
    void play_idle_(bool from_random_point);
    void restart_countdown_();
    void update_bubble_(double delta);
    void build_bubble_();
    void on_finished_(const std::string& clip);

    ClipPlayer* anim_ = nullptr;
    std::map<const ClipLibrary*, std::string> names_;
    std::string idle_name_;
    std::vector<ClipLibraryPtr> gestures_;
    WeakRef<Node3D> player_;
    float distance_ = 1e30f;
    bool talking_ = false;
    double countdown_ = 0.0;
    float rest_yaw_ = 0.0f;
    bool rest_known_ = false;
    float opacity_ = 0.0f;
    bool bubble_shown_ = false;
    CurrentCamera camera_;
    Control* bubble_ = nullptr;
    Control* bubble_screen_ = nullptr;
    Label* bubble_label_ = nullptr;
    Node* bubble_layer_ = nullptr;
};

// A figure that shoots arrows at `target_spot` (unset: a plain figure).
class NpcArcher : public NpcCharacter {
public:
    static constexpr float ARROW_SPEED = 18.0f;
    static constexpr double STUCK_TIME = 8.0;
    static constexpr int MAX_STUCK = 4;
    static constexpr float SPREAD = 0.2f;
    // Where the bow is held: the bone of the kitten rig and the hold grip of the bow.
    static constexpr const char* BOW_SKELETON = "GeneralSkeleton";
    static constexpr const char* BOW_BONE = "LeftHand";
    static constexpr glm::vec3 BOW_GRIP_ROTATION{0.0f, 180.0f, -90.0f};  // degrees
    static constexpr glm::vec3 BOW_GRIP_OFFSET{0.0f, 0.07f, 0.03f};

    explicit NpcArcher(std::string name = "NpcArcher") : NpcCharacter(std::move(name)) {}

    glm::vec3 target_spot{0.0f};
    glm::vec3 target_normal{0.0f, 0.0f, 1.0f};
    std::string bow_scene;
    float bow_scale = 0.2f;

    // Launches an arrow at the target; the arrow object.
    Node3D* shoot();
    // Arrows stuck in the target, oldest first.
    int stuck_count() const;
    bool has_target() const { return target_spot != glm::vec3(0.0f); }
    // The bow in its hand (none without a skeleton or a bow scene).
    Node3D* bow() const { return bow_holder_.get(); }
    // Seconds from the start of the shot to the release.
    double release_moment() const { return release_at_; }
    const ClipLibraryPtr& shot() const { return shot_; }

protected:
    void ready() override;
    void process(double delta) override;
    void chore_started(const ClipLibraryPtr& library) override;
    void clip_changed() override;

private:
    void hold_bow_();

    ClipLibraryPtr shot_;
    WeakRef<Node3D> bow_holder_;
    double release_at_ = 0.0;
    double release_left_ = -1.0;
    struct Arrow {
        WeakRef<Node3D> node;
        glm::vec3 to{0.0f};
        double stuck_for = -1.0;  // below 0 while flying
    };
    std::deque<Arrow> arrows_;
};

// The simplest figure: loops `animation` of the first clip player below it,
// from a random point of it.
class Npc : public Node3D {
public:
    explicit Npc(std::string name = "Npc") : Node3D(std::move(name)) {}
    std::string animation = "Idle";
    unsigned seed = 1;

protected:
    void ready() override;
};

// A new figure built from the village's figure table like `figure` (looks, clips, name and
// greeting), not yet in a scene; null for a figure the table does not hold.
std::unique_ptr<NpcCharacter> copy_village_figure(const NpcCharacter& figure);

}  // namespace virla
