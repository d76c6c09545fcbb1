#pragma once
// The 3D scene behind the main menu: a campfire clearing at dusk with five seats, one per
// save slot. It flies its camera in from the sky, shows each taken slot's character on its
// seat, tells which seat lies under a screen point and where each seat's plaque belongs,
// and frames the draft while the creator is open. Positions are metres in the stage's own
// space, the fire near the origin and the camera on the +z side.
#include <array>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/rules/character_state.h"
#include "engine/anim/clip.h"
#include "engine/scene/node3d.h"
#include "engine/scene/signal.h"
#include "game/vfx/character_select_stage_fx.h"

namespace virla {

class Camera3D;
class CharacterModel;
class CpuParticles3D;
class EquipmentView;
class MeshInstance3D;

class CharacterSelectStage : public Node3D, public CharacterSelectStageFx {
public:
    struct SpotDef {
        const char* kind;
        glm::vec3 pos;
        const char* rest;  // "" for standing
        float turn;        // degrees
        glm::vec3 sign;
    };
    static inline const std::array<SpotDef, 5> SPOTS = {{
        {"log", {-1.7f, 0.0f, 0.5f}, "camp/Sitting_Idle", 20.0f, {-0.8f, 0.0f, 0.4f}},
        {"blanket", {1.5f, 0.0f, 0.8f}, "camp/Sitting_Talking", -25.0f, {0.85f, 0.0f, 0.35f}},
        {"tree", {-2.8f, 0.0f, -1.6f}, "", 15.0f, {0.8f, 0.0f, 0.3f}},
        {"rock", {2.0f, 0.0f, -1.8f}, "camp/Sitting_Talking", -20.0f, {-0.9f, 0.0f, 0.5f}},
        {"stream", {-0.3f, 0.0f, -2.7f}, "camp/Sitting_Idle", 0.0f, {-0.95f, 0.0f, 0.25f}},
    }};
    struct View {
        glm::vec3 eye;
        glm::vec3 at;
    };
    static inline const View OVERVIEW{{-0.3f, 3.3f, 13.0f}, {-0.3f, 0.8f, -0.9f}};
    static inline const View SKY_VIEW{{1.4f, 8.0f, 16.0f}, {1.4f, 13.0f, -20.0f}};
    // The draft stands off the line from the camera to the fire, so the flames burn beside
    // it, not round its head, in the body view and in the face view.
    static inline const View DRAFT_VIEW{{1.0f, 1.6f, 7.1f}, {1.0f, 1.2f, 1.9f}};

    static constexpr float SIGN_HEIGHT = 0.42f;
    static inline const glm::vec3 DRAFT_SPOT{1.0f, 0.0f, 1.9f};
    static constexpr float FACE_DISTANCE = 1.45f;
    static constexpr float CAMERA_FOV = 30.0f;
    static constexpr float WIDE = 16.0f / 9.0f;
    static constexpr float CAMERA_EASE = 2.6f;
    static constexpr float INTRO_TIME = 2.6f;
    static constexpr float NOTEBOOK_SHARE = 0.37f;
    static constexpr double REACTION_BLEND = 0.45;

    // --- Bodies, reactions and dances ---
    static constexpr const char* CAMP = "res://assets/game/animations/camp";
    static constexpr const char* DANCE_DIR = "res://assets/third_party/chatte/anims/";
    static inline const std::array<std::pair<const char*, const char*>, 5> DANCE_FILES = {{
        {"dance", "dance.fbx"},
        {"dance_rumba", "dance_rumba.fbx"},
        {"dance_silly", "dance_silly.fbx"},
        {"dance_hiphop", "dance_hiphop.fbx"},
        {"dance_breakdance", "dance_breakdance.fbx"},
    }};
    static constexpr double DANCE_SECONDS = 8.0;
    // Hip fit of two dances: (scale, offset) of the hips' height.
    static inline const std::map<std::string, glm::vec2> DANCE_HIPS = {
        {"dance_hiphop", {0.5446f, 0.0f}},
        {"dance_breakdance", {0.5446f, -0.221f}},
    };
    using ClipEntry = std::pair<std::string, double>;  // clip name, seconds
    static inline const std::array<ClipEntry, 2> REACTIONS = {{{"camp/Dance", 2.6}, {"power_up/rolvex_take", 1.6}}};
    static inline const ClipEntry GESTURE{"camp/Interact", 1.8};
    static constexpr double GESTURE_MIN = 4.0, GESTURE_MAX = 8.0;
    static constexpr double FIRST_GESTURE = 3.0;
    static constexpr double SETTLE_TIME = 0.5;

    // The bare body of an appearance: the player scene without its logic, combat part and
    // collision shapes; keeps "Model" and "EquipmentView". Not yet in a scene.
    static std::unique_ptr<Node3D> make_body(const std::string& appearance);
    // Every dance plus "camp", for a model's extra libraries.
    static std::map<std::string, ClipLibraryPtr> camp_libraries();
    // The dances in file order, built once for the run.
    static const std::vector<std::pair<std::string, ClipLibraryPtr>>& dances();
    // For each dance: ["<key>/rolvex_take", its length].
    static std::vector<ClipEntry> dance_clips();
    // One dance clip repeated to about DANCE_SECONDS (halves round up).
    static ClipPtr _repeated(const Clip& clip);
    static void _fit_hips(Clip& clip, float scale, float offset);

