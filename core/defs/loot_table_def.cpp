/*
 * Reads one loot table object into a LootTableDef, checking single fields and how they relate.
 * from_dict reads the gold, the rarity weights and the item pool, then hands each drop list that
 * is present to read_drops. The minimum rarity comes last because its check looks at the weights
 * already stored. Messages gather in the caller's error list, and the table is returned only if
 * that list did not grow.
 */
#include "core/defs/loot_table_def.h"

#include <cmath>

#include "core/defs/vocab.h"
#include "core/util/format.h"

namespace virla {

namespace {

void read_drops(const DictReader& r, const std::string& key, std::vector<LootDrop>* out) {
    const Json& list = r.array(key);
    double sum = 0.0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_object()) {
            r.error(strf("%s[%d] tiene que ser un objeto", {key, i}));
            continue;
        }
        DictReader e = r.entry(key, i, list[i]);
        e.only_keys({"item", "chance"});
        LootDrop drop;
        drop.item = e.string("item");
        drop.chance = e.number("chance", 0.0, 1.0);
        // The range passed to number() includes 0, so a zero chance needs its own refusal.
        if (drop.chance <= 0.0) e.error("'chance' tiene que ser mayor que 0");
        sum += drop.chance;
        out->push_back(std::move(drop));
    }
    // The sum is shown without the noise of float addition (0.1 + 0.2 + 0.9 reads 1.2).
    if (sum > 1.0)
        r.error(strf("las chances de %s suman %s: no pueden pasar de 1", {key, std::round(sum * 1e9) / 1e9}));
}

}  // namespace

std::shared_ptr<LootTableDef> LootTableDef::from_dict(const Json& d, ErrorList& errors) {
    const size_t before = errors.size();
    auto t = std::make_shared<LootTableDef>();
    DictReader r(d, DictReader::record_context("loot_table", d), errors);

    r.only_keys(KEYS);
    t->id = r.string("id");

    DictReader g = r.reader("gold");
    g.only_keys(GOLD_KEYS);
    t->gold_chance = g.number("chance", 0.0, 1.0);
    t->gold_min = g.integer("min", 0);
    t->gold_max = g.integer("max", 0);
    t->gold_per_level = g.integer("per_level", 0);
    if (t->gold_min > t->gold_max) g.error("min no puede ser mayor que max");

    t->item_chance = r.number("item_chance", 0.0, 1.0);

    DictReader w = r.reader("rarity_weights");
    w.only_keys(RARITIES);
    double sum = 0.0;
    for (std::string_view rarity_view : RARITIES) {
        const std::string rarity(rarity_view);
        double weight = 0.0;
        // Only the optional rarity is skipped when absent; the others are read regardless. Each
        // rarity gets a map entry either way, even at weight 0.
        if (rarity_view != OPTIONAL_RARITY || w.has(rarity)) weight = w.number(rarity, 0.0);
        t->rarity_weights[rarity] = weight;
        sum += weight;
    }
    if (sum <= 0.0) w.error("la suma de los pesos tiene que ser mayor que 0");

    // The pool may be empty only when item_chance is exactly 0; a chance of 0.25 needs something
    // to draw from.
    t->item_pool = r.string_array("item_pool", t->item_chance == 0.0);

    // Vectors are paired with DROP_LISTS by index, so reordering that array means reordering these
    // rows too.
    const std::pair<std::string_view, std::vector<LootDrop>*> lists[] = {
        {DROP_LISTS[0], &t->technique_drops},
        {DROP_LISTS[1], &t->jewel_drops},
        {DROP_LISTS[2], &t->companion_drops}};
    for (const auto& [key, out] : lists) {
        if (r.has(std::string(key))) read_drops(r, std::string(key), out);
    }

    if (r.has("item_rolls")) t->item_rolls = r.integer("item_rolls", 1);

    if (r.has("min_rarity")) {
        t->min_rarity = r.string("min_rarity");
        const int from = vocab_index(RARITIES, t->min_rarity);
        if (from < 0) {
            r.error(strf("min_rarity '%s' inválida (válidas: %s)", {t->min_rarity, vocab_text(RARITIES)}));
        } else {
            bool weighted = false;
            // Some rarity from the minimum upwards must have weight. With weights 5, 3, 0, 0 in
            // RARITIES order and a minimum at index 2, only the two zeros are looked at and the
            // table is refused.
            for (size_t i = static_cast<size_t>(from); i < RARITIES.size(); ++i)
                weighted = weighted || t->rarity_weights[std::string(RARITIES[i])] > 0.0;
            if (!weighted)
                r.error(strf("ninguna rareza desde '%s' tiene peso en rarity_weights", {t->min_rarity}));
        }
    }

    if (errors.size() != before) return nullptr;
    return t;
}

}  // namespace virla
