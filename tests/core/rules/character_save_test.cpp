/*
 * Checks how characters are written to a dictionary and read back, and how old, damaged or foreign
 * records are treated. A record is brought up to schema 12 by migrate, and from_dict then refuses
 * it with a list of errors or returns a character, logging what it had to repair. from_peer does
 * the same for another player's record, but tags its lines "[online]" and is stricter about item
 * qualities. Many tests change a few keys of the sound record from base() and compare whole lists
 * of messages, so wording, number and order of the messages are all part of what is checked.
 */
#include <gtest/gtest.h>

#include "character_fixtures.h"
#include "core/rules/character_state.h"

namespace virla {
namespace {

using cfx::LogCapture;

class CharacterSaveTest : public ::testing::Test {
protected:
    // Both members are built anew for each test, so a test may change cfg freely. read() passes
    // this same items set, which is what lets tests compare definitions by pointer.
    ProgressionConfig cfg = cfx::config();
    ItemDefs items = cfx::items();

    // A sound schema-12 dictionary to change per case.
    Json base() const {
        // Level 5 matters to the settling cases: it gives 20 attribute points and 5 talent points,
        // none of them spent here. A key removed from this record counts as missing rather than
        // optional.
        return fx::json(R"({"schema_version": 12, "name": "Mish", "appearance": "kitten_a", "eyes": "green",
            "fur": "ginger", "pattern": "tabby", "sex": "hembra", "tuft": "curl", "shape": {"ears": 0.5},
            "level": 5, "xp": 10, "gold": 100, "stats": {}, "talents": {}, "path": "", "learned_skills": [],
            "skill_bar": {}, "position": [1, 2, 3],
            "inventory": {"bag": [], "equipment": {}}, "stash": {"bag": [], "equipment": {}}})");
    }

