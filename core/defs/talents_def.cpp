/*
 * Builds the talent definitions from parsed JSON and gathers every problem as a message instead of
 * stopping at the first. Reading goes downwards: the whole file reads its depths, then each tree,
 * and a tree reads its paths before its nodes, because the layout checks look nodes up against
 * paths. All readers append to one shared ErrorList. Each notes its size on entry and returns
 * nullptr if it grew, so a fault in a node also rejects its tree and in the end the whole set.
 * After loading, the lookups are plain scans that return nullptr or 0 when nothing matches.
 */
#include "core/defs/talents_def.h"

#include <algorithm>
#include <limits>

#include "core/defs/vocab.h"
#include "core/util/format.h"

namespace virla {

// ---- nodes ----

std::shared_ptr<TalentNodeDef> TalentNodeDef::from_dict(const Json& d, const std::string& tree_id,
                                                        int depth_count, ErrorList& errors) {
    // The list may already hold messages from earlier records, so success is judged by growth
    // since this point and not by the list being empty.
    const size_t before = errors.size();
    DictReader r(d, DictReader::record_context("talento", d), errors);
    auto n = std::make_shared<TalentNodeDef>();
    n->tree = tree_id;

    r.only_keys(KEYS);
    n->id = r.string("id");
    n->name = r.string("name");
    if (r.has("root")) n->root = r.boolean("root");
    if (r.has("path")) n->path = r.string("path");

    // Depths count from 1 while columns count from 0. With three depths in the file, depth 3 is
    // the last accepted and depth 4 is reported.
    n->depth = r.int32("depth", 1);
    if (n->depth > depth_count)
        r.error(strf("'depth' %d no existe (hay %d profundidades)", {n->depth, depth_count}));
    n->column = r.int32("column", 0);
    if (n->column >= COLUMNS)
        r.error(strf("'column' tiene que estar entre 0 y %d (vale %d)", {COLUMNS - 1, n->column}));
    n->max_rank = r.int32("max_rank", 1);

    if (r.has("requires")) n->requires_ = r.string("requires");
    n->icon = r.string("icon");
    n->text = r.string("text");
    if (r.has("teaches")) n->teaches = r.string_array("teaches");

    if (r.has("effects")) {
        DictReader e = r.reader("effects");
        e.only_keys(EFFECTS);
        // Bad effects are reported and skipped one by one, so a single pass lists them all.
        for (auto it = e.data->begin(); it != e.data->end(); ++it) {
            const std::string& key = it.key();
            if (!in_vocab(EFFECTS, key)) continue;
            // A second mark, local to this effect: when the number itself fails to read, the zero
            // and integer tests are skipped and add no further message for the same value.
            const size_t mark = errors.size();
            // Minus infinity as the lower limit lets negative bonuses through; zero is refused
            // separately just below.
            const double v = e.number(key, -std::numeric_limits<double>::infinity());
            if (errors.size() != mark) continue;
            if (v == 0.0) {
                e.error(strf("'%s' no puede valer 0", {key}));
                continue;
            }
            // Tests the JSON value and not the converted double. For "str", 2 passes and 2.5 is
            // reported, while "crit" may be 2.5.
            if (in_vocab(INTEGER_EFFECTS, key) && !DictReader::is_integer_value(*it)) {
                e.error(strf("'%s' son puntos de atributo: tiene que ser entero", {key}));
                continue;
            }
            n->effects.emplace_back(key, v);
        }
    }

    // Looks at whether the keys are present, so a root that carries 'requires' or 'path' is
    // refused whatever they hold. Later code relies on this: a root's path and requires_ stay
    // empty.
    if (n->root && (n->depth != 1 || n->max_rank != 1 || r.has("requires") || r.has("path")))
        r.error("el juramento (root) va en la profundidad 1, con un rango, sin 'requires' y sin 'path'");
    // Counts accepted effects, not written ones. A node whose sole effect is "str": 0 and that
    // teaches nothing draws both the zero message and this one.
    if (n->effects.empty() && n->teaches.empty())
        r.error("un talento tiene que dar algo: 'effects' o 'teaches'");

    if (errors.size() != before) return nullptr;
    return n;
}

// Linear search, which is enough for a list bounded by the few effect keys. A result of 0 can only
// mean the effect is absent, since the reader refuses zero values.
double TalentNodeDef::effect(std::string_view key) const {
    for (const auto& [k, v] : effects)
        if (k == key) return v;
    return 0.0;
}

// Grows linearly with rank: 1.5 per rank gives 4.5 at rank 3, and rank 0 gives 0. The rank is not
// compared with max_rank here.
double TalentNodeDef::effect_at(std::string_view key, int rank) const { return effect(key) * rank; }

// The pointer leads into this object, so writing through it changes the definition for everyone
// sharing it, and it must not outlive the node.
std::string* TalentNodeDef::text_field(std::string_view field) {
    if (field == "name") return &name;
    if (field == "text") return &text;
    return nullptr;
}

// ---- paths ----

std::shared_ptr<TalentPathDef> TalentPathDef::from_dict(const Json& d, int index, ErrorList& errors) {
    // Same growth test as for nodes; the index comes from the caller because the path's columns
    // derive from it.
    const size_t before = errors.size();
    DictReader r(d, DictReader::record_context("camino", d), errors);
    auto p = std::make_shared<TalentPathDef>();
    p->index = index;

    r.only_keys(KEYS);
    p->id = r.string("id");
    p->name = r.string("name");
    p->role = r.string("role");
    p->text = r.string("text");

    if (r.has("unlocks")) {
        for (const auto& u : r.string_array("unlocks")) {
            // An unknown slot is reported and left out, and the loop goes on so that the other
            // entries are checked too.
            if (!in_vocab(UNLOCKABLE_SLOTS, u)) {
                r.error(strf("'unlocks' tiene '%s' (válidas: %s)", {u, vocab_text(UNLOCKABLE_SLOTS)}));
                continue;
            }
            p->unlocks.push_back(u);
        }
    }

    if (r.has("build")) {
        const Json& build = r.get("build");
        // 'build' may be absent, but once written it needs at least one weight: an empty object is
        // an error.
        if (!build.is_object() || build.empty()) {
            r.error("'build' tiene que ser un objeto {atributo: peso}");
        } else {
            for (auto it = build.begin(); it != build.end(); ++it) {
                // The order of the tests matters: is_number comes before get, so a text weight is
                // reported instead of making the conversion throw. A weight of 0 is accepted.
                const bool ok = in_vocab(ATTRIBUTE_KEYS, it.key()) && it->is_number() &&
                                it->get<double>() >= 0.0;
                if (!ok) {
                    r.error(strf("'build' tiene '%s' (atributos: %s, con un peso >= 0)",
                                 {it.key(), vocab_text(ATTRIBUTE_KEYS)}));
                    continue;
                }
                p->build.emplace_back(it.key(), it->get<double>());
            }
        }
    }

    if (errors.size() != before) return nullptr;
    return p;
}

bool TalentPathDef::unlocks_slot(std::string_view slot) const {
    return std::find(unlocks.begin(), unlocks.end(), slot) != unlocks.end();
}

std::string* TalentPathDef::text_field(std::string_view field) {
    if (field == "name") return &name;
    if (field == "role") return &role;
    if (field == "text") return &text;
    return nullptr;
}

// ---- trees ----

std::shared_ptr<TalentTreeDef> TalentTreeDef::from_dict(const Json& d, int depth_count, ErrorList& errors) {
    // Covers messages from nested paths and nodes as well, since they write to the same list; one
    // bad node therefore rejects the tree.
    const size_t before = errors.size();
    DictReader r(d, DictReader::record_context("árbol", d), errors);
    auto t = std::make_shared<TalentTreeDef>();

    r.only_keys(KEYS);
    t->id = r.string("id");
    // An empty id is not tested against the vocabulary, so it draws no second message listing the
    // valid ids. The attribute below follows the same rule.
    if (!t->id.empty() && !in_vocab(TREES, t->id))
        r.error(strf("id '%s' inválido (válidos: %s)", {t->id, vocab_text(TREES)}));
    t->name = r.string("name");
    t->title = r.string("title");
    t->role = r.string("role");
    t->attribute = r.string("attribute");
    if (!t->attribute.empty() && !in_vocab(ATTRIBUTE_KEYS, t->attribute))
        r.error(strf("attribute '%s' inválido (válidos: %s)", {t->attribute, vocab_text(ATTRIBUTE_KEYS)}));
    t->icon = r.string("icon");
    t->starter_weapon = r.string("starter_weapon");
    DictReader mastery = r.reader("mastery");
    mastery.only_keys(MASTERY_KEYS);
    t->mastery_name = mastery.string("name");
    t->mastery_text = mastery.string("text");

    // Records that the key was written, not that its paths were accepted. The layout checks
    // further down go by this flag even if a path failed to read.
    const bool has_paths = r.has("paths");
    if (has_paths) {
        const Json& list = r.array("paths");
        // The count is judged only for a real array, so a value of the wrong type does not also
        // draw the message about two paths.
        if (r.get("paths").is_array() && list.size() != 2)
            r.error(strf("'paths' lleva dos caminos (tiene %d)", {list.size()}));
        for (size_t i = 0; i < list.size(); ++i) {
            if (!list[i].is_object()) {
                r.error(strf("paths[%d] tiene que ser un objeto", {i}));
                continue;
            }
            // Passes the position in the file, not the count of accepted paths. If paths[0] is
            // rejected, paths[1] still owns columns 2 and 3, and its nodes draw no false column
            // messages.
            auto p = TalentPathDef::from_dict(list[i], static_cast<int>(i), errors);
            if (!p) continue;
            // Looks among the paths accepted so far, before this one is added; otherwise it would
            // find itself.
            if (t->path(p->id)) {
                r.error(strf("camino repetido '%s'", {p->id}));
                continue;
            }
            t->paths.push_back(p);
        }
    }

    const Json& list = r.array("nodes");
    if (r.get("nodes").is_array() && list.empty()) r.error("'nodes' no puede estar vacío");
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_object()) {
            r.error(strf("nodes[%d] tiene que ser un objeto", {i}));
            continue;
        }
        // The node gets the tree's id here, because its own data does not carry it.
        auto n = TalentNodeDef::from_dict(list[i], t->id, depth_count, errors);
        if (!n) continue;
        // The first node with an id stays and later ones are reported and dropped, so requirements
        // resolve to one node.
        if (t->node(n->id)) {
            r.error(strf("talento repetido '%s'", {n->id}));
            continue;
        }
        // A second root is reported together with the one held before it, then takes its place.
        // The tree is rejected in that case, so which one remains has no effect on the result.
        if (n->root) {
            if (t->root)
                r.error(strf("dos juramentos: '%s' y '%s' (va uno solo por árbol)", {t->root->id, n->id}));
            t->root = n;
        }
        t->nodes.push_back(n);
    }
    if (!t->nodes.empty() && !t->root) r.error("falta el juramento (un nodo con \"root\": true)");

    // Layout on the grid: paths own column pairs, one node per cell, requirements
    // point up the same path.
    std::vector<std::shared_ptr<TalentNodeDef>> placed;
    // Runs once all nodes are read, so 'requires' may name a node that comes later in the file.
    for (const auto& n : t->nodes) {
        if (has_paths && !n->root) {
            auto p = t->path(n->path);
            if (!p) {
                // A path with index 1 starts at column 2, so its nodes may stand in columns 2 and
                // 3 only. An empty or unknown path is reported first, as there are no columns to
                // compare with.
                r.error(strf("'%s' tiene que decir en 'path' a cuál de los caminos del árbol va", {n->id}));
            } else if (n->column != p->first_column() && n->column != p->first_column() + 1) {
                r.error(strf("'%s' es del camino '%s': va en las columnas %d y %d",
                             {n->id, p->id, p->first_column(), p->first_column() + 1}));
            }
        }
        if (!has_paths && !n->path.empty())
            r.error(strf("'%s' dice 'path' pero el árbol no tiene caminos", {n->id}));
        // With paths, the root stands outside the grid: it takes no cell and skips the remaining
        // checks. Without paths it occupies its cell like any other node.
        if (has_paths && n->root) continue;

        auto taken = std::find_if(placed.begin(), placed.end(), [&](const auto& o) {
            return o->depth == n->depth && o->column == n->column;
        });
        // Only the first node in a cell is placed. With three nodes in one cell, the second and
        // third are each reported against the first.
        if (taken != placed.end()) {
            r.error(strf("'%s' y '%s' están en el mismo lugar (profundidad %d, columna %d)",
                         {(*taken)->id, n->id, n->depth, n->column}));
        } else {
            placed.push_back(n);
        }

        // The tests form one chain, so a requirement draws at most one message. It may point to
        // another node on the same depth or higher up. In a tree with paths the oath cannot be
        // named, because its empty path never equals the node's.
        if (!n->requires_.empty()) {
            auto req = t->node(n->requires_);
            if (!req)
                r.error(strf("'%s' pide '%s', que no es de este árbol", {n->id, n->requires_}));
            else if (req->id == n->id || req->depth > n->depth)
                r.error(strf("'%s' pide '%s', que está más abajo en el árbol", {n->id, n->requires_}));
            else if (req->path != n->path)
                r.error(strf("'%s' pide '%s', que es de otro camino", {n->id, n->requires_}));
        }
    }

    if (errors.size() != before) return nullptr;
    return t;
}

