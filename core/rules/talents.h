#pragma once
// Rules of talent ranks and of technique items and skill keys. Static operations
// over plain data: the ranks map, the talent definitions, the character's numbers.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/json.h"

namespace virla {

struct ItemDef;
class TalentsDef;
class TalentNodeDef;


// Learned ranks: tree id -> (node id -> rank), in the order learned.
using RankMap = nlohmann::ordered_map<std::string, int64_t>;
using TalentRanks = std::map<std::string, RankMap>;

// Attribute totals by attribute id.
using AttributeMap = std::map<std::string, int64_t>;

class Talents {
public:
    static constexpr std::string_view ERR_UNKNOWN = "unknown";
    static constexpr std::string_view ERR_MAX_RANK = "max_rank";
    static constexpr std::string_view ERR_ROOT_FIRST = "root_first";
    static constexpr std::string_view ERR_DEPTH = "depth";
    static constexpr std::string_view ERR_REQUIRES = "requires";
    static constexpr std::string_view ERR_NO_POINTS = "no_points";

    static int64_t rank(const TalentRanks& ranks, const TalentNodeDef* node);
    static int64_t points_in(const TalentRanks& ranks, std::string_view tree);
    static int64_t points_in_path(const TalentsDef* defs, const TalentRanks& ranks,
                                  std::string_view path_id);
    static int64_t spent(const TalentRanks& ranks);
    static bool slot_unlocked(const TalentsDef* defs, const TalentRanks& ranks, std::string_view slot);
    static bool path_allows(const TalentsDef* defs, const TalentRanks& ranks, std::string_view path_id);
    static std::string check(const TalentsDef* defs, const TalentRanks& ranks, int64_t free_points,
                             const TalentNodeDef* node);
    static double bonus(const TalentsDef* defs, const TalentRanks& ranks, std::string_view key,
                        std::string_view tree = "");
    static bool knows(const TalentsDef* defs, const TalentRanks& ranks, std::string_view skill_id);
    static TalentRanks normalize(const TalentsDef* defs, const TalentRanks& ranks);
};

class Techniques {
public:
    static constexpr std::string_view ERR_NOT_TECHNIQUE = "not_technique";
    static constexpr std::string_view ERR_KNOWN = "known";
    static constexpr std::string_view ERR_LEVEL = "level";
    static constexpr std::string_view ERR_STATS = "stats";
    static constexpr std::string_view ERR_TREE_POINTS = "tree_points";
    static constexpr std::array<int, 5> BAR_KEYS = {1, 2, 3, 4, 5};
    static constexpr std::array<int, 3> LEARN_KEYS = {3, 4, 5};

    // camino_points is -1 when the item's taught skill has no talent path.
    static std::string check(const ItemDef* item, const std::vector<std::string>& known, int64_t level,
                             const AttributeMap& attributes, int64_t tree_points,
                             int64_t camino_points = -1);
    static int64_t path_points(const ItemDef& item);
    // Required attributes not reached, in attribute order: attribute id -> required value.
    static std::vector<std::pair<std::string, int64_t>> missing_stats(const ItemDef& item,
                                                                      const AttributeMap& attributes);
    static int bar_index(int key);
    static int free_key(const std::vector<std::string>& slots);
};

}  // namespace virla