    CharacterPtr read(const Json& d, ErrorList& errors) const {
        return CharacterState::from_dict(d, cfg, items, errors);
    }
};

TEST_F(CharacterSaveTest, RichCharacterRoundTrips) {
    auto c = CharacterState::create(cfg, "Mish");
    c->appearance = "kitten_b";
    c->eyes = "blue";
    c->fur = "grey";
    c->pattern = "spots";
    c->sex = "macho";
    c->tuft = "spike";
    c->shape["ears"] = -0.25;
    c->shape["tail"] = 1.0;
    // The level goes first because the points spent below depend on it: 11 attribute points and
    // four talent ranks.
    c->set_level(cfg, 8);
    c->xp = 42;
    c->gold = 999;
    c->spend_stat_points(cfg, "str", 8);
    c->spend_stat_points(cfg, "vit", 3);
    ASSERT_EQ(c->learn_talent(cfg, cfx::node(cfg, "blade_oath")), "");
    ASSERT_EQ(c->learn_talent(cfg, cfx::node(cfg, "blade_might")), "");
    ASSERT_EQ(c->learn_talent(cfg, cfx::node(cfg, "blade_might")), "");
    ASSERT_EQ(c->learn_talent(cfg, cfx::node(cfg, "bow_oath")), "");
    ASSERT_EQ(c->learn(cfg, items.get("tech_whirl")), "");
    ASSERT_EQ(c->assign_skill(1, nullptr, "blade", cfx::skills()), "");
    c->position = {1.5f, -2.25f, 10.0f};
    cfx::put(*c, items, 3, "potion", 7);
    auto sword = cfx::make(items, "sword", 1, "rare", 2);
    sword->qualities = {{"crit", 0.04}, {"str", 3.0}};
    c->inventory.bag[10] = sword;
    cfx::wear(*c, items, "head", "ring_helm");
    cfx::wear(*c, items, "weapon", "greatsword");
    // Cell 39 is the last of the 40, so the round trip covers the end of the stash too.
    c->stash.bag[39] = cfx::make(items, "jewel", 4, "magic");
    c->add_kill("wolf");
    c->add_kill("wolf");
    c->bosses_summoned["wolf"] = 1;
    c->goose_day = "2026-10-19";
    auto q = std::make_shared<QuestDef>();
    q->id = "q1";
    c->quests.accept(*q);
    c->quests.done.push_back("q0");

    Json d = c->to_dict();
    EXPECT_EQ(d["schema_version"], 12);
    ErrorList errors;
    auto back = read(d, errors);
    ASSERT_TRUE(back) << join(errors, "\n");
    EXPECT_TRUE(errors.empty());
    // Compares everything that was written. A field left out by to_dict would be absent on both
    // sides and pass here, which is why the loaded record is also checked field by field below.
    EXPECT_EQ(back->to_dict(), d);
    EXPECT_EQ(back->name, "Mish");
    EXPECT_EQ(back->shape, c->shape);
    EXPECT_EQ(back->talents, c->talents);
    // Nobody set the path in this test; it came from learning talents, with three ranks in blade
    // against one in bow.
    EXPECT_EQ(back->path, "blade");
    EXPECT_EQ(back->skill_bar, c->skill_bar);
    EXPECT_EQ(back->position, c->position);
    EXPECT_EQ(back->inventory.bag[10]->qualities, sword->qualities);
    EXPECT_EQ(back->inventory.bag[10]->upgrade, 2);
    EXPECT_EQ(back->stash.bag[39]->count, 4);
    EXPECT_EQ(back->kills, c->kills);
    EXPECT_EQ(back->quests, c->quests);
    // The dictionary holds only the id of a learned technique, so reading has to find the item
    // that teaches it again.
    EXPECT_EQ(back->technique_item("blade_whirl"), items.get("tech_whirl"));
    // The written dictionary shares nothing with the record.
    d["stats"]["str"] = 1;
    EXPECT_EQ(c->stats["str"], 8);
}

TEST_F(CharacterSaveTest, NewCharacterLeavesOptionalKeysOut) {
    Json d = CharacterState::create(cfg, "Nube")->to_dict();
    for (const char* key : {"kills", "bosses_summoned", "goose_day", "quests"}) EXPECT_FALSE(d.contains(key)) << key;
    // The record in base() has twenty keys as well. A new key that is written for every fresh
    // character changes this count.
    EXPECT_EQ(d.size(), 20u);
    ErrorList errors;
    EXPECT_TRUE(read(d, errors));
    EXPECT_TRUE(errors.empty()) << join(errors, "\n");
}

TEST_F(CharacterSaveTest, SchemaVersionGate) {
    struct Case {
        Json version;
        std::string message;  // "" when accepted
    };
    // A whole number written as 12.0 counts as an integer, while the text "12" and 12.5 don't.
    // Zero and negative versions are invalid, and 13 is refused as newer, because there is no way
    // to bring a record down to 12.
    const std::vector<Case> cases = {
        {12, ""},
        {12.0, ""},
        {"12", "save: falta 'schema_version' o no es un entero"},
        {12.5, "save: falta 'schema_version' o no es un entero"},
        {0, "save: schema_version 0 inválida"},
        {-3, "save: schema_version -3 inválida"},
        {13, "save: schema_version 13 es más nueva que la que entiende el juego (12)"},
    };
    for (const Case& k : cases) {
        Json d = base();
        d["schema_version"] = k.version;
        ErrorList errors;
        auto c = read(d, errors);
        if (k.message.empty()) {
            EXPECT_TRUE(c) << k.version << ": " << join(errors, "\n");
        } else {
            EXPECT_FALSE(c) << k.version;
            // The whole list is compared: a refused version must be the one message, with no
            // complaints about the fields after it.
            EXPECT_EQ(errors, ErrorList{k.message}) << k.version;
        }
    }
    Json d = base();
    d.erase("schema_version");
    ErrorList errors;
    Json out = CharacterState::migrate(d, errors);
    EXPECT_EQ(errors, ErrorList{"save: falta 'schema_version' o no es un entero"});
    // Without a version no step can be chosen, so migrate reports the error and hands the record
    // back unchanged.
    EXPECT_EQ(out, d);
}

TEST_F(CharacterSaveTest, MigrateLeavesInputAndReachesTwelve) {
    Json d = base();
    d["schema_version"] = 9;
    // Kept for comparison: migrate has to return a new record and leave its argument at version 9.
    const Json before = d;
    ErrorList errors;
    Json m = CharacterState::migrate(d, errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(d, before);
    EXPECT_EQ(m["schema_version"], 12);
    // Migrating again changes nothing.
    EXPECT_EQ(CharacterState::migrate(m, errors), m);
}

TEST_F(CharacterSaveTest, SchemaOneReadsAsFreshPointsWithRenamedGear) {
    // Mixes keys that schema 12 doesn't know, such as "hair" and "tree_points", with attributes,
    // talents and items that no longer fit. The 99 attribute points at level 6 would be far too
    // many if they were still there after the migration.
    Json d = fx::json(R"({"schema_version": 1, "name": "Viejo", "appearance": "kitten_a", "hair": "long",
        "hair_color": "red", "skin": "pale", "eyes": "old", "level": 6, "xp": 5, "gold": 40,
        "unspent_talent_points": 3, "tree_points": {"blade": 2},
        "stats": {"str": 99}, "talents": {"blade": {"whatever": 9}}, "path": "blade",
        "position": [0, 0, 0],
        "inventory": {"bag": [{"id": "cape_t1_forest", "rarity": "common", "count": 1, "index": 0},
                              {"id": "spirit_tails_red", "rarity": "common", "count": 1, "index": 1}],
                      "equipment": {"tails": {"id": "spirit_tails_red", "rarity": "rare", "count": 1}}},
        "stash": {"bag": [{"id": "nonsense", "rarity": "common", "count": 1, "index": 0}]}})");
    LogCapture logs;
    ErrorList errors;
    auto c = read(d, errors);
    ASSERT_TRUE(c) << join(errors, "\n");
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(c->eyes, "");
    EXPECT_EQ(c->fur, "");
    EXPECT_TRUE(c->shape.empty());
    EXPECT_TRUE(c->stats.empty());
    EXPECT_TRUE(c->talents.empty());
    EXPECT_EQ(c->path, "");
    EXPECT_TRUE(c->learned_skills.empty());
    ASSERT_TRUE(c->inventory.bag[0]);
    // Cell 0 keeps its place under the new id, while the tails disappear both from cell 1 and from
    // the slot they were worn in.
    EXPECT_EQ(c->inventory.bag[0]->id(), "cape_t0_traveler");
    EXPECT_FALSE(c->inventory.bag[1]);
    EXPECT_TRUE(c->inventory.equipped.empty());
    EXPECT_EQ(c->stash.free_slots(), Inventory::SIZE);  // the old stash is replaced
    // Silence is part of the check. The surplus attributes and the unknown "nonsense" would be
    // reported if they reached the repairs, so the migration must have taken them out before.
    EXPECT_TRUE(logs.lines.empty()) << join(logs.lines, "\n");
}

TEST_F(CharacterSaveTest, ShapeChangingStepsFromEachSchema) {
    // Each later schema that changes shape, and what it resets.
    struct Case {
        int version;
        std::vector<std::string> reset;  // keys that come out empty
    };
    // Each row names keys to look at for that starting version, not everything the migration
    // changes from there.
    const std::vector<Case> cases = {
        {2, {"eyes", "fur", "stats", "skill_bar"}},
        {3, {"fur", "pattern", "sex", "tuft", "shape", "stats", "learned_skills"}},
        {4, {"stats", "talents", "path", "learned_skills", "skill_bar"}},
        {5, {"learned_skills", "skill_bar"}},
    };
    for (const Case& k : cases) {
        Json d = base();
        d["schema_version"] = k.version;
        d["stats"] = Json{{"str", 1}};
        d["learned_skills"] = Json::array({"blade_whirl"});
        d["skill_bar"] = Json{{"blade", Json::array({"", "", "blade_whirl", "", ""})}};
        d["unspent_talent_points"] = 4;
        ErrorList errors;
        Json m = CharacterState::migrate(d, errors);
        ASSERT_TRUE(errors.empty());
        for (const std::string& key : k.reset) {
            // A cleared text is "", but empty() is false for a JSON string, so both forms have to
            // be tested. A key that is absent reads as null here, which also counts as empty.
            EXPECT_TRUE(m[key] == "" || m[key].empty()) << k.version << " " << key << " " << m[key].dump();
        }
        // Starting from 4 or earlier, the old count of unspent points is taken out; a record that
        // begins at 5 still carries the stray key afterwards.
        EXPECT_EQ(m.contains("unspent_talent_points"), k.version > 4) << k.version;
        EXPECT_EQ(m["name"], "Mish");
    }
}

TEST_F(CharacterSaveTest, SchemaSevenRefundsAllButTheOaths) {
    Json d = base();
    d["schema_version"] = 7;
    // Four ranks, of which the oath stays, so the log has to speak of 1 + 3 - 1 = 3 points given
    // back.
    d["talents"] = Json{{"blade", {{"blade_oath", 1}, {"blade_might", 3}}}};
    d["path"] = "blade";
    LogCapture logs;
    ErrorList errors;
    auto c = read(d, errors);
    ASSERT_TRUE(c) << join(errors, "\n");
    EXPECT_EQ(c->talents, (TalentRanks{{"blade", {{"blade_oath", 1}}}}));
    EXPECT_EQ(c->path, "blade");
    EXPECT_TRUE(logs.has("[save] Mish: el árbol T ahora tiene dos caminos por virla; se devuelven 3 puntos de "
                         "talento (los juramentos quedan)"));

    // A rank that is not a number is dropped without counting; nothing to refund, nothing logged.
    d["talents"] = Json{{"blade", {{"blade_oath", 1}, {"blade_might", "x"}}}};
    // from_dict would refuse a record without a name, but migrate on its own has to cope with one.
    d.erase("name");
    errors.clear();
    Json m = CharacterState::migrate(d, errors);
    EXPECT_EQ(m["talents"], (Json{{"blade", {{"blade_oath", 1}}}}));
    // The one line is the refund logged by the read above; the second migration adds none.
    EXPECT_EQ(logs.lines.size(), 1u);
}

TEST_F(CharacterSaveTest, SchemaSevenRefundOfHugeRanksHoldsAtTheTop) {
    Json d = base();
    d["schema_version"] = 7;
    // The two ranks add up to 1.8e19, above the 64-bit top of about 9.22e18. The sum has to stop
    // at that top instead of wrapping to a negative number, and the logged refund shows it.
    d["talents"] = Json{{"blade", {{"blade_oath", 1}, {"a", 9e18}, {"b", 9e18}}}};
    LogCapture logs;
    ErrorList errors;
    CharacterState::migrate(d, errors);
    EXPECT_TRUE(logs.has("[save] Mish: el árbol T ahora tiene dos caminos por virla; se devuelven "
                         "9223372036854775807 puntos de talento (los juramentos quedan)"))
        << join(logs.lines, "\n");
}

TEST_F(CharacterSaveTest, SchemaElevenGivesTheCapeOfTheChest) {
    Json d = base();
    d["schema_version"] = 11;
    // Cells 0 and 1 are taken, so the cape that goes with "chest_t3_falcon" is expected in cell 2.
    d["inventory"] = fx::json(R"({"bag": [{"id": "potion", "rarity": "common", "count": 1, "index": 0},
                                          {"id": "potion", "rarity": "common", "count": 1, "index": 1}],
        "equipment": {"chest": {"id": "chest_t3_falcon", "rarity": "rare", "count": 1, "upgrade": 2}}})");
    ErrorList errors;
    auto c = read(d, errors);
    ASSERT_TRUE(c) << join(errors, "\n");
    ASSERT_TRUE(c->inventory.bag[2]);
    EXPECT_EQ(c->inventory.bag[2]->id(), "cape_t3_falcon");
    // The cape takes the rarity of the chest but not its +2, and the chest itself stays worn.
    EXPECT_EQ(c->inventory.bag[2]->rarity, "rare");
    EXPECT_EQ(c->inventory.bag[2]->count, 1);
    EXPECT_EQ(c->inventory.bag[2]->upgrade, 0);
    EXPECT_EQ(c->inventory.equipped_item("chest")->id(), "chest_t3_falcon");

    // The lowest free cell, not the one after the last.
    d["inventory"]["bag"][1]["index"] = 3;
    errors.clear();
    c = read(d, errors);
    ASSERT_TRUE(c) << join(errors, "\n");
    // Cells 0 and 3 are taken now, so the gap at 1 is used.
    ASSERT_TRUE(c->inventory.bag[1]);
    EXPECT_EQ(c->inventory.bag[1]->id(), "cape_t3_falcon");

    // A full bag gets nothing.
    Json bag = Json::array();
    for (int i = 0; i < 40; ++i) bag.push_back({{"id", "potion"}, {"rarity", "common"}, {"count", 1}, {"index", i}});
    d["inventory"]["bag"] = bag;
    errors.clear();
    Json m = CharacterState::migrate(d, errors);
    // With all 40 cells filled the list keeps its length: the cape is left out and no potion is
    // pushed aside for it.
    EXPECT_EQ(m["inventory"]["bag"].size(), 40u);
}

