/*
 * Reads an armour set and answers which bonuses a number of worn pieces gives. from_dict checks
 * the tiers against the piece list and against each other, and drops the whole set if anything was
 * reported. values_for then adds up the tiers on each call and keeps no state.
 */
#include "core/defs/set_def.h"

#include "core/defs/vocab.h"
#include "core/util/format.h"

namespace virla {

std::shared_ptr<SetDef> SetDef::from_dict(const Json& d, ErrorList& errors) {
    const size_t before = errors.size();
    DictReader r(d, DictReader::record_context("set", d), errors);
    auto set = std::make_shared<SetDef>();

    r.only_keys(KEYS);
    set->id = r.string("id");
    set->name = r.string("name");
    set->pieces = r.string_array("pieces");
    if (r.has("path")) set->path = r.string("path");
    if (set->pieces.size() == 1) r.error("un set necesita al menos 2 piezas");

    const Json& list = r.array("bonuses");
    // The type is tested first so that a missing or mistyped 'bonuses' is not also reported as
    // empty.
    if (r.get("bonuses").is_array() && list.empty()) r.error("'bonuses' no puede estar vacío");
    const int piece_count = static_cast<int>(set->pieces.size());
    int previous = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_object()) {
            r.error(strf("bonuses[%d] tiene que ser un objeto", {i}));
            continue;
        }
        DictReader b(list[i], strf("set '%s' bonuses[%d]", {set->id, i}), errors);
        b.only_keys({"pieces", "values"});
        Bonus bonus;
        bonus.pieces = b.int32("pieces", 2);
        // With 4 pieces, tiers 2 and 4 pass; a second tier of 2 fails (2 <= 2) and a tier of 5
        // fails (5 > 4).
        if (bonus.pieces <= previous || bonus.pieces > piece_count)
            b.error(strf("'pieces' tiene que crecer y no pasar de %d", {piece_count}));
        previous = bonus.pieces;

        DictReader v = b.reader("values");
        v.only_keys(VALUE_KEYS);
        if (b.get("values").is_object()) {
            for (auto it = v.data->begin(); it != v.data->end(); ++it) {
                // Unknown keys are left out here, so a tier holding nothing else also ends up
                // reported as empty.
                if (in_vocab(VALUE_KEYS, it.key())) bonus.values[it.key()] = v.number(it.key(), 0.0);
            }
            if (bonus.values.empty()) b.error("'values' no puede estar vacío");
        }
        set->bonuses.push_back(std::move(bonus));
    }

    if (errors.size() != before) return nullptr;
    return set;
}

SetDef::Values SetDef::values_for(int count) const {
    Values sum;
    for (const auto& tier : bonuses) {
        // Tiers add up rather than replace each other: with armor 10 at 2 pieces and armor 5 at 4,
        // a count of 3 gives 10 and a count of 4 gives 15.
        if (tier.pieces > count) continue;
        for (const auto& [key, value] : tier.values) sum[key] += value;
    }
    return sum;
}

std::string* SetDef::text_field(std::string_view field) {
    return field == "name" ? &name : nullptr;
}

}  // namespace virla
