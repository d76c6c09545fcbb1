/*
 * Stores points or colour stops sorted by offset and interpolates linearly between the two
 * neighbours of t. Sorting happens on insertion, so sampling can simply walk forward. Gradient
 * keeps offsets and colours in two parallel arrays that must stay the same length and order.
 */
#include "engine/render/curves.h"

#include <algorithm>

namespace virla {

void Curve::add_point(float offset, float value) {
    glm::vec2 p(offset, value);
    // An equal offset goes after those already there, so adding (0.5, 0) and then (0.5, 1) makes a
    // jump: sampling exactly 0.5 gives 0, just above it starts from 1.
    auto it = std::upper_bound(points_.begin(), points_.end(), p, [](auto& a, auto& b) { return a.x < b.x; });
    points_.insert(it, p);
}

float Curve::sample(float t) const {
    if (points_.empty()) return 1.0f;
    if (t <= points_.front().x) return points_.front().y;
    if (t >= points_.back().x) return points_.back().y;
    for (size_t i = 1; i < points_.size(); ++i) {
        if (t <= points_[i].x) {
            const auto& a = points_[i - 1];
            const auto& b = points_[i];
            float span = b.x - a.x;
            // Between (0, 0) and (0.5, 10), t = 0.25 gives f = 0.5 and the value 5.
            float f = span > 0.0f ? (t - a.x) / span : 1.0f;
            return a.y + (b.y - a.y) * f;
        }
    }
    // A NaN t fails every comparison above and ends here.
    return points_.back().y;
}

Gradient::Gradient(std::initializer_list<std::pair<float, Color>> stops) {
    for (auto& s : stops) add_stop(s.first, s.second);
}

void Gradient::add_stop(float offset, const Color& c) {
    auto it = std::upper_bound(offsets_.begin(), offsets_.end(), offset);
    // The position is kept as an index because the colour array needs the same slot and cannot use
    // the other array's iterator.
    size_t at = static_cast<size_t>(it - offsets_.begin());
    offsets_.insert(it, offset);
    colors_.insert(colors_.begin() + static_cast<long>(at), c);
}

void Gradient::set_color(int index, const Color& c) {
    if (index >= 0 && index < stop_count()) colors_[index] = c;
}

Color Gradient::sample(float t) const {
    if (offsets_.empty()) return Color(1.0f);
    if (t <= offsets_.front()) return colors_.front();
    if (t >= offsets_.back()) return colors_.back();
    for (size_t i = 1; i < offsets_.size(); ++i) {
        if (t <= offsets_[i]) {
            float span = offsets_[i] - offsets_[i - 1];
            float f = span > 0.0f ? (t - offsets_[i - 1]) / span : 1.0f;
            return color_lerp(colors_[i - 1], colors_[i], f);
        }
    }
    return colors_.back();
}

}  // namespace virla