TEST_F(CharacterSaveTest, RemovedAndRenamedItemsAtEveryVersion) {
    Json d = base();
    d["hair"] = "x";
    d["skin"] = "y";
    // The record is already at schema 12, yet the renaming and the removal still apply, and they
    // reach the stash as well as the inventory.
    d["stash"] = fx::json(R"({"bag": [{"id": "cape_t1_forest", "rarity": "magic", "count": 1, "index": 4},
                                      {"id": "spirit_tails_blue", "rarity": "common", "count": 1, "index": 5}],
                              "equipment": {}})");
    // The "tails" slot goes even though the item in it exists, so what is dropped here is the slot
    // and not just an old id.
    d["inventory"]["equipment"] = fx::json(R"({"tails": {"id": "cape_t0_traveler", "rarity": "common", "count": 1}})");
    LogCapture logs;
    ErrorList errors;
    auto c = read(d, errors);
    ASSERT_TRUE(c) << join(errors, "\n");
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(c->stash.bag[4]->id(), "cape_t0_traveler");
    EXPECT_EQ(c->stash.bag[4]->rarity, "magic");
    EXPECT_FALSE(c->stash.bag[5]);
    EXPECT_TRUE(c->inventory.equipped.empty());
    EXPECT_TRUE(logs.lines.empty()) << join(logs.lines, "\n");
    // A field the reader doesn't know is an error, so these two leftovers have to be gone before
    // the fields are checked, also at the current version.
    Json m = CharacterState::migrate(d, errors);
    EXPECT_FALSE(m.contains("hair"));
    EXPECT_FALSE(m.contains("skin"));
}

