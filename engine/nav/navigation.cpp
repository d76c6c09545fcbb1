/*
 * Keeps one map of navigation regions per scene tree, and steers agents along paths through them.
 * Regions add themselves to the map on entering the tree and drop out on leaving it, holding
 * meshes built in world space. An agent does its work when queried: each query first refreshes its
 * state from the current position, searching again if the path no longer fits. The map picks the
 * single region nearest the start, and that region's mesh supplies the path.
 */
#include "engine/nav/navigation.h"

#include <algorithm>
#include <unordered_map>

#include <glm/geometric.hpp>

#include "engine/scene/scene_tree.h"

namespace virla {

namespace {

// Holding the maps by unique_ptr keeps each NavMap at a fixed address when the table rehashes,
// which matters because regions store raw pointers to them.
std::unordered_map<const SceneTree*, std::unique_ptr<NavMap>>& maps() {
    static std::unordered_map<const SceneTree*, std::unique_ptr<NavMap>> m;
    return m;
}

float ground_distance(const glm::vec3& a, const glm::vec3& b) {
    const glm::vec2 d(a.x - b.x, a.z - b.z);
    return glm::length(d);
}

// Height is ignored and the projection is clamped to the segment's ends. With a (0,0,0), b (4,0,0)
// and p (7,5,4), t is 28/16, clamped to 1, so the distance runs from (7,4) to (4,0) and is 5. A
// segment of no length counts as the point a, avoiding a division by zero.
float ground_distance_to_segment(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b) {
    const glm::vec2 pp(p.x, p.z), aa(a.x, a.z), bb(b.x, b.z);
    const glm::vec2 ab = bb - aa;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 1e-12f ? std::clamp(glm::dot(pp - aa, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(pp - (aa + ab * t));
}

constexpr glm::vec3 SEARCH{2.0f, 4.0f, 2.0f};

}  // namespace

// --- NavMap ---

NavMap* NavMap::of(SceneTree* tree) {
    if (!tree) return nullptr;
    auto& m = maps();
    auto it = m.find(tree);
    if (it != m.end()) return it->second.get();
    auto map = std::make_unique<NavMap>();
    NavMap* raw = map.get();
    m.emplace(tree, std::move(map));
    const SceneTree* key = tree;
    // The entry must go with the tree, or a later tree at the same address would find the old map.
    tree->root()->tree_exiting.connect([key] { maps().erase(key); });
    return raw;
}

NavMap* NavMap::find(const SceneTree* tree) {
    auto& m = maps();
    auto it = m.find(tree);
    return it == m.end() ? nullptr : it->second.get();
}

// Adding a region twice has no effect.
void NavMap::add_(NavRegion3D* region) {
    if (std::find(regions_.begin(), regions_.end(), region) == regions_.end()) regions_.push_back(region);
}

void NavMap::remove_(NavRegion3D* region) { regions_.erase(std::remove(regions_.begin(), regions_.end(), region), regions_.end()); }

// Tries the regions in the order they were added and measures in full 3D, height included. On a
// tie the earlier region wins.
const NavRegion3D* NavMap::region_at(const glm::vec3& point) const {
    const NavRegion3D* best = nullptr;
    float best_d = 1e30f;
    for (const NavRegion3D* r : regions_) {
        const NavMesh& m = r->navigation_mesh();
        if (!r->enabled() || !m.valid()) continue;
        // A cheap rejection before the mesh query. The bounds grow by the same reach that
        // closest_point is given below, so the two should stay in step.
        if (glm::any(glm::lessThan(point, m.bounds_min() - SEARCH)) || glm::any(glm::greaterThan(point, m.bounds_max() + SEARCH)))
            continue;
        auto p = m.closest_point(point, SEARCH);
        if (!p) continue;
        const float d = glm::distance(*p, point);
        if (d < best_d) {
            best_d = d;
            best = r;
        }
    }
    return best;
}

std::vector<glm::vec3> NavMap::find_path(const glm::vec3& from, const glm::vec3& to) const {
    const NavRegion3D* r = region_at(from);
    return r ? r->navigation_mesh().find_path(from, to) : std::vector<glm::vec3>{};
}

std::optional<glm::vec3> NavMap::closest_point(const glm::vec3& point) const {
    const NavRegion3D* r = region_at(point);
    return r ? r->navigation_mesh().closest_point(point, SEARCH) : std::nullopt;
}

// --- NavRegion3D ---

NavRegion3D::NavRegion3D(std::string name) : Node3D(std::move(name)) {}

NavRegion3D::~NavRegion3D() {
    if (map_) map_->remove_(this);
}

void NavRegion3D::enter_tree() {
    map_ = NavMap::of(tree());
    if (map_) map_->add_(this);
}

void NavRegion3D::exit_tree() {
    if (map_) map_->remove_(this);
    map_ = nullptr;
}

// Uses the transform of this moment; moving the node later leaves the mesh where it was.
std::vector<glm::vec3> NavRegion3D::to_world_(const std::vector<glm::vec3>& points) const {
    const glm::mat4& m = global_transform();
    std::vector<glm::vec3> out;
    out.reserve(points.size());
    for (const auto& p : points) out.push_back(glm::vec3(m * glm::vec4(p, 1.0f)));
    return out;
}

std::string NavRegion3D::build_from_triangles(const std::vector<glm::vec3>& vertices, const std::vector<std::uint32_t>& indices,
                                              const NavMeshSettings& settings) {
    return mesh_.build_from_triangles(to_world_(vertices), indices, settings);
}

std::string NavRegion3D::build_from_triangles_cached(const std::vector<glm::vec3>& vertices,
                                                     const std::vector<std::uint32_t>& indices, const NavMeshSettings& settings,
                                                     const std::string& cache_file, bool* from_cache) {
    return mesh_.build_from_triangles_cached(to_world_(vertices), indices, settings, cache_file, from_cache);
}

std::string NavRegion3D::build_from_polygons(const std::vector<glm::vec3>& vertices, const std::vector<std::vector<int>>& polygons) {
    NavMeshSettings s;
    // NavMap::of creates the map if the tree has none yet, so its default cell sizes then apply.
    if (const NavMap* map = tree() ? NavMap::of(tree()) : nullptr) {
        s.cell_size = map->cell_size;
        s.cell_height = map->cell_height;
    }
    return build_from_polygons(vertices, polygons, s);
}

std::string NavRegion3D::build_from_polygons(const std::vector<glm::vec3>& vertices, const std::vector<std::vector<int>>& polygons,
                                             const NavMeshSettings& settings) {
    return mesh_.build_from_polygons(to_world_(vertices), polygons, settings);
}

// --- NavAgent3D ---

NavAgent3D::NavAgent3D(std::string name) : Node(std::move(name)) {}

// Only the first target forces a search. Later ones are picked up in update_, which compares them
// with the target last searched for, so many small moves add up until they pass repath_distance.
void NavAgent3D::set_target_position(const glm::vec3& target) {
    target_ = target;
    if (!has_target_) dirty_ = true;
    has_target_ = true;
}

// Takes the nearest 3D ancestor, skipping plain nodes between, or the origin when there is none.
glm::vec3 NavAgent3D::agent_position_() const {
    for (Node* n = parent(); n; n = n->parent())
        if (n->is_3d()) return static_cast<Node3D*>(n)->global_position();
    return glm::vec3(0.0f);
}

void NavAgent3D::repath_(const glm::vec3& from) {
    dirty_ = false;
    path_target_ = target_;
    index_ = 0;
    const NavMap* map = tree() ? NavMap::find(tree()) : nullptr;
    const NavRegion3D* region = map ? map->region_at(from) : nullptr;
    if (!region) {
        // The start counts as already passed, so steering goes straight to the target.
        path_ = {from, target_};
        index_ = 1;
        return;
    }
    path_ = region->navigation_mesh().find_path(from, target_);
    // Turn wider around corners for an agent bigger than the mesh was made for.
    const float extra = radius - region->navigation_mesh().settings().agent_radius;
    // Only inner corners are widened; both ends of the path stay put.
    if (extra > 0.0f && path_.size() > 2) {
        // Moved corners go into a copy, so each turn is judged by its neighbours' original places.
        std::vector<glm::vec3> out = path_;
        for (std::size_t i = 1; i + 1 < path_.size(); ++i) {
            glm::vec3 a = path_[i - 1] - path_[i], b = path_[i + 1] - path_[i];
            a.y = b.y = 0.0f;
            if (glm::length(a) < 1e-4f || glm::length(b) < 1e-4f) continue;
            // The free side of the turn is opposite both legs.
            glm::vec3 away = -(glm::normalize(a) + glm::normalize(b));
            // Legs pointing to (-1,0,0) and (0,0,1) give away (1,0,-1). On a straight stretch the
            // legs cancel out, leaving no direction to normalize.
            if (glm::length(away) < 1e-3f) continue;
            // A radius of 0.8 on a mesh made for 0.5 shifts the corner by up to 0.3, less where
            // the mesh ends sooner. If the move yields nothing, the corner stays.
            if (auto moved = region->navigation_mesh().move_along_surface(path_[i], path_[i] + glm::normalize(away) * extra))
                out[i] = *moved;
        }
        path_ = std::move(out);
    }
    // Point 0 is where the agent stands, so steering begins at the next one.
    if (path_.size() > 1) index_ = 1;
}

void NavAgent3D::update_() {
    if (!has_target_) {
        finished_ = true;
        return;
    }
    const glm::vec3 pos = agent_position_();
    // An empty path is searched for again on every query, so an agent that had no way can recover.
    bool need = dirty_ || path_.empty() || ground_distance(target_, path_target_) > repath_distance;
    if (!need && index_ < path_.size()) {
        // At index 0 both ends are the same point, and the distance to the segment becomes the
        // distance to that point.
        const glm::vec3& a = index_ > 0 ? path_[index_ - 1] : path_[0];
        need = ground_distance_to_segment(pos, a, path_[index_]) > path_max_distance;
    }
    if (need) repath_(pos);
    if (path_.empty()) {
        finished_ = true;
        return;
    }
    while (index_ + 1 < path_.size() && ground_distance(pos, path_[index_]) < path_desired_distance) ++index_;
    // Measured to the path's end rather than the target, so an agent also finishes where a partial
    // path stops.
    finished_ = ground_distance(pos, path_.back()) < target_desired_distance;
}

glm::vec3 NavAgent3D::next_path_position() {
    update_();
    if (finished_ || path_.empty()) return agent_position_();
    return path_[std::min(index_, path_.size() - 1)];
}

bool NavAgent3D::is_navigation_finished() {
    update_();
    return finished_;
}

// Compares the path's end with the target on the ground plane, wherever the agent is. The
// straight-line fallback ends at the target it was made for, so it normally counts as reachable.
bool NavAgent3D::is_target_reachable() {
    update_();
    return !path_.empty() && ground_distance(path_.back(), target_) < target_desired_distance;
}

// The reference is to the agent's own path, whose contents a later query may replace.
const std::vector<glm::vec3>& NavAgent3D::current_path() {
    update_();
    return path_;
}

}  // namespace virla
