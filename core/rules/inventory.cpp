/*
 * Holds items as shared pointers in a fixed array of bag cells and a slot map, and moves them
 * between the two or into another inventory. Operations that answer with a code run their checks
 * before the first write, so a refused one leaves both sides as they were. Sums over the worn gear
 * are computed afresh on each call, so nothing has to be refreshed after a change. Records go the
 * other way through one shared reader that collects messages and yields an inventory when it added
 * none; repair edits the raw record beforehand.
 */
#include "core/rules/inventory.h"

#include <algorithm>
#include <set>

#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/set_def.h"
#include "core/defs/vocab.h"
#include "core/rules/formulas.h"
#include "core/util/format.h"

namespace virla {

namespace {

// Has to come before cell(): the cast there would turn -1 into a huge array position.
bool valid_index(int64_t i) { return i >= 0 && i < Inventory::SIZE; }

size_t cell(int64_t i) { return static_cast<size_t>(i); }

}  // namespace

// ---- queries

ItemPtr Inventory::get_item(int64_t index) const { return valid_index(index) ? bag[cell(index)] : nullptr; }

ItemPtr Inventory::equipped_item(const std::string& slot) const {
    auto it = equipped.find(slot);
    return it == equipped.end() ? nullptr : it->second;
}

int64_t Inventory::free_slots() const {
    return std::count_if(bag.begin(), bag.end(), [](const ItemPtr& p) { return !p; });
}

// Counts units, not cells: stacks of 5 and 3 give 8.
int64_t Inventory::count_of(const std::string& item_id) const {
    int64_t n = 0;
    for (const auto& p : bag) {
        if (p && p->id() == item_id) n += p->count;
    }
    return n;
}

int64_t Inventory::find(const std::string& item_id) const {
    for (int64_t i = 0; i < SIZE; ++i) {
        if (bag[cell(i)] && bag[cell(i)]->id() == item_id) return i;
    }
    return -1;
}

int64_t Inventory::first_empty() const {
    for (int64_t i = 0; i < SIZE; ++i) {
        if (!bag[cell(i)]) return i;
    }
    return -1;
}

bool Inventory::offhand_allowed() const {
    const ItemPtr weapon = equipped_item("weapon");
    const ItemPtr left = equipped_item("offhand");
    if (!weapon || !left || !weapon->def || !left->def) return true;
    return weapon->def->allows_offhand(*left->def);
}

// ---- changes

int64_t Inventory::add(const ItemPtr& item) { return item ? add(*item) : 0; }

// Example with stack_max 20: adding 25 units to a bag with one matching stack of 15 puts 5 on that
// stack and 20 in the first empty cell, and returns 0. With no empty cell it returns 20, and the 5
// stay added.
int64_t Inventory::add(const ItemInstance& item) {
    if (item.count <= 0 || !item.def) return 0;
    int64_t left = item.count;
    // A limit of 0 or less counts as 1; otherwise the second loop would fill empty cells with
    // copies of no units.
    const int64_t stack_max = std::max<int64_t>(1, item.def->stack_max);
    if (stack_max > 1) {
        for (auto& p : bag) {
            if (left <= 0) break;
            if (p && item.can_stack_with(p.get()) && p->count < stack_max) {
                const int64_t take = std::min(left, stack_max - p->count);
                p->count += take;
                left -= take;
            }
        }
    }
    for (auto& p : bag) {
        if (left <= 0) break;
        if (!p) {
            const int64_t take = std::min(left, stack_max);
            p = item.copy(take);
            left -= take;
        }
    }
    return left;
}

ItemPtr Inventory::remove(int64_t index, int64_t amount) {
    if (!valid_index(index) || !bag[cell(index)] || amount == 0) return nullptr;
    ItemPtr& p = bag[cell(index)];
    if (amount < 0 || amount >= p->count) {
        // p refers to the cell itself, so the pointer must be copied out before the cell is
        // cleared.
        ItemPtr out = p;
        p = nullptr;
        return out;
    }
    p->count -= amount;
    return p->copy(amount);
}

// Dropping an occupied cell on itself succeeds without change. An empty or invalid cell goes on to
// move_to, which supplies the error code.
std::string Inventory::move(int64_t from, int64_t to) {
    if (from == to && valid_index(from) && bag[cell(from)]) return "";
    return move_to(from, *this, to);
}

// Merges when the two items stack, otherwise swaps the cells. Both references point into the bags,
// so assigning to them changes the cells directly, and `other` may be this same inventory.
std::string Inventory::move_to(int64_t index, Inventory& other, int64_t to) {
    if (!valid_index(index) || !valid_index(to)) return ERR_INVALID_INDEX;
    ItemPtr& src = bag[cell(index)];
    if (!src) return ERR_EMPTY;
    ItemPtr& dst = other.bag[cell(to)];
    if (src->can_stack_with(dst.get())) {
        if (src == dst) return "";
        // With stack_max 20, moving 12 onto 15 leaves 20 in the target and 7 behind. A full target
        // takes 0, which still counts as success and does not swap. The lower bound of 0 keeps an
        // overfull target from handing units back to the source.
        const int64_t room = std::max<int64_t>(0, dst->def->stack_max - dst->count);
        const int64_t moved = std::min(room, src->count);
        dst->count += moved;
        src->count -= moved;
        if (src->count <= 0) src = nullptr;
        return "";
    }
    // An empty target is covered too: the swap leaves the source cell empty.
    std::swap(src, dst);
    return "";
}

// Moves as much of a stack as fits and reports full when not a single unit did. From a stack of 10
// with room for 4, add returns 6, the cell keeps 6 and the answer is "". An invalid index gives
// the same code as an empty cell.
std::string Inventory::store(int64_t index, Inventory& other) {
    if (!valid_index(index) || !bag[cell(index)]) return ERR_EMPTY;
    // Adding to the same bag would read and change the same cells at once, and the source is cut
    // down afterwards.
    if (&other == this) return "";
    ItemPtr& p = bag[cell(index)];
    // add stores copies and leaves *p alone, so the source has to be reduced here or the units
    // would exist twice.
    const int64_t left = other.add(*p);
    if (left >= p->count) return ERR_FULL;
    if (left <= 0) {
        p = nullptr;
    } else {
        p->count = left;
    }
    return "";
}

// Needs a non-null item.def; both equip paths test it first. With a cfg the required level comes
// from the item instance, without one from the plain definition.
std::string Inventory::check_requirements(const ItemInstance& item, int64_t level, const TreePoints& tree_points,
                                          bool check_tree_points, const ProgressionConfig* cfg) const {
    const ItemDef& def = *item.def;
    const int64_t req = cfg ? item.req_level(*cfg) : def.req_level;
    if (level < req) return ERR_LEVEL;
    // Starting at the requirement compares it with itself, which is how the tree check is switched
    // off for the caller's flag and for items of any path. A tree missing from the map counts as 0
    // points.
    int64_t points = def.req_tree_points;
    if (check_tree_points && !def.is_any_path()) {
        auto it = tree_points.find(def.tree);
        points = it == tree_points.end() ? 0 : it->second;
    }
    // The level was tested above with its own code, so a refusal here is reported as missing tree
    // points.
    if (!Formulas::can_equip(level, req, points, def.req_tree_points)) return ERR_TREE_POINTS;
    return "";
}

// Puts the item into its definition's own slot and the piece worn there into the cell it came
// from, so a plain exchange needs no free cell. Only a weapon that pushes out the offhand item can
// need one more.
std::string Inventory::equip(int64_t index, int64_t level, const TreePoints& tree_points, bool check_tree_points,
                             const ProgressionConfig* cfg) {
    if (!valid_index(index)) return ERR_INVALID_INDEX;
    // A copy of the pointer, not a reference to the cell: the cell is overwritten below while the
    // item is still needed.
    const ItemPtr item = bag[cell(index)];
    if (!item) return ERR_EMPTY;
    if (!item->def || !in_vocab(EQUIP_SLOTS, item->def->slot)) return ERR_NOT_EQUIPPABLE;
    const std::string req = check_requirements(*item, level, tree_points, check_tree_points, cfg);
    if (!req.empty()) return req;
    const ItemDef& def = *item->def;
    const ItemPtr weapon = equipped_item("weapon");
    if (def.is_shield() && weapon && weapon->def->is_two_handed()) return ERR_TWO_HANDED;

    // A weapon that does not take the worn offhand item sends it to the bag.
    const ItemPtr left = equipped_item("offhand");
    int64_t left_to = -1;
    if (def.is_weapon() && left && !def.allows_offhand(*left->def)) {
        // With a weapon worn, the old weapon takes cell `index`, so the offhand item needs another
        // empty one; the new weapon still occupies `index`, so first_empty cannot pick it. With no
        // weapon worn, `index` becomes free and serves the offhand item, even in a full bag.
        left_to = weapon ? first_empty() : index;
        if (left_to < 0) return ERR_FULL;
    }

    const std::string slot = def.slot;
    auto worn = equipped.find(slot);
    if (worn != equipped.end()) {
        bag[cell(index)] = worn->second;
        worn->second = item;
    } else {
        bag[cell(index)] = nullptr;
        equipped[slot] = item;
    }
    // Must follow the exchange above: when left_to equals index, that cell is set to nullptr
    // there, and an offhand item placed earlier would be lost.
    if (left_to >= 0) {
        bag[cell(left_to)] = left;
        equipped.erase("offhand");
    }
    return "";
}

// Wears a weapon in the offhand slot instead of its own. Unlike equip, it moves nothing but the
// previous offhand item, which goes to the freed cell, so a full bag is no obstacle. A worn weapon
// that does not accept the item refuses it; with no weapon worn there is nothing to ask.
std::string Inventory::equip_offhand(int64_t index, int64_t level, const TreePoints& tree_points,
                                     bool check_tree_points, const ProgressionConfig* cfg) {
    if (!valid_index(index)) return ERR_INVALID_INDEX;
    const ItemPtr item = bag[cell(index)];
    if (!item) return ERR_EMPTY;
    if (!item->def || !item->def->is_offhand_weapon()) return ERR_NOT_EQUIPPABLE;
    const std::string req = check_requirements(*item, level, tree_points, check_tree_points, cfg);
    if (!req.empty()) return req;
    const ItemPtr weapon = equipped_item("weapon");
    if (weapon && !weapon->def->allows_offhand(*item->def)) return ERR_TWO_HANDED;
    auto worn = equipped.find("offhand");
    if (worn != equipped.end()) {
        bag[cell(index)] = worn->second;
        worn->second = item;
    } else {
        bag[cell(index)] = nullptr;
        equipped["offhand"] = item;
    }
    return "";
}

std::string Inventory::unequip(const std::string& slot) {
    if (!in_vocab(EQUIP_SLOTS, slot)) return ERR_INVALID_SLOT;
    auto worn = equipped.find(slot);
    if (worn == equipped.end()) return ERR_EMPTY;
    const int64_t to = first_empty();
    if (to < 0) return ERR_FULL;
    // The item is stored before the erase, which invalidates `worn`.
    bag[cell(to)] = worn->second;
    equipped.erase(worn);
    return "";
}

// Returns the definition so the caller can apply the effect; the shared pointer stays valid even
// when the last unit has left the bag.
std::shared_ptr<const ItemDef> Inventory::use_potion(int64_t index) {
    const ItemPtr item = get_item(index);
    if (!item || !item->def || !item->def->is_consumable()) return nullptr;
    std::shared_ptr<const ItemDef> def = item->def;
    remove(index, 1);
    return def;
}

// ---- sums over the worn items

double Inventory::equipped_armor(const ProgressionConfig& cfg) const {
    double sum = 0.0;
    for (const auto& [slot, item] : equipped) {
        if (item) sum += item->armor(cfg);
    }
    return sum + set_value("armor");
}

// Adds fractions from definitions, rolled quality and set bonuses, and rounds once at the end: two
// pieces of 1.4 give 3, where rounding each would give 2.
int64_t Inventory::equipped_attribute(const std::string& attr) const {
    double sum = set_value(attr);
    for (const auto& [slot, item] : equipped) {
        if (!item || !item->def) continue;
        sum += item->def->value(attr) + item->quality(attr);
    }
    return round_to_int(sum);
}

// Rolled quality alone; base values of the definitions and set bonuses are left out.
double Inventory::equipped_quality(const std::string& key) const {
    double sum = 0.0;
    for (const auto& [slot, item] : equipped) {
        if (item) sum += item->quality(key);
    }
    return sum;
}

// Sets are told apart by pointer, so pieces count together when their definitions share the same
// SetDef object. The vector keeps the order of first appearance among the worn items.
std::vector<std::pair<std::shared_ptr<const SetDef>, int64_t>> Inventory::set_pieces() const {
    std::vector<std::pair<std::shared_ptr<const SetDef>, int64_t>> out;
    for (const auto& [slot, item] : equipped) {
        if (!item || !item->def || !item->def->item_set) continue;
        const std::shared_ptr<const SetDef> set = item->def->item_set;
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == set; });
        if (it == out.end()) {
            out.emplace_back(set, 1);
        } else {
            ++it->second;
        }
    }
    return out;
}