TEST_F(CharacterSaveTest, SkillBarForms) {
    struct Case {
        Json bar;
        std::vector<std::string> stored;  // empty when refused
    };
    // A bar has five places, for keys 1 to 5. Two ids are put on keys 3 and 4, a list of four gets
    // an empty fifth place, and five are kept as they are. Three ids match none of these forms,
    // and a list with a number in it or a bare text is refused too.
    const std::vector<Case> cases = {
        {Json::array({"blade_whirl", "blade_cleave"}), {"", "", "blade_whirl", "blade_cleave", ""}},
        {Json::array({"-", "", "blade_whirl", ""}), {"-", "", "blade_whirl", "", ""}},
        {Json::array({"", "", "", "", "blade_cleave"}), {"", "", "", "", "blade_cleave"}},
        {Json::array({"a", "b", "c"}), {}},
        {Json::array({"blade_whirl", 3}), {}},
        {Json("blade_whirl"), {}},
    };
    for (const Case& k : cases) {
        Json d = base();
        // Both techniques have to be known here, since settling clears bar places whose skill the
        // character doesn't have.
        d["learned_skills"] = Json::array({"blade_whirl", "blade_cleave"});
        d["skill_bar"] = Json{{"blade", k.bar}};
        ErrorList errors;
        auto c = read(d, errors);
        if (k.stored.empty()) {
            EXPECT_FALSE(c) << k.bar;
            EXPECT_EQ(errors, ErrorList{"save.skill_bar: 'blade' tiene que ser [id de la tecla 1, de la 2, … y de la 5] "
                                        "(vacío = libre)"})
                << k.bar;
        } else {
            ASSERT_TRUE(c) << k.bar << join(errors, "\n");
            EXPECT_EQ(c->skill_bar["blade"], k.stored) << k.bar;
        }
    }
}

TEST_F(CharacterSaveTest, EveryProblemInOneRead) {
    Json d = base();
    d["level"] = 0;
    d["gold"] = -5;
    d["stats"] = Json{{"luck", 2}, {"str", -1}};
    // Two different problems: "sword" is no tree at all, while "blade_oath" is a proper node with
    // a rank below 1.
    d["talents"] = Json{{"sword", {}}, {"blade", {{"blade_oath", 0}}}};
    d["path"] = "spear";
    // The empty id and the number together give one message about the list, not one for each
    // entry.
    d["learned_skills"] = Json::array({"ok", "", 3});
    d["position"] = Json::array({1, 2});
    d["inventory"] = "nada";
    d.erase("stash");
    d["extra"] = true;
    // Shape values are decimals, so the whole number 2 is reported as 2.0.
    d["shape"]["ears"] = 2;
    d["kills"] = Json{{"wolf", -1}};
    d["quests"] = Json{{"active", {{"q1", -1}}}, {"later", 1}};
    ErrorList errors;
    EXPECT_FALSE(read(d, errors));
    // One read collects the lot instead of stopping at the first problem. The order is that of the
    // reader, not of the changes above: the unknown field "extra" comes first, although it was
    // added late, and the quests come last.
    const ErrorList expected = {
        "save: campo desconocido 'extra'",
        "save.shape: 'ears' tiene que estar entre -1.0 y 1.0 (vale 2.0)",
        "save: 'level' tiene que ser >= 1 (vale 0)",
        "save: 'gold' tiene que ser >= 0 (vale -5)",
        "save.stats: atributo 'luck' inválido (válidos: str, agi, ene, vit, def)",
        "save.stats: 'str' tiene que ser >= 0 (vale -1)",
        "save.talents: árbol 'sword' inválido (válidos: blade, bow, staff, axe)",
        "save.talents.blade: 'blade_oath' tiene que ser >= 1 (vale 0)",
        "save: 'path' 'spear' inválido (válidos: blade, bow, staff, axe)",
        "save: 'learned_skills' tiene que ser una lista de ids de habilidades",
        "save: 'position' tiene que ser [x, y, z]",
        "save: falta el objeto 'inventory'",
        "save: falta el objeto 'stash'",
        "save.kills: 'wolf' tiene que ser >= 0 (vale -1)",
        "save.quests: campo desconocido 'later'",
        "save.quests.active: 'q1' tiene que ser >= 0 (vale -1)",
    };
    EXPECT_EQ(errors, expected);
}

