/*
 * Stores a trail in a ring filled backwards, so index 0 is the newest sample and expiry only
 * lowers the count, then writes the live samples as strip vertices. Sample times must not
 * decrease, because trimming stops at the first sample from the old end still within the lifetime.
 */
#include "engine/render/ribbon.h"

#include <algorithm>

namespace virla {

void Ribbon::add_sample(float time, const glm::vec3& a, const glm::vec3& b) {
    int cap = std::max(2, max_samples);
    // A changed max_samples drops the whole trail, since slots are found modulo the ring's size.
    if (static_cast<int>(ring_.size()) != cap) {
        ring_.assign(static_cast<size_t>(cap), Sample{});
        head_ = 0;
        count_ = 0;
    }
    // Adding cap keeps the remainder non-negative: with 64 slots, head 0 moves to 63. In a full
    // ring that slot held the oldest sample.
    head_ = (head_ + cap - 1) % cap;
    ring_[head_] = Sample{time, a, b};
    count_ = std::min(count_ + 1, cap);
}

const Ribbon::Sample& Ribbon::sample(int i) const {
    int cap = static_cast<int>(ring_.size());
    return ring_[(head_ + i) % cap];
}

void Ribbon::trim(float now) {
    while (count_ > 0 && now - sample(count_ - 1).time > lifetime) --count_;
}

void Ribbon::build(float now, Surface& out) const {
    out.primitive = Surface::Primitive::TRIANGLE_STRIP;
    out.positions.clear();
    out.colors.clear();
    out.normals.clear();
    out.uvs.clear();
    out.indices.clear();
    if (count_ < 2) return;
    for (int i = 0; i < count_; ++i) {
        const Sample& s = sample(i);
        // At lifetime 0.2 and age 0.05 the fade is 0.75; the zero test avoids a division by zero.
        float fade = lifetime > 0.0f ? std::clamp(1.0f - (now - s.time) / lifetime, 0.0f, 1.0f) : 0.0f;
        float u = count_ > 1 ? static_cast<float>(i) / (count_ - 1) : 0.0f;
        out.positions.push_back(s.a);
        out.colors.push_back(Color(color_a.r, color_a.g, color_a.b, color_a.a * fade));
        out.uvs.push_back(glm::vec2(u, 0.0f));
        out.positions.push_back(s.b);
        out.colors.push_back(Color(color_b.r, color_b.g, color_b.b, color_b.a * fade));
        out.uvs.push_back(glm::vec2(u, 1.0f));
    }
}

}  // namespace virla