// Asks each set for its values at the number of pieces worn; a set that does not list the key adds
// nothing.
double Inventory::set_value(const std::string& key) const {
    double sum = 0.0;
    for (const auto& [set, pieces] : set_pieces()) {
        const SetDef::Values values = set->values_for(static_cast<int>(pieces));
        auto it = values.find(key);
        if (it != values.end()) sum += it->second;
    }
    return sum;
}

// ---- records

Json Inventory::to_dict() const {
    // Empty cells are left out, so position in the list says nothing about the cell: items in
    // cells 0 and 7 give two records, told apart by "index".
    Json bag_list = Json::array();
    for (int64_t i = 0; i < SIZE; ++i) {
        if (!bag[cell(i)]) continue;
        Json rec = bag[cell(i)]->to_dict();
        rec["index"] = i;
        bag_list.push_back(std::move(rec));
    }
    Json equipment = Json::object();
    for (const auto& [slot, item] : equipped) {
        if (item) equipment[slot] = item->to_dict();
    }
    Json d = Json::object();
    d["bag"] = std::move(bag_list);
    d["equipment"] = std::move(equipment);
    return d;
}

InventoryPtr Inventory::from_dict(const Json& data, const ItemDefs& items, ErrorList& errors, int64_t max_upgrade) {
    return read_(data, items, errors, max_upgrade, nullptr);
}