TEST_F(CharacterSaveTest, MissingKeysAndBadPosition) {
    Json d = base();
    d.erase("name");
    d.erase("talents");
    // A text gives two messages, that it is no list and that it isn't [x, y, z]; the short list
    // [1, 2] in the test above gives just the second.
    d["position"] = "aquí";
    ErrorList errors;
    EXPECT_FALSE(read(d, errors));
    const ErrorList expected = {
        "save: falta el campo 'name'",
        "save: falta el campo 'talents'",
        "save: 'position' tiene que ser una lista",
        "save: 'position' tiene que ser [x, y, z]",
    };
    EXPECT_EQ(errors, expected);
}

TEST_F(CharacterSaveTest, PositionsBeyondAFloatOrNullAreRepaired) {
    // A float ends near 3.4e38, so 1e39 can't be held as a finite coordinate. The null stands for
    // the same trouble, as JSON has no way to write a number that isn't finite.
    for (const Json& pos : {Json::array({1e39, 2.0, 3.0}), Json::array({1.0, nullptr, 3.0})}) {
        Json d = base();
        d["position"] = pos;
        LogCapture logs;
        ErrorList errors;
        auto c = read(d, errors);
        ASSERT_TRUE(c) << join(errors, "\n");
        // One bad coordinate resets all three: [1, null, 3] becomes (0, 0, 0) and doesn't keep its
        // 1 and 3.
        EXPECT_EQ(c->position, (CharacterState::Position{0.0f, 0.0f, 0.0f})) << pos.dump();
        EXPECT_TRUE(logs.has("[save] Mish tenía una posición no finita: vuelve a (0, 0, 0)")) << pos.dump();
    }
}

TEST_F(CharacterSaveTest, ItemMessagesCarryTheInventoryContext) {
    Json d = base();
    d["inventory"]["bag"] = fx::json(R"([{"id": "sword", "rarity": "shiny", "count": 1, "index": 0}])");
    ErrorList errors;
    EXPECT_FALSE(read(d, errors));
    // An unknown rarity refuses the record, unlike an unknown item id, which is dropped with a
    // warning. The text starts at the inventory, without the "save" in front that other errors
    // have.
    EXPECT_EQ(errors, ErrorList{"inventory.bag[0]: rareza 'shiny' inválida"});
}

TEST_F(CharacterSaveTest, OutOfDateSavesAreRepairedNotRefused) {
    Json d = base();
    d["level"] = 40;  // above max_level 30
    d["xp"] = 77;
    // Three repairs in one bag: an id that doesn't exist, 25 potions where a cell holds 10, and an
    // upgrade of 9 that comes down to 3.
    d["inventory"]["bag"] = fx::json(R"([
        {"id": "gone_sword", "rarity": "common", "count": 1, "index": 0},
        {"id": "potion", "rarity": "common", "count": 25, "index": 1},
        {"id": "sword", "rarity": "common", "count": 1, "upgrade": 9, "index": 2}])");
    LogCapture logs;
    ErrorList errors;
    auto c = read(d, errors);
    ASSERT_TRUE(c) << join(errors, "\n");
    EXPECT_EQ(c->level, 30);
    // Progress towards the next level goes with the cut: the 77 xp are lost, not carried over to
    // level 30.
    EXPECT_EQ(c->xp, 0);
    EXPECT_FALSE(c->inventory.bag[0]);
    EXPECT_EQ(c->inventory.bag[1]->count, 10);
    EXPECT_EQ(c->inventory.bag[2]->upgrade, 3);
    EXPECT_TRUE(logs.has("[save] Mish tenía el nivel 40 y el máximo ahora es 30: queda en el 30"));
    // One line for the level and one for each of the three items.
    EXPECT_EQ(logs.lines.size(), 4u) << join(logs.lines, "\n");
    for (const auto& l : logs.lines) EXPECT_EQ(l.rfind("[save] ", 0), 0u) << l;
}

