// Bringing a character dictionary of an older schema up to the current one.
#include <cmath>
#include <set>

#include "core/rules/character_state.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "core/util/numbers.h"

namespace virla {

namespace {

// An entry that is not an object or has no string id counts as not removed, so it stays in the
// record for the reader to judge.
bool is_removed_item(const Json& entry) {
    if (!entry.is_object()) return false;
    auto id = entry.find("id");
    if (id == entry.end() || !id->is_string()) return false;
    return id->get_ref<const std::string&>().starts_with(CharacterState::REMOVED_ITEM_PREFIX);
}

void rename_item(Json& entry) {
    if (!entry.is_object()) return;
    auto id = entry.find("id");
    if (id == entry.end() || !id->is_string()) return;
    // One call applies at most one rename: the new id is not looked up in the table again.
    for (const auto& [old_id, new_id] : CharacterState::RENAMED_ITEMS) {
        if (id->get_ref<const std::string&>() == old_id) {
            *id = std::string(new_id);
            return;
        }
    }
}

void rename_items(Json& container) {
    if (!container.is_object()) return;
    auto bag = container.find("bag");
    if (bag != container.end() && bag->is_array()) {
        for (Json& e : *bag) rename_item(e);
    }
    auto equipment = container.find("equipment");
    if (equipment != container.end() && equipment->is_object()) {
        // The slot names stay as they are; only the id inside each worn item can change.
        for (auto it = equipment->begin(); it != equipment->end(); ++it) rename_item(it.value());
    }
}

void drop_removed_items(Json& container) {
    if (!container.is_object()) return;
    auto bag = container.find("bag");
    if (bag != container.end() && bag->is_array()) {
        // The bag is rebuilt instead of erased in place, so the kept entries hold their order and
        // no iterator is invalidated on the way.
        Json kept = Json::array();
        for (Json& e : *bag) {
            if (!is_removed_item(e)) kept.push_back(std::move(e));
        }
        *bag = std::move(kept);
    }
    auto equipment = container.find("equipment");
    if (equipment != container.end() && equipment->is_object()) {
        Json kept = Json::object();
        for (auto it = equipment->begin(); it != equipment->end(); ++it) {
            bool removed_slot = false;
            // A removed slot goes together with whatever it holds, even an item that would
            // otherwise be kept.
            for (std::string_view s : CharacterState::REMOVED_SLOTS) removed_slot = removed_slot || it.key() == s;
            if (!removed_slot && !is_removed_item(it.value())) kept[it.key()] = std::move(it.value());
        }
        *equipment = std::move(kept);
    }
}

// A number cut to a whole number, kept within the 64-bit range.
int64_t whole(double v) {
    // Converting a double outside the int64_t range is undefined, so NaN and infinity become 0 and
    // large values stop at 9.2e18, just under 2^63. A value of -2.7 becomes -2.
    if (!std::isfinite(v)) return 0;
    v = std::trunc(v);
    if (v >= 9.2e18) return static_cast<int64_t>(9.2e18);
    if (v <= -9.2e18) return static_cast<int64_t>(-9.2e18);
    return static_cast<int64_t>(v);
}

std::string name_of(const Json& d) {
    auto n = d.find("name");
    return n != d.end() && n->is_string() ? n->get<std::string>() : "?";
}

// 7 -> 8: each tree now has two paths; every rank but the oaths is given back.
void refund_for_paths(Json& d) {
    auto talents = d.find("talents");
    if (talents == d.end() || !talents->is_object()) return;
    // The sum only feeds the warning. The points come back because the ranks leave the record, and
    // no point total is stored beside them. For {"a": 3, "b_oath": 1} the tree keeps b_oath and
    // the refund grows by 3.
    int64_t refund = 0;
    for (auto tree = talents->begin(); tree != talents->end(); ++tree) {
        if (!tree->is_object()) continue;
        Json kept = Json::object();
        for (auto node = tree->begin(); node != tree->end(); ++node) {
            if (node.key().ends_with("_oath")) {
                kept[node.key()] = node.value();
            } else if (node->is_number()) {
                refund = sat_add(refund, whole(node->get<double>()));
            }
        }
        // Only the value is replaced and the tree's key stays, so the outer loop can go on with
        // the same iterator.
        tree.value() = std::move(kept);
    }
    if (refund > 0) {
        log::warning(strf("[save] %s: el árbol T ahora tiene dos caminos por virla; se devuelven %d puntos de "
                          "talento (los juramentos quedan)",
                          {name_of(d), refund}));
    }
}

// 11 -> 12: some chests now come with a cape, put in the first free bag cell.
void cape_for_chest(Json& d) {
    auto inv = d.find("inventory");
    if (inv == d.end() || !inv->is_object()) return;
    auto equipment = inv->find("equipment");
    auto bag = inv->find("bag");
    if (equipment == inv->end() || !equipment->is_object() || bag == inv->end() || !bag->is_array()) return;
    auto chest = equipment->find("chest");
    if (chest == equipment->end() || !chest->is_object()) return;
    auto chest_id = chest->find("id");
    if (chest_id == chest->end() || !chest_id->is_string()) return;
    // Stays empty for a chest outside the table, and the record is then left alone. Only the worn
    // chest is looked at, not those in the bag.
    std::string_view cape;
    for (const auto& [c, k] : CharacterState::CAPE_FROM_CHEST) {
        if (chest_id->get_ref<const std::string&>() == c) cape = k;
    }
    if (cape.empty()) return;
    const int64_t cell = Inventory::free_record_cell(*bag);
    // A negative cell means the bag has no free one; the step then ends without adding a cape.
    if (cell < 0) return;
    Json entry = Json::object();
    entry["id"] = std::string(cape);
    entry["index"] = cell;
    auto rarity = chest->find("rarity");
    // The cape takes over the chest's rarity, or "common" when the chest has none.
    entry["rarity"] = rarity != chest->end() ? *rarity : Json("common");
    entry["count"] = 1;
    bag->push_back(std::move(entry));
}

// Lifts the record by exactly one version. Versions without a case, such as 6 and 8, only get the
// new number, so migrate can call this for each version in turn.
void step(Json& d, int64_t from) {
    switch (from) {
        case 1: {
            auto inv = d.find("inventory");
            if (inv != d.end()) rename_items(*inv);
            // The new stash is empty, which is why only the inventory needs rename_items in this
            // step.
            d["stash"] = Json{{"bag", Json::array()}, {"equipment", Json::object()}};
            break;
        }
        case 2:
            for (const char* k : {"hair", "hair_color", "skin", "eyes"}) d[k] = "";
            break;
        case 3:
            for (const char* k : {"fur", "pattern", "sex", "tuft"}) d[k] = "";
            d["shape"] = Json::object();
            break;
        case 4:
            // The old spending is wiped, not converted: stats, talents and path start empty again.
            d.erase("unspent_talent_points");
            d.erase("tree_points");
            d["stats"] = Json::object();
            d["talents"] = Json::object();
            d["path"] = "";
            break;
        case 5:
            d["learned_skills"] = Json::array();
            d["skill_bar"] = Json::object();
            break;
        case 7:
            refund_for_paths(d);
            break;
        case 11:
            cape_for_chest(d);
            break;
        default:
            break;
    }
    d["schema_version"] = from + 1;
}

}  // namespace

// Works on a copy and reports through errors. After a failure the returned value is the unmigrated
// input or null, so a caller has to look at errors and not at the result, as read_ does.
Json CharacterState::migrate(const Json& d, ErrorList& errors) {
    // Copying is recursive: a record nested deeper than any real one is refused before that,
    // and the answer is then not a copy of it.
    if (json_value_depth(d, SAVE_JSON_DEPTH) > SAVE_JSON_DEPTH) {
        errors.push_back(strf("save: anidamiento de más de %d niveles", {SAVE_JSON_DEPTH}));
        return Json();
    }
    int64_t version = 0;
    const Json* v = nullptr;
    if (d.is_object()) {
        auto it = d.find("schema_version");
        if (it != d.end()) v = &*it;
    }
    if (!v || !DictReader::is_integer_value(*v) || !DictReader::to_int64(*v, &version)) {
        errors.push_back("save: falta 'schema_version' o no es un entero");
        return d;
    }
    if (version > SCHEMA_VERSION) {
        errors.push_back(strf("save: schema_version %d es más nueva que la que entiende el juego (%d)",
                              {version, SCHEMA_VERSION}));
        return d;
    }
    if (version < 1) {
        errors.push_back(strf("save: schema_version %d inválida", {version}));
        return d;
    }
    Json m = d;
    // A record at version 10 runs step 10, then 11, and so on. One already at SCHEMA_VERSION skips
    // the loop but still gets the cleaning below.
    for (int64_t from = version; from < SCHEMA_VERSION; ++from) step(m, from);
    for (std::string_view k : ELF_LOOK_KEYS) m.erase(std::string(k));
    for (const char* key : {"inventory", "stash"}) {
        auto c = m.find(key);
        if (c == m.end() || !c->is_object()) continue;
        // Dropping comes first, so it tests the ids as they are before this round of renaming.
        drop_removed_items(*c);
        rename_items(*c);
    }
    return m;
}

}  // namespace virla
