#pragma once
// A navigation mesh built at run time, from triangles (rasterised and eroded by the
// agent's size) or directly from convex polygons, and the path queries on it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

class dtNavMesh;
class dtNavMeshQuery;

namespace virla {

struct NavMeshSettings {
    float cell_size = 0.25f;    // metres across a cell; also how polygon corners are rounded
    float cell_height = 0.25f;  // metres a cell high
    float agent_height = 1.5f;
    float agent_radius = 0.5f;  // walkable ground keeps this far from walls (triangle builds only)
    float agent_max_climb = 0.25f;
    float agent_max_slope = 45.0f;  // degrees
    float region_min_size = 2.0f;   // cells; smaller islands are dropped
    float region_merge_size = 20.0f;
    float edge_max_length = 12.0f;  // metres
    float edge_max_error = 1.3f;    // cells
    float detail_sample_distance = 6.0f;  // cells
    float detail_sample_max_error = 1.0f;
};

class NavMesh {
public:
    NavMesh();
    ~NavMesh();
    NavMesh(NavMesh&&) noexcept;
    NavMesh& operator=(NavMesh&&) noexcept;

    // Triangles are three indices each; ground faces up by the right-hand rule
    // (counter-clockwise seen from above). "" on success, else what went wrong.
    std::string build_from_triangles(const std::vector<glm::vec3>& vertices, const std::vector<std::uint32_t>& indices,
                                     const NavMeshSettings& settings = {});
    // Convex polygons given as corner indices, used as they are (no erosion); sides
    // shared by two polygons connect them. Any winding; large polygons are split.
    std::string build_from_polygons(const std::vector<glm::vec3>& vertices, const std::vector<std::vector<int>>& polygons,
                                    const NavMeshSettings& settings = {});

    // The same build done once: when `cache_file` holds a mesh made from this very input
    // and settings it is loaded from there, else it is built and written there (a failed
    // write only costs the next start a build). `from_cache` tells which happened.
    std::string build_from_triangles_cached(const std::vector<glm::vec3>& vertices, const std::vector<std::uint32_t>& indices,
                                            const NavMeshSettings& settings, const std::string& cache_file,
                                            bool* from_cache = nullptr);

    // The built mesh as bytes for this machine (bounds and navigation data; empty when
    // not valid), and back. Loading checks the bytes and leaves no mesh when they are bad.
    std::vector<std::uint8_t> to_bytes() const;
    std::string from_bytes(const std::vector<std::uint8_t>& bytes, const NavMeshSettings& settings = {});

    bool valid() const { return mesh_ != nullptr; }
    int polygon_count() const;
    const NavMeshSettings& settings() const { return settings_; }
    const glm::vec3& bounds_min() const { return bmin_; }
    const glm::vec3& bounds_max() const { return bmax_; }

    // The nearest point of the mesh within `search` (half sizes of a box) of the point.
    std::optional<glm::vec3> closest_point(const glm::vec3& point, const glm::vec3& search = {2.0f, 4.0f, 2.0f}) const;
    // The corners of the shortest way from `from` to `to`, both ends included and
    // moved onto the mesh. When `to` cannot be reached the way ends at the nearest
    // reachable point. Empty when `from` is not near the mesh.
    std::vector<glm::vec3> find_path(const glm::vec3& from, const glm::vec3& to) const;
    // Walks from `from` toward `to` over the mesh, stopping at its edge.
    std::optional<glm::vec3> move_along_surface(const glm::vec3& from, const glm::vec3& to) const;

private:
    std::string finish_(unsigned char* data, int size);

    struct MeshDeleter {
        void operator()(dtNavMesh* m) const;
    };
    struct QueryDeleter {
        void operator()(dtNavMeshQuery* q) const;
    };
    std::unique_ptr<dtNavMesh, MeshDeleter> mesh_;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query_;
    NavMeshSettings settings_;
    std::vector<std::uint8_t> data_;  // what the mesh was made from, for to_bytes
    glm::vec3 bmin_{0.0f};
    glm::vec3 bmax_{0.0f};
};

}  // namespace virla
