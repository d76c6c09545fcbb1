#pragma once
// Meshes built at run time: surfaces of vertex arrays, each with its own material.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/type_precision.hpp>

#include "engine/render/material.h"
#include "engine/render/types.h"

namespace virla {

struct Surface {
    enum class Primitive { TRIANGLES, TRIANGLE_STRIP, LINES };
    Primitive primitive = Primitive::TRIANGLES;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;    // empty or one per position
    std::vector<glm::vec2> uvs;        // empty or one per position
    std::vector<Color> colors;         // empty or one per position
    std::vector<glm::u16vec4> bones;   // skin: four bone indices per vertex
    std::vector<glm::vec4> weights;    // skin: four weights per vertex
    std::vector<uint32_t> indices;     // empty: vertices drawn in order
    MaterialPtr material;
    std::string name;

    size_t vertex_count() const { return positions.size(); }
    size_t element_count() const { return indices.empty() ? positions.size() : indices.size(); }
    Aabb compute_aabb() const { return Aabb::from_points(positions.data(), positions.size()); }
    // Smooth normals from the triangles (indexed triangle lists only).
    void generate_normals();
    // Appends another surface's vertices (same attribute set), offsetting its indices.
    void append(const Surface& other, const glm::mat4& transform = glm::mat4(1.0f));
    void clear_geometry();
};

class Mesh;

// A coarser copy of a mesh (same surfaces and materials), drawn from `distance` on. The
// distance is in the mesh's own units: the renderer scales it by the size the mesh is drawn at.
struct MeshLod {
    std::shared_ptr<Mesh> mesh;
    float distance = 0.0f;
};

class Mesh {
public:
    Mesh();
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    static std::shared_ptr<Mesh> from_surface(Surface s);

    int add_surface(Surface s);
    int surface_count() const { return static_cast<int>(surfaces_.size()); }
    const Surface& surface(int i) const { return surfaces_[i]; }
    // Writable access; marks the mesh changed so backends upload it again.
    Surface& edit_surface(int i);
    const MaterialPtr& surface_material(int i) const { return surfaces_[i].material; }
    void set_surface_material(int i, MaterialPtr m);
    void clear();
    // Call after changing vertex arrays through `edit_surface` if the box must follow.
    void recompute_aabb();
    const Aabb& aabb() const { return aabb_; }

    // Levels of detail, nearest first (see mesh_lod.h for making them). `clear` drops them;
    // editing a surface leaves them as they were.
    void set_lods(std::vector<MeshLod> lods) { lods_ = std::move(lods); }
    const std::vector<MeshLod>& lods() const { return lods_; }
    // The level drawn at `distance` in the mesh's units: 0 is the mesh itself, k the k-th level.
    int lod_index(float distance) const {
        int k = 0;
        while (k < static_cast<int>(lods_.size()) && distance >= lods_[k].distance) ++k;
        return k;
    }
    const Mesh* lod_at(float distance) const {
        const int k = lod_index(distance);
        return k == 0 ? this : lods_[k - 1].mesh.get();
    }

    uint64_t id() const { return id_; }
    uint64_t version() const { return version_; }
    static std::vector<uint64_t> take_released();

private:
    std::vector<Surface> surfaces_;
    std::vector<MeshLod> lods_;
    Aabb aabb_;
    uint64_t id_;
    uint64_t version_ = 1;
};

using MeshPtr = std::shared_ptr<Mesh>;

// Primitive builders. Each yields one indexed triangle surface with normals, UVs and white colours.
namespace primitives {
// Upright w x h square in the XY plane, facing +Z.
Surface quad(float width = 1.0f, float height = 1.0f);
// Flat w x d square in the XZ plane, facing up, split into subdivisions per side.
Surface plane(float width = 1.0f, float depth = 1.0f, int subdivisions = 1);
// Box centred on the origin.
Surface box(const glm::vec3& size = glm::vec3(1.0f));
// Cylinder along Y centred on the origin, with optional caps (a cone when one radius is 0).
Surface cylinder(float top_radius = 0.5f, float bottom_radius = 0.5f, float height = 1.0f, int radial_segments = 16,
                 int rings = 1, bool cap_top = true, bool cap_bottom = true);
// UV sphere centred on the origin; height lets it squash into an ellipsoid.
Surface sphere(float radius = 0.5f, float height = 1.0f, int radial_segments = 24, int rings = 12);
}  // namespace primitives

}  // namespace virla
