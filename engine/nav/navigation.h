#pragma once
// Navigation in a scene tree: regions that hold navigation meshes, the map of a
// tree that answers paths over them, and agents that follow those paths.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/nav/nav_mesh.h"
#include "engine/scene/node3d.h"

namespace virla {

class SceneTree;
class NavRegion3D;

// The regions of one tree. Regions do not join: a path runs inside the region
// nearest to its start.
class NavMap {
public:
    // The map of a tree, made on first use (null for a null tree); it ends with the tree.
    static NavMap* of(SceneTree* tree);
    static NavMap* find(const SceneTree* tree);

    // The grid that polygon regions round their corners to.
    float cell_size = 0.25f;
    float cell_height = 0.25f;

    // The region whose mesh lies nearest to the point (within the search box), or null.
    const NavRegion3D* region_at(const glm::vec3& point) const;
    // Corners of the way from `from` toward `to` (see NavMesh::find_path); empty
    // when no region lies near `from`.
    std::vector<glm::vec3> find_path(const glm::vec3& from, const glm::vec3& to) const;
    std::optional<glm::vec3> closest_point(const glm::vec3& point) const;
    const std::vector<NavRegion3D*>& regions() const { return regions_; }

    // --- Used by regions ---
    void add_(NavRegion3D* region);
    void remove_(NavRegion3D* region);

private:
    std::vector<NavRegion3D*> regions_;
};

// A navigation mesh placed in the world. The sources are in this node's own frame;
// the mesh is built at once where the node stands then (build again after moving it).
class NavRegion3D : public Node3D {
public:
    explicit NavRegion3D(std::string name = "NavRegion3D");
    ~NavRegion3D() override;

    std::string build_from_triangles(const std::vector<glm::vec3>& vertices, const std::vector<std::uint32_t>& indices,
                                     const NavMeshSettings& settings = {});
    // Built once and then loaded from `cache_file` while the input (placed where the node
    // stands) and the settings stay the same (NavMesh::build_from_triangles_cached).
    std::string build_from_triangles_cached(const std::vector<glm::vec3>& vertices, const std::vector<std::uint32_t>& indices,
                                            const NavMeshSettings& settings, const std::string& cache_file,
                                            bool* from_cache = nullptr);
    // With the cell size and height of the tree's map when inside one.
    std::string build_from_polygons(const std::vector<glm::vec3>& vertices, const std::vector<std::vector<int>>& polygons);
    std::string build_from_polygons(const std::vector<glm::vec3>& vertices, const std::vector<std::vector<int>>& polygons,
                                    const NavMeshSettings& settings);

    const NavMesh& navigation_mesh() const { return mesh_; }
    bool enabled() const { return enabled_; }
    void set_enabled(bool on) { enabled_ = on; }

protected:
    void enter_tree() override;
    void exit_tree() override;

private:
    std::vector<glm::vec3> to_world_(const std::vector<glm::vec3>& points) const;
    NavMesh mesh_;
    NavMap* map_ = nullptr;
    bool enabled_ = true;
};

// Follows paths for its parent 3D node: give it a target, then each step ask for
// the next path point to steer toward until the navigation is finished.
class NavAgent3D : public Node {
public:
    explicit NavAgent3D(std::string name = "NavAgent3D");

    float radius = 0.5f;                   // keeps this far from corners the path turns around
    float path_desired_distance = 0.5f;    // a path point closer than this (on the ground) is passed
    float target_desired_distance = 0.5f;  // finished closer than this to the path's end
    float repath_distance = 0.25f;         // the path is searched again when the target moved this far
    float path_max_distance = 3.0f;        // ... or when the agent strayed this far from it

    void set_target_position(const glm::vec3& target);
    const glm::vec3& target_position() const { return target_; }
    // Where to steer now: the next path point, or the agent's own position once finished.
    glm::vec3 next_path_position();
    bool is_navigation_finished();
    // Whether the path's end is within reach of the target.
    bool is_target_reachable();
    const std::vector<glm::vec3>& current_path();
    // Without any region near the agent the path is the straight line to the target.

private:
    glm::vec3 agent_position_() const;
    void update_();
    void repath_(const glm::vec3& from);

    glm::vec3 target_{0.0f};
    glm::vec3 path_target_{0.0f};
    std::vector<glm::vec3> path_;
    std::size_t index_ = 0;
    bool has_target_ = false;
    bool dirty_ = true;
    bool finished_ = true;
};

}  // namespace virla
