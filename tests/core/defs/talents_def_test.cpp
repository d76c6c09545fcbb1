/*
 * Checks how the talent definitions are read from JSON at four levels: the whole file, one tree,
 * one path and one node. Valid documents come from a fixture on disk or from small builders, and
 * each faulty case changes such a document just enough to cause the messages it lists. Every
 * reader takes an ErrorList and appends to it, and the refusal tests expect an empty result
 * together with the exact texts in their exact order. Rewording a message, or moving a check in a
 * reader, therefore breaks tests here even when the same documents are refused.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "core/defs/talents_def.h"

using namespace virla;

namespace {

// Reads the whole stream into a string before parsing. VIRLA_FIXTURES_DIR has to be a string macro
// set by the build; wrapping it in std::string is what lets the + signs join the path.
Json load_fixture(const char* name) {
    std::ifstream in(std::string(VIRLA_FIXTURES_DIR) + "/records/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return Json::parse(ss.str());
}

// Every "@" of the text becomes the tree id.
Json with_id(std::string text, const std::string& id) {
    // The search resumes after the inserted id, not at it, so an id that itself held an "@" could
    // not make the loop run forever. With id "blade", "@_a1" becomes "blade_a1", which keeps node
    // and path ids distinct between trees built from the same text.
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + id.size()))
        text.replace(at, 1, id);
    return Json::parse(text);
}

// A valid tree with two paths: the root, one node in each path.
Json tree_json(const std::string& id) {
    // The root and the "_a1" node both sit at depth 1, column 0. That is valid only because the
    // tree has paths, where the root stays off the grid. A test that removes "paths" must also
    // move one of the two, or it gets a same-cell message. Node order matters too, as tests
    // address them by index: 0 is the root, 1 belongs to the first path, 2 to the second.
    return with_id(R"({
        "id": "@", "name": "N", "title": "T", "role": "R", "attribute": "str", "icon": "@_icon",
        "starter_weapon": "@_t0", "mastery": {"name": "M", "text": "MT"},
        "paths": [
            {"id": "@_a", "name": "A", "role": "RA", "text": "TA"},
            {"id": "@_b", "name": "B", "role": "RB", "text": "TB"}
        ],
        "nodes": [
            {"id": "@_oath", "name": "O", "root": true, "depth": 1, "column": 0, "max_rank": 1,
             "icon": "o", "text": "t", "teaches": ["@_skill"]},
            {"id": "@_a1", "name": "A1", "path": "@_a", "depth": 1, "column": 0, "max_rank": 3,
             "icon": "a", "text": "t", "effects": {"dmg": 0.02}},
            {"id": "@_b1", "name": "B1", "path": "@_b", "depth": 1, "column": 2, "max_rank": 2,
             "icon": "b", "text": "t", "effects": {"vit": 1}}
        ]
    })", id);
}

// Starts from a valid node and merges the given fields over it. Only top-level keys are merged, so
// passing "effects" replaces the whole object instead of adding to it.
Json node_json(const char* fields) {
    Json n = Json::parse(R"({"id": "n", "name": "N", "depth": 1, "column": 0, "max_rank": 1,
                             "icon": "i", "text": "t", "effects": {"dmg": 0.1}})");
    const Json changes = Json::parse(fields);
    for (const auto& [k, v] : changes.items()) {
        // A null removes the key, so {"max_rank": null} tests a missing field, not a null one. A
        // null inside a nested object is kept, as with "block" in the effects cases.
        if (v.is_null())
            n.erase(k);
        else
            n[k] = v;
    }
    return n;
}

// Builds a file that reads without messages: 10 mastery points lie above the last depth, 6. The
// cases index the trees by this order, so trees[0] is blade, trees[1] bow, trees[2] staff and
// trees[3] axe.
Json file_json() {
    Json d = Json::parse(R"({"depths": [0, 3, 6], "mastery_points": 10, "trees": []})");
    for (const char* id : {"blade", "bow", "staff", "axe"}) d["trees"].push_back(tree_json(id));
    return d;
}

// Reduces a list of shared definitions to their ids in list order, so one comparison checks both
// content and order and a failure prints readable names.
template <class T>
std::vector<std::string> ids(const std::vector<std::shared_ptr<T>>& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e->id);
    return out;
}

}  // namespace

TEST(TalentsDef, ReadsTheSampleFile) {
    ErrorList errors;
    auto t = TalentsDef::from_dict(load_fixture("talents.json"), errors);
    // The streamed text is evaluated only when the assertion fails, so front() is not called on
    // the empty list of a successful read. ASSERT also leaves the test at once, which keeps the
    // lines below from dereferencing an empty pointer.
    ASSERT_TRUE(t) << errors.front();
    EXPECT_EQ(t->depths, (std::vector<int>{0, 3, 6}));
    EXPECT_EQ(t->mastery_points, 10);

    // The file lists axe, blade, staff, bow: trees follow the weapon trees, nodes and paths the file.
    EXPECT_EQ(t->trees.keys(), (std::vector<std::string>{"blade", "bow", "staff", "axe"}));
    // Paths keep the order of the file, axe first, while the trees above are reordered. Code that
    // walks both lists cannot assume that they line up.
    EXPECT_EQ(t->paths.keys(), (std::vector<std::string>{"axe_fury", "axe_fell", "blade_guard", "blade_duel",
                                                         "bow_hunt", "bow_beast"}));
    ASSERT_EQ(t->nodes.size(), 14u);
    EXPECT_EQ(t->nodes.keys().front(), "axe_oath");
    EXPECT_EQ(t->nodes.keys().back(), "bow_pack");

    auto axe = t->tree("axe");
    ASSERT_TRUE(axe);
    EXPECT_EQ(axe->name, "Hacha");
    EXPECT_EQ(axe->title, "la virla del hacha");
    EXPECT_EQ(axe->attribute, "str");
    EXPECT_EQ(axe->icon, "axe_tree");
    EXPECT_EQ(axe->starter_weapon, "hatchet_t0");
    EXPECT_EQ(axe->mastery_name, "Leñadora");
    EXPECT_EQ(axe->mastery_text, "Sellada por ahora.");
    EXPECT_EQ(ids(axe->paths), (std::vector<std::string>{"axe_fury", "axe_fell"}));
    EXPECT_EQ(ids(axe->nodes), (std::vector<std::string>{"axe_oath", "axe_grip", "axe_rage", "axe_timber"}));
    ASSERT_TRUE(axe->root);
    EXPECT_EQ(axe->root->id, "axe_oath");

    auto fury = axe->paths[0];
    // The index is the position of the path within its own tree, so it starts again at 0 in each
    // tree. The columns that a path may use are derived from it.
    EXPECT_EQ(fury->index, 0);
    EXPECT_EQ(axe->paths[1]->index, 1);
    EXPECT_EQ(fury->unlocks, (std::vector<std::string>{"fury", "dual_axe"}));
    // Pairs in a vector make the order of the keys part of the check, which a map would hide.
    EXPECT_EQ(fury->build, (std::vector<std::pair<std::string, double>>{{"str", 2.0}, {"vit", 1.0}}));
    EXPECT_TRUE(axe->paths[1]->build.empty());

    auto grip = t->node("axe_grip");
    ASSERT_TRUE(grip);
    EXPECT_EQ(grip->tree, "axe");
    EXPECT_FALSE(grip->root);
    EXPECT_EQ(grip->path, "axe_fury");
    EXPECT_EQ(grip->max_rank, 3);
    EXPECT_EQ(grip->effects, (std::vector<std::pair<std::string, double>>{{"dmg", 0.04}, {"str", 1.0}}));
    EXPECT_TRUE(grip->teaches.empty());
    // The field carries a trailing underscore because "requires" is a keyword since C++20; the
    // JSON key stays "requires".
    EXPECT_EQ(t->node("axe_rage")->requires_, "axe_grip");
    EXPECT_EQ(t->node("bow_oath")->teaches, (std::vector<std::string>{"flecha", "salto_atras"}));

    // The staff tree has no paths; its root sits on the grid.
    auto staff = t->tree("staff");
    ASSERT_TRUE(staff);
    EXPECT_TRUE(staff->paths.empty());
    EXPECT_EQ(staff->root->column, 1);
}

TEST(TalentsDef, Lookups) {
    ErrorList errors;
    auto t = TalentsDef::from_dict(load_fixture("talents.json"), errors);
    ASSERT_TRUE(t);

    EXPECT_EQ(t->node("blade_edge")->tree, "blade");
    // Unknown ids give a null pointer and add no message, so callers must test the result before
    // using it.
    EXPECT_EQ(t->node("nope"), nullptr);
    EXPECT_EQ(t->path("bow_beast")->index, 1);
    EXPECT_EQ(t->path("nope"), nullptr);
    EXPECT_EQ(t->tree("sword"), nullptr);
    auto blade = t->tree("blade");
    EXPECT_EQ(blade->node("blade_whirl")->depth, 2);
    EXPECT_EQ(blade->node("axe_grip"), nullptr);  // another tree's node
    EXPECT_EQ(blade->path("blade_duel")->id, "blade_duel");
    EXPECT_EQ(blade->path("axe_fury"), nullptr);

    // Searches by what a path unlocks, not by its id. One path may answer for several slots, as
    // axe_fury does for both "fury" and "dual_axe", and a slot that no path unlocks gives null.
    EXPECT_EQ(t->path_unlocking("fury")->id, "axe_fury");
    EXPECT_EQ(t->path_unlocking("dual_axe")->id, "axe_fury");
    EXPECT_EQ(t->path_unlocking("offhand")->id, "blade_guard");
    EXPECT_EQ(t->path_unlocking("companion")->id, "bow_beast");
    EXPECT_EQ(t->path_unlocking("head"), nullptr);

    // Depths count from 1 while the list counts from 0, so depth 2 reads the second entry of {0,
    // 3, 6} and gives 3. Values outside the list are held to its ends: depth 0 gives 0 and depth 9
    // gives 6. A default-constructed definition has no list to read and still answers 0.
    EXPECT_EQ(t->depth_points(0), 0);
    EXPECT_EQ(t->depth_points(1), 0);
    EXPECT_EQ(t->depth_points(2), 3);
    EXPECT_EQ(t->depth_points(3), 6);
    EXPECT_EQ(t->depth_points(9), 6);
    EXPECT_EQ(TalentsDef().depth_points(1), 0);

    auto grip = t->node("axe_grip");
    // An effect is stored per rank and multiplied by the rank asked for: 0.04 at rank 3 is 0.12.
    // EXPECT_DOUBLE_EQ allows for the rounding of that product. An effect that the node lacks, or
    // rank 0, gives 0. Rank 3 is this node's maximum.
    EXPECT_DOUBLE_EQ(grip->effect_at("dmg", 3), 0.12);
    EXPECT_DOUBLE_EQ(grip->effect_at("str", 2), 2.0);
    EXPECT_DOUBLE_EQ(grip->effect_at("crit", 3), 0.0);
    EXPECT_DOUBLE_EQ(grip->effect_at("dmg", 0), 0.0);
}

TEST(TalentsDef, TextFields) {
    TalentTreeDef tree;
    for (const char* f : {"name", "title", "role", "mastery_name", "mastery_text"})
        EXPECT_NE(tree.text_field(f), nullptr) << f;
    // Comparing addresses proves that the caller gets the member itself and not a copy, so a write
    // through the pointer changes the definition. Keys such as "icon" are refused with null
    // although the tree has that member.
    EXPECT_EQ(tree.text_field("mastery_text"), &tree.mastery_text);
    EXPECT_EQ(tree.text_field("text"), nullptr);
    EXPECT_EQ(tree.text_field("icon"), nullptr);

    TalentPathDef path;
    EXPECT_EQ(path.text_field("name"), &path.name);
    EXPECT_EQ(path.text_field("role"), &path.role);
    EXPECT_EQ(path.text_field("text"), &path.text);
    EXPECT_EQ(path.text_field("title"), nullptr);

    TalentNodeDef node;
    EXPECT_EQ(node.text_field("name"), &node.name);
    EXPECT_EQ(node.text_field("text"), &node.text);
    EXPECT_EQ(node.text_field("role"), nullptr);
}

TEST(TalentsDef, Depths) {
    const std::string walk = "talents: 'depths' tiene que ser una lista de enteros que crecen, desde 0 (falla en [%])";
    const std::string start = "talents: 'depths' tiene que empezar en 0 (la profundidad I no pide puntos)";
    // Builds the expected message for the entry at index i by replacing the single "%" of the
    // template.
    auto at = [&](int i) {
        std::string s = walk;
        s.replace(s.find('%'), 1, std::to_string(i));
        return s;
    };
    struct Case {
        const char* depths;
        std::vector<int> kept;
        std::vector<std::string> messages;
    };
    // The walk stops at the first bad entry, so a list gets at most one walk message. The check
    // for the starting 0 looks at what was read up to there: [-1, 2] fails at index 0 with nothing
    // read and gets both messages, while [0, 2.5, 4] has its 0 and gets one. Equal neighbours are
    // refused, and 4.0 counts as an integer.
    const Case cases[] = {
        {"[0, 5, 5]", {0, 5}, {at(2)}},
        {"[3, 6]", {3, 6}, {start}},
        {"[]", {}, {start}},
        {"[0, 2.5, 4]", {0}, {at(1)}},
        {"[-1, 2]", {}, {at(0), start}},
        {"[0, \"3\"]", {0}, {at(1)}},
        {"[0, 4.0, 9]", {0, 4, 9}, {}},
    };
    for (const auto& c : cases) {
        // 100 lies above every depth in the cases, so the mastery check adds no message of its
        // own. The empty tree list is accepted as well, which leaves the depths as the only source
        // of messages.
        Json d = Json::parse(R"({"mastery_points": 100, "trees": []})");
        d["depths"] = Json::parse(c.depths);
        ErrorList errors;
        auto t = TalentsDef::from_dict(d, errors);
        EXPECT_EQ(errors, c.messages) << c.depths;
        EXPECT_EQ(bool(t), c.messages.empty()) << c.depths;
        if (t) {
            EXPECT_EQ(t->depths, c.kept) << c.depths;
        }
    }
}

TEST(TalentsDef, EmptyDepthsReadTreesWithOneDepth) {
    Json d = file_json();
    d["depths"] = Json::array();
    d["trees"] = Json::array({tree_json("blade")});
    // Node 2 is blade_b1. A failed depth list does not stop the reading of the trees: they are
    // checked as if one depth existed, so nodes at depth 1 pass and only the one moved to depth 2
    // is reported.
    d["trees"][0]["nodes"][2]["depth"] = 2;
    ErrorList errors;
    EXPECT_FALSE(TalentsDef::from_dict(d, errors));
    const std::vector<std::string> want = {
        "talents: 'depths' tiene que empezar en 0 (la profundidad I no pide puntos)",
        "talento 'blade_b1': 'depth' 2 no existe (hay 1 profundidades)",
    };
    EXPECT_EQ(errors, want);
}

TEST(TalentsDef, MasteryPoints) {
    struct Case {
        const char* value;
        std::vector<std::string> messages;
    };
    // The last depth in file_json is 6 and the comparison is strict, so 6 is refused and 7
    // accepted. For 0 and -3 both range checks speak. A value that is not an int gets the type
    // message alone, with no comparison to the depths. 4294967297 is 2^32 + 1, which would turn
    // into 1 if it were cut to 32 bits.
    const Case cases[] = {
        {"6", {"talents: 'mastery_points' tiene que ser mayor que la última profundidad (6)"}},
        {"7", {}},
        {"0",
         {"talents: 'mastery_points' tiene que ser >= 1 (vale 0)",
          "talents: 'mastery_points' tiene que ser mayor que la última profundidad (6)"}},
        {"-3",
         {"talents: 'mastery_points' tiene que ser >= 1 (vale -3)",
          "talents: 'mastery_points' tiene que ser mayor que la última profundidad (6)"}},
        {"7.5", {"talents: 'mastery_points' tiene que ser un número entero"}},
        {"4294967297", {"talents: 'mastery_points' tiene que ser un número entero"}},
        {"null", {"talents: 'mastery_points' no puede ser null"}},
        {nullptr, {"talents: falta el campo 'mastery_points'"}},
    };
    for (const auto& c : cases) {
        Json d = file_json();
        // A null pointer in the table means that the key is left out, while the text "null" stores
        // a JSON null; the two give different messages. The pointer also needs its own branch in
        // the output below, since it is no string to print.
        if (c.value)
            d["mastery_points"] = Json::parse(c.value);
        else
            d.erase("mastery_points");
        ErrorList errors;
        auto t = TalentsDef::from_dict(d, errors);
        EXPECT_EQ(errors, c.messages) << (c.value ? c.value : "-");
        EXPECT_EQ(bool(t), c.messages.empty());
    }
}

TEST(TalentsDef, FileLevelFaults) {
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
        std::vector<std::string> messages;
    };
    // Each change works on a fresh file_json and must break just one rule, because the error list
    // is compared whole. Several cases therefore make extra edits that keep the rest of the
    // document valid.
    const std::vector<Case> cases = {
        {"unknown key", [](Json& d) { d["arboles"] = 1; }, {"talents: campo desconocido 'arboles'"}},
        {"no trees", [](Json& d) { d.erase("trees"); }, {"talents: falta el campo 'trees'"}},
        {"tree not an object", [](Json& d) { d["trees"][1] = "bow"; }, {"talents: trees[1] tiene que ser un objeto"}},
        {"repeated tree",
         [](Json& d) {
             Json again = tree_json("blade");
             // The copy gets new node and path ids so that only the tree id repeats. Without this,
             // the node and path ids would clash as well.
             for (auto& n : again["nodes"]) n["id"] = "x" + n["id"].get<std::string>();
             for (auto& p : again["paths"]) p["id"] = "x" + p["id"].get<std::string>();
             // The root has no "path", and reading a missing key as a string would fail, so the
             // key is tested first. The other nodes must follow the renamed paths or the copy
             // would be refused as a tree.
             for (auto& n : again["nodes"])
                 if (n.contains("path")) n["path"] = "x" + n["path"].get<std::string>();
             d["trees"].push_back(again);
         },
         {"talents: árbol repetido 'blade'"}},
        {"path in two trees",
         [](Json& d) {
             // The bow tree renames both of its paths to the blade tree's.
             Json& bow = d["trees"][1];
             bow["paths"][0]["id"] = "blade_a";
             bow["paths"][1]["id"] = "blade_b";
             // The nodes follow the renamed paths, which keeps the bow tree valid by itself. The
             // clash then shows only when the trees are put together, and both paths are reported.
             bow["nodes"][1]["path"] = "blade_a";
             bow["nodes"][2]["path"] = "blade_b";
         },
         {"talents: el camino 'blade_a' está en dos árboles", "talents: el camino 'blade_b' está en dos árboles"}},
        {"node in two trees", [](Json& d) { d["trees"][3]["nodes"][1]["id"] = "staff_a1"; },
         {"talents: el talento 'staff_a1' está en dos árboles"}},
        // A rejected tree is skipped; the others are still read.
        {"rejected tree", [](Json& d) { d["trees"][0]["attribute"] = "luck"; },
         {"árbol 'blade': attribute 'luck' inválido (válidos: str, agi, ene, vit, def)"}},
    };
    for (const auto& c : cases) {
        Json d = file_json();
        c.change(d);
        ErrorList errors;
        EXPECT_FALSE(TalentsDef::from_dict(d, errors)) << c.what;
        EXPECT_EQ(errors, c.messages) << c.what;
    }
}

TEST(TalentTreeDef, ReadsWithAndWithoutPaths) {
    ErrorList errors;
    // The 3 is the number of depths that nodes may use; a tree read alone has no file to take it
    // from.
    auto t = TalentTreeDef::from_dict(tree_json("bow"), 3, errors);
    ASSERT_TRUE(t) << errors.front();
    EXPECT_EQ(t->root->id, "bow_oath");
    EXPECT_EQ(t->node("bow_b1")->tree, "bow");

    // Without paths the root takes a grid cell like any node.
    Json flat = tree_json("staff");
    flat.erase("paths");
    for (auto& n : flat["nodes"]) n.erase("path");
    // With the paths gone the root occupies depth 1, column 0, so the node that shared that cell
    // has to move. Putting it back below brings the same-cell message.
    flat["nodes"][1]["column"] = 1;
    auto ok = TalentTreeDef::from_dict(flat, 3, errors);
    ASSERT_TRUE(ok) << errors.front();
    EXPECT_TRUE(ok->paths.empty());

    flat["nodes"][1]["column"] = 0;
    EXPECT_FALSE(TalentTreeDef::from_dict(flat, 3, errors));
    EXPECT_EQ(errors, (ErrorList{"árbol 'staff': 'staff_oath' y 'staff_a1' están en el mismo lugar "
                                 "(profundidad 1, columna 0)"}));
}

TEST(TalentTreeDef, RefusesFaultyTrees) {
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
        std::vector<std::string> messages;
    };
    // Makes a valid node with a small effect, placed by path, depth and column. Path index 0 owns
    // columns 0 and 1 and path index 1 owns 2 and 3, so the caller must choose a column that fits
    // the path unless that is the fault under test.
    auto node = [](const char* id, const char* path, int depth, int column) {
        Json n = node_json("{}");
        n["id"] = id;
        n["path"] = path;
        n["depth"] = depth;
        n["column"] = column;
        return n;
    };
    // Faults carry over: a path that is not an object, or that repeats an id, is dropped, and the
    // node that names the lost path is then reported too. Requirements are resolved after all
    // nodes are read, since "n" may name "deep", which comes later in the list. A node that
    // requires itself gets the message for deeper nodes, though its depth is equal.
    const std::vector<Case> cases = {
        {"bad id", [](Json& d) { d["id"] = "sword"; },
         {"árbol 'sword': id 'sword' inválido (válidos: blade, bow, staff, axe)"}},
        {"unknown key", [](Json& d) { d["color"] = "red"; }, {"árbol 'blade': campo desconocido 'color'"}},
        {"missing mastery", [](Json& d) { d.erase("mastery"); }, {"árbol 'blade': falta el campo 'mastery'"}},
        {"mastery keys", [](Json& d) { d["mastery"] = Json::parse(R"({"name": "M", "bonus": 1})"); },
         {"árbol 'blade'.mastery: campo desconocido 'bonus'", "árbol 'blade'.mastery: falta el campo 'text'"}},
        {"three paths",
         [](Json& d) { d["paths"].push_back(Json::parse(R"({"id": "blade_c", "name": "C", "role": "R", "text": "T"})")); },
         {"árbol 'blade': 'paths' lleva dos caminos (tiene 3)"}},
        {"path not an object", [](Json& d) { d["paths"][1] = 5; },
         {"árbol 'blade': paths[1] tiene que ser un objeto",
          "árbol 'blade': 'blade_b1' tiene que decir en 'path' a cuál de los caminos del árbol va"}},
        {"repeated path", [](Json& d) { d["paths"][1]["id"] = "blade_a"; },
         {"árbol 'blade': camino repetido 'blade_a'",
          "árbol 'blade': 'blade_b1' tiene que decir en 'path' a cuál de los caminos del árbol va"}},
        {"empty nodes", [](Json& d) { d["nodes"] = Json::array(); }, {"árbol 'blade': 'nodes' no puede estar vacío"}},
        {"node not an object", [](Json& d) { d["nodes"][1] = "x"; }, {"árbol 'blade': nodes[1] tiene que ser un objeto"}},
        {"repeated node", [](Json& d) { d["nodes"][2]["id"] = "blade_a1"; },
         {"árbol 'blade': talento repetido 'blade_a1'"}},
        {"two roots",
         [](Json& d) {
             Json second = d["nodes"][0];
             second["id"] = "blade_oath2";
             d["nodes"].push_back(second);
         },
         {"árbol 'blade': dos juramentos: 'blade_oath' y 'blade_oath2' (va uno solo por árbol)"}},
        {"no root", [](Json& d) { d["nodes"].erase(0); },
         {"árbol 'blade': falta el juramento (un nodo con \"root\": true)"}},
        {"node without path", [&](Json& d) { d["nodes"].push_back(node("n", "", 2, 0)); d["nodes"][3].erase("path"); },
         {"árbol 'blade': 'n' tiene que decir en 'path' a cuál de los caminos del árbol va"}},
        {"wrong column", [&](Json& d) { d["nodes"].push_back(node("n", "blade_b", 2, 1)); },
         {"árbol 'blade': 'n' es del camino 'blade_b': va en las columnas 2 y 3"}},
        {"same cell", [&](Json& d) { d["nodes"].push_back(node("n", "blade_a", 1, 0)); },
         {"árbol 'blade': 'blade_a1' y 'n' están en el mismo lugar (profundidad 1, columna 0)"}},
        {"requires unknown",
         [&](Json& d) {
             Json n = node("n", "blade_a", 2, 0);
             n["requires"] = "axe_a1";
             d["nodes"].push_back(n);
         },
         {"árbol 'blade': 'n' pide 'axe_a1', que no es de este árbol"}},
        {"requires deeper",
         [&](Json& d) {
             Json n = node("n", "blade_a", 1, 1);
             n["requires"] = "deep";
             d["nodes"].push_back(n);
             d["nodes"].push_back(node("deep", "blade_a", 2, 0));
         },
         {"árbol 'blade': 'n' pide 'deep', que está más abajo en el árbol"}},
        {"requires itself",
         [&](Json& d) {
             Json n = node("n", "blade_a", 2, 0);
             n["requires"] = "n";
             d["nodes"].push_back(n);
         },
         {"árbol 'blade': 'n' pide 'n', que está más abajo en el árbol"}},
        {"requires the root",
         [&](Json& d) {
             Json n = node("n", "blade_a", 2, 0);
             n["requires"] = "blade_oath";
             d["nodes"].push_back(n);
         },
         {"árbol 'blade': 'n' pide 'blade_oath', que es de otro camino"}},
        {"requires another path",
         [&](Json& d) {
             Json n = node("n", "blade_a", 2, 0);
             n["requires"] = "blade_b1";
             d["nodes"].push_back(n);
         },
         {"árbol 'blade': 'n' pide 'blade_b1', que es de otro camino"}},
        {"path in a tree without paths",
         [](Json& d) {
             d.erase("paths");
             d["nodes"][1]["column"] = 1;
             d["nodes"][2].erase("path");
         },
         {"árbol 'blade': 'blade_a1' dice 'path' pero el árbol no tiene caminos"}},
        // A rejected node is skipped and the tree refused for its messages.
        {"rejected node", [](Json& d) { d["nodes"][1]["max_rank"] = 0; },
         {"talento 'blade_a1': 'max_rank' tiene que ser >= 1 (vale 0)"}},
    };
    for (const auto& c : cases) {
        Json d = tree_json("blade");
        c.change(d);
        ErrorList errors;
        EXPECT_FALSE(TalentTreeDef::from_dict(d, 3, errors)) << c.what;
        EXPECT_EQ(errors, c.messages) << c.what;
    }
}

TEST(TalentTreeDef, AcceptedRequirements) {
    Json d = tree_json("blade");
    // Same depth and path, and higher up the same path.
    Json side = node_json(R"({"id": "side", "path": "blade_a", "depth": 1, "column": 1, "requires": "blade_a1"})");
    Json down = node_json(R"({"id": "down", "path": "blade_a", "depth": 3, "column": 0, "requires": "blade_a1"})");
    d["nodes"].push_back(side);
    d["nodes"].push_back(down);
    ErrorList errors;
    auto t = TalentTreeDef::from_dict(d, 3, errors);
    ASSERT_TRUE(t) << errors.front();
    EXPECT_EQ(t->node("side")->requires_, "blade_a1");

    // In a tree without paths the root is of no path like every node.
    Json flat = tree_json("staff");
    flat.erase("paths");
    for (auto& n : flat["nodes"]) n.erase("path");
    // Moving the node to depth 2 frees the cell of the root. The same requirement is refused in a
    // tree with paths, because there the root belongs to none of them and counts as being on
    // another path.
    flat["nodes"][1]["depth"] = 2;
    flat["nodes"][1]["requires"] = "staff_oath";
    EXPECT_TRUE(TalentTreeDef::from_dict(flat, 3, errors)) << errors.front();
}

TEST(TalentPathDef, ReadsAndRefuses) {
    ErrorList errors;
    // The index comes from the caller, not from the JSON, and the first column is twice the index:
    // 1 gives 2. A weight of 0 is valid, and the pairs keep the written order, "vit" before "agi".
    auto p = TalentPathDef::from_dict(
        Json::parse(R"({"id": "p", "name": "N", "role": "R", "text": "T", "unlocks": ["dual"],
                        "build": {"vit": 0, "agi": 1.5}})"),
        1, errors);
    ASSERT_TRUE(p) << errors.front();
    EXPECT_EQ(p->index, 1);
    EXPECT_EQ(p->first_column(), 2);
    EXPECT_TRUE(p->unlocks_slot("dual"));
    // Slots match by whole name, so "dual" does not cover "dual_axe".
    EXPECT_FALSE(p->unlocks_slot("dual_axe"));
    EXPECT_EQ(p->build, (std::vector<std::pair<std::string, double>>{{"vit", 0.0}, {"agi", 1.5}}));

    const std::string slots = "offhand, companion, dual, dual_axe, far_shot, fell, fury";
    const std::string attrs = "str, agi, ene, vit, def";
    struct Case {
        const char* fields;
        std::vector<std::string> messages;
    };
    // A bad entry does not end the walk: "shield" and "axe" are both reported around the valid
    // "fury". An unknown attribute, a negative weight and a weight that is no number share one
    // message, which names only the key.
    const Case cases[] = {
        {R"({"unlocks": ["shield", "fury", "axe"]})",
         {"camino 'p': 'unlocks' tiene 'shield' (válidas: " + slots + ")",
          "camino 'p': 'unlocks' tiene 'axe' (válidas: " + slots + ")"}},
        {R"({"unlocks": []})", {"camino 'p': 'unlocks' no puede estar vacía"}},
        {R"({"build": {}})", {"camino 'p': 'build' tiene que ser un objeto {atributo: peso}"}},
        {R"({"build": [1]})", {"camino 'p': 'build' tiene que ser un objeto {atributo: peso}"}},
        {R"({"build": {"luck": 1, "str": -1, "agi": "x", "vit": 2}})",
         {"camino 'p': 'build' tiene 'luck' (atributos: " + attrs + ", con un peso >= 0)",
          "camino 'p': 'build' tiene 'str' (atributos: " + attrs + ", con un peso >= 0)",
          "camino 'p': 'build' tiene 'agi' (atributos: " + attrs + ", con un peso >= 0)"}},
        {R"({"role": null, "extra": 1})", {"camino 'p': campo desconocido 'extra'", "camino 'p': 'role' no puede ser null"}},
    };
    for (const auto& c : cases) {
        Json d = Json::parse(R"({"id": "p", "name": "N", "role": "R", "text": "T"})");
        const Json changes = Json::parse(c.fields);
        // Unlike node_json, this merge stores nulls, so {"role": null} reaches the reader as a
        // null field and not as a missing one.
        for (const auto& [k, v] : changes.items()) d[k] = v;
        ErrorList errs;
        EXPECT_FALSE(TalentPathDef::from_dict(d, 0, errs)) << c.fields;
        EXPECT_EQ(errs, c.messages) << c.fields;
    }
}

TEST(TalentNodeDef, Effects) {
    ErrorList errors;
    // Effects may be negative, and attribute points may be written as 2.0 as long as the value is
    // whole.
    auto n = TalentNodeDef::from_dict(node_json(R"({"effects": {"crit": -0.02, "str": 2.0, "pierce": 1}})"), "bow", 3,
                                      errors);
    ASSERT_TRUE(n) << errors.front();
    EXPECT_EQ(n->tree, "bow");
    EXPECT_EQ(n->effects, (std::vector<std::pair<std::string, double>>{{"crit", -0.02}, {"str", 2.0}, {"pierce", 1.0}}));
    EXPECT_DOUBLE_EQ(n->effect_at("crit", 2), -0.04);

    // Taught skills alone are enough.
    auto teacher = TalentNodeDef::from_dict(node_json(R"({"effects": null, "teaches": ["tajo"]})"), "blade", 3, errors);
    ASSERT_TRUE(teacher);
    EXPECT_TRUE(teacher->effects.empty());
    EXPECT_EQ(teacher->teaches, (std::vector<std::string>{"tajo"}));
}

TEST(TalentNodeDef, RefusesFaultyNodes) {
    const std::string oath = "talento 'n': el juramento (root) va en la profundidad 1, con un rango, sin 'requires' y sin 'path'";
    const std::string nothing = "talento 'n': un talento tiene que dar algo: 'effects' o 'teaches'";
    struct Case {
        const char* fields;
        std::vector<std::string> messages;
    };
    // Refused effects are not kept, and whether the node gives anything is judged by what remains.
    // With only "str": 1.5 nothing remains, so a second message follows; with "dmg": 0 the valid
    // "crit" remains and there is just one. Each root case breaks a single condition and gets the
    // same combined message.
    const Case cases[] = {
        {R"({"effects": {"str": 1.5}})",
         {"talento 'n'.effects: 'str' son puntos de atributo: tiene que ser entero", nothing}},
        {R"({"effects": {"dmg": 0, "crit": 0.1}})", {"talento 'n'.effects: 'dmg' no puede valer 0"}},
        {R"({"effects": {"luck": 1, "crit": "x", "block": null, "pierce": 0.5, "dmg": 0.1}})",
         {"talento 'n'.effects: campo desconocido 'luck'", "talento 'n'.effects: 'crit' tiene que ser un número",
          "talento 'n'.effects: 'block' no puede ser null",
          "talento 'n'.effects: 'pierce' son puntos de atributo: tiene que ser entero"}},
        {R"({"effects": [1]})", {"talento 'n': 'effects' tiene que ser un objeto", nothing}},
        {R"({"effects": {}})", {nothing}},
        {R"({"teaches": []})", {"talento 'n': 'teaches' no puede estar vacía"}},
        {R"({"depth": 4})", {"talento 'n': 'depth' 4 no existe (hay 3 profundidades)"}},
        {R"({"depth": 0})", {"talento 'n': 'depth' tiene que ser >= 1 (vale 0)"}},
        {R"({"column": 4})", {"talento 'n': 'column' tiene que estar entre 0 y 3 (vale 4)"}},
        {R"({"column": -1})", {"talento 'n': 'column' tiene que ser >= 0 (vale -1)"}},
        {R"({"max_rank": 0})", {"talento 'n': 'max_rank' tiene que ser >= 1 (vale 0)"}},
        {R"({"max_rank": null})", {"talento 'n': falta el campo 'max_rank'"}},
        {R"({"root": true, "depth": 2})", {oath}},
        {R"({"root": true, "max_rank": 2})", {oath}},
        {R"({"root": true, "requires": "m"})", {oath}},
        {R"({"root": true, "path": "p"})", {oath}},
        {R"({"root": "yes"})", {"talento 'n': 'root' tiene que ser true o false"}},
        {R"({"requires": "", "path": ""})",
         {"talento 'n': 'path' no puede estar vacío", "talento 'n': 'requires' no puede estar vacío"}},
        {R"({"icon": null, "text": "", "rank": 1})",
         {"talento 'n': campo desconocido 'rank'", "talento 'n': falta el campo 'icon'",
          "talento 'n': 'text' no puede estar vacío"}},
    };
    for (const auto& c : cases) {
        ErrorList errors;
        EXPECT_FALSE(TalentNodeDef::from_dict(node_json(c.fields), "blade", 3, errors)) << c.fields;
        EXPECT_EQ(errors, c.messages) << c.fields;
    }
}

TEST(TalentNodeDef, ReadOrder) {
    ErrorList errors;
    // The keys are written in a different order from the expected messages, which shows that known
    // fields are checked in the reader's own order, after unknown ones. A "root" that is not a
    // boolean does not bring the root rules into play, so "path" and "requires" get only their
    // type messages. A "teaches" of the wrong type is reported both as no list and as empty.
    Json d = Json::parse(R"({"zzz": 1, "text": "", "icon": "", "depth": 9, "column": 7, "max_rank": 0,
                             "name": "", "id": "n", "root": 1, "path": 3, "requires": 4, "teaches": 5})");
    EXPECT_FALSE(TalentNodeDef::from_dict(d, "blade", 2, errors));
    const std::vector<std::string> want = {
        "talento 'n': campo desconocido 'zzz'",
        "talento 'n': 'name' no puede estar vacío",
        "talento 'n': 'root' tiene que ser true o false",
        "talento 'n': 'path' tiene que ser texto",
        "talento 'n': 'depth' 9 no existe (hay 2 profundidades)",
        "talento 'n': 'column' tiene que estar entre 0 y 3 (vale 7)",
        "talento 'n': 'max_rank' tiene que ser >= 1 (vale 0)",
        "talento 'n': 'requires' tiene que ser texto",
        "talento 'n': 'icon' no puede estar vacío",
        "talento 'n': 'text' no puede estar vacío",
        "talento 'n': 'teaches' tiene que ser una lista",
        "talento 'n': 'teaches' no puede estar vacía",
        "talento 'n': un talento tiene que dar algo: 'effects' o 'teaches'",
    };
    EXPECT_EQ(errors, want);
}
