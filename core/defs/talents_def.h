#pragma once
// The talent trees: one per weapon tree, each with its oath (the root node), two
// paths and talent nodes laid out on a grid of depths and columns.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/defs/dict_reader.h"
#include "core/util/ordered_map.h"

namespace virla {

class TalentNodeDef {
public:
    std::string id;
    std::string name;        // translated
    std::string tree;        // set by the tree's reader
    bool root = false;       // the tree's oath
    std::string path;        // "" for the root and in trees without paths
    int depth = 1;           // grid row, 1 .. number of depths
    int column = 0;          // grid column, 0 .. 3
    int max_rank = 1;
    std::string requires_;   // node that must be at its highest rank first, "" none
                             // ("requires" is a keyword, hence the underscore)
    std::string icon;
    std::string text;        // translated
    std::vector<std::string> teaches;                   // skill ids
    std::vector<std::pair<std::string, double>> effects;  // bonus per rank, file order

    static constexpr int COLUMNS = 4;
    static constexpr std::array<std::string_view, 12> KEYS = {
        "id", "name", "icon", "text", "root", "path", "requires",
        "depth", "column", "max_rank", "teaches", "effects"};
    static constexpr std::array<std::string_view, 23> EFFECTS = {
        "str", "agi", "ene", "vit", "def", "dmg", "crit", "hp_pct", "mp_pct", "armor_pct",
        "move_speed", "life_steal", "hp_regen", "mp_regen", "block", "block_dmg",
        "companion_dmg", "companion_cd", "barrier", "pierce", "reach", "burn", "dmg_2h"};
    static constexpr std::array<std::string_view, 6> INTEGER_EFFECTS = {
        "str", "agi", "ene", "vit", "def", "pierce"};

    // depth_count is the number of depths of the file, at least 1.
    static std::shared_ptr<TalentNodeDef> from_dict(const Json& d, const std::string& tree_id,
                                                    int depth_count, ErrorList& errors);

    // The effect's value per rank times rank; 0 without the effect.
    double effect_at(std::string_view key, int rank) const;
    // The effect's value per rank; 0 without it.
    double effect(std::string_view key) const;

    // "name" and "text"; nullptr for any other field.
    std::string* text_field(std::string_view field);
};

class TalentPathDef {
public:
    std::string id;
    std::string name;  // translated
    std::string role;  // translated
    std::string text;  // translated
    std::vector<std::string> unlocks;                   // among UNLOCKABLE_SLOTS
    std::vector<std::pair<std::string, double>> build;  // attribute -> weight >= 0, file order
    int index = 0;     // place in its tree; owns grid columns 2 * index and 2 * index + 1

    static constexpr int COLUMNS = 2;
    static constexpr std::array<std::string_view, 7> UNLOCKABLE_SLOTS = {
        "offhand", "companion", "dual", "dual_axe", "far_shot", "fell", "fury"};
    static constexpr std::array<std::string_view, 6> KEYS = {
        "id", "name", "role", "text", "unlocks", "build"};

    static std::shared_ptr<TalentPathDef> from_dict(const Json& d, int index, ErrorList& errors);

    bool unlocks_slot(std::string_view slot) const;
    // The first grid column the path owns.
    int first_column() const { return index * COLUMNS; }

    // "name", "role" and "text"; nullptr for any other field.
    std::string* text_field(std::string_view field);
};

class TalentTreeDef {
public:
    std::string id;              // "blade", "bow", "staff" or "axe"
    std::string name;            // translated, short
    std::string title;           // translated, used in sentences
    std::string role;            // translated
    std::string attribute;       // main attribute
    std::string icon;
    std::string starter_weapon;  // item id
    std::string mastery_name;    // translated
    std::string mastery_text;    // translated
    std::vector<std::shared_ptr<TalentPathDef>> paths;  // two, or none
    std::vector<std::shared_ptr<TalentNodeDef>> nodes;  // file order, root included
    std::shared_ptr<TalentNodeDef> root;                // the oath

    static constexpr std::array<std::string_view, 10> KEYS = {
        "id", "name", "title", "role", "attribute", "icon", "starter_weapon",
        "mastery", "paths", "nodes"};
    static constexpr std::array<std::string_view, 2> MASTERY_KEYS = {"name", "text"};

    static std::shared_ptr<TalentTreeDef> from_dict(const Json& d, int depth_count, ErrorList& errors);

    // First match in list order; nullptr when absent.
    std::shared_ptr<TalentNodeDef> node(std::string_view node_id) const;
    std::shared_ptr<TalentPathDef> path(std::string_view path_id) const;

    // "name", "title", "role", "mastery_name" and "mastery_text"; nullptr otherwise.
    std::string* text_field(std::string_view field);
};

class TalentsDef {
public:
    std::vector<int> depths;  // points in a tree that open depth 1, 2, ...; first 0
    int mastery_points = 1;   // above the last depth; shown only
    OrderedMap<TalentTreeDef> trees;  // in the order blade, bow, staff, axe
    OrderedMap<TalentNodeDef> nodes;  // every node, trees in file order
    OrderedMap<TalentPathDef> paths;  // every path, same order

    static constexpr std::array<std::string_view, 5> DEPTH_NAMES = {"I", "II", "III", "IV", "V"};
    static constexpr std::array<std::string_view, 3> KEYS = {"depths", "mastery_points", "trees"};

    static std::shared_ptr<TalentsDef> from_dict(const Json& d, ErrorList& errors);

    std::shared_ptr<TalentNodeDef> node(std::string_view id) const { return nodes.get(id); }
    std::shared_ptr<TalentPathDef> path(std::string_view id) const { return paths.get(id); }
    std::shared_ptr<TalentTreeDef> tree(std::string_view id) const { return trees.get(id); }
    // The first path whose unlocks hold the slot; nullptr when none does.
    std::shared_ptr<TalentPathDef> path_unlocking(std::string_view slot) const;
    // The points for a 1-based depth, clamped to the defined depths (0 without depths).
    int depth_points(int depth) const;
};

}  // namespace virla
