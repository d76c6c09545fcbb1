#pragma once
// Scene builders keyed by path ("scenes/world/region_01"): the game registers how
// each of its scenes is made, and the tree changes scenes by path.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace virla {

class Node;

class SceneRegistry {
public:
    using Builder = std::function<std::unique_ptr<Node>()>;

    // The program's registry (the one a tree uses unless told otherwise).
    static SceneRegistry& instance();

    // Registers or replaces the builder of a path; an empty path or builder is ignored.
    void add(const std::string& path, Builder builder);
    bool remove(std::string_view path);
    bool has(std::string_view path) const;
    // A fresh scene for the path; null when the path is unknown or its builder made nothing.
    std::unique_ptr<Node> build(std::string_view path) const;
    std::vector<std::string> paths() const;
    void clear() { builders_.clear(); }

private:
    std::map<std::string, Builder, std::less<>> builders_;
};

}  // namespace virla
