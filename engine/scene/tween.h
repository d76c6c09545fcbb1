#pragma once
// Tweens: steps that run in sequence, or together when joined with parallel().
#include <functional>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/scene/signal.h"
#include "engine/scene/weak_ref.h"

namespace virla {

class Node;
class Node3D;

enum class Ease {
    LINEAR,
    IN,          // quadratic
    OUT,         // quadratic
    IN_OUT,      // quadratic
    OUT_CUBIC,
    OUT_BACK,    // overshoots a little, then settles
    SMOOTHSTEP,  // t²(3 − 2t)
    OUT_BOUNCE,  // lands and bounces lower and lower, like a dropped ball
    IN_OUT_SINE, // half a cosine wave: slow at both ends
};

// The eased fraction for t in [0, 1] (t is clamped).
float ease_value(Ease ease, float t);

// One step of a tween.
class Tweener {
public:
    virtual ~Tweener() = default;
    Tweener& ease(Ease e) {
        ease_ = e;
        return *this;
    }
    Tweener& delay(double seconds) {
        delay_ = seconds;
        return *this;
    }
    double duration() const { return delay_ + duration_; }

protected:
    friend class Tween;
    virtual void start() {}
    // Applies the eased state at `fraction` of the step; `end` on its last call.
    virtual void apply(float fraction, bool end) = 0;

    Ease ease_ = Ease::LINEAR;
    double delay_ = 0.0;
    double duration_ = 0.0;
    bool started_ = false;
    bool done_ = false;
};

class Tween : public Trackable {
public:
    Tween() = default;

    // A value from `from` to `to` through a setter.
    Tweener& tween_float(std::function<void(float)> setter, float from, float to, double seconds);
    // From the getter's value when the step starts.
    Tweener& tween_float(std::function<float()> getter, std::function<void(float)> setter, float to, double seconds);
    Tweener& tween_vec2(std::function<glm::vec2()> getter, std::function<void(glm::vec2)> setter, glm::vec2 to,
                        double seconds);
    Tweener& tween_vec3(std::function<glm::vec3()> getter, std::function<void(glm::vec3)> setter, glm::vec3 to,
                        double seconds);
    // Colours and any four-component value (opacity is the fourth).
    Tweener& tween_vec4(std::function<glm::vec4()> getter, std::function<void(glm::vec4)> setter, glm::vec4 to,
                        double seconds);
    Tweener& tween_position(Node3D* node, glm::vec3 to, double seconds);
    Tweener& tween_scale(Node3D* node, glm::vec3 to, double seconds);
    Tweener& tween_interval(double seconds);
    Tweener& tween_callback(std::function<void()> fn);

    // The next step starts with the previous one instead of after it.
    Tween& parallel();
    // With `on`, every step added afterwards joins the running group.
    Tween& set_parallel(bool on = true);
    // The next step starts after the current group even in parallel mode.
    Tween& chain();
    // Default ease of the steps added afterwards.
    Tween& set_ease(Ease e);
    // Runs the whole tween this many times; 0 loops forever.
    Tween& set_loops(int loops);
    Tween& set_speed_scale(double s);
    // Keeps running while the tree is paused (unbound tweens stop otherwise).
    Tween& set_process_always(bool on = true);

    void pause() { paused_ = true; }
    void play() { paused_ = false; }
    void kill();
    bool is_running() const { return !killed_ && !finished_ && !paused_; }
    bool is_valid() const { return !killed_ && !finished_; }
    double elapsed() const { return elapsed_; }

    // Advances by `delta` seconds; false once finished or killed.
    bool step(double delta);

    Signal<> finished;

    // Tree internals.
    void bind(Node* node);
    Node* bound_node() const { return bound_.get(); }
    bool is_bound() const { return has_bound_; }
    bool process_always() const { return process_always_; }

private:
    Tweener& add_(std::unique_ptr<Tweener> t);
    void rewind_();

    std::vector<std::unique_ptr<Tweener>> steps_;
    std::vector<int> group_;  // group number of each step
    int current_group_ = 0;
    double group_time_ = 0.0;
    bool join_next_ = false;
    bool chain_next_ = false;
    bool parallel_mode_ = false;
    Ease default_ease_ = Ease::LINEAR;
    int loops_ = 1;
    int loops_done_ = 0;
    double speed_ = 1.0;
    double elapsed_ = 0.0;
    bool paused_ = false;
    bool killed_ = false;
    bool finished_ = false;
    bool process_always_ = false;
    bool has_bound_ = false;
    WeakRef<Node> bound_;
};

}  // namespace virla
