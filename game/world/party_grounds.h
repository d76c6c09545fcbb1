#pragma once
// The shapes of the lagoon east of the village, shared by the area's builder, its boats and
// its landscape: where the lake, the dock and the islets lie, how high an islet's ground is,
// where the shore wall opens for the dock, where boats may not go and where they moor. All
// of it is pure: the same numbers on every client. Positions are relative to the area's
// centre unless a name says world.
#include <array>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace virla {

struct Surface;

struct PartyGrounds {
    // The area's centre in the world; the cake stands here.
    static inline const glm::vec3 CENTER{900.0f, 0.0f, 0.0f};
    static constexpr float RADIUS = 16.0f;       // the party circle
    static constexpr float RING_RADIUS = 1.3f;   // a mushroom ring and its trigger
    static inline const glm::vec3 ARRIVAL{0.0f, 0.0f, 10.5f};
    static inline const glm::vec3 EXIT{5.5f, 0.0f, 12.0f};
    static inline const glm::vec3 LAKE{-146.0f, 0.0f, 0.0f};
    static constexpr glm::vec2 LAKE_RADII{110.0f, 85.0f};
    static constexpr float LAWN = 280.0f;        // the invisible floor's radius
    static constexpr float DOCK_LENGTH = 16.0f;
    static constexpr float DOCK_WIDTH = 3.0f;
    // The sailboats' model scale: seats, moorings and keep-out circles grow with it.
    static constexpr float BOAT_SCALE = 3.5f;

    // An islet: its centre relative to the lake's centre and its radius.
    struct Islet {
        float x, z, radius;
    };
    static constexpr std::array<Islet, 7> ISLETS{{
        {-40, -28, 9.0f}, {28, 40, 7.0f}, {-70, 25, 8.0f}, {12, -50, 6.0f}, {-20, 45, 5.0f}, {55, -20, 6.0f}, {-85, -15, 7.0f},
    }};
    // A circle on the ground plane (x, z, radius); keep-out circles are in world space.
    struct Circle {
        float x, z, radius;
        bool operator==(const Circle&) const = default;
    };
    // The dock: shore x, lake-end x, axis z and half width.
    struct DockSpan {
        float shore_x, end_x, axis_z, half_width;
    };

    // ---- islets
    // Ground height of an islet of `radius` at ground `distance` from its centre: 0.85 at the
    // centre, about zero near 1.125 radius and -0.25 from 1.25 radius outward.
    static float island_height(float radius, float distance);
    // The wobble of an islet's outline at angle `a` (from +x toward +z).
    static float island_outline(float a, int seed);
    // The islet's ground: 7 rings of 32 quads, coloured by height (grass, sand, wet sand).
    static Surface island_surface(float radius, int seed);
    static constexpr int ISLAND_RINGS = 7;
    static constexpr int ISLAND_SEGMENTS = 32;
    // An islet's centre relative to the area, and in the world.
    static glm::vec3 islet_center(const Islet& islet);
    static glm::vec3 islet_world(const Islet& islet) { return CENTER + islet_center(islet); }

    // ---- shore and dock
    // The lake's shore at angle `a` relative to the lake's centre, on the ground plane (x, z).
    static glm::vec2 shore(float a);
    // Half the angle, seen from the lake's centre, of the opening in the shore wall.
    static float dock_gap();
    // The angle spans of the shore wall for `points` pieces round the lake, leaving the
    // opening (-gap, gap) at angle 0 where the dock meets the shore.
    static std::vector<std::pair<float, float>> fence_spans(int points, float gap);
    static DockSpan dock_span();
    // Where a player steps aboard, and the first mooring beside the dock.
    static glm::vec3 landing();
    static glm::vec3 first_mooring();
    // The home of the boat of index `index` in the sorted owner list, given the first mooring.
    static glm::vec3 mooring(const glm::vec3& first, int index);

    // ---- boats
    // Where boats may not go, in world space: one circle per islet, then six along the dock.
    static std::vector<Circle> keep_out();
    // The islets in world space as (x, z, radius).
    static std::vector<Circle> islets_world();
};

}  // namespace virla