    // --- Clearing scenery constants ---
    static inline const glm::vec3 FIRE{0.0f, 0.0f, -0.35f};
    static constexpr float STREAM_Z = -4.1f;
    static constexpr float STREAM_WIDTH = 1.3f;
    static constexpr float SEAT_BACK = 0.22f;
    static constexpr float SEAT_HEIGHT = 0.42f;
    static constexpr float STOOL_BACK = 0.42f;
    static constexpr int WALL_TREES = 14;
    static constexpr float WALL_ARC = 48.0f;
    static constexpr float SHAFT_TILT = -18.0f;
    static inline const Color SUN{1.0f, 0.8f, 0.6f, 1.0f};
    static inline const Color AMBIENT{0.56f, 0.58f, 0.86f, 1.0f};
    static inline const Color FOG{0.97f, 0.76f, 0.62f, 1.0f};
    static inline const Color BARK{0.45f, 0.31f, 0.2f, 1.0f};
    static inline const Color CANVAS{0.55f, 0.42f, 0.28f, 1.0f};
    static constexpr const char* NATURE = "res://assets/third_party/murvelotan_nature/";

    struct Spot {
        Node3D* node = nullptr;
        Node3D* empty = nullptr;
        MeshInstance3D* shadow = nullptr;
        Node3D* body = nullptr;
        float seat = 0.0f;
        std::string rest;
        float head = 1.2f;
        double still = 0.0;
        glm::vec3 sign_at{0.0f};
    };

    CharacterSelectStage();
    ~CharacterSelectStage() override;

    Signal<> intro_finished;

    void play_intro();
    void skip_intro();
    bool intro_running() const { return intro_left_ > 0.0; }
    void show_slot(int index, const CharacterState* character);
    bool has_body(int index) const;
    void set_selected(int index);
    int selected() const { return selected_; }
    void set_hovered(int index) { hovered_ = index; }
    int hovered() const { return hovered_; }
    int slot_at(glm::vec2 point) const;
    glm::vec2 label_point(int index) const;
    std::vector<int> slots_left_to_right() const;
    void set_creating(bool on);
    bool creating() const { return creating_; }
    void show_draft(const CharacterState& character);
    void turn_draft(float radians);
    void reset_draft_turn();
    void set_draft_zoom(double amount);
    double draft_zoom() const { return zoom_; }
    Camera3D* camera() const { return camera_; }

    // The screen the camera draws to, in pixels (the menu keeps it current).
    void set_viewport(glm::vec2 size);
    glm::vec2 viewport() const { return viewport_; }

    // --- Read by the menu and tests ---
    const Spot& spot(int index) const { return spots_[index]; }
    // The yaw that turns a body at the seat toward the overview eye, plus its turn.
    static float facing(int index);
    static glm::mat4 view_transform(const View& v);
    // The view moved sideways along its right axis by NOTEBOOK_SHARE of the half width seen
    // at the looked-at point, for the stage's lens and viewport.
    glm::mat4 framed(const View& v) const;
    glm::mat4 select_view() const { return framed(OVERVIEW); }
    const glm::mat4& goal() const { return goal_; }
    // Fits the lens: a fixed horizontal field below WIDE, else the vertical CAMERA_FOV.
    static float fitted_fov(glm::vec2 viewport);
    Node3D* draft_holder() const { return draft_holder_; }
    Node3D* draft_body() const { return draft_body_; }
    CpuParticles3D* glow() const { return glow_; }
    double gesture_in() const { return gesture_in_; }
    int last_reaction() const { return last_reaction_; }
    // The next entry of REACTIONS + dance_clips, never the one played last.
    ClipEntry _next_reaction();
    static float _head_top(const Node3D& body);
    std::mt19937& rng() { return rng_; }

protected:
    void enter_tree() override;
    void process(double delta) override;

private:
    // Scenery (character_select_scenery.cpp).
    void build_scenery_();
    void build_environment_();
    void build_camp_();
    void build_backdrop_();
    void build_particles_();
    // Bodies (character_select_bodies.cpp).
    std::unique_ptr<Node3D> camp_body_(const std::string& look, const std::string& rest);
    void show_body_(Spot& s, bool shown);
    void settle_bodies_(double delta);
    void gesture_(double delta);
    void react_(Node3D* body, bool own_blend);

    void fit_camera_();
    void place_glow_();
    void set_camera_(const glm::mat4& m);

    std::array<Spot, 5> spots_;
    Camera3D* camera_ = nullptr;
    Node3D* draft_holder_ = nullptr;
    MeshInstance3D* draft_shadow_ = nullptr;
    Node3D* draft_body_ = nullptr;
    std::string draft_kind_ = "-";
    float draft_head_ = 1.6f;
    double zoom_ = 0.0;
    glm::mat4 goal_{1.0f};
    double intro_left_ = 0.0;
    int selected_ = -1;
    int hovered_ = -1;
    bool creating_ = false;
    bool built_ = false;
    CpuParticles3D* glow_ = nullptr;
    glm::vec2 viewport_{1280.0f, 720.0f};
    double gesture_in_ = FIRST_GESTURE;
    int last_reaction_ = 0;
    bool reacted_ = false;
    std::mt19937 rng_{std::random_device{}()};
};

}  // namespace virla
