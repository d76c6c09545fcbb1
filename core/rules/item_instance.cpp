/*
 * Implements an item instance: its derived stats, its copies, and its conversion to and from the
 * item record. Both public readers go through read_, which gathers all the problems it finds and
 * builds an item only if it added none. The difference between them is the tuning pointer: null
 * for our own records, set for other players' records, where it switches on the quality pool,
 * range and count checks. For saves, repair edits the raw record first, so that changed game data
 * costs a player part of an item instead of having read_ reject it whole.
 */
#include "core/rules/item_instance.h"

#include <cmath>
#include <limits>
#include <set>

#include "core/defs/item_def.h"
#include "core/defs/progression_config.h"
#include "core/defs/vocab.h"
#include "core/rules/formulas.h"
#include "core/rules/qualities.h"
#include "core/util/format.h"

namespace virla {

namespace {

// id() returns a reference, so the empty text needs an object that outlives the call.
const std::string EMPTY;


double def_value(const ItemDef* def, std::string_view key) { return def ? def->value(key) : 0.0; }

// Room left for rounding noise when a value is compared with a pool's range.
constexpr double RANGE_SLACK = 1e-9;

// Whether a value is a whole number of steps: rolled values are snapped to that grid.
bool on_grid(double v, double step) {
    // A step that is zero, negative or NaN means there is no grid, and any value passes.
    if (!(step > 0.0)) return true;
    const double k = v / step;
    // The tolerance is counted in steps and absorbs division noise: 0.3 / 0.1 comes out just under
    // 3 and passes, while 0.25 / 0.1 is 2.5, half a step off, and fails.
    return std::fabs(k - std::round(k)) <= 1e-6;
}

}  // namespace

// Nothing is validated here; the limits on count, rarity and forge level are enforced by read_
// alone.
ItemInstance::ItemInstance(std::shared_ptr<const ItemDef> d, std::string r, int64_t c, int64_t u)
    : def(std::move(d)), rarity(std::move(r)), count(c), upgrade(u) {}

ItemPtr ItemInstance::make(std::shared_ptr<const ItemDef> d, std::string r, int64_t c, int64_t u) {
    return std::make_shared<ItemInstance>(std::move(d), std::move(r), c, u);
}

const std::string& ItemInstance::id() const { return def ? def->id : EMPTY; }

ItemPtr ItemInstance::copy(int64_t new_count) const {
    // The copy shares the definition pointer but gets its own qualities list, so editing one
    // instance's qualities leaves the other alone.
    auto out = std::make_shared<ItemInstance>(*this);
    // Zero is a real count here; only a negative argument keeps the original's.
    if (new_count >= 0) out->count = new_count;
    return out;
}

// Repeated keys add up: a trait of 2 with entries of 1 and 3 gives 6. A key found nowhere gives 0.
double ItemInstance::quality(const std::string& key) const {
    double sum = 0.0;
    if (def) {
        auto it = def->traits.find(key);
        if (it != def->traits.end()) sum += it->second;
    }
    for (const auto& q : qualities) {
        if (q.key == key) sum += q.value;
    }
    return sum;
}

// Definitions are compared by id, not by pointer, so items read against separately loaded data
// still match. Counts are not looked at: whoever merges two stacks has to keep the total within
// stack_max.
bool ItemInstance::can_stack_with(const ItemInstance* other) const {
    if (!other || !def || !other->def) return false;
    return other->def->id == def->id && other->rarity == rarity && other->upgrade == upgrade && def->stack_max > 1;
}

int64_t ItemInstance::req_level(const ProgressionConfig& cfg) const {
    return Formulas::upgrade_req_level(cfg, def ? def->req_level : 0, upgrade);
}

std::string ItemInstance::display_name() const {
    const std::string& name = def ? def->name : EMPTY;
    if (upgrade > 0) return strf("%s +%d", {name, upgrade});
    return name;
}

// Without a definition the base is 0, and so is the result. A base of 10 with multipliers 1.5 and
// 1.2 gives 18; dmg_max and armor scale the same way.
double ItemInstance::dmg_min(const ProgressionConfig& cfg) const {
    return def_value(def.get(), "dmg_min") * Formulas::rarity_mult(cfg, rarity) * Formulas::upgrade_mult(cfg, upgrade);
}

double ItemInstance::dmg_max(const ProgressionConfig& cfg) const {
    return def_value(def.get(), "dmg_max") * Formulas::rarity_mult(cfg, rarity) * Formulas::upgrade_mult(cfg, upgrade);
}

double ItemInstance::armor(const ProgressionConfig& cfg) const {
    return def_value(def.get(), "armor") * Formulas::rarity_mult(cfg, rarity) * Formulas::upgrade_mult(cfg, upgrade);
}

Json ItemInstance::to_dict() const {
    Json d = Json::object();
    d["id"] = id();
    d["rarity"] = rarity;
    d["count"] = count;
    // Left out at 0, which read_ restores as the default for a missing key.
    if (upgrade > 0) d["upgrade"] = upgrade;
    if (!qualities.empty()) {
        Json list = Json::array();
        for (const auto& q : qualities) {
            Json e = Json::object();
            e["key"] = q.key;
            e["value"] = q.value;
            list.push_back(std::move(e));
        }
        d["qualities"] = std::move(list);
    }
    return d;
}

ItemPtr ItemInstance::from_dict(const Json& data, const ItemDefs& items, ErrorList& errors,
                                const std::string& context, int64_t max_upgrade) {
    return read_(data, items, errors, context, max_upgrade, nullptr);
}

ItemPtr ItemInstance::from_peer(const Json& data, const ItemDefs& items, ErrorList& errors,
                                const std::string& context, const ProgressionConfig& tuning, int64_t max_upgrade) {
    return read_(data, items, errors, context, max_upgrade, &tuning);
}

ItemPtr ItemInstance::read_(const Json& data, const ItemDefs& items, ErrorList& errors, const std::string& context,
                            int64_t max_upgrade, const ProgressionConfig* bounds) {
    // The caller's list may already hold errors from other records, so success is judged by
    // whether it grew during this call.
    const size_t before = errors.size();
    DictReader r(data, context, errors);

    // 1. keys
    r.only_keys({"id", "rarity", "count", "upgrade", "qualities"});

    // 2. fields
    const std::string id = r.string("id");
    const std::string rarity = r.string("rarity");
    const int64_t count = r.integer("count", 1);
    int64_t upgrade = 0;
    if (r.has("upgrade")) upgrade = r.integer("upgrade", 1);

    // A blank id skips the lookup, and the check in step 6 skips it too, so it is not also
    // reported as an unknown item.
    std::shared_ptr<ItemDef> def = id.empty() ? nullptr : items.get(id);

    // 3. forge cap: the caller's, and the tuning's for records from other players
    int64_t cap = max_upgrade;
    // The lower cap wins, and a negative one means no cap. With a tuning maximum of 10, a caller's
    // -1 becomes 10, 5 stays 5 and 15 becomes 10. Without tuning, -1 stays negative and the next
    // check is off.
    if (bounds && (cap < 0 || bounds->upgrade_max < cap)) cap = bounds->upgrade_max;
    if (cap >= 0 && upgrade > cap) r.error(strf("'upgrade' %d supera el máximo (+%d)", {upgrade, cap}));

    // 4. only equippable items are forged
    if (upgrade > 0 && def && !def->is_equippable())
        r.error(strf("solo las armas y armaduras se forjan ('%s' tiene 'upgrade')", {id}));

    // 5. rarity
    if (!rarity.empty() && !in_vocab(RARITIES, rarity)) r.error(strf("rareza '%s' inválida", {rarity}));

    // 6. definition and stack size
    if (!id.empty()) {
        if (!def) {
            r.error(strf("el ítem '%s' no existe en items.json", {id}));
        } else if (count > def->stack_max) {
            r.error(strf("%d unidades superan el stack_max de '%s' (%d)", {count, id, def->stack_max}));
        }
    }

    // 7. qualities
    std::vector<QualityEntry> qualities;
    if (r.has("qualities")) {
        const Json& list = r.array("qualities");
        // This overall limit holds for saves as well; the tighter limit by rarity further down
        // needs the tuning.
        if (static_cast<int>(list.size()) > Qualities::MAX) r.error(strf("más de %d cualidades", {Qualities::MAX}));
        if (!list.empty() && def && !def->is_gear())
            r.error(strf("solo las armas, las armaduras y los escudos traen cualidades ('%s')", {id}));
        const bool check_pool = bounds && def && def->is_gear();
        Qualities::Pool pool;
        if (check_pool) pool = Qualities::pool_for(*bounds, *def);
        std::set<std::string> seen;
        // Stands in for a list entry that is not an object, so the loop can go through the same
        // field reads for it.
        static const Json empty = Json::object();
        for (const Json& e : list) {
            const size_t entry_before = errors.size();
            DictReader q(e.is_object() ? e : empty, context + ".qualities", errors);
            q.only_keys({"key", "value"});
            QualityEntry entry;
            entry.key = q.string("key");
            entry.value = q.number("value", -std::numeric_limits<double>::infinity());
            const bool known = !entry.key.empty() && Qualities::is_effect(entry.key);
            if (!entry.key.empty() && !known) q.error(strf("cualidad '%s' desconocida", {entry.key}));
            // Only an entry that passed the basic checks is held against the pool, so a malformed
            // one does not collect follow-on errors.
            if (check_pool && errors.size() == entry_before) {
                const ProgressionConfig::Quality* rule = nullptr;
                for (const auto& p : pool) {
                    // Pool slots can be null and have to be skipped.
                    if (p && p->key == entry.key) rule = p.get();
                }
                // The chain reports at most one fault per entry, in the order: not in the pool,
                // repeated, out of range, off the step grid. The range test is written as a
                // negated "inside", so a NaN value fails it too.
                if (!rule) {
                    q.error(strf("cualidad '%s' no sale en '%s'", {entry.key, id}));
                } else if (!seen.insert(entry.key).second) {
                    q.error(strf("cualidad '%s' repetida", {entry.key}));
                } else if (!(entry.value >= Qualities::lowest(*rule) - RANGE_SLACK &&
                             entry.value <= Qualities::highest(*rule) + RANGE_SLACK)) {
                    q.error(strf("cualidad '%s' fuera de rango (vale %s)", {entry.key, entry.value}));
                } else if (!on_grid(entry.value, rule->step)) {
                    // With a step of 0.5, a value of 1.25 is 2.5 steps and ends up here even when
                    // it lies within the range.
                    q.error(strf("cualidad '%s' fuera de los pasos de %s (vale %s)", {entry.key, rule->step,
                                                                                      entry.value}));
                }
            }
            // Faulty entries are added as well; that does no harm, as the whole list is dropped
            // when any error was recorded.
            qualities.push_back(std::move(entry));
        }
        if (check_pool && !list.empty()) {
            // Rolls give at most the rarity's top count, and never more than the pool holds.
            auto span = bounds->quality_counts.find(rarity);
            // A rarity missing from the table allows no qualities. If the rarity's top count is 3
            // but the pool holds 2, the limit is 2.
            const int64_t most = std::min<int64_t>(span == bounds->quality_counts.end() ? 0 : span->second.second,
                                                   static_cast<int64_t>(pool.size()));
            if (static_cast<int64_t>(list.size()) > most)
                r.error(strf("un ítem '%s' trae como mucho %d cualidades (tiene %d)",
                             {rarity, most, static_cast<int64_t>(list.size())}));
        }
    }

    // 8. result
    if (errors.size() != before) return nullptr;
    auto item = std::make_shared<ItemInstance>(def, rarity, count, upgrade);
    item->qualities = std::move(qualities);
    return item;
}

// Works on the raw record because read_ would refuse it. The result says whether to keep the
// record, not whether it is valid: true is also returned for records that are left untouched.
bool ItemInstance::repair(Json& data, const ItemDefs& items, const std::string& context, int64_t max_upgrade,
                          std::vector<std::string>& notes) {
    if (!data.is_object()) return true;
    auto id_it = data.find("id");
    if (id_it == data.end() || !id_it->is_string() || id_it->get_ref<const std::string&>().empty()) return true;
    const std::string id = id_it->get<std::string>();
    auto def = items.get(id);
    if (!def) {
        notes.push_back(strf("[save] %s: el ítem '%s' ya no existe, se descarta", {context, id}));
        return false;
    }
    auto count_it = data.find("count");
    int64_t count = 0;
    // A count that is not an integer is left for the reader to report, and a stack_max below 1
    // never becomes the new count. With a stack_max of 99, a count of 250 becomes 99.
    if (count_it != data.end() && DictReader::to_int64(*count_it, &count) && def->stack_max >= 1 &&
        count > def->stack_max) {
        notes.push_back(strf("[save] %s: %d unidades de '%s' recortadas a %d", {context, count, id, def->stack_max}));
        *count_it = def->stack_max;
    }
    auto up_it = data.find("upgrade");
    int64_t upgrade = 0;
    // Mirrors the reader's rule that only equippable items are forged: losing the forge level here
    // keeps the item itself.
    if (up_it != data.end() && !def->is_equippable() && DictReader::to_int64(*up_it, &upgrade) && upgrade > 0) {
        notes.push_back(strf("[save] %s: '%s' ya no se forja: pierde el +%d", {context, id, upgrade}));
        data.erase("upgrade");
    }
    auto q_it = data.find("qualities");
    // Same idea for qualities, which the reader accepts on gear alone. An empty list passes there,
    // so it is left alone.
    if (q_it != data.end() && q_it->is_array() && !q_it->empty() && !def->is_gear()) {
        notes.push_back(strf("[save] %s: '%s' ya no es equipo: pierde sus cualidades", {context, id}));
        data.erase("qualities");
    }
    up_it = data.find("upgrade");  // erasing moved the keys
    if (max_upgrade >= 0 && up_it != data.end() && DictReader::to_int64(*up_it, &upgrade) && upgrade > max_upgrade) {
        notes.push_back(strf("[save] %s: '%s' +%d bajado a +%d", {context, id, upgrade, max_upgrade}));
        // An item at +12 under a cap of 10 becomes +10. Under a cap of 0 the key goes away,
        // matching to_dict, which never writes an upgrade of 0.
        if (max_upgrade > 0) {
            *up_it = max_upgrade;
        } else {
            data.erase("upgrade");
        }
    }
    return true;
}

}  // namespace virla