// Also used while the tree is being read, when it sees just the nodes accepted so far.
std::shared_ptr<TalentNodeDef> TalentTreeDef::node(std::string_view node_id) const {
    for (const auto& n : nodes)
        if (n->id == node_id) return n;
    return nullptr;
}

std::shared_ptr<TalentPathDef> TalentTreeDef::path(std::string_view path_id) const {
    for (const auto& p : paths)
        if (p->id == path_id) return p;
    return nullptr;
}

std::string* TalentTreeDef::text_field(std::string_view field) {
    if (field == "name") return &name;
    if (field == "title") return &title;
    if (field == "role") return &role;
    if (field == "mastery_name") return &mastery_name;
    if (field == "mastery_text") return &mastery_text;
    return nullptr;
}

// ---- the file ----

std::shared_ptr<TalentsDef> TalentsDef::from_dict(const Json& d, ErrorList& errors) {
    const size_t before = errors.size();
    DictReader r(d, "talents", errors);
    auto t = std::make_shared<TalentsDef>();

    r.only_keys(KEYS);

    const Json& depths = r.array("depths");
    // Values must start at 0 or more and rise strictly. [0, 3, 3] fails at [2] and leaves {0, 3}.
    // Stopping at the first failure keeps back() valid, since every earlier element was stored,
    // and the upper limit makes the cast to int lossless.
    for (size_t i = 0; i < depths.size(); ++i) {
        int64_t v = 0;
        bool ok = DictReader::to_int64(depths[i], &v) && v <= std::numeric_limits<int>::max() &&
                  (i == 0 ? v >= 0 : v > t->depths.back());
        if (!ok) {
            r.error(strf("'depths' tiene que ser una lista de enteros que crecen, desde 0 (falla en [%d])", {i}));
            break;
        }
        t->depths.push_back(static_cast<int>(v));
    }
    // Catches a list such as [5, 10], which rises correctly but leaves the first depth closed, and
    // also an empty list.
    if (t->depths.empty() || t->depths.front() != 0)
        r.error("'depths' tiene que empezar en 0 (la profundidad I no pide puntos)");

    // A whole number below 1 draws both messages; a value that is no whole number only its own.
    t->mastery_points = r.int32("mastery_points", 1);
    int64_t as_read = 0;
    // The comparison needs the raw value to be whole and equal to the stored one. With depths {0,
    // 5, 10}, 10 mastery points are too few and 11 are enough.
    const bool whole = DictReader::to_int64(r.get("mastery_points"), &as_read) && as_read == t->mastery_points;
    if (whole && !t->depths.empty() && t->mastery_points <= t->depths.back())
        r.error(strf("'mastery_points' tiene que ser mayor que la última profundidad (%d)", {t->depths.back()}));

    // Kept at 1 or more even if no depth was accepted, so nodes on depth 1 do not add messages
    // about a fault in 'depths'.
    const int depth_count = std::max(1, static_cast<int>(t->depths.size()));
    std::vector<std::shared_ptr<TalentTreeDef>> accepted;
    const Json& list = r.array("trees");
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_object()) {
            r.error(strf("trees[%d] tiene que ser un objeto", {i}));
            continue;
        }
        auto tree = TalentTreeDef::from_dict(list[i], depth_count, errors);
        if (!tree) continue;
        // Duplicates are sought in accepted, because t->trees stays empty until the final loop.
        bool seen = std::any_of(accepted.begin(), accepted.end(),
                                [&](const auto& o) { return o->id == tree->id; });
        if (seen) {
            r.error(strf("árbol repetido '%s'", {tree->id}));
            continue;
        }
        accepted.push_back(tree);
        // Node and path ids must be unique over all trees, as one map holds each kind. A false
        // from add is reported as an id used twice.
        for (const auto& p : tree->paths)
            if (!t->paths.add(p->id, p)) r.error(strf("el camino '%s' está en dos árboles", {p->id}));
        for (const auto& n : tree->nodes)
            if (!t->nodes.add(n->id, n)) r.error(strf("el talento '%s' está en dos árboles", {n->id}));
    }
    // Adds the trees in the order of TREES, whatever their order in the file. Nodes and paths were
    // added above and keep file order. An id with no accepted tree is passed over without a
    // message.
    for (auto id : TREES) {
        for (const auto& tree : accepted)
            if (tree->id == id) t->trees.add(tree->id, tree);
    }

    if (errors.size() != before) return nullptr;
    return t;
}

// Two paths may unlock the same slot; the one that comes first in the file wins.
std::shared_ptr<TalentPathDef> TalentsDef::path_unlocking(std::string_view slot) const {
    for (const auto& [id, p] : paths)
        if (p->unlocks_slot(slot)) return p;
    return nullptr;
}

// With depths {0, 5, 10}, depth 2 gives 5, depth 0 gives 0 and depth 9 gives 10. The empty case
// must return first, because clamp needs its upper limit to be no lower than 1 here.
int TalentsDef::depth_points(int depth) const {
    if (depths.empty()) return 0;
    const int n = static_cast<int>(depths.size());
    return depths[std::clamp(depth, 1, n) - 1];
}

}  // namespace virla
