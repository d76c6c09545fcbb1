/*
 * Simulates a pool of particle slots on the CPU and turns the live ones into instance data for
 * drawing. Each update sizes the pool, steps it and rewrites the instances; a step ages and moves
 * live slots, then spawns into slots whose turn has come on the shared clock time_. Particles are
 * simulated in emitter space or world space depending on local_coords, but the written instances
 * are in world space either way. The emitter matrix is passed in on each call and not stored.
 */
#include "engine/render/particles.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace virla {

namespace {
constexpr float PI = 3.14159265358979f;
uint64_t seed_counter = 0x1234567ull;

glm::vec3 any_perpendicular(const glm::vec3& v) {
    // Expects a unit vector. The helper axis is Y unless v lies close to it, because the cross
    // product of parallel vectors is zero and can't be normalised: (0, 1, 0) uses X and gives (0,
    // 0, -1).
    glm::vec3 a = std::abs(v.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    return glm::normalize(glm::cross(v, a));
}
}  // namespace

uint64_t EffectRandom::next() {
    // The state must not be zero: shifts and xors would keep it zero for good.
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 2685821657736338717ull;
}

ParticleSystem::ParticleSystem() : random_(seed_counter += 0x9E3779B97F4A7C15ull) {}

void ParticleSystem::ensure_capacity() {
    size_t n = static_cast<size_t>(std::max(0, amount));
    if (particles_.size() != n) {
        // Changing the amount drops the live particles, since the whole pool is replaced with
        // default slots.
        particles_.assign(n, Particle{});
        instances_.reserve(n);
    }
}

void ParticleSystem::set_emitting(bool on) {
    if (on && !emitting_) {
        ensure_capacity();
        // A one-shot run rewinds the clock and lets each slot fire again; a continuous system
        // carries on from its current clock and cycles.
        if (one_shot) {
            time_ = 0.0f;
            for (auto& p : particles_) p.cycle = -1;
        }
        finished_sent_ = false;
    }
    emitting_ = on;
}

void ParticleSystem::restart(const glm::mat4& emitter) {
    ensure_capacity();
    for (auto& p : particles_) {
        p.alive = false;
        p.cycle = -1;
    }
    time_ = 0.0f;
    emitting_ = true;
    finished_sent_ = false;
    instances_.clear();
    if (preprocess > 0.0f) {
        const float step_len = 1.0f / 30.0f;
        // The last step is shortened to fit: a preprocess of 0.05 s runs as about 0.033 and 0.017.
        for (float t = 0.0f; t < preprocess; t += step_len) step(std::min(step_len, preprocess - t), emitter);
        write_instances(emitter);
    }
}

int ParticleSystem::alive_count() const {
    int n = 0;
    for (auto& p : particles_) n += p.alive ? 1 : 0;
    return n;
}

void ParticleSystem::spawn(Particle& p, float age, const glm::mat4& emitter) {
    glm::vec3 pos(0.0f);
    switch (shape) {
        case Shape::POINT:
            break;
        case Shape::SPHERE: {
            glm::vec3 d;
            // Points outside the unit ball are drawn again, which fills the sphere evenly without
            // crowding its centre.
            do {
                d = glm::vec3(random_.range(-1, 1), random_.range(-1, 1), random_.range(-1, 1));
            } while (glm::dot(d, d) > 1.0f);
            pos = d * sphere_radius;
            break;
        }
        case Shape::BOX:
            pos = glm::vec3(random_.range(-1, 1), random_.range(-1, 1), random_.range(-1, 1)) * box_extents;
            break;
        case Shape::RING: {
            glm::vec3 axis = glm::length(ring_axis) > 0.0f ? glm::normalize(ring_axis) : glm::vec3(0, 1, 0);
            glm::vec3 u = any_perpendicular(axis);
            glm::vec3 v = glm::cross(axis, u);
            float a = random_.range(0.0f, 2.0f * PI);
            float r0 = ring_inner_radius * ring_inner_radius, r1 = ring_radius * ring_radius;
            // Drawing the squared radius evenly spreads points evenly over the ring's area. Radii
            // 1 and 2 draw from 1 to 4, and the middle value 2.5 gives a radius of about 1.58.
            float r = std::sqrt(random_.range(std::min(r0, r1), std::max(r0, r1)));
            pos = (u * std::cos(a) + v * std::sin(a)) * r + axis * random_.range(-0.5f, 0.5f) * ring_height;
            break;
        }
    }
    glm::vec3 dir = glm::length(direction) > 0.0f ? glm::normalize(direction) : glm::vec3(1, 0, 0);
    float theta = glm::radians(random_.range(0.0f, spread));
    float phi = random_.range(0.0f, 2.0f * PI);
    glm::vec3 u = any_perpendicular(dir);
    glm::vec3 w = glm::cross(dir, u);
    glm::vec3 d = dir * std::cos(theta) + (u * std::cos(phi) + w * std::sin(phi)) * std::sin(theta);
    glm::vec3 vel = d * random_.range(velocity_min, velocity_max);
    // World-space particles take the emitter's transform once, at birth, so they stay behind when
    // it moves; its scale affects their speed too.
    if (!local_coords) {
        pos = glm::vec3(emitter * glm::vec4(pos, 1.0f));
        vel = glm::mat3(emitter) * vel;
    }
    p.position = pos;
    p.velocity = vel;
    p.angle = glm::radians(random_.range(angle_min, angle_max));
    p.spin = glm::radians(random_.range(angular_velocity_min, angular_velocity_max));
    p.damping = random_.range(damping_min, damping_max);
    p.radial = random_.range(radial_accel_min, radial_accel_max);
    p.tangential = random_.range(tangential_accel_min, tangential_accel_max);
    p.scale = random_.range(scale_min, scale_max);
    p.seed = random_.unit();
    p.initial = color_initial.empty() ? Color(1.0f) : color_initial.sample(random_.unit());
    p.age = std::max(0.0f, age);
    p.alive = true;
}

void ParticleSystem::step(float dt, const glm::mat4& emitter) {
    if (lifetime <= 0.0f || particles_.empty()) return;
    float prev = time_;
    time_ += dt;
    // Slots share out this window: with a lifetime of 2, explosiveness 0.5 and 4 slots, births
    // fall at 0, 0.25, 0.5 and 0.75. Explosiveness 1 makes them all 0.
    float window = lifetime * (1.0f - std::clamp(explosiveness, 0.0f, 1.0f));
    int n = static_cast<int>(particles_.size());
    glm::vec3 center = local_coords ? glm::vec3(0.0f) : glm::vec3(emitter[3]);
    glm::vec3 up = local_coords ? glm::vec3(0, 1, 0) : glm::normalize(glm::mat3(emitter) * glm::vec3(0, 1, 0));
    for (int i = 0; i < n; ++i) {
        Particle& p = particles_[i];
        // Age and move the live ones first.
        if (p.alive) {
            p.age += dt;
            if (p.age >= lifetime) {
                p.alive = false;
            } else {
                glm::vec3 accel = gravity;
                glm::vec3 out = p.position - center;
                float len = glm::length(out);
                if (len > 1e-5f) {
                    glm::vec3 radial_dir = out / len;
                    accel += radial_dir * p.radial;
                    glm::vec3 tang = glm::cross(up, radial_dir);
                    if (glm::length(tang) > 1e-5f) accel += glm::normalize(tang) * p.tangential;
                }
                p.velocity += accel * dt;
                if (p.damping > 0.0f) {
                    float speed = glm::length(p.velocity);
                    // Damping takes off speed without reversing it: speed 3 with damping 40 and dt
                    // 0.1 stops at 0.
                    if (speed > 0.0f) p.velocity *= std::max(0.0f, speed - p.damping * dt) / speed;
                }
                p.position += p.velocity * dt;
                p.angle += p.spin * dt;
            }
        }
        if (!emitting_) continue;
        // Emission phase of this slot within each lifetime cycle.
        float offset = window * static_cast<float>(i) / static_cast<float>(n);
        if (time_ < offset) continue;
        // With lifetime 2, offset 0.5 and time 4.6 this is cycle 2, born at 4.5, so the particle
        // starts at age 0.1.
        int cycle = static_cast<int>(std::floor((time_ - offset) / lifetime));
        if (one_shot && cycle > 0) continue;
        if (cycle > p.cycle) {
            float born = offset + cycle * lifetime;
            if (born < prev && p.cycle >= 0 && !one_shot && born + lifetime < prev) {
                p.cycle = cycle;
                continue;
            }
            p.cycle = cycle;
            spawn(p, time_ - born, emitter);
        }
    }
    if (one_shot && emitting_) {
        // The last slot's offset must have passed before the run can end; with 4 slots and a
        // window of 1 that is 0.75.
        bool all_spawned = time_ >= window * static_cast<float>(n - 1) / static_cast<float>(n);
        if (all_spawned && alive_count() == 0 && time_ > 0.0f) {
            emitting_ = false;
        }
    }
}

void ParticleSystem::update(float dt, const glm::mat4& emitter) {
    ensure_capacity();
    float scaled = dt * speed_scale;
    bool was_live = emitting_ || alive_count() > 0;
    step(scaled, emitter);
    write_instances(emitter);
    if (one_shot && was_live && !emitting_ && alive_count() == 0 && !finished_sent_) {
        // Set before the callback, which may call restart(): that clears the flag for the new run,
        // and setting it afterwards would suppress the next finish.
        finished_sent_ = true;
        if (on_finished) on_finished();
    }
}

void ParticleSystem::write_instances(const glm::mat4& emitter) {
    instances_.clear();
    glm::vec3 axis = glm::length(rotation_axis) > 0.0f ? glm::normalize(rotation_axis) : glm::vec3(0, 1, 0);
    for (const Particle& p : particles_) {
        if (!p.alive) continue;
        float t = lifetime > 0.0f ? std::clamp(p.age / lifetime, 0.0f, 1.0f) : 0.0f;
        float s = p.scale * scale_curve.sample(t);
        glm::mat4 m = glm::translate(glm::mat4(1.0f), p.position);
        // The matrices apply right to left: scale, then rotation, then translation, so particles
        // turn about their own centres.
        m = glm::rotate(m, p.angle, axis);
        m = glm::scale(m, glm::vec3(s));
        if (local_coords) m = emitter * m;
        InstanceData d;
        d.transform = m;
        Color ramp = color_ramp.empty() ? Color(1.0f) : color_ramp.sample(t);
        d.color = color * p.initial * ramp;
        d.custom = glm::vec4(p.angle, t, p.seed, 0.0f);
        instances_.push_back(d);
    }
}

}  // namespace virla