TEST_F(CharacterSaveTest, GearThatChangedInTheDataIsRepairedWithOneWarningEach) {
    Json d = base();
    d["inventory"]["bag"] = fx::json(R"([
        {"id": "potion", "rarity": "common", "count": 1, "upgrade": 2, "index": 0},
        {"id": "potion", "rarity": "common", "count": 1, "index": 2,
         "qualities": [{"key": "crit", "value": 0.02}]}])");
    // The sword itself is sound, just in the wrong slot, so it goes to the bag. Cells 0 and 2 are
    // taken, which leaves 1 as the lowest free one.
    d["inventory"]["equipment"] = fx::json(R"({"head": {"id": "sword", "rarity": "common", "count": 1}})");
    // Cell 7 is listed before cell 3. The warnings below follow the order of the list, but their
    // labels show the index of the cell.
    d["stash"]["bag"] = fx::json(R"([
        {"id": "gone_sword", "rarity": "common", "count": 1, "index": 7},
        {"id": "potion", "rarity": "common", "count": 40, "index": 3}])");
    // Unlike the misplaced sword, an item without a definition can't be moved anywhere and is
    // dropped.
    d["stash"]["equipment"] = fx::json(R"({"weapon": {"id": "gone_sword", "rarity": "common", "count": 1}})");
    LogCapture logs;
    ErrorList errors;
    auto c = read(d, errors);
    ASSERT_TRUE(c) << join(errors, "\n");
    EXPECT_EQ(c->stash.bag[3]->count, 10);
    EXPECT_FALSE(c->stash.bag[7]);
    ASSERT_TRUE(c->inventory.bag[0] && c->inventory.bag[1] && c->inventory.bag[2]);
    EXPECT_EQ(c->inventory.bag[0]->upgrade, 0);
    EXPECT_TRUE(c->inventory.bag[2]->qualities.empty());
    EXPECT_EQ(c->inventory.bag[1]->id(), "sword");  // the lowest free cell
    EXPECT_FALSE(c->inventory.equipped_item("head"));
    // Inventory before stash, and in each the bag before the equipment.
    const std::vector<std::string> expected = {
        "[save] Mish: inventory.bag[0]: 'potion' ya no se forja: pierde el +2",
        "[save] Mish: inventory.bag[2]: 'potion' ya no es equipo: pierde sus cualidades",
        "[save] Mish: inventory.equipment.head: 'sword' ya no va en esa ranura: vuelve a la bolsa",
        "[save] Mish: stash.bag[7]: el ítem 'gone_sword' ya no existe, se descarta",
        "[save] Mish: stash.bag[3]: 40 unidades de 'potion' recortadas a 10",
        "[save] Mish: stash.equipment.weapon: el ítem 'gone_sword' ya no existe, se descarta",
    };
    EXPECT_EQ(logs.lines, expected);

    // Another player's notes name their owner once, from the relabelling.
    logs.lines.clear();
    ASSERT_TRUE(CharacterState::from_peer(d, cfg, items, errors)) << join(errors, "\n");
    ASSERT_EQ(logs.lines.size(), expected.size());
    // Everything after the "[save] Mish: " prefix has to be identical, so the whole prefix is cut
    // off and replaced, not only the tag.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(logs.lines[i], "[online] Mish: " + expected[i].substr(std::string("[save] Mish: ").size()));
}

TEST_F(CharacterSaveTest, SettlingForgetsTechniquesNoItemTeaches) {
    Json d = base();
    // "tech_whirl" teaches the first technique; no item in the set teaches the second.
    d["learned_skills"] = Json::array({"blade_whirl", "blade_lost"});
    d["skill_bar"] = Json{{"blade", Json::array({"blade_spin", "-", "blade_lost", "blade_whirl", "ghost"})},
                          {"bow", Json::array({"", "", "blade_lost", "", ""})}};
    LogCapture logs;
    ErrorList errors;
    auto c = read(d, errors);
    ASSERT_TRUE(c) << join(errors, "\n");
    EXPECT_EQ(c->learned_skills, std::vector<std::string>{"blade_whirl"});
    // Places keep their position when cleared, so "blade_whirl" stays on key 4. The "-" survives,
    // and so does "blade_spin", which comes with the blade oath and not from an item.
    EXPECT_EQ(c->skill_bar["blade"], (std::vector<std::string>{"blade_spin", "-", "", "blade_whirl", ""}));
    // The bow bar held nothing but the forgotten technique, and a bar left with five empty places
    // is removed altogether.
    EXPECT_FALSE(c->skill_bar.count("bow"));
    EXPECT_TRUE(logs.has("[save] Mish sabía 'blade_lost', que ya no enseña ningún objeto: se olvida"));
    EXPECT_EQ(c->technique_item("blade_whirl"), items.get("tech_whirl"));
}

