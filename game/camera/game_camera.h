#pragma once
// The world's camera (node "GameCamera"): follows its target from behind and
// above at a yaw, distance and pitch the player zooms and orbits; pitch, focus
// height and field of view follow the zoom; a big boss nearby widens the frame;
// a showcase orbits the player; a boat ride turns it with the boat; scenery
// between camera and player is made see-through; combat shakes it.
#include <functional>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/render/nodes.h"
#include "engine/scene/weak_ref.h"
#include "game/vfx/fx_bodies.h"
#include "game/camera/player_holder.h"

namespace virla {

class CollisionObject3D;
class Mob;

class GameCamera : public Camera3D, public FxFramingCamera, public PlayerHolder {
public:
    static constexpr uint32_t OCCLUDER_LAYER = 2;
    static constexpr int OCCLUDER_RAYS = 4;

    explicit GameCamera(std::string name = "GameCamera");

    // --- Settings ---
    WeakRef<Node3D> target;
    float yaw_deg = 45.0f;
    float distance = 12.0f;
    float min_distance = 3.5f, max_distance = 22.0f;
    float zoom_step = 1.5f;
    float follow_speed = 8.0f;
    float near_pitch_deg = 9.0f, far_pitch_deg = 56.0f;
    float pitch_curve = 0.62f;
    float near_focus_height = 1.45f, far_focus_height = 1.0f;
    float near_fov = 55.0f;
    float orbit_sensitivity = 0.3f;
    float orbit_pitch_range = 20.0f;
    float boss_distance_per_height = 1.3f;
    float boss_distance_per_gap = 0.95f;
    float boss_fov = 55.0f;
    float boss_focus_pull = 0.45f;
    float boss_focus_pull_max = 5.0f;
    float boss_focus_per_height = 0.4f;
    float boss_frame_range = 12.0f;
    float boss_cover_pitch_deg = 72.0f;
    float boss_max_distance = 20.0f;
    float boss_blend_time = 0.8f;
    float boss_zoom_min = 0.6f, boss_zoom_max = 1.4f;
    float showcase_distance = 4.0f;
    float showcase_min_distance = 2.0f, showcase_max_distance = 7.0f;
    float showcase_pitch_deg = 12.0f;
    float showcase_orbit_deg_per_sec = 25.0f;
    float ride_distance = 17.0f;
    float ride_pitch_deg = 20.0f;

    // --- Public state ---
    bool showcase_on = false;
    WeakRef<Node3D> ride;

    // Whether the setting "camera_shake" is on (read from the settings when not replaced).
    std::function<bool()> shake_allowed;

    // --- Operations ---
    float boss_framing() const override;
    bool showcase() const override { return showcase_on; }
    Node3D* fx_node() override { return this; }
    void set_showcase(bool on);
    void snap();
    void shake(float strength);
    void zoom(float amount);
    // Follows the body that replaced the placed player.
    void repoint_player(Node* placed, Node3D* body) override;

    // --- Curves ---
    float zoom_ratio(float d) const;
    float pitch_for(float d) const;
    float focus_height_for(float d) const;

    // --- Read by tools and tests ---
    float current_distance() const { return cur_distance_; }
    float current_pitch_deg() const { return cur_pitch_; }
    float current_yaw_deg() const { return cur_yaw_; }
    float yaw_offset() const { return yaw_offset_; }
    void set_yaw_offset(float deg) { yaw_offset_ = deg; }
    float pitch_offset() const { return pitch_offset_; }
    float boss_distance() const { return boss_distance_; }
    float boss_zoom() const { return boss_zoom_; }
    float shake_strength() const { return shake_; }
    glm::vec3 look_point() const { return look_; }
    const std::vector<WeakRef<Node3D>>& hidden_models() const { return hidden_; }

    // The model a scenery body stands for: the node at the path of its meta "visual"
    // (relative to the body), hidden while the body blocks the view.
    static Node3D* occluder_visual(const CollisionObject3D* body);

    // One frame of the camera (the per-frame update calls it).
    void step(double delta);

protected:
    void ready() override;
    void process(double delta) override { step(delta); }
    void unhandled_input(InputEvent& event) override;

private:
    void frame_boss_(double delta);
    void place_(double delta);
    void update_occluders_();

    glm::vec3 look_{0.0f};
    float cur_yaw_ = 45.0f;
    float cur_pitch_ = 30.0f;
    float cur_distance_ = 12.0f;
    float showcase_yaw_ = 0.0f;
    float yaw_offset_ = 0.0f;
    float pitch_offset_ = 0.0f;
    bool orbiting_ = false;
    float far_fov_ = 70.0f;
    std::vector<WeakRef<Node3D>> hidden_;
    // The material override each hidden mesh had of its own, given back when it reappears.
    std::vector<std::pair<WeakRef<GeometryInstance3D>, std::shared_ptr<Material>>> own_overrides_;
    float shake_ = 0.0f;
    float boss_weight_ = 0.0f;
    float boss_near_ = 0.0f;
    bool boss_framed_ = false;
    glm::vec3 boss_offset_{0.0f};
    float boss_top_ = 0.0f;
    float boss_radius_ = 0.0f;
    float boss_distance_ = 0.0f;
    float boss_zoom_ = 1.0f;
    unsigned shake_seed_ = 12345u;
};

}  // namespace virla
