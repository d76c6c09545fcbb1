#pragma once
// A kinematic body moved by code: slide movement along what it touches, with
// floor detection, step-up, a slope limit and floor snapping.
#include <optional>
#include <vector>

#include "engine/physics/collision_object.h"

class btCollisionObject;

namespace virla {

struct KinematicCollision {
    glm::vec3 position{0.0f};  // contact point
    glm::vec3 normal{0.0f};    // pointing away from the collider
    CollisionObject3D* collider = nullptr;
    glm::vec3 travel{0.0f};     // movement done before the contact
    glm::vec3 remainder{0.0f};  // movement left at the contact
};

class CharacterBody3D : public PhysicsBody3D {
public:
    explicit CharacterBody3D(std::string name = "CharacterBody3D");

    // --- Settings ---
    glm::vec3 velocity{0.0f};
    glm::vec3 up_direction{0.0f, 1.0f, 0.0f};
    float floor_max_angle = 0.785398f;  // radians (45 degrees): steeper ground is a wall
    int max_slides = 6;
    float floor_snap_length = 0.1f;  // how far down it keeps to the floor it walked on
    float max_step_height = 0.3f;    // steps up to this height are climbed while on the floor
    float safe_margin = 0.005f;      // gap kept from what it touches
    // A copy placed from outside (another machine's state): it never slides by itself.
    bool puppet = false;

    // Asleep: physics processing off and no slide moves until woken (which gives back
    // the physics processing it had).
    void set_sleeping(bool on);
    bool is_sleeping() const { return sleeping_; }
    // Whether move_and_slide moves it now: not a puppet, not asleep, and allowed to
    // process under its tree's pause state.
    bool slides() const;

    // Moves by `velocity` over one physics step of its tree (1/60 s outside one),
    // sliding along what it hits. Velocity loses the parts that pushed into floors,
    // ceilings and walls. True when it touched anything. A body that does not slide()
    // stays put and keeps its velocity and contact state.
    bool move_and_slide();
    bool move_and_slide(double delta);
    // Moves straight by `motion` and stops at the first contact.
    std::optional<KinematicCollision> move_and_collide(const glm::vec3& motion);

    // --- State after the last move ---
    bool is_on_floor() const { return on_floor_; }
    bool is_on_wall() const { return on_wall_; }
    bool is_on_ceiling() const { return on_ceiling_; }
    glm::vec3 floor_normal() const { return floor_normal_; }
    glm::vec3 wall_normal() const { return wall_normal_; }
    // Velocity from the position change of the last move.
    glm::vec3 real_velocity() const { return real_velocity_; }
    int slide_collision_count() const { return static_cast<int>(collisions_.size()); }
    const KinematicCollision& slide_collision(int i) const { return collisions_.at(static_cast<std::size_t>(i)); }
    const std::vector<KinematicCollision>& slide_collisions() const { return collisions_; }
    std::optional<KinematicCollision> last_slide_collision() const;

private:
    struct Sweep {
        float fraction = 1.0f;
        glm::vec3 normal{0.0f};
        glm::vec3 point{0.0f};
        CollisionObject3D* collider = nullptr;
    };
    enum class Surface { FLOOR, WALL, CEILING };

    bool sweep_(const glm::vec3& from, const glm::vec3& motion, Sweep& hit);
    void recover_(glm::vec3& pos);
    Surface classify_(const glm::vec3& n) const;
    bool walkable_below_(const glm::vec3& contact, const glm::vec3& center);
    bool try_step_(glm::vec3& pos, const glm::vec3& rest, const glm::vec3& up, const glm::vec3& wall);
    bool snap_(glm::vec3& pos, const glm::vec3& up);
    bool snap_by_contact_(glm::vec3& pos, const glm::vec3& up);
    bool nearest_(const glm::vec3& pos, float pad, float& best, glm::vec3& normal);
    bool touching_floor_(const glm::vec3& pos);
    // What one slide can touch, gathered once in the broadphase's order.
    void gather_(const glm::vec3& pos, float reach);
    bool covers_(const glm::vec3& lo, const glm::vec3& hi) const;

    std::vector<const btCollisionObject*> near_;
    glm::vec3 near_lo_{0.0f}, near_hi_{0.0f};
    bool near_valid_ = false;

    bool sleeping_ = false;
    bool physics_before_sleep_ = false;
    bool on_floor_ = false;
    bool on_wall_ = false;
    bool on_ceiling_ = false;
    glm::vec3 floor_normal_{0.0f};
    glm::vec3 wall_normal_{0.0f};
    glm::vec3 real_velocity_{0.0f};
    std::vector<KinematicCollision> collisions_;
};

}  // namespace virla