TEST_F(CharacterSaveTest, SettlingRepairsGearPointsAndVirla) {
    // Each case changes the sound record, reads it once and checks both the character and the
    // complete log. An empty warning means the repair has to happen without a line.
    struct Case {
        std::string what;
        std::function<void(Json&)> change;
        std::function<void(const CharacterState&)> check;
        std::string warning;
    };
    const std::vector<Case> cases = {
        {"shield beside a two-handed weapon",
         [](Json& d) {
             // The bow isn't marked two_handed in the item set, yet a shield beside it has to go.
             // There are no talents here either, so the shield lacks its path too; the single
             // warning expected is the one about two hands, which means that check wins.
             d["inventory"]["equipment"] = fx::json(R"({"weapon": {"id": "bow", "rarity": "common", "count": 1},
                 "offhand": {"id": "shield", "rarity": "common", "count": 1}})");
         },
         [](const CharacterState& c) {
             EXPECT_FALSE(c.inventory.equipped_item("offhand"));
             EXPECT_EQ(c.inventory.find("shield"), 0);
         },
         "[save] Mish tenía un escudo con un arma de dos manos: el escudo vuelve a la bolsa"},
        {"shield without its path",
         [](Json& d) {
             // The oath belongs to neither path. Wearing something in "offhand" takes a rank in
             // "blade_guard", shown in the warning by its name, Guardia.
             d["talents"] = Json{{"blade", {{"blade_oath", 1}}}};
             d["inventory"]["equipment"] = fx::json(R"({"offhand": {"id": "shield", "rarity": "common", "count": 1}})");
         },
         [](const CharacterState& c) { EXPECT_FALSE(c.inventory.equipped_item("offhand")); },
         "[save] Mish tenía algo en 'offhand' sin puntos en Guardia: vuelve a la bolsa"},
        {"weapon of the other path",
         [](Json& d) {
             // "blade_flurry" is a node of "blade_duel", so these ranks don't count for a sword
             // that asks for "blade_guard".
             d["talents"] = Json{{"blade", {{"blade_oath", 1}, {"blade_flurry", 1}}}};
             d["inventory"]["equipment"] =
                 fx::json(R"({"weapon": {"id": "guard_sword", "rarity": "common", "count": 1}})");
         },
         [](const CharacterState& c) { EXPECT_FALSE(c.inventory.equipped_item("weapon")); },
         "[save] Mish tenía guard_sword sin puntos en su camino: vuelve a la bolsa"},
        {"attribute points beyond the level",
         [](Json& d) { d["stats"] = Json{{"str", 15}, {"agi", 6}}; },
         [](const CharacterState& c) { EXPECT_TRUE(c.stats.empty()); },
         "[save] Mish tenía 21 puntos de atributo repartidos y el nivel 5 da 20: se devuelven"},
        {"attribute points whose sum passes the top of the range",
         [](Json& d) { d["stats"] = fx::json(R"({"agi": 1, "str": 9223372036854775807})"); },
         [](const CharacterState& c) { EXPECT_TRUE(c.stats.empty()); },
         "[save] Mish tenía 9223372036854775807 puntos de atributo repartidos y el nivel 5 da 20: se devuelven"},
        {"talent points beyond the level",
         [](Json& d) {
             // 1 + 3 + 1 + 1 = 6 ranks against the 5 points of level 5. One too many gives all of
             // them back, the oaths included, and without ranks no tree can be the path.
             d["talents"] = Json{{"blade", {{"blade_oath", 1}, {"blade_might", 3}, {"blade_flurry", 1}}},
                                 {"bow", {{"bow_oath", 1}}}};
             d["path"] = "blade";
         },
         [](const CharacterState& c) {
             EXPECT_TRUE(c.talents.empty());
             EXPECT_EQ(c.path, "");
         },
         "[save] Mish tenía 6 puntos de talento y el nivel 5 da 5: se devuelven"},
        {"virla of a tree without ranks",
         [](Json& d) {
             // "staff" has no ranks, so it can't stay as the path. Bow takes its place with three
             // ranks against one in blade.
             d["talents"] = Json{{"blade", {{"blade_oath", 1}}}, {"bow", {{"bow_oath", 1}, {"bow_keen", 2}}}};
             d["path"] = "staff";
         },
         [](const CharacterState& c) { EXPECT_EQ(c.path, "bow"); }, ""},
        {"ranks of removed or misfiled nodes",
         [](Json& d) {
             // "blade_oath" is cut from 4 to its max_rank of 1, "gone" is no node, and
             // "blade_might" is filed under the wrong tree. That empties bow, so the path moves to
             // blade.
             d["talents"] = Json{{"blade", {{"blade_oath", 4}, {"gone", 1}}}, {"bow", {{"blade_might", 1}}}};
             d["path"] = "bow";
         },
         [](const CharacterState& c) {
             EXPECT_EQ(c.talents, (TalentRanks{{"blade", {{"blade_oath", 1}}}}));
             EXPECT_EQ(c.path, "blade");
         },
         ""},
    };
    for (const Case& k : cases) {
        Json d = base();
        k.change(d);
        LogCapture logs;
        ErrorList errors;
        auto c = read(d, errors);
        ASSERT_TRUE(c) << k.what << ": " << join(errors, "\n");
        k.check(*c);
        if (k.warning.empty()) {
            EXPECT_TRUE(logs.lines.empty()) << k.what << ": " << join(logs.lines, "\n");
        } else {
            // Comparing the complete log also shows that one repair doesn't set off a second
            // message.
            EXPECT_EQ(logs.lines, std::vector<std::string>{k.warning}) << k.what;
        }
    }
}

TEST_F(CharacterSaveTest, RepairsOfAnotherPlayersCharacterAreLoggedAsTheirs) {
    Json d = base();
    d["level"] = 40;
    d["inventory"]["bag"] = fx::json(R"([{"id": "gone_sword", "rarity": "common", "count": 1, "index": 0}])");
    LogCapture logs;
    ErrorList errors;
    ASSERT_TRUE(CharacterState::from_peer(d, cfg, items, errors)) << join(errors, "\n");
    // The item line comes before the level line, although the level comes first in the record. The
    // second line has the name twice because the repair text already names the character and the
    // peer label is put in front of it.
    const std::vector<std::string> expected = {
        "[online] Mish: inventory.bag[0]: el ítem 'gone_sword' ya no existe, se descarta",
        "[online] Mish: Mish tenía el nivel 40 y el máximo ahora es 30: queda en el 30",
    };
    EXPECT_EQ(logs.lines, expected);
    // The local read afterwards is logged as a save repair again.
    logs.lines.clear();
    ASSERT_TRUE(read(d, errors));
    ASSERT_FALSE(logs.lines.empty());
    EXPECT_EQ(logs.lines[0].rfind("[save] ", 0), 0u);
}

TEST_F(CharacterSaveTest, AnotherPlayersHugeAttributesAreGivenBackToo) {
    Json d = base();
    // "str" alone is at the 64-bit top, and one more point would wrap the sum to a negative number
    // that looks like fewer than 20. The sum has to hold at the top so the surplus is noticed.
    d["stats"] = fx::json(R"({"agi": 1, "str": 9223372036854775807})");
    LogCapture logs;
    ErrorList errors;
    auto c = CharacterState::from_peer(d, cfg, items, errors);
    ASSERT_TRUE(c) << join(errors, "\n");
    EXPECT_TRUE(c->stats.empty());
    EXPECT_EQ(c->free_stat_points(cfg), c->stat_points_total(cfg));
    EXPECT_TRUE(logs.has("[online] Mish: Mish tenía 9223372036854775807 puntos de atributo repartidos y el nivel 5 "
                         "da 20: se devuelven"));
}

