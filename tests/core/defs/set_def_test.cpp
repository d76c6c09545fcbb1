/*
 * Checks how SetDef reads a set of pieces with tiered bonuses and how values_for adds up the tiers
 * that a number of pieces reaches. The fixture test covers sound records, a second test covers the
 * sums, and a table patches one valid set into many faulty ones and compares every message. A set
 * comes back as null exactly when its read is expected to leave messages.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/defs/set_def.h"
#include "core/util/json.h"

using namespace virla;

namespace {

// The file is a bare list of sets, so the caller picks records by index. A file that can't be
// opened gives empty text, and the parse fails on it.
Json load_sets() {
    std::ifstream in(std::string(VIRLA_FIXTURES_DIR) + "/records/sets.json");
    std::stringstream ss;
    ss << in.rdbuf();
    return Json::parse(ss.str());
}

// Three pieces and one tier at 2 leave room for a valid second tier at 3, which is why the tier
// cases give their limit as 3 unless they also replace the pieces.
const char* BASE = R"({"id": "iron", "name": "Hierro", "pieces": ["a", "b", "c"],
    "bonuses": [{"pieces": 2, "values": {"armor": 10}}]})";

}  // namespace

TEST(SetDefFixture, ReadsWithoutMessages) {
    Json list = load_sets();
    ErrorList errors;
    auto iron = SetDef::from_dict(list[0], errors);
    auto pair = SetDef::from_dict(list[1], errors);
    EXPECT_EQ(errors, ErrorList{});
    ASSERT_NE(iron, nullptr);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(iron->id, "iron_guard");
    EXPECT_EQ(iron->name, "Guardia de hierro");
    EXPECT_EQ(iron->pieces, (std::vector<std::string>{"helm_t0", "chest_t0", "legs_t0"}));
    EXPECT_EQ(iron->path, "guardian");
    ASSERT_EQ(iron->bonuses.size(), 2u);
    EXPECT_EQ(iron->bonuses[1].pieces, 3);
    ASSERT_EQ(iron->bonuses[1].values.size(), 3u);
    EXPECT_EQ(iron->bonuses[1].values.begin()->first, "armor");  // file order
    // "path" is optional. Left out, it reads as an empty string, while a written empty string is
    // refused.
    EXPECT_EQ(pair->path, "");
    EXPECT_EQ(pair->text_field("name"), &pair->name);
    EXPECT_EQ(pair->text_field("title"), nullptr);
}

// Tiers add up instead of replacing each other. With armor 10 at two pieces and armor 5 plus str 2
// at three, a count of 3 gives armor 10 + 5 = 15 and str 2.
TEST(SetDef, ValuesForAddsEveryReachedTier) {
    ErrorList errors;
    auto set = SetDef::from_dict(Json::parse(R"({"id": "s", "name": "S", "pieces": ["a", "b", "c"],
        "bonuses": [{"pieces": 2, "values": {"armor": 10}}, {"pieces": 3, "values": {"armor": 5, "str": 2}}]})"),
                                 errors);
    ASSERT_NE(set, nullptr);
    // Below the first tier the result is an empty map, not a map of zeros.
    EXPECT_TRUE(set->values_for(0).empty());
    EXPECT_TRUE(set->values_for(1).empty());
    auto two = set->values_for(2);
    EXPECT_EQ(two.size(), 1u);
    EXPECT_EQ(two.at("armor"), 10.0);
    // 5 is more than the set has pieces and still gives the same sums as 3.
    for (int count : {3, 5}) {
        auto all = set->values_for(count);
        EXPECT_EQ(all.size(), 2u) << count;
        EXPECT_EQ(all.at("armor"), 15.0) << count;
        EXPECT_EQ(all.at("str"), 2.0) << count;
    }
}

TEST(SetDefReader, ReportsEachProblemWithItsContext) {
    struct Case { const char* what; const char* patch; std::vector<std::string> want; };
    // A tier must ask for more pieces than the tier before it and no more than the set has. For
    // tiers at 4 and 3 of three pieces, 4 passes the limit, and 3 then fails because it does not
    // exceed the refused 4. A refused piece list counts as 0 pieces, so the base tier at 2 fails
    // along with it. A tier of one piece breaks the minimum of 2 and gets that message alone.
    // Without a usable id, the set's own messages say '?' while those of its bonuses say ''.
    const Case cases[] = {
        {"accepted", "{}", {}},
        {"no id", R"({"id": null})", {"set '?': falta el campo 'id'"}},
        {"unlisted key", R"({"bonus": 1})", {"set 'iron': campo desconocido 'bonus'"}},
        {"empty path", R"({"path": ""})", {"set 'iron': 'path' no puede estar vacío"}},
        {"one piece", R"({"pieces": ["a"], "bonuses": [{"pieces": 2, "values": {"armor": 1}}]})",
         {"set 'iron': un set necesita al menos 2 piezas",
          "set 'iron' bonuses[0]: 'pieces' tiene que crecer y no pasar de 1"}},
        {"no pieces", R"({"pieces": []})",
         {"set 'iron': 'pieces' no puede estar vacía", "set 'iron' bonuses[0]: 'pieces' tiene que crecer y no pasar de 0"}},
        {"empty piece id", R"({"pieces": ["a", ""]})", {"set 'iron': 'pieces' tiene que ser una lista de textos no vacíos",
                                                        "set 'iron' bonuses[0]: 'pieces' tiene que crecer y no pasar de 0"}},
        {"no bonuses", R"({"bonuses": null})", {"set 'iron': falta el campo 'bonuses'"}},
        {"empty bonuses", R"({"bonuses": []})", {"set 'iron': 'bonuses' no puede estar vacío"}},
        {"bonuses not a list", R"({"bonuses": {}})", {"set 'iron': 'bonuses' tiene que ser una lista"}},
        {"tiers at 2 and 2", R"({"bonuses": [{"pieces": 2, "values": {"armor": 1}}, {"pieces": 2, "values": {"armor": 1}}]})",
         {"set 'iron' bonuses[1]: 'pieces' tiene que crecer y no pasar de 3"}},
        {"tiers at 2 and 4 of three pieces",
         R"({"bonuses": [{"pieces": 2, "values": {"armor": 1}}, {"pieces": 4, "values": {"armor": 1}}]})",
         {"set 'iron' bonuses[1]: 'pieces' tiene que crecer y no pasar de 3"}},
        {"tiers at 3 and 2", R"({"bonuses": [{"pieces": 3, "values": {"armor": 1}}, {"pieces": 2, "values": {"armor": 1}}]})",
         {"set 'iron' bonuses[1]: 'pieces' tiene que crecer y no pasar de 3"}},
        {"a refused tier still sets the count to beat",
         R"({"bonuses": [{"pieces": 4, "values": {"armor": 1}}, {"pieces": 3, "values": {"armor": 1}}]})",
         {"set 'iron' bonuses[0]: 'pieces' tiene que crecer y no pasar de 3",
          "set 'iron' bonuses[1]: 'pieces' tiene que crecer y no pasar de 3"}},
        {"tier of one piece", R"({"bonuses": [{"pieces": 1, "values": {"armor": 1}}]})",
         {"set 'iron' bonuses[0]: 'pieces' tiene que ser >= 2 (vale 1)"}},
        {"empty values", R"({"bonuses": [{"pieces": 2, "values": {}}]})",
         {"set 'iron' bonuses[0]: 'values' no puede estar vacío"}},
        {"values with only an unlisted key", R"({"bonuses": [{"pieces": 2, "values": {"luck": 1}}]})",
         {"set 'iron' bonuses[0].values: campo desconocido 'luck'", "set 'iron' bonuses[0]: 'values' no puede estar vacío"}},
        {"negative value", R"({"bonuses": [{"pieces": 2, "values": {"barrier": -0.5}}]})",
         {"set 'iron' bonuses[0].values: 'barrier' tiene que estar entre 0.0 y inf (vale -0.5)"}},
        {"values not an object: reported once", R"({"bonuses": [{"pieces": 2, "values": 3}]})",
         {"set 'iron' bonuses[0]: 'values' tiene que ser un objeto"}},
        {"a bonus key outside the two", R"({"bonuses": [{"pieces": 2, "values": {"armor": 1}, "name": "x"}]})",
         {"set 'iron' bonuses[0]: campo desconocido 'name'"}},
        {"a bonus that is no object is skipped", R"({"bonuses": [5, {"pieces": 2, "values": {"armor": 1}}]})",
         {"set 'iron': bonuses[0] tiene que ser un objeto"}},
        {"bonus context without a usable id", R"({"id": 4, "bonuses": [{"pieces": 2, "values": {}}]})",
         {"set '?': 'id' tiene que ser texto", "set '' bonuses[0]: 'values' no puede estar vacío"}},
    };
    for (const auto& c : cases) {
        Json d = Json::parse(BASE);
        // A merge patch removes a key whose patch value is null, which is how the rows for missing
        // fields work. Lists are replaced whole, so a row that changes "bonuses" has to write out
        // each tier it wants.
        d.merge_patch(Json::parse(c.patch));
        ErrorList errors;
        auto set = SetDef::from_dict(d, errors);
        EXPECT_EQ(errors, c.want) << c.what;
        // Ties the pointer to the messages: a row with an empty want must give a set, and a row
        // with messages must give null.
        EXPECT_EQ(set == nullptr, !c.want.empty()) << c.what;
    }
}
