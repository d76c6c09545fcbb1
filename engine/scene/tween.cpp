/*
 * Advances a list of steps by group number: steps sharing a number run together, and groups run
 * one after another. The tween_ builders wrap setters in tweeners and hand them to add_, which
 * fixes each step's group and default ease as it is added, so parallel(), chain() and set_ease()
 * must come before the step they affect. step() then adds scaled time to the current group, turns
 * it into an eased fraction for each tweener, and carries leftover time into the next group or
 * loop until the loops run out or the tween is killed.
 */
#include "engine/scene/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/node3d.h"

namespace virla {

float ease_value(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::LINEAR: return t;
        case Ease::IN: return t * t;
        case Ease::OUT: return 1.0f - (1.0f - t) * (1.0f - t);
        case Ease::IN_OUT: return t < 0.5f ? 2.0f * t * t : 1.0f - (-2.0f * t + 2.0f) * (-2.0f * t + 2.0f) / 2.0f;
        case Ease::OUT_CUBIC: {
            float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        // Passes the target before settling: the value peaks near 1.1 at t = 0.58, so setters can
        // receive values beyond the target. With c3 = c1 + 1 the curve still starts at 0.
        case Ease::OUT_BACK: {
            const float c1 = 1.70158f, c3 = c1 + 1.0f;
            float u = t - 1.0f;
            return 1.0f + c3 * u * u * u + c1 * u * u;
        }
        case Ease::SMOOTHSTEP: return t * t * (3.0f - 2.0f * t);
        // Parabolas that meet at 1: at t = 1/d the first gives n/d² = 1 and the second gives 0.25
        // + 0.75 = 1. Each subtraction moves t to the middle of its arch.
        case Ease::OUT_BOUNCE: {
            const float n = 7.5625f, d = 2.75f;
            if (t < 1.0f / d) return n * t * t;
            if (t < 2.0f / d) {
                t -= 1.5f / d;
                return n * t * t + 0.75f;
            }
            if (t < 2.5f / d) {
                t -= 2.25f / d;
                return n * t * t + 0.9375f;
            }
            t -= 2.625f / d;
            return n * t * t + 0.984375f;
        }
        case Ease::IN_OUT_SINE: return 0.5f - 0.5f * std::cos(3.14159265358979f * t);
    }
    return t;
}

namespace {

template <class V>
class ValueTweener : public Tweener {
public:
    ValueTweener(std::function<V()> getter, std::function<void(V)> setter, V from, V to, double seconds)
        : getter_(std::move(getter)), setter_(std::move(setter)), from_(from), to_(to) {
        duration_ = std::max(0.0, seconds);
    }

protected:
    // Reads the start value only when the step begins, and again on each loop, since rewind_
    // clears started_. Without a getter, the from given to the constructor stays.
    void start() override {
        if (getter_) from_ = getter_();
    }
    void apply(float f, bool end) override {
        // The last call sets to_ itself, so rounding in the blend can't leave the value slightly
        // off.
        if (setter_) setter_(end ? to_ : from_ + (to_ - from_) * f);
    }

private:
    std::function<V()> getter_;
    std::function<void(V)> setter_;
    V from_;
    V to_;
};

class IntervalTweener : public Tweener {
public:
    explicit IntervalTweener(double seconds) { duration_ = std::max(0.0, seconds); }

protected:
    void apply(float, bool) override {}
};

class CallbackTweener : public Tweener {
public:
    explicit CallbackTweener(std::function<void()> fn) : fn_(std::move(fn)) {}

protected:
    // duration_ stays 0, so the first apply already has a fraction of 1 and the step is done: fn_
    // runs once per loop.
    void apply(float, bool) override {
        if (fn_) fn_();
    }

private:
    std::function<void()> fn_;
};

}  // namespace

Tweener& Tween::add_(std::unique_ptr<Tweener> t) {
    t->ease_ = default_ease_;
    int group = 0;
    if (!steps_.empty()) {
        // A, parallel(), B, C gives groups 0, 0, 1; in parallel mode A, B, chain(), C, D gives 0,
        // 0, 1, 1. Numbers never fall, so group_.back() is the last group.
        bool join = join_next_ || (parallel_mode_ && !chain_next_);
        group = group_.back() + (join ? 0 : 1);
    }
    join_next_ = false;
    chain_next_ = false;
    steps_.push_back(std::move(t));
    group_.push_back(group);
    return *steps_.back();
}

Tweener& Tween::tween_float(std::function<void(float)> setter, float from, float to, double seconds) {
    return add_(std::make_unique<ValueTweener<float>>(nullptr, std::move(setter), from, to, seconds));
}

Tweener& Tween::tween_float(std::function<float()> getter, std::function<void(float)> setter, float to,
                            double seconds) {
    return add_(std::make_unique<ValueTweener<float>>(std::move(getter), std::move(setter), to, to, seconds));
}

Tweener& Tween::tween_vec2(std::function<glm::vec2()> getter, std::function<void(glm::vec2)> setter, glm::vec2 to,
                           double seconds) {
    return add_(std::make_unique<ValueTweener<glm::vec2>>(std::move(getter), std::move(setter), to, to, seconds));
}

Tweener& Tween::tween_vec3(std::function<glm::vec3()> getter, std::function<void(glm::vec3)> setter, glm::vec3 to,
                           double seconds) {
    return add_(std::make_unique<ValueTweener<glm::vec3>>(std::move(getter), std::move(setter), to, to, seconds));
}

Tweener& Tween::tween_vec4(std::function<glm::vec4()> getter, std::function<void(glm::vec4)> setter, glm::vec4 to,
                           double seconds) {
    return add_(std::make_unique<ValueTweener<glm::vec4>>(std::move(getter), std::move(setter), to, to, seconds));
}

Tweener& Tween::tween_position(Node3D* node, glm::vec3 to, double seconds) {
    // The lambdas hold a weak reference, so once the node dies the setter does nothing, while the
    // step still runs out its time.
    WeakRef<Node3D> w(node);
    return tween_vec3([w] { return w.valid() ? w->position() : glm::vec3(0.0f); },
                      [w](glm::vec3 v) {
                          if (w.valid()) w->set_position(v);
                      },
                      to, seconds);
}

Tweener& Tween::tween_scale(Node3D* node, glm::vec3 to, double seconds) {
    WeakRef<Node3D> w(node);
    return tween_vec3([w] { return w.valid() ? w->scale() : glm::vec3(1.0f); },
                      [w](glm::vec3 v) {
                          if (w.valid()) w->set_scale(v);
                      },
                      to, seconds);
}

Tweener& Tween::tween_interval(double seconds) { return add_(std::make_unique<IntervalTweener>(seconds)); }

Tweener& Tween::tween_callback(std::function<void()> fn) { return add_(std::make_unique<CallbackTweener>(std::move(fn))); }

Tween& Tween::parallel() {
    join_next_ = true;
    return *this;
}

Tween& Tween::set_parallel(bool on) {
    parallel_mode_ = on;
    return *this;
}

Tween& Tween::chain() {
    chain_next_ = true;
    join_next_ = false;
    return *this;
}

Tween& Tween::set_ease(Ease e) {
    default_ease_ = e;
    return *this;
}

Tween& Tween::set_loops(int loops) {
    // Negative counts become 0, which means endless.
    loops_ = std::max(0, loops);
    return *this;
}

Tween& Tween::set_speed_scale(double s) {
    speed_ = s;
    return *this;
}

Tween& Tween::set_process_always(bool on) {
    process_always_ = on;
    return *this;
}

void Tween::kill() { killed_ = true; }

void Tween::bind(Node* node) {
    bound_.reset(node);
    // Tells a tween that was never bound from one whose node has died; step() kills only the
    // latter.
    has_bound_ = node != nullptr;
}

void Tween::rewind_() {
    for (auto& s : steps_) {
        s->started_ = false;
        s->done_ = false;
    }
    current_group_ = 0;
    group_time_ = 0.0;
}

bool Tween::step(double delta) {
    if (killed_ || finished_) return false;
    if (has_bound_ && !bound_.valid()) {
        killed_ = true;
        return false;
    }
    if (paused_) return true;
    double d = delta * speed_;
    elapsed_ += d;
    int guard = 0;
    while (true) {
        if (steps_.empty() || current_group_ > group_.back()) {
            ++loops_done_;
            bool zero_length = true;
            // A round of no length uses up no time, so it is held to one pass per step() call,
            // with finite loop counts too.
            for (auto& s : steps_) zero_length = zero_length && s->duration() <= 0.0;
            if ((loops_ == 0 || loops_done_ < loops_) && !steps_.empty() && !(zero_length && ++guard > 1)) {
                rewind_();
                if (zero_length) return true;  // an endless zero-length loop runs once per frame
                continue;
            }
            finished_ = true;
            finished.emit();
            return false;
        }
        group_time_ += d;
        // The delta counts once; a later pass of the outer loop adds only what the finished group
        // left over.
        d = 0.0;
        bool all_done = true;
        double group_length = 0.0;
        for (std::size_t i = 0; i < steps_.size(); ++i) {
            if (group_[i] != current_group_) continue;
            Tweener& s = *steps_[i];
            group_length = std::max(group_length, s.duration());
            if (s.done_) continue;
            if (!s.started_ && group_time_ + 1e-9 >= s.delay_) {
                s.started_ = true;
                s.start();
            }
            if (s.started_) {
                double local = group_time_ - s.delay_ + 1e-9;
                float f = s.duration_ > 0.0 ? static_cast<float>(std::min(local / s.duration_, 1.0)) : 1.0f;
                s.apply(ease_value(s.ease_, f), f >= 1.0f);
                if (f >= 1.0f) s.done_ = true;
                // A setter or callback may have called kill(); the tween then stops at once,
                // without emitting finished.
                if (killed_) return false;
            }
            all_done = all_done && s.done_;
        }
        if (!all_done) return true;
        // A 0.5 s group stepped by 0.7 s leaves 0.2 s, which the next group gets in this same
        // call.
        d = std::max(0.0, group_time_ - group_length);  // carry the rest into the next group
        group_time_ = 0.0;
        ++current_group_;
    }
}

}  // namespace virla
