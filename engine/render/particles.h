#pragma once
// CPU particle simulation: emission over a lifetime window, forces, spin, size curve and colour ramps.
// The scene's particle node owns one of these and feeds it the emitter transform every frame.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/render/curves.h"
#include "engine/render/types.h"

namespace virla {

// Small deterministic generator for effects (xorshift64*).
class EffectRandom {
public:
    explicit EffectRandom(uint64_t seed = 0x9E3779B97F4A7C15ull) { seed_with(seed); }
    void seed_with(uint64_t seed) { state_ = seed ? seed : 0x9E3779B97F4A7C15ull; }
    uint64_t next();
    float unit() { return static_cast<float>(next() >> 40) / static_cast<float>(1 << 24); }  // [0, 1)
    float range(float a, float b) { return a + (b - a) * unit(); }

private:
    uint64_t state_;
};

class ParticleSystem {
public:
    enum class Shape { POINT, SPHERE, BOX, RING };

    struct Particle {
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
        float age = 0.0f;
        float angle = 0.0f;      // radians
        float spin = 0.0f;       // radians per second
        float damping = 0.0f;
        float radial = 0.0f;
        float tangential = 0.0f;
        float scale = 1.0f;
        float seed = 0.0f;
        Color initial{1.0f};
        int cycle = -1;
        bool alive = false;
    };

    // Emission.
    int amount = 8;
    float lifetime = 1.0f;
    bool one_shot = false;
    float explosiveness = 0.0f;  // burst ratio: 0 spreads emission over a lifetime, 1 all at once
    float preprocess = 0.0f;     // seconds simulated when (re)started
    float speed_scale = 1.0f;
    bool local_coords = false;   // particles move with the emitter when true

    Shape shape = Shape::POINT;
    float sphere_radius = 1.0f;
    glm::vec3 box_extents{1.0f};
    glm::vec3 ring_axis{0.0f, 1.0f, 0.0f};
    float ring_radius = 1.0f;
    float ring_inner_radius = 0.0f;
    float ring_height = 0.0f;

    // Motion (angles in degrees).
    glm::vec3 direction{1.0f, 0.0f, 0.0f};
    float spread = 45.0f;
    float velocity_min = 0.0f, velocity_max = 0.0f;
    glm::vec3 gravity{0.0f, -9.8f, 0.0f};
    float damping_min = 0.0f, damping_max = 0.0f;
    float radial_accel_min = 0.0f, radial_accel_max = 0.0f;
    float tangential_accel_min = 0.0f, tangential_accel_max = 0.0f;
    float angle_min = 0.0f, angle_max = 0.0f;
    float angular_velocity_min = 0.0f, angular_velocity_max = 0.0f;
    glm::vec3 rotation_axis{0.0f, 1.0f, 0.0f};  // for mesh particles; billboards turn about the view axis

    // Look.
    float scale_min = 1.0f, scale_max = 1.0f;
    Curve scale_curve;        // over life; empty means 1
    Color color{1.0f};
    Gradient color_ramp;      // over life; empty means white
    Gradient color_initial;   // sampled once at birth; empty means white

    // Called once when a one-shot system has emitted everything and the last particle died.
    std::function<void()> on_finished;

    ParticleSystem();

    void set_emitting(bool on);
    bool emitting() const { return emitting_; }
    // Kills every particle and starts emitting from the beginning (runs the pre-run).
    void restart(const glm::mat4& emitter = glm::mat4(1.0f));
    void set_seed(uint64_t seed) { random_.seed_with(seed); }

    // Advances the simulation; `emitter` is the emitter's world transform this frame.
    void update(float dt, const glm::mat4& emitter);

    int alive_count() const;
    const std::vector<Particle>& particles() const { return particles_; }
    // Instance records of the live particles in world space (transform, colour, custom =
    // angle, life fraction, seed, 0); valid after `update`.
    const std::vector<InstanceData>& instances() const { return instances_; }
    float time() const { return time_; }

private:
    void ensure_capacity();
    void spawn(Particle& p, float age, const glm::mat4& emitter);
    void step(float dt, const glm::mat4& emitter);
    void write_instances(const glm::mat4& emitter);

    std::vector<Particle> particles_;
    std::vector<InstanceData> instances_;
    EffectRandom random_;
    float time_ = 0.0f;
    bool emitting_ = false;
    bool finished_sent_ = true;
};

}  // namespace virla
