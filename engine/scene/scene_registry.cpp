/*
 * Keeps factory functions in one ordered map keyed by path; build() runs the one it finds and
 * hands ownership of the new scene to the caller. The map's transparent comparator lets lookups
 * take a string_view without making a string.
 */
#include "engine/scene/scene_registry.h"

#include "engine/scene/node.h"

namespace virla {

SceneRegistry& SceneRegistry::instance() {
    static SceneRegistry registry;
    return registry;
}

void SceneRegistry::add(const std::string& path, Builder builder) {
    if (path.empty() || !builder) return;
    builders_[path] = std::move(builder);
}

bool SceneRegistry::remove(std::string_view path) {
    auto it = builders_.find(path);
    if (it == builders_.end()) return false;
    builders_.erase(it);
    return true;
}

bool SceneRegistry::has(std::string_view path) const { return builders_.find(path) != builders_.end(); }

std::unique_ptr<Node> SceneRegistry::build(std::string_view path) const {
    auto it = builders_.find(path);
    if (it == builders_.end()) return nullptr;
    // Copy: a builder may register or replace builders while it runs.
    Builder make = it->second;
    return make();
}

// Sorted by path, since the map iterates in key order; registration order is not kept.
std::vector<std::string> SceneRegistry::paths() const {
    std::vector<std::string> out;
    out.reserve(builders_.size());
    for (const auto& [path, builder] : builders_) out.push_back(path);
    return out;
}

}  // namespace virla