TEST_F(CharacterSaveTest, LongNamesAreCutToTheCreatorsLimitInCodePoints) {
    struct Case {
        std::string name, kept, warning;
    };
    // "Ñandú" is 5 code points in 7 bytes, so this name takes 23 bytes. A limit counted in bytes
    // would cut it, although it is just within the 16 allowed.
    const std::string sixteen = "ÑandúÑandúÑandúÑ";  // 16 code points, more bytes
    const std::vector<Case> cases = {
        {sixteen, sixteen, ""},
        {sixteen + "ú", sixteen, "[save] " + sixteen + " tenía un nombre de 17 letras: queda en las primeras 16"},
        {std::string(10'000'000, 'm'), std::string(16, 'm'),
         "[save] mmmmmmmmmmmmmmmm tenía un nombre de 10000000 letras: queda en las primeras 16"},
        // Bytes that are no character count one each and are shown escaped.
        {std::string(20, '\xff'), std::string(16, '\xff'), "(escaped, below)"},
    };
    // Each name is read both as an own save and as another player's, since the limit holds for
    // both.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kept.substr(0, 20));
        for (bool peer : {false, true}) {
            Json d = base();
            d["name"] = k.name;
            LogCapture logs;
            ErrorList errors;
            auto c = peer ? CharacterState::from_peer(d, cfg, items, errors) : read(d, errors);
            ASSERT_TRUE(c) << join(errors, "\n");
            EXPECT_EQ(c->name, k.kept);
            EXPECT_EQ(utf8_code_points(c->name), std::min<size_t>(utf8_code_points(k.name), CharacterState::NAME_LIMIT));
            if (k.warning.empty()) {
                EXPECT_TRUE(logs.lines.empty()) << join(logs.lines, "\n");
            } else if (k.name[0] != '\xff') {
                ASSERT_EQ(logs.lines.size(), 1u);
                // substr(7) drops the "[save] " tag, and the peer label with the already shortened
                // name takes its place.
                const std::string expected = peer ? "[online] " + utf8_escaped(k.kept) + ": " + k.warning.substr(7) : k.warning;
                EXPECT_EQ(logs.lines[0], expected);
            } else {
                ASSERT_EQ(logs.lines.size(), 1u);
                // A raw 0xff byte isn't valid UTF-8, so the log must show the escaped form, while
                // the name itself keeps the bytes. Searching for a part lets one check serve both
                // the own and the peer prefix.
                EXPECT_NE(logs.lines[0].find(utf8_escaped(k.kept) + " tenía un nombre de 20 letras"), std::string::npos);
            }
        }
    }
}

TEST_F(CharacterSaveTest, RecordsNestedBeyondTheLimitAreRefusedWithoutCopying) {
    struct Case {
        int levels;  // lists inside "shape", under the record itself
        bool too_deep;
    };
    // The record itself is one level, so SAVE_JSON_DEPTH - 1 lists inside it just fit and one more
    // is too deep. The row with 200000 would exhaust the stack if the record were walked or copied
    // with one call per level.
    for (const Case& k : {Case{SAVE_JSON_DEPTH - 1, false}, Case{SAVE_JSON_DEPTH, true}, Case{2000, true},
                          Case{200000, true}}) {
        SCOPED_TRACE(k.levels);
        // Built by the parser, which does not recurse, so the test itself stays shallow.
        JsonParseResult parsed = parse_json(R"({"schema_version": 12, "name": "Hondo", "shape": )" +
                                            std::string(k.levels, '[') + std::string(k.levels, ']') + "}");
        ASSERT_TRUE(parsed.ok);
        for (bool peer : {false, true}) {
            ErrorList errors;
            auto c = peer ? CharacterState::from_peer(parsed.value, cfg, items, errors) : read(parsed.value, errors);
            EXPECT_FALSE(c);
            // No row yields a character, because this record lacks most of its fields. What tells
            // the rows apart is the message: the nesting error comes first, and alone, when the
            // record is too deep.
            const bool refused = !errors.empty() && errors[0] == "save: anidamiento de más de 64 niveles";
            EXPECT_EQ(refused, k.too_deep) << join(errors, "\n");
            if (k.too_deep) EXPECT_EQ(errors.size(), 1u);
        }
        ErrorList errors;
        const Json m = CharacterState::migrate(parsed.value, errors);
        // Too deep a record comes back as null, unlike one without a version, which comes back as
        // it was.
        EXPECT_EQ(m.is_null(), k.too_deep);
    }
}

TEST_F(CharacterSaveTest, ForeignCharactersKeepItemBounds) {
    cfg.quality_weapon = {fx::quality("crit", 0.01, 0.05, 0.01)};
    // A rare item may have one or two qualities, so the single "crit" below is right in number and
    // only its value of 0.9 is out of range.
    cfg.quality_counts = {{"common", {0, 0}}, {"magic", {1, 1}}, {"rare", {1, 2}}, {"legendary", {2, 3}}};
    Json d = base();
    d["inventory"]["bag"] = fx::json(R"([{"id": "sword", "rarity": "rare", "count": 1, "index": 0,
        "qualities": [{"key": "crit", "value": 0.9}]}])");
    ErrorList own;
    // The player's own save keeps the odd value; the same record from another player is refused,
    // because only from_peer holds qualities to the configured 0.01 to 0.05.
    EXPECT_TRUE(CharacterState::from_dict(d, cfg, items, own)) << join(own, "\n");
    ErrorList foreign;
    EXPECT_FALSE(CharacterState::from_peer(d, cfg, items, foreign));
    EXPECT_EQ(foreign, ErrorList{"inventory.bag[0].qualities: cualidad 'crit' fuera de rango (vale 0.9)"});
}

}  // namespace
}  // namespace virla
