/*
 * Turns sums of sines into meshes once, when the node first enters the tree. The height functions
 * feed the two surface builders, and enter_tree hands their results to child nodes, using the
 * hills' vertices and indices again for collision so that the walkable shape matches the drawn
 * one. Settings are read at that moment, so changing them afterwards leaves the built meshes as
 * they are.
 */
#include "game/scenery/horizon.h"

#include <cmath>

namespace virla {

namespace {
constexpr float TAU = 6.28318530718f;

// The slope is zero at both ends, so a blend starts and finishes without a crease; s = 0.25 gives
// 0.0625 * 2.5, about 0.16. e0 and e1 must differ, since their gap is the divisor.
float smooth_step(float e0, float e1, float x) {
    const float s = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return s * s * (3.0f - 2.0f * s);
}

glm::vec3 at(float a, float r, float y) { return {std::cos(a) * r, y, std::sin(a) * r}; }
}  // namespace

Horizon::Horizon(std::string name) : Node3D(std::move(name)) {}

float Horizon::ridge_height(const glm::vec4& ridge, float a) {
    const float b = ridge.y, v = ridge.z, s = ridge.w;
    // Whole multiples of `a` let the ridge meet itself after a full turn. The weights add up to 1,
    // so h stays within b ± v at this point: 10 to 50 for the default near ridge.
    float h = b + v * (0.55f * std::sin(3 * a + s) + 0.3f * std::sin(7 * a + 2.7f * s) + 0.15f * std::sin(13 * a + 5.1f * s));
    const float peak = std::sin(5 * a + 3.3f * s);
    // The extra height starts from 0 at the threshold, so peaks grow without a step, up to 1.08 *
    // v.
    if (peak > 0.82f) h += v * (peak - 0.82f) * 6.0f;
    return h;
}

float Horizon::hill_height_at(float a, float r) const {
    const float around = hill_height + hill_variation * (0.5f * std::sin(3 * a + 1.3f) + 0.3f * std::sin(7 * a + 0.4f) +
                                                         0.2f * std::sin(11 * a + 2.1f));
    const float rolling = 2.5f * std::sin(0.09f * r + 5 * a) * smooth_step(hill_start, hill_start + 20.0f, r);
    // Up to hill_start the blend is 0 and the height is exactly -0.3, just below y = 0; the full
    // height is reached 30 units further out.
    return (around + rolling) * smooth_step(hill_start, hill_start + 30.0f, r) - 0.3f;
}

float Horizon::ring_radius(int i) const {
    // Ring 0 lies 2 units inside hill_start, where the hills are still flat. With the defaults,
    // ring 5 is at 76 + 0.27 * 99 = 102.7.
    const float inner = hill_start - 2.0f;
    return inner + HILL_RINGS[i] * (hill_end - inner);
}

Surface Horizon::mountains_surface() const {
    Surface s;
    const glm::vec4* ridges[2] = {&far_ridge, &near_ridge};
    for (int k = 0; k < 2; ++k) {
        const glm::vec4& ridge = *ridges[k];
        const Color c = k == 0 ? Color(0, 0, 0, 1) : Color(1, 0, 0, 1);
        for (int i = 0; i < RIDGE_SEGMENTS; ++i) {
            const float a0 = TAU * i / RIDGE_SEGMENTS, a1 = TAU * (i + 1) / RIDGE_SEGMENTS;
            const float t0 = ridge_height(ridge, a0), t1 = ridge_height(ridge, a1);
            const glm::vec3 b0 = at(a0, ridge.x, -40.0f), p0 = at(a0, ridge.x, t0);
            const glm::vec3 b1 = at(a1, ridge.x, -40.0f), p1 = at(a1, ridge.x, t1);
            for (const glm::vec3& p : {b0, p0, p1, b0, p1, b1}) {
                s.positions.push_back(p);
                s.colors.push_back(c);
            }
        }
    }
    // Faces look toward the centre.
    for (size_t i = 0; i < s.positions.size(); i += 3) {
        // The cross product of this corner order points outward, hence the minus sign.
        const glm::vec3 n = -glm::normalize(glm::cross(s.positions[i + 1] - s.positions[i], s.positions[i + 2] - s.positions[i]));
        for (int j = 0; j < 3; ++j) s.normals.push_back(n);
    }
    return s;
}

Surface Horizon::hills_surface() const {
    Surface s;
    const int rings = static_cast<int>(HILL_RINGS.size());
    for (int k = 0; k < rings; ++k) {
        const float r = ring_radius(k);
        for (int i = 0; i < HILL_SEGMENTS; ++i) {
            const float a = TAU * i / HILL_SEGMENTS;
            s.positions.push_back(at(a, r, hill_height_at(a, r)));
            s.colors.push_back(Color(1.0f));
        }
    }
    for (int k = 0; k + 1 < rings; ++k)
        for (int i = 0; i < HILL_SEGMENTS; ++i) {
            // The last segment wraps to vertex 0 of its ring, so the seam shares vertices.
            const uint32_t j = (i + 1) % HILL_SEGMENTS;
            const uint32_t in_i = k * HILL_SEGMENTS + i, out_i = (k + 1) * HILL_SEGMENTS + i;
            const uint32_t in_j = k * HILL_SEGMENTS + j, out_j = (k + 1) * HILL_SEGMENTS + j;
            // Counter-clockwise seen from above: our front faces.
            for (uint32_t v : {in_i, out_j, out_i, in_i, in_j, out_j}) s.indices.push_back(v);
        }
    s.generate_normals();
    return s;
}

void Horizon::enter_tree() {
    if (built_) return;
    built_ = true;
    auto* mountains = make_child<MeshInstance3D>("Mountains");
    Surface m = mountains_surface();
    auto mat = ShaderMaterial::make(Shader::load(SHADER));
    mat->name = "mountains";
    m.material = mat;
    mountains->mesh = Mesh::from_surface(std::move(m));
    mountains->cast_shadow = false;

    Surface h = hills_surface();
    // Copied before `h` is moved into the drawn mesh, because the collision shape needs them
    // below.
    std::vector<glm::vec3> verts = h.positions;
    std::vector<uint32_t> idx = h.indices;
    h.material = ground_material;
    auto* hills = make_child<MeshInstance3D>("Hills");
    hills->mesh = Mesh::from_surface(std::move(h));
    hills->cast_shadow = false;

    auto* body = make_child<StaticBody3D>("HillsCollision");
    body->make_child<CollisionShape3D>("Shape", Shape3D::trimesh(std::move(verts), std::move(idx)));
}

}  // namespace virla
