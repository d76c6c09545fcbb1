#pragma once
// Piecewise-linear curves and colour gradients over [0, 1].
#include <vector>

#include "engine/render/types.h"

namespace virla {

class Curve {
public:
    Curve() = default;
    // Points as (offset, value); kept sorted by offset.
    void add_point(float offset, float value);
    void clear() { points_.clear(); }
    bool empty() const { return points_.empty(); }
    // 1 when empty; the ends hold beyond the first and last points.
    float sample(float t) const;
    const std::vector<glm::vec2>& points() const { return points_; }

private:
    std::vector<glm::vec2> points_;
};

class Gradient {
public:
    Gradient() = default;
    Gradient(std::initializer_list<std::pair<float, Color>> stops);
    void add_stop(float offset, const Color& c);
    void set_color(int index, const Color& c);
    int stop_count() const { return static_cast<int>(offsets_.size()); }
    bool empty() const { return offsets_.empty(); }
    // White when empty.
    Color sample(float t) const;

private:
    std::vector<float> offsets_;
    std::vector<Color> colors_;
};

}  // namespace virla
