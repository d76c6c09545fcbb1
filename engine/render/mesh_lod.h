#pragma once
// Levels of detail of triangle surfaces: coarser copies made by collapsing edges where the
// shape changes least (quadric error), each vertex kept where it was with its own normal and
// colour. Colour seams, hard edges and open borders stay put and no point leaves a side of the
// box it lies on, so a level keeps the model's colours, its sharp edges, its outline and its
// bounds.
#include <vector>

#include "engine/render/mesh.h"

namespace virla {

struct LodOptions {
    // Degrees: vertices at one spot whose normals differ by less are welded for simplifying;
    // wider differences are hard edges, kept.
    float merge_angle = 25.0f;
    // Degrees: no collapse turns a face by more, and where a coarse face leans further from a
    // corner's normal than this, that corner takes its own normal from the faces near its lean.
    float split_angle = 60.0f;
    // The largest error a level may reach, as a share of the bounds' diagonal.
    float max_error = 0.05f;
    // A level is kept only when it has at most (1 - min_saving) of the previous level's triangles.
    float min_saving = 0.3f;
    int max_levels = 4;
    // Surfaces with fewer triangles get no levels.
    int min_triangles = 32;
};

struct LodSurface {
    Surface surface;
    // The largest error of the level's collapses, in the surface's units: the root of the sum
    // of squared distances from a kept vertex to the planes of the faces collapsed into it, so
    // never less than the farthest of those planes.
    float error = 0.0f;
};

// The coarser levels of an indexed or plain triangle surface, finest first; empty when none is
// worth it (too small, nothing to collapse within the error, not triangles, skinned, or
// broken: indices out of range, positions not finite). Levels carry the surface's material,
// positions, and the normals and colours when it has them (texture coordinates are not kept:
// vertices that differ only in them weld).
std::vector<LodSurface> simplify_surface(const Surface& s, const LodOptions& options = {});

// A level is drawn from the distance at which its error is this share of the distance (about a
// pixel and a half of a 720-line picture at a 70 degree view).
constexpr float LOD_ERROR_PER_DISTANCE = 0.003f;
// ...and never nearer than this many bounds diagonals, each level at least LOD_DISTANCE_STEP
// times as far as the one before.
constexpr float LOD_MIN_DIAGONALS = 2.0f;
constexpr float LOD_DISTANCE_STEP = 1.5f;

// Gives `mesh` its levels (replacing any it had): each level holds every surface at that
// level (a surface with fewer levels repeats its coarsest, one with none its full form).
// Returns the number of levels.
int generate_lods(Mesh& mesh, const LodOptions& options = {});

}  // namespace virla
