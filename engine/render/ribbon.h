#pragma once
// Ribbon trails: timed pairs of points joined into one triangle strip that fades with age.
#include <vector>

#include "engine/render/mesh.h"

namespace virla {

class Ribbon {
public:
    struct Sample {
        float time = 0.0f;
        glm::vec3 a{0.0f};  // e.g. the hilt side
        glm::vec3 b{0.0f};  // e.g. the blade tip
    };

    float lifetime = 0.15f;
    Color color_a{1.0f, 1.0f, 1.0f, 0.2f};
    Color color_b{1.0f};
    int max_samples = 64;

    // Puts a sample at the front (newest first); the oldest goes when the list is full.
    void add_sample(float time, const glm::vec3& a, const glm::vec3& b);
    // Drops samples older than the lifetime at `now`.
    void trim(float now);
    void clear() { count_ = 0; }
    int sample_count() const { return count_; }
    const Sample& sample(int i) const;  // 0 = newest

    // Rewrites `out` as a strip from newest to oldest, two vertices a sample, alpha times
    // 1 - age / lifetime. Fewer than two samples give an empty surface. No allocation once warm.
    void build(float now, Surface& out) const;

private:
    std::vector<Sample> ring_;
    int head_ = 0;
    int count_ = 0;
};

}  // namespace virla
