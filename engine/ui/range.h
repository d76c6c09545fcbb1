#pragma once
// A value between a minimum and a maximum, snapped to a step: the base of sliders,
// scroll bars and progress bars.
#include "engine/ui/control.h"

namespace virla {

class Range : public Control {
public:
    explicit Range(std::string name = "Range") : Control(std::move(name)) {}

    double min_value() const { return min_; }
    double max_value() const { return max_; }
    double step() const { return step_; }
    // The visible part (scroll bars): the value goes up to max - page.
    double page() const { return page_; }
    void set_min(double v);
    void set_max(double v);
    void set_step(double v);
    void set_page(double v);

    double value() const { return value_; }
    // Snapped to the step and clamped; value_changed only when it changed.
    void set_value(double v);
    void set_value_no_signal(double v) { value_ = snapped(v); }
    // 0..1 across the range.
    double ratio() const;
    void set_ratio(double r);
    // What set_value would store for `v`.
    double snapped(double v) const;

    Signal<double> value_changed;

private:
    double min_ = 0.0, max_ = 100.0, step_ = 1.0, page_ = 0.0, value_ = 0.0;
};

}  // namespace virla
