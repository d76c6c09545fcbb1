#pragma once
// Small geometry kit for the art set: parametric grids (ellipsoids, tubes along a path,
// lathes) with smooth normals, outward winding and optional skin weights.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace virla::art {

// A point of a parametric patch: a runs across (around) and s along, both 0..1.
using PatchFn = std::function<glm::vec3(float a, float s)>;

struct PatchStyle {
    int cols = 20;  // segments across
    int rows = 12;  // segments along
    // Texture coordinates of a vertex; (a, s) when unset.
    std::function<glm::vec2(float a, float s, const glm::vec3& p)> uv;
    // Vertex colour; white when unset.
    std::function<Color(float a, float s, const glm::vec3& p)> color;
    // Skin influences of a vertex; no skin arrays when unset.
    std::function<void(const glm::vec3& p, float a, float s, glm::u16vec4* bones, glm::vec4* weights)> skin;
};

// Appends a closed patch (a wraps around) to a surface, winding its faces outward.
void add_patch(Surface* out, const PatchFn& fn, const PatchStyle& style);

// Shapes as patch functions.
PatchFn ellipsoid(const glm::vec3& center, const glm::vec3& radii, const glm::quat& turn = glm::quat(1, 0, 0, 0));
// A round tube through points with a radius at each, closed by rounded caps.
struct TubePoint {
    glm::vec3 at;
    float radius;
    float flatten = 1.0f;  // depth/width of the cross-section
};
PatchFn tube(std::vector<TubePoint> points, bool cap_start = true, bool cap_end = true,
             const glm::vec3& width_axis = glm::vec3(1, 0, 0));
// A body of revolution around +Y: profile gives (radius, height) for s.
PatchFn lathe(const glm::vec3& base, const std::function<glm::vec2(float s)>& profile, float depth_scale = 1.0f);

// Skin weights from distance to bone segments: inverse fourth power, the four nearest, summing to one.
struct BoneSegment {
    int index;  // bind index
    glm::vec3 a, b;
};
void segment_weights(const glm::vec3& p, const std::vector<BoneSegment>& segs, glm::u16vec4* bones, glm::vec4* weights);

// Toon-ready standard material (the toon pass in the game converts plain ones the same way).
std::shared_ptr<StandardMaterial> toon_material(const Color& albedo, float metallic = 0.0f, float roughness = 0.6f);

// Transforms a surface's positions and normals in place.
void transform_surface(Surface* s, const glm::mat4& m);
// A primitive surface coloured and placed.
Surface placed(Surface s, const glm::mat4& m);

// A coarser copy of an indexed triangle surface for far views: vertices merge per cubic cell
// of `cell` metres (all of a cell's vertices meet at their mean, so no cracks open), kept apart
// across texture seams; triangles that fold flat are dropped. Skin, texture coordinates and
// colours come from the vertex nearest the cell's mean.
Surface clustered_lod(const Surface& in, float cell);
// The coarse copy of a whole mesh (a body's far look and its shadow): every surface clustered
// in cells of 1/`cells` of the mesh's largest extent. Made once per mesh and kept while the
// mesh lives (remade when the mesh is edited); null for a null mesh.
MeshPtr coarse_mesh(const MeshPtr& mesh, int cells = 24);

float smooth01(float x);
// The rotation turning unit vector `from` onto unit vector `to` by the shortest arc.
glm::quat shortest_arc(const glm::vec3& from, const glm::vec3& to);

}  // namespace virla::art
