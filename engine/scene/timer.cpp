/*
 * Counts a node's time down on the frame or the physics step, whichever physics_ selects, and
 * emits timeout at zero.
 */
#include "engine/scene/timer.h"

namespace virla {

Timer::Timer(std::string name, double wait_time, bool one_shot)
    : Node(std::move(name)), wait_time_(wait_time), one_shot_(one_shot) {}

void Timer::start(double seconds) {
    left_ = seconds >= 0.0 ? seconds : wait_time_;
    running_ = true;
}

void Timer::stop() { running_ = false; }

void Timer::ready() {
    if (autostart_) start();
}

void Timer::process(double delta) {
    if (!physics_) advance_(delta);
}

void Timer::physics_process(double delta) {
    if (physics_) advance_(delta);
}

void Timer::advance_(double delta) {
    if (!running_) return;
    left_ -= delta;
    if (left_ > 1e-9) return;
    if (one_shot_) {
        running_ = false;
    } else {
        // Keep the rhythm: carry the overshoot into the next round.
        double period = wait_time_ > 0.0 ? wait_time_ : delta;
        // With a period of 1.0 and left_ at -0.2, the next round starts at 0.8.
        left_ += period;
        if (left_ <= 0.0) left_ = period;
    }
    // Emitted last, so a start() or stop() from a handler stands.
    timeout.emit();
}

}  // namespace virla