InventoryPtr Inventory::from_peer(const Json& data, const ItemDefs& items, ErrorList& errors,
                                  const ProgressionConfig& tuning, int64_t max_upgrade) {
    return read_(data, items, errors, max_upgrade, &tuning);
}

// Shared by from_dict and from_peer; a null `bounds` selects the plain item reader. A bad entry is
// reported and skipped instead of ending the read, so one pass gathers the messages of the whole
// record.
InventoryPtr Inventory::read_(const Json& data, const ItemDefs& items, ErrorList& errors, int64_t max_upgrade,
                              const ProgressionConfig* bounds) {
    auto read_item = [&](const Json& rec, const std::string& ctx) {
        return bounds ? ItemInstance::from_peer(rec, items, errors, ctx, *bounds, max_upgrade)
                      : ItemInstance::from_dict(rec, items, errors, ctx, max_upgrade);
    };
    // The list may already hold messages from the caller, so success is judged by growth from
    // here, not by emptiness.
    const size_t before = errors.size();
    DictReader r(data, "inventory", errors);
    r.only_keys({"bag", "equipment"});
    const Json& bag_list = r.array("bag");
    const DictReader eq = r.reader("equipment");
    auto inv = std::make_shared<Inventory>();

    std::set<int64_t> taken;
    for (const Json& e : bag_list) {
        int64_t index = 0;
        if (!e.is_object() || !e.contains("index") || !DictReader::to_int64(e["index"], &index)) {
            r.error("cada casillero necesita un 'index' entero");
            continue;
        }
        const std::string ctx = strf("inventory.bag[%d]", {index});
        // The range test comes first, so a bad index is not entered in `taken`. A repeated cell is
        // an error, not an overwrite of the earlier item.
        if (!valid_index(index) || !taken.insert(index).second) {
            errors.push_back(strf("%s: casillero fuera de rango o repetido", {ctx}));
            continue;
        }
        // "index" belongs to the cell, not the item, so it is removed from a copy before the item
        // reader sees the record.
        Json rec = e;
        rec.erase("index");
        ItemPtr item = read_item(rec, ctx);
        if (item) inv->bag[cell(index)] = std::move(item);
    }

    for (auto it = eq.data->begin(); it != eq.data->end(); ++it) {
        const std::string slot = it.key();
        const std::string ctx = strf("inventory.equipment.%s", {slot});
        if (!in_vocab(EQUIP_SLOTS, slot) || !it->is_object()) {
            errors.push_back(strf("%s: ranura inválida", {ctx}));
            continue;
        }
        ItemPtr item = read_item(*it, ctx);
        if (!item) continue;
        // A known slot name is not enough: the definition must also accept the item there.
        if (!item->def->fits(slot)) {
            errors.push_back(strf("%s: '%s' va en la ranura '%s'", {ctx, item->id(), item->def->slot}));
            continue;
        }
        inv->equipped[slot] = std::move(item);
    }

    // All or nothing: one new message discards the items already read.
    if (errors.size() != before) return nullptr;
    return inv;
}

