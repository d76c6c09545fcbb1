#pragma once
// Timers: a Timer node, and one-shot timers owned by the tree.
#include <functional>
#include <string>

#include "engine/scene/node.h"

namespace virla {

class Timer : public Node {
public:
    explicit Timer(std::string name = "Timer", double wait_time = 1.0, bool one_shot = true);

    void set_wait_time(double seconds) { wait_time_ = seconds; }
    double wait_time() const { return wait_time_; }
    void set_one_shot(bool on) { one_shot_ = on; }
    bool one_shot() const { return one_shot_; }
    // Starts when the node enters the tree.
    void set_autostart(bool on) { autostart_ = on; }
    // Runs in the fixed physics step instead of the frame update.
    void set_physics(bool on) { physics_ = on; }

    // Starts (or restarts) with the given time, or wait_time when negative.
    void start(double seconds = -1.0);
    void stop();
    bool is_stopped() const { return !running_; }
    double time_left() const { return running_ ? left_ : 0.0; }

    Signal<> timeout;

protected:
    void ready() override;
    void process(double delta) override;
    void physics_process(double delta) override;

private:
    void advance_(double delta);

    double wait_time_;
    double left_ = 0.0;
    bool one_shot_;
    bool autostart_ = false;
    bool physics_ = false;
    bool running_ = false;
};

// A one-shot timer made by SceneTree::create_timer or SceneTree::after.
class SceneTimer : public Trackable {
public:
    double time_left() const { return left_ > 0.0 ? left_ : 0.0; }
    bool is_done() const { return done_; }
    // Stops it without firing.
    void cancel() { done_ = true; }
    Signal<> timeout;

private:
    friend class SceneTree;
    double left_ = 0.0;
    bool process_always_ = true;
    bool has_owner_ = false;
    WeakRef<Node> owner_;
    bool done_ = false;
};

}  // namespace virla
