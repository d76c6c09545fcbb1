/*
 * Computes the lagoon's layout from the constants in PartyGrounds and keeps no state, so calls may
 * come in any order. island_surface shapes its mesh with island_outline and island_height. The
 * landing, the first mooring and the dock's keep-out circles start from dock_span, which takes the
 * shore from Pond, so they move together with it. keep_out and islets_world add CENTER to give
 * world positions.
 */
#include "game/world/party_grounds.h"

#include <algorithm>
#include <cmath>

#include "engine/render/mesh.h"
#include "game/scenery/pond.h"

namespace virla {

namespace {
constexpr float PI = 3.14159265359f;
constexpr float TAU = 6.28318530718f;

Color mix(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f};
}
}  // namespace

float PartyGrounds::island_height(float radius, float distance) {
    // The clamp stops the base of pow from going negative beyond the rim, which would give NaN. A
    // radius of zero or less counts as the rim, at -0.25.
    const float f = radius > 0.0f ? std::clamp(distance / (1.25f * radius), 0.0f, 1.0f) : 1.0f;
    return 0.85f * std::pow(1.0f - f * f, 0.8f) - 0.25f * f;
}

float PartyGrounds::island_outline(float a, int seed) {
    const float s = static_cast<float>(seed);
    // Whole-number multiples of the angle make the outline meet itself after a full turn. The
    // amplitudes add up to 0.26, so the factor stays between 0.74 and 1.26.
    return 1.0f + 0.14f * std::sin(3.0f * a + s) + 0.08f * std::sin(5.0f * a + 2.3f * s) + 0.04f * std::sin(9.0f * a + 0.7f * s);
}

Surface PartyGrounds::island_surface(float radius, int seed) {
    Surface s;
    const Color grass_a{0.5f, 0.74f, 0.36f, 1.0f}, grass_b{0.6f, 0.8f, 0.4f, 1.0f};
    const Color sand{0.93f, 0.85f, 0.62f, 1.0f}, wet{0.78f, 0.7f, 0.52f, 1.0f};
    for (int k = 0; k <= ISLAND_RINGS; ++k) {
        for (int j = 0; j < ISLAND_SEGMENTS; ++j) {
            const float a = TAU * j / ISLAND_SEGMENTS;
            const float wobble = island_outline(a, seed);
            const float d = 1.25f * radius * k / ISLAND_RINGS * wobble;
            // Dividing the wobble out again keeps a ring level however its outline bends. Rings 0
            // to 5 come out as grass, ring 6 as sand at about 0.08 and ring 7 as wet sand.
            const glm::vec3 p(std::cos(a) * d, island_height(radius, d / wobble), std::sin(a) * d);
            s.positions.push_back(p);
            if (p.y > 0.24f)
                s.colors.push_back(mix(grass_a, grass_b, 0.5f + 0.5f * std::sin(0.9f * p.x + 1.3f * p.z)));
            else if (p.y > 0.07f)
                s.colors.push_back(sand);
            else
                s.colors.push_back(wet);
        }
    }
    auto at = [](int k, int j) { return static_cast<uint32_t>(k * ISLAND_SEGMENTS + (j % ISLAND_SEGMENTS)); };
    for (int k = 0; k < ISLAND_RINGS; ++k) {
        for (int j = 0; j < ISLAND_SEGMENTS; ++j) {
            // Corners 0-1-2 and 0-2-3, wound to face up.
            const uint32_t c0 = at(k, j), c1 = at(k, j + 1), c2 = at(k + 1, j + 1), c3 = at(k + 1, j);
            s.indices.insert(s.indices.end(), {c0, c1, c2, c0, c2, c3});
        }
    }
    s.generate_normals();
    return s;
}

glm::vec3 PartyGrounds::islet_center(const Islet& islet) { return LAKE + glm::vec3(islet.x, 0.0f, islet.z); }

glm::vec2 PartyGrounds::shore(float a) { return Pond::edge_of(LAKE_RADII, a); }

float PartyGrounds::dock_gap() { return (DOCK_WIDTH / 2.0f + 0.2f) / (LAKE_RADII.y * 1.1f); }

std::vector<std::pair<float, float>> PartyGrounds::fence_spans(int points, float gap) {
    std::vector<std::pair<float, float>> spans;
    if (points <= 0) return spans;
    const float step = TAU / points;
    for (int i = 0; i < points; ++i) {
        float a0 = TAU * i / points;
        a0 = a0 - TAU * std::floor((a0 + PI) / TAU);  // into [-pi, pi)
        const float a1 = a0 + step;
        if (a1 <= -gap || a0 >= gap) {
            spans.emplace_back(a0, a1);
            continue;
        }
        // A piece that straddles the opening is cut, and one wholly inside it adds nothing. With 4
        // points and a gap of 0.1, the piece from 0 becomes (0.1, 1.57) and the one ending at 0
        // becomes (-1.57, -0.1).
        if (a0 < -gap) spans.emplace_back(a0, -gap);
        if (a1 > gap) spans.emplace_back(gap, a1);
    }
    return spans;
}

PartyGrounds::DockSpan PartyGrounds::dock_span() {
    const float shore_x = LAKE.x + shore(0.0f).x;
    return {shore_x, shore_x - DOCK_LENGTH, LAKE.z, DOCK_WIDTH / 2.0f};
}

glm::vec3 PartyGrounds::landing() {
    const DockSpan d = dock_span();
    return {d.end_x + 4.0f, 0.1f, LAKE.z};
}

glm::vec3 PartyGrounds::first_mooring() {
    const DockSpan d = dock_span();
    return {d.end_x + 4.0f, -0.5f, LAKE.z - DOCK_WIDTH / 2.0f - 0.4f - 0.58f * BOAT_SCALE};
}

glm::vec3 PartyGrounds::mooring(const glm::vec3& first, int index) {
    // Even indices line up with the first mooring and odd ones mirror them across the dock. From z
    // -3.93, indices 0 to 3 give -3.93, 3.93, -8.53 and 8.53.
    const float side = index % 2 == 0 ? -1.0f : 1.0f;
    const float row = static_cast<float>(index / 2);
    const float inner = LAKE.z - first.z;
    return {first.x, first.y, LAKE.z + side * (inner + row * 4.6f)};
}

std::vector<PartyGrounds::Circle> PartyGrounds::keep_out() {
    std::vector<Circle> out;
    for (const Islet& i : ISLETS) {
        const glm::vec3 c = islet_world(i);
        out.push_back({c.x, c.z, 1.25f * i.radius + 1.8f * BOAT_SCALE});
    }
    const DockSpan d = dock_span();
    // Circles 3 apart with a radius of 3.425 overlap into an unbroken band; the first moorings,
    // 3.93 from the dock's axis, are centred outside it.
    for (int x = 0; x <= 15; x += 3)
        out.push_back({CENTER.x + d.shore_x - x, CENTER.z + LAKE.z, DOCK_WIDTH / 2.0f + 0.55f * BOAT_SCALE});
    return out;
}

std::vector<PartyGrounds::Circle> PartyGrounds::islets_world() {
    std::vector<Circle> out;
    for (const Islet& i : ISLETS) {
        const glm::vec3 c = islet_world(i);
        out.push_back({c.x, c.z, i.radius});
    }
    return out;
}

}  // namespace virla
