/*
 * Keeps a number on its step grid and within its limits; changing a limit, the step or the page
 * sends the held value through set_value again, so value_changed may fire.
 */
#include "engine/ui/range.h"

#include <algorithm>
#include <cmath>

namespace virla {

void Range::set_min(double v) {
    min_ = v;
    set_value(value_);
}
void Range::set_max(double v) {
    max_ = v;
    set_value(value_);
}
void Range::set_step(double v) {
    step_ = v;
    set_value(value_);
}
void Range::set_page(double v) {
    page_ = std::max(v, 0.0);
    set_value(value_);
}

double Range::snapped(double v) const {
    // Steps count from min_: with min 5 and step 10, 18 becomes 15. Clamping comes last, so the
    // upper end may lie off the grid.
    if (step_ > 0.0) v = min_ + std::round((v - min_) / step_) * step_;
    double hi = std::max(min_, max_ - page_);
    return std::clamp(v, min_, hi);
}

void Range::set_value(double v) {
    double s = snapped(v);
    if (s == value_) return;
    value_ = s;
    value_changed.emit(value_);
}

double Range::ratio() const {
    // A page as large as the range leaves no span, and ratio then gives 0 instead of dividing by
    // it.
    double span = std::max(max_ - page_, min_) - min_;
    return span <= 0.0 ? 0.0 : (value_ - min_) / span;
}

void Range::set_ratio(double r) {
    double span = std::max(max_ - page_, min_) - min_;
    set_value(min_ + std::clamp(r, 0.0, 1.0) * span);
}

}  // namespace virla
