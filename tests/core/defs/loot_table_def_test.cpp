/*
 * Checks how a loot table record is read from JSON: a good record gives a table and no messages, a
 * bad one gives null and the full list of what is wrong. Most cases start from one valid record,
 * change it with a small JSON patch and hand the result to from_dict together with an empty error
 * list. The expected texts are compared whole and in order, so wording, context prefix and
 * sequence are all part of what is pinned here. A fixture file covers complete records next to
 * these patched ones.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/json_fixtures.h"
#include "core/defs/loot_table_def.h"

using namespace virla;

namespace {

// A valid table; each case patches it.
const char* BASE = R"({"id": "zorro", "gold": {"chance": 0.5, "min": 1, "max": 4, "per_level": 1},
    "item_chance": 0.2, "rarity_weights": {"common": 60, "magic": 30, "rare": 10},
    "item_pool": ["espada", "gorro"]})";

// The base with a patch applied.
Json table_json(const char* patch) {
    // BASE is parsed again on each call, so what one patch changes cannot leak into the next case.
    Json j = Json::parse(BASE);
    // The patch merges nested objects: {"gold": {"per_level": "<del>"}} removes that one key and
    // leaves min and max alone. Lists are replaced whole, and null stays as a real null value
    // instead of deleting the key, which the null cases below depend on.
    virla::test_support::apply_patch(j, Json::parse(patch));
    return j;
}

// Reads a patched record that must be accepted. It returns a value, so it cannot use the ASSERT
// macros, which need a void function; after a failure the caller may still receive null and has to
// check before dereferencing.
std::shared_ptr<LootTableDef> read_ok(const char* patch) {
    ErrorList errors;
    auto t = LootTableDef::from_dict(table_json(patch), errors);
    EXPECT_TRUE(errors.empty()) << patch << "\n" << (errors.empty() ? "" : errors[0]);
    EXPECT_NE(t, nullptr) << patch;
    return t;
}


}  // namespace

TEST(LootTableDef, FixtureReadsWithoutMessages) {
    const Json list = virla::test_support::record_fixture("loot_tables.json");
    ASSERT_TRUE(list.is_array());
    // One error list spans the whole loop and is checked after it; the null check inside the loop
    // names the record that failed.
    ErrorList errors;
    std::vector<std::shared_ptr<LootTableDef>> tables;
    for (const auto& entry : list) {
        auto t = LootTableDef::from_dict(entry, errors);
        // Stops here on null, because the pointers stored below are dereferenced without another
        // check.
        ASSERT_NE(t, nullptr) << entry.dump();
        tables.push_back(t);
    }
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    // Guards the fixed indexes 0 to 2 used below. The records are picked by position, so
    // reordering the fixture breaks the checks that follow.
    ASSERT_EQ(tables.size(), 3u);

    const LootTableDef& crawler = *tables[0];
    EXPECT_DOUBLE_EQ(crawler.gold_chance, 0.6);
    EXPECT_EQ(crawler.gold_min, 2);
    EXPECT_EQ(crawler.gold_max, 6);
    EXPECT_EQ(crawler.gold_per_level, 1);
    EXPECT_DOUBLE_EQ(crawler.item_chance, 0.15);
    EXPECT_EQ(crawler.item_pool, (std::vector<std::string>{"espada_corta", "gorro_cuero"}));
    EXPECT_EQ(crawler.technique_drops, (std::vector<LootDrop>{{"libro_lluvia_helada", 0.02}}));
    // Drop lists keep the file's order: it decides which entry drops.
    EXPECT_EQ(crawler.jewel_drops, (std::vector<LootDrop>{{"joya_1", 0.05}, {"joya_2", 0.01}}));
    EXPECT_TRUE(crawler.companion_drops.empty());
    EXPECT_EQ(crawler.item_rolls, 1);
    EXPECT_EQ(crawler.min_rarity, "common");

    const LootTableDef& boss = *tables[1];
    EXPECT_EQ(boss.item_rolls, 3);
    EXPECT_EQ(boss.min_rarity, "magic");
    EXPECT_DOUBLE_EQ(boss.rarity_weights.at("legendary"), 10.0);
    // 0.5 + 0.5 is exactly 1, the highest sum a drop list may have.
    EXPECT_EQ(boss.companion_drops, (std::vector<LootDrop>{{"buho", 0.5}, {"zorrito", 0.5}}));

    // An empty pool that reads without messages implies an item_chance of 0 in this record.
    EXPECT_TRUE(tables[2]->item_pool.empty());
}

TEST(LootTableDef, Defaults) {
    // A table built without from_dict has no weights at all, so at() on a rarity would throw
    // there, unlike on a table that was read.
    const LootTableDef empty;
    EXPECT_EQ(empty.item_rolls, 1);
    EXPECT_EQ(empty.min_rarity, "common");
    EXPECT_TRUE(empty.rarity_weights.empty());

    auto t = read_ok("{}");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->item_rolls, 1);
    EXPECT_EQ(t->min_rarity, "common");
    EXPECT_TRUE(t->technique_drops.empty());
    // The weights always hold all four rarities; a left-out legendary weighs 0.
    const std::map<std::string, double> want{{"common", 60.0}, {"magic", 30.0}, {"rare", 10.0}, {"legendary", 0.0}};
    // Comparing the whole map also catches a surplus key, which four separate lookups would miss.
    EXPECT_EQ(t->rarity_weights, want);
}

TEST(LootTableDef, AcceptedEdges) {
    // Values that sit right on a limit: chances of 0 and 1, min equal to max, a drop list adding
    // up to 1, and weights where a single rarity is above 0. With min_rarity "rare" and weights 1,
    // 0, 1, the rare weight alone satisfies the rule that something from that rarity upwards can
    // be picked.
    const char* accepted[] = {
        R"({"rarity_weights": {"common": 1, "magic": 0, "rare": 0}})",
        R"({"rarity_weights": {"common": 0, "magic": 0, "rare": 0, "legendary": 0.5}})",
        R"({"item_chance": 0, "item_pool": []})",
        R"({"item_chance": 1})",
        R"({"technique_drops": [{"item": "a", "chance": 0.5}, {"item": "b", "chance": 0.5}]})",
        R"({"jewel_drops": [{"item": "a", "chance": 1}], "companion_drops": []})",
        R"({"gold": {"chance": 0, "min": 3, "max": 3, "per_level": 0}})",
        R"({"gold": {"chance": 1, "min": 0, "max": 0, "per_level": 0}})",
        R"({"min_rarity": "rare", "rarity_weights": {"common": 1, "magic": 0, "rare": 1}})",
        R"({"min_rarity": "legendary", "rarity_weights": {"common": 1, "magic": 0, "rare": 0, "legendary": 2}})",
        R"({"min_rarity": "common", "item_rolls": 1})",
        R"({"item_rolls": 4})",
    };
    for (const char* patch : accepted) read_ok(patch);
}

TEST(LootTableDef, Messages) {
    // A patch for the base and the complete list of messages it must cause, in order.
    struct Case {
        const char* patch;
        std::vector<std::string> messages;
    };
    // Prefixes say where the fault lies: the table itself, or a block inside it, whose name
    // follows the quoted id.
    const std::string C = "loot_table 'zorro': ";
    const std::string G = "loot_table 'zorro'.gold: ";
    const std::string W = "loot_table 'zorro'.rarity_weights: ";
    // Reading goes on after a fault, so one record can yield several messages, with unknown keys
    // first in their block. A faulty chance still counts towards its list's sum: in
    // companion_drops 0.1 and the out-of-range 2 give 2.1, while the entry that is no object adds
    // nothing. The sum 0.1 + 0.2 + 0.9 must print as 1.2, without binary rounding noise. With
    // min_rarity "rare" and a rare weight of 0, the total is still 90, but nothing from rare
    // upwards can be picked.
    const Case cases[] = {
        {R"({"name": "x"})", {C + "campo desconocido 'name'"}},
        // Gold.
        {R"({"gold": {"chance": 1, "min": 5, "max": 3, "per_level": 0}})", {G + "min no puede ser mayor que max"}},
        {R"({"gold": {"chance": 1.5, "min": -1, "max": 2.5, "per_level": 0, "bonus": 1}})",
         {G + "campo desconocido 'bonus'", G + "'chance' tiene que estar entre 0.0 y 1.0 (vale 1.5)",
          G + "'min' tiene que ser >= 0 (vale -1)", G + "'max' tiene que ser un número entero"}},
        {R"({"gold": {"per_level": "<del>"}})", {G + "falta el campo 'per_level'"}},
        {R"({"gold": "<del>"})", {C + "falta el campo 'gold'"}},
        {R"({"gold": 5})", {C + "'gold' tiene que ser un objeto"}},
        {R"({"item_chance": 1.2})", {C + "'item_chance' tiene que estar entre 0.0 y 1.0 (vale 1.2)"}},
        // Weights.
        {R"({"rarity_weights": {"rare": "<del>"}})", {W + "falta el campo 'rare'"}},
        {R"({"rarity_weights": {"common": 0, "magic": 0, "rare": 0}})",
         {W + "la suma de los pesos tiene que ser mayor que 0"}},
        {R"({"rarity_weights": {"common": -1, "epic": 3}})",
         {W + "campo desconocido 'epic'", W + "'common' tiene que estar entre 0.0 y inf (vale -1.0)"}},
        {R"({"rarity_weights": {"legendary": null}})", {W + "'legendary' no puede ser null"}},
        // A missing block is reported once.
        {R"({"rarity_weights": "<del>"})", {C + "falta el campo 'rarity_weights'"}},
        // The pool may be empty only when no item drops.
        {R"({"item_pool": []})", {C + "'item_pool' no puede estar vacía"}},
        {R"({"item_chance": 0, "item_pool": "<del>"})", {C + "falta el campo 'item_pool'"}},
        {R"({"item_pool": ["espada", ""]})", {C + "'item_pool' tiene que ser una lista de textos no vacíos"}},
        // Drop lists.
        {R"({"technique_drops": [{"item": "a", "chance": 0.6}, {"item": "b", "chance": 0.5}]})",
         {C + "las chances de technique_drops suman 1.1: no pueden pasar de 1"}},
        {R"({"jewel_drops": [{"item": "a", "chance": 0.1}, {"item": "b", "chance": 0.2}, {"item": "c", "chance": 0.9}]})",
         {C + "las chances de jewel_drops suman 1.2: no pueden pasar de 1"}},
        {R"({"jewel_drops": [{"item": "a", "chance": 0}]})",
         {"loot_table 'zorro'.jewel_drops[0]: 'chance' tiene que ser mayor que 0"}},
        {R"({"companion_drops": [{"item": "a", "chance": 0.1}, "b", {"item": "", "chance": 2, "rarity": 1}]})",
         {C + "companion_drops[1] tiene que ser un objeto",
          "loot_table 'zorro'.companion_drops[2]: campo desconocido 'rarity'",
          "loot_table 'zorro'.companion_drops[2]: 'item' no puede estar vacío",
          "loot_table 'zorro'.companion_drops[2]: 'chance' tiene que estar entre 0.0 y 1.0 (vale 2.0)",
          C + "las chances de companion_drops suman 2.1: no pueden pasar de 1"}},
        {R"({"technique_drops": [{"chance": 0.1}]})", {"loot_table 'zorro'.technique_drops[0]: falta el campo 'item'"}},
        {R"({"technique_drops": {"item": "a", "chance": 0.1}})", {C + "'technique_drops' tiene que ser una lista"}},
        {R"({"jewel_drops": null})", {C + "'jewel_drops' no puede ser null"}},
        // Rolls and lowest rarity.
        {R"({"item_rolls": 0})", {C + "'item_rolls' tiene que ser >= 1 (vale 0)"}},
        {R"({"item_rolls": 1.5})", {C + "'item_rolls' tiene que ser un número entero"}},
        {R"({"min_rarity": "epic"})", {C + "min_rarity 'epic' inválida (válidas: common, magic, rare, legendary)"}},
        {R"({"min_rarity": "rare", "rarity_weights": {"rare": 0}})",
         {C + "ninguna rareza desde 'rare' tiene peso en rarity_weights"}},
        {R"({"min_rarity": "legendary"})", {C + "ninguna rareza desde 'legendary' tiene peso en rarity_weights"}},
    };
    for (const auto& c : cases) {
        ErrorList errors;
        auto t = LootTableDef::from_dict(table_json(c.patch), errors);
        // A single message is enough to reject the record; no half-filled table comes back.
        EXPECT_EQ(t, nullptr) << c.patch;
        EXPECT_EQ(errors, c.messages) << c.patch;
    }
}

TEST(LootTableDef, MessagesComeInReadingOrder) {
    // One fault per step, written in the object in reverse order.
    const Json d = Json::parse(R"({
        "min_rarity": "epic", "item_rolls": 0,
        "companion_drops": [{"item": "c", "chance": 0}],
        "jewel_drops": [{"item": "j", "chance": 0}],
        "technique_drops": [{"item": "t", "chance": 0}],
        "item_pool": [], "rarity_weights": {"common": 0, "magic": 0, "rare": 0},
        "item_chance": 2, "gold": {"chance": 1, "min": 2, "max": 1, "per_level": 0},
        "id": "zorro", "extra": 1})");
    ErrorList errors;
    EXPECT_EQ(LootTableDef::from_dict(d, errors), nullptr);
    const std::string C = "loot_table 'zorro': ";
    // The sequence follows the reader's own steps, not the position of the keys in the text. The
    // item_chance of 2 is reported and does not excuse the empty pool two steps later.
    const ErrorList want = {
        C + "campo desconocido 'extra'",
        "loot_table 'zorro'.gold: min no puede ser mayor que max",
        C + "'item_chance' tiene que estar entre 0.0 y 1.0 (vale 2.0)",
        "loot_table 'zorro'.rarity_weights: la suma de los pesos tiene que ser mayor que 0",
        C + "'item_pool' no puede estar vacía",
        "loot_table 'zorro'.technique_drops[0]: 'chance' tiene que ser mayor que 0",
        "loot_table 'zorro'.jewel_drops[0]: 'chance' tiene que ser mayor que 0",
        "loot_table 'zorro'.companion_drops[0]: 'chance' tiene que ser mayor que 0",
        C + "'item_rolls' tiene que ser >= 1 (vale 0)",
        C + "min_rarity 'epic' inválida (válidas: common, magic, rare, legendary)",
    };
    EXPECT_EQ(errors, want);
}

// An id that is null or not a text cannot name the record, so '?' takes its place in the prefix.
TEST(LootTableDef, ContextWithoutUsableId) {
    for (const char* patch : {R"({"id": null})", R"({"id": 3})"}) {
        ErrorList errors;
        EXPECT_EQ(LootTableDef::from_dict(table_json(patch), errors), nullptr) << patch;
        // Without this check an empty list would pass, since the loop below would have nothing to
        // compare.
        ASSERT_FALSE(errors.empty()) << patch;
        // rfind with start position 0 can match only at the very beginning, so this is a
        // starts-with test.
        for (const auto& e : errors) EXPECT_EQ(e.rfind("loot_table '?': ", 0), 0u) << e;
    }
}