int64_t Inventory::free_record_cell(const Json& bag) {
    std::set<int64_t> taken;
    for (const Json& e : bag) {
        if (!e.is_object()) continue;
        int64_t index = -1;
        auto i = e.find("index");
        // A value that is no integer falls back to -1, which matches no cell and so reserves none.
        if (i != e.end() && !DictReader::to_int64(*i, &index)) index = -1;
        taken.insert(index);
    }
    for (int64_t cell = 0; cell < SIZE; ++cell) {
        if (!taken.count(cell)) return cell;
    }
    return -1;
}

// Works in place on a record that may be malformed, so each level is type-checked before use. The
// bag goes first, which lets cells of dropped records take in equipment that has to leave its
// slot.
void Inventory::repair(Json& data, const ItemDefs& items, int64_t max_upgrade, std::vector<std::string>& notes,
                       const std::string& label) {
    if (!data.is_object()) return;
    auto bag_it = data.find("bag");
    if (bag_it != data.end() && bag_it->is_array()) {
        Json kept = Json::array();
        for (size_t i = 0; i < bag_it->size(); ++i) {
            Json& e = (*bag_it)[i];
            // Used for the notes alone: the list position stands in when the record has no
            // "index".
            int64_t index = static_cast<int64_t>(i);
            if (e.is_object() && e.contains("index")) DictReader::to_int64(e["index"], &index);
            if (ItemInstance::repair(e, items, strf("%s.bag[%d]", {label, index}), max_upgrade, notes))
                kept.push_back(std::move(e));
        }
        *bag_it = std::move(kept);
    }
    auto eq_it = data.find("equipment");
    if (eq_it != data.end() && eq_it->is_object()) {
        // Slots are gathered and erased after the loop, since erasing inside it would invalidate
        // the iterator.
        std::vector<std::string> gone;
        for (auto it = eq_it->begin(); it != eq_it->end(); ++it) {
            const std::string ctx = strf("%s.equipment.%s", {label, it.key()});
            if (!ItemInstance::repair(*it, items, ctx, max_upgrade, notes)) {
                gone.push_back(it.key());
                continue;
            }
            // Worn in a slot it no longer goes in: back to the bag.
            const Json* id = it->is_object() && it->contains("id") ? &(*it)["id"] : nullptr;
            auto def = id && id->is_string() ? items.get(id->get<std::string>()) : nullptr;
            if (!def || !in_vocab(EQUIP_SLOTS, it.key()) || def->fits(it.key())) continue;
            // Searched again for every displaced piece, so one pushed into the bag a moment ago
            // already counts as taken. A missing or non-array bag gives -1, which also guards the
            // push_back below.
            const int64_t free = bag_it != data.end() && bag_it->is_array() ? free_record_cell(*bag_it) : -1;
            if (free < 0) {
                notes.push_back(strf("[save] %s: '%s' ya no va en esa ranura y la bolsa está llena: se descarta",
                                     {ctx, def->id}));
            } else {
                notes.push_back(strf("[save] %s: '%s' ya no va en esa ranura: vuelve a la bolsa", {ctx, def->id}));
                Json moved = *it;
                moved["index"] = free;
                bag_it->push_back(std::move(moved));
            }
            // Reached whether the piece went to the bag or was discarded; leaving it in the slot
            // would duplicate it or make read_ reject the record.
            gone.push_back(it.key());
        }
        for (const auto& slot : gone) eq_it->erase(slot);
    }
}

}  // namespace virla
