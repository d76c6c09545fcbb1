/*
 * Answers questions about a character's talent ranks and decides whether a point may be spent or a
 * technique learned. Ranks are stored by tree and then by node id, and the path, bonus and skill
 * queries combine them with the talent definitions. Both check methods test their rules in a fixed
 * order and return the code of the first that fails, or an empty string when all hold. They change
 * nothing, so applying the result is up to the caller.
 */
#include "core/rules/talents.h"

#include <algorithm>

#include "core/defs/item_def.h"
#include "core/defs/talents_def.h"
#include "core/defs/vocab.h"
#include "core/util/numbers.h"

namespace virla {

namespace {

// The tree that lists a path, or null.
const TalentTreeDef* tree_of_path(const TalentsDef& defs, std::string_view path_id) {
    for (const auto& [tree_id, tree] : defs.trees) {
        if (!tree) continue;
        for (const auto& p : tree->paths) {
            if (p && p->id == path_id) return tree.get();
        }
    }
    return nullptr;
}

}  // namespace

int64_t Talents::rank(const TalentRanks& ranks, const TalentNodeDef* node) {
    // Null reads as rank 0, which check relies on when a required node has no definition.
    if (!node) return 0;
    auto t = ranks.find(node->tree);
    if (t == ranks.end()) return 0;
    auto n = t->second.find(node->id);
    return n == t->second.end() ? 0 : n->second;
}

int64_t Talents::points_in(const TalentRanks& ranks, std::string_view tree) {
    auto t = ranks.find(std::string(tree));
    if (t == ranks.end()) return 0;
    int64_t sum = 0;
    for (const auto& [id, r] : t->second) sum = sat_add(sum, r);
    return sum;
}

int64_t Talents::points_in_path(const TalentsDef* defs, const TalentRanks& ranks,
                                std::string_view path_id) {
    if (!defs || path_id.empty()) return 0;
    int64_t sum = 0;
    // Walks the definitions because the ranks do not record a node's path. Ranks without a
    // definition are therefore left out here, though points_in and spent count them.
    for (const auto& [id, node] : defs->nodes) {
        if (node && node->path == path_id) sum = sat_add(sum, rank(ranks, node.get()));
    }
    return sum;
}

int64_t Talents::spent(const TalentRanks& ranks) {
    int64_t sum = 0;
    for (const auto& [tree, nodes] : ranks) {
        for (const auto& [id, r] : nodes) sum = sat_add(sum, r);
    }
    return sum;
}

bool Talents::slot_unlocked(const TalentsDef* defs, const TalentRanks& ranks, std::string_view slot) {
    if (!defs) return true;
    auto path = defs->path_unlocking(slot);
    // A slot that no path unlocks is open from the start.
    if (!path) return true;
    return points_in_path(defs, ranks, path->id) > 0;
}

bool Talents::path_allows(const TalentsDef* defs, const TalentRanks& ranks, std::string_view path_id) {
    if (path_id.empty() || !defs) return true;
    // Tested before the siblings, so a path that already has points stays allowed even if another
    // one has some too.
    if (points_in_path(defs, ranks, path_id) > 0) return true;
    const TalentTreeDef* tree = tree_of_path(*defs, path_id);
    if (!tree) return true;
    for (const auto& p : tree->paths) {
        // Points in one path close its siblings: with paths A and B and points only in A, B is
        // refused; with points in neither, both are allowed.
        if (p && p->id != path_id && points_in_path(defs, ranks, p->id) > 0) return false;
    }
    return true;
}

std::string Talents::check(const TalentsDef* defs, const TalentRanks& ranks, int64_t free_points,
                           const TalentNodeDef* node) {
    if (!defs || !node) return std::string(ERR_UNKNOWN);
    auto known = defs->node(node->id);
    // Compares addresses, not contents: the caller must pass the very node the definitions hold,
    // and a copy with the same id is refused.
    if (known.get() != node) return std::string(ERR_UNKNOWN);
    int64_t r = rank(ranks, node);
    if (r >= node->max_rank) return std::string(ERR_MAX_RANK);
    int64_t in_tree = points_in(ranks, node->tree);
    // The first point of a tree has to go into a root node.
    if (in_tree == 0 && !node->root) return std::string(ERR_ROOT_FIRST);
    // Depth is paid for by points anywhere in the same tree, not only along this node's path.
    if (in_tree < defs->depth_points(node->depth)) return std::string(ERR_DEPTH);
    if (!node->requires_.empty()) {
        auto req = defs->node(node->requires_);
        // The required node must be at its full rank, not merely started. If it has no definition,
        // need is 1 against a rank of 0, so the check fails.
        int64_t need = req ? req->max_rank : 1;
        if (rank(ranks, req.get()) < need) return std::string(ERR_REQUIRES);
    }
    // Comes last, so a lack of points is reported only when nothing else stands in the way.
    if (free_points <= 0) return std::string(ERR_NO_POINTS);
    return "";
}

double Talents::bonus(const TalentsDef* defs, const TalentRanks& ranks, std::string_view key,
                      std::string_view tree) {
    if (!defs) return 0.0;
    double sum = 0.0;
    for (const auto& [tree_id, t] : defs->trees) {
        // An empty tree name sums over all trees.
        if (!t || (!tree.empty() && tree_id != tree)) continue;
        for (const auto& node : t->nodes) {
            if (!node) continue;
            int64_t r = rank(ranks, node.get());
            // The effect is looked up for the whole rank, so it is added once per node and not
            // once per point.
            if (r > 0) sum += node->effect_at(key, static_cast<int>(r));
        }
    }
    return sum;
}

bool Talents::knows(const TalentsDef* defs, const TalentRanks& ranks, std::string_view skill_id) {
    if (!defs) return false;
    for (const auto& [id, node] : defs->nodes) {
        // A single rank is enough to know everything the node teaches.
        if (!node || rank(ranks, node.get()) <= 0) continue;
        for (const auto& s : node->teaches) {
            if (s == skill_id) return true;
        }
    }
    return false;
}

TalentRanks Talents::normalize(const TalentsDef* defs, const TalentRanks& ranks) {
    TalentRanks out;
    if (!defs) return out;
    for (const auto& [tree, nodes] : ranks) {
        for (const auto& [id, r] : nodes) {
            auto node = defs->node(id);
            // Drops ids without a definition and entries filed under a tree that is not the node's
            // own.
            if (!node || node->tree != tree) continue;
            // With a max_rank of 3 a stored 5 becomes 3. The inner max keeps the upper bound from
            // falling below the lower one, which std::clamp does not allow.
            out[tree][id] = std::clamp<int64_t>(r, 1, std::max<int64_t>(1, node->max_rank));
        }
    }
    return out;
}

std::string Techniques::check(const ItemDef* item, const std::vector<std::string>& known, int64_t level,
                              const AttributeMap& attributes, int64_t tree_points,
                              int64_t camino_points) {
    if (!item || !item->is_technique() || item->teaches.empty()) return std::string(ERR_NOT_TECHNIQUE);
    if (std::find(known.begin(), known.end(), item->teaches) != known.end())
        return std::string(ERR_KNOWN);
    if (level < item->req_level) return std::string(ERR_LEVEL);
    if (!missing_stats(*item, attributes).empty()) return std::string(ERR_STATS);
    if (tree_points < 1) return std::string(ERR_TREE_POINTS);
    // A negative camino_points stands for no separate count and falls back to the tree's total.
    // For an item asking 5 with 8 points in the tree, 3 is refused while -1 passes on the 8.
    int64_t points = camino_points >= 0 ? camino_points : tree_points;
    if (points < path_points(*item)) return std::string(ERR_TREE_POINTS);
    return "";
}

int64_t Techniques::path_points(const ItemDef& item) {
    return std::max<int64_t>(1, item.req_tree_points);
}

std::vector<std::pair<std::string, int64_t>> Techniques::missing_stats(const ItemDef& item,
                                                                       const AttributeMap& attributes) {
    std::vector<std::pair<std::string, int64_t>> out;
    // Following the fixed key list gives a stable order and ignores requirements under other
    // names.
    for (std::string_view attr : ATTRIBUTE_KEYS) {
        std::string a(attr);
        auto req = item.req_stats.find(a);
        if (req == item.req_stats.end() || req->second <= 0) continue;
        auto have = attributes.find(a);
        int64_t value = have == attributes.end() ? 0 : have->second;
        // The pair carries the full requirement, not the shortfall: needing 20 and having 15
        // yields 20.
        if (value < req->second) out.emplace_back(a, req->second);
    }
    return out;
}

int Techniques::bar_index(int key) {
    for (size_t i = 0; i < BAR_KEYS.size(); ++i) {
        if (BAR_KEYS[i] == key) return static_cast<int>(i);
    }
    return -1;
}

int Techniques::free_key(const std::vector<std::string>& slots) {
    for (int key : LEARN_KEYS) {
        size_t i = static_cast<size_t>(bar_index(key));
        // A slot past the end of the list counts as free, so the returned key may belong to an
        // index the list does not have yet.
        if (i >= slots.size() || slots[i].empty()) return key;
    }
    return -1;
}

}  // namespace virla
