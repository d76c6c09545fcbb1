/*
 * Feeds quest and giver records in JSON to their from_dict readers and checks both the fields that
 * come out and the exact Spanish messages that go into an ErrorList. Most quest tests start from
 * one valid kill quest, change a single key and pass it through a small helper that pairs the
 * result with its own list. A reader returns a null pointer for a refused record, so the tests
 * look at the pointer first and then compare the messages as a whole list, which fixes their
 * wording, number and order.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/defs/quest_def.h"

using namespace virla;

namespace {

// Reads the whole file into a string before parsing. A name that can't be opened leaves that
// string empty, which is not valid JSON, so the parse fails instead of handing back an empty
// record.
Json load_fixture(const char* name) {
    std::ifstream in(std::string(VIRLA_FIXTURES_DIR) + "/records/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return Json::parse(ss.str());
}

// A valid kill quest; tests replace or drop single keys.
Json kill_quest() {
    // Holds the required keys only. With "after", "gold" and "items" left out, a test that adds
    // one of them sees the effect of that key alone.
    return Json::parse(R"({
        "id": "q", "giver": "g", "level": 2, "name": "N", "text": "T", "done_text": "D",
        "goal": {"kill": "rastrero", "count": 5},
        "reward": {"xp": 0.5}
    })");
}

// Keeps the quest next to the messages of the same call, so no test sees messages left by an
// earlier read.
struct Read {
    std::shared_ptr<QuestDef> quest;
    ErrorList errors;
};

Read read(const Json& d) {
    Read r;
    r.quest = QuestDef::from_dict(d, r.errors);
    return r;
}

}  // namespace

// The first quest of the fixture is a kill goal with gold and an item, the second a boss goal that
// depends on the first through "after". All three reads share one list, so one check covers them.
TEST(QuestDef, ReadsTheSampleFile) {
    Json file = load_fixture("quests.json");
    ErrorList errors;
    auto giver = QuestGiverDef::from_dict(file["givers"][0], errors);
    auto kill = QuestDef::from_dict(file["quests"][0], errors);
    auto boss = QuestDef::from_dict(file["quests"][1], errors);
    // The streamed part runs only when the check fails, so front() is not reached on an empty
    // list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(giver && kill && boss);

    EXPECT_EQ(giver->id, "guardia_roble");
    EXPECT_EQ(giver->name, "Roble");
    EXPECT_EQ(giver->title, "Guardia del pueblo");

    EXPECT_EQ(kill->id, "ratas_del_granero");
    EXPECT_EQ(kill->giver, "guardia_roble");
    EXPECT_EQ(kill->level, 1);
    // An empty string here means that the key was absent, since a written "" is refused in the
    // fault table.
    EXPECT_EQ(kill->after, "");
    EXPECT_EQ(kill->mob, "rastrero");
    EXPECT_EQ(kill->count, 8);
    EXPECT_FALSE(kill->boss);
    EXPECT_DOUBLE_EQ(kill->reward_xp, 0.5);
    EXPECT_EQ(kill->reward_gold, 40);
    ASSERT_EQ(kill->reward_items.size(), 1u);
    EXPECT_EQ(kill->reward_items[0], Json::parse(R"({"id": "potion_hp_sap", "count": 3})"));

    EXPECT_EQ(boss->after, "ratas_del_granero");
    EXPECT_EQ(boss->level, 4);
    EXPECT_EQ(boss->mob, "zorro");
    EXPECT_TRUE(boss->boss);
    EXPECT_EQ(boss->count, 1);
    EXPECT_DOUBLE_EQ(boss->reward_xp, 1.25);
    EXPECT_EQ(boss->reward_gold, 0);
    EXPECT_TRUE(boss->reward_items.empty());
}

TEST(QuestDef, NewRecordDefaults) {
    QuestDef q;
    EXPECT_EQ(q.level, 1);
    EXPECT_EQ(q.count, 1);
    EXPECT_FALSE(q.boss);
    EXPECT_EQ(q.reward_xp, 0.0);
    EXPECT_EQ(q.reward_gold, 0);
    EXPECT_TRUE(q.after.empty());
    EXPECT_TRUE(q.reward_items.empty());
}

// A boss goal is for one enemy: the 9 in the record is accepted without a message and dropped, and
// count stays at 1.
TEST(QuestDef, BossGoalIgnoresCount) {
    Json d = kill_quest();
    d["goal"] = Json::parse(R"({"boss": "zorro", "count": 9})");
    auto r = read(d);
    ASSERT_TRUE(r.quest) << r.errors.front();
    EXPECT_TRUE(r.quest->boss);
    EXPECT_EQ(r.quest->mob, "zorro");
    EXPECT_EQ(r.quest->count, 1);
}

TEST(QuestDef, RewardEdges) {
    Json d = kill_quest();
    // 2 is the top of the accepted xp range, written here as a whole number; 2.5 is refused in the
    // fault table.
    d["reward"] = Json::parse(R"({"xp": 2})");
    auto top = read(d);
    ASSERT_TRUE(top.quest);
    EXPECT_DOUBLE_EQ(top.quest->reward_xp, 2.0);
    EXPECT_EQ(top.quest->reward_gold, 0);

    // The lower ends: no xp, no gold and an empty item list are all valid, so a quest may give
    // nothing.
    d["reward"] = Json::parse(R"({"xp": 0, "gold": 0, "items": []})");
    auto zero = read(d);
    ASSERT_TRUE(zero.quest);
    EXPECT_TRUE(zero.quest->reward_items.empty());

    // Items keep file order.
    d["reward"] = Json::parse(R"({"xp": 1, "items": [{"id": "b", "count": 2.0}, {"count": 1, "id": "a"}]})");
    auto items = read(d);
    ASSERT_TRUE(items.quest);
    ASSERT_EQ(items.quest->reward_items.size(), 2u);
    EXPECT_EQ(items.quest->reward_items[0]["id"], "b");
    // 2.0 passes as a whole number. JSON compares 2 and 2.0 as equal, so this check does not tell
    // which of the two forms is stored.
    EXPECT_EQ(items.quest->reward_items[0]["count"], 2);
    EXPECT_EQ(items.quest->reward_items[1]["id"], "a");
}

TEST(QuestDef, RefusesFaultyQuests) {
    const std::string one_of =
        "quest 'q'.goal: va 'kill' (una especie, con 'count') o 'boss' (el jefe de una especie): uno de los dos";
    struct Case {
        const char* key;   // replaced (or dropped when value is null)
        const char* value;
        std::vector<std::string> messages;
    };
    // Each row spoils one top-level key. The goal needs exactly one of "kill" and "boss", so
    // having both and having neither give the same message. List entries are judged one by one and
    // without an index: the items row with two non-objects around a valid entry gives the same
    // line twice. One entry can also give several lines, as with its unknown key, empty id and
    // zero count.
    const Case cases[] = {
        {"goal", R"({"kill": "a", "count": 1, "boss": "b"})", {one_of}},
        {"goal", R"({"count": 3})", {one_of}},
        {"goal", R"({"kill": "a"})", {"quest 'q'.goal: falta el campo 'count'"}},
        {"goal", R"({"kill": "a", "count": 0})", {"quest 'q'.goal: 'count' tiene que ser >= 1 (vale 0)"}},
        {"goal", R"({"boss": ""})", {"quest 'q'.goal: 'boss' no puede estar vacío"}},
        {"goal", R"({"kill": "a", "count": 1, "jefe": true})", {"quest 'q'.goal: campo desconocido 'jefe'"}},
        // A missing or malformed section is reported once, by its parent.
        {"goal", nullptr, {"quest 'q': falta el campo 'goal'"}},
        {"goal", R"(["kill"])", {"quest 'q': 'goal' tiene que ser un objeto"}},
        {"reward", nullptr, {"quest 'q': falta el campo 'reward'"}},
        {"reward", R"({"xp": 2.5})", {"quest 'q'.reward: 'xp' tiene que estar entre 0.0 y 2.0 (vale 2.5)"}},
        {"reward", R"({"gold": 5})", {"quest 'q'.reward: falta el campo 'xp'"}},
        {"reward", R"({"xp": 1, "gold": -1})", {"quest 'q'.reward: 'gold' tiene que ser >= 0 (vale -1)"}},
        {"reward", R"({"xp": 1, "gold": 1.5})", {"quest 'q'.reward: 'gold' tiene que ser un número entero"}},
        {"reward", R"({"xp": 1, "items": [{"id": "potion_hp_sap"}]})",
         {"quest 'q'.reward.items: falta el campo 'count'"}},
        {"reward", R"({"xp": 1, "items": ["potion_hp_sap", {"id": "a", "count": 1}, 3]})",
         {"quest 'q'.reward: 'items': cada uno es un objeto {\"id\", \"count\"}",
          "quest 'q'.reward: 'items': cada uno es un objeto {\"id\", \"count\"}"}},
        {"reward", R"({"xp": 1, "items": [{"id": "", "count": 0, "extra": 1}]})",
         {"quest 'q'.reward.items: campo desconocido 'extra'", "quest 'q'.reward.items: 'id' no puede estar vacío",
          "quest 'q'.reward.items: 'count' tiene que ser >= 1 (vale 0)"}},
        {"reward", R"({"xp": 1, "items": {"id": "a"}})", {"quest 'q'.reward: 'items' tiene que ser una lista"}},
        {"after", R"("")", {"quest 'q': 'after' no puede estar vacío"}},
        {"level", "0", {"quest 'q': 'level' tiene que ser >= 1 (vale 0)"}},
        {"level", nullptr, {"quest 'q': falta el campo 'level'"}},
        {"done_text", nullptr, {"quest 'q': falta el campo 'done_text'"}},
        {"giver", R"("")", {"quest 'q': 'giver' no puede estar vacío"}},
    };
    // The base is rebuilt on each turn, so a change made by one row can't reach the next.
    for (const auto& c : cases) {
        Json d = kill_quest();
        if (c.value)
            d[c.key] = Json::parse(c.value);
        else
            d.erase(c.key);
        auto r = read(d);
        EXPECT_FALSE(r.quest) << c.key << " " << (c.value ? c.value : "-");
        // Compares the full list, so an extra message fails the row as much as a missing one.
        EXPECT_EQ(r.errors, c.messages) << c.key << " " << (c.value ? c.value : "-");
    }
}

// The reader goes on after a fault and reports all of them: unknown keys, then the quest's own
// fields, then the goal, then the reward. The missing "giver" takes its place before "level",
// where it would have been read.
TEST(QuestDef, ReadOrderOfMessages) {
    Json d = Json::parse(R"({
        "premio": 1, "id": "q", "level": "x", "after": 3, "name": "N", "text": "", "done_text": "D",
        "goal": {"kill": 4},
        "reward": {"xp": -1, "items": [{"id": "a"}]}
    })");
    auto r = read(d);
    EXPECT_FALSE(r.quest);
    const std::vector<std::string> want = {
        "quest 'q': campo desconocido 'premio'",
        "quest 'q': falta el campo 'giver'",
        "quest 'q': 'level' tiene que ser un número entero",
        "quest 'q': 'after' tiene que ser texto",
        "quest 'q': 'text' no puede estar vacío",
        "quest 'q'.goal: 'kill' tiene que ser texto",
        "quest 'q'.goal: falta el campo 'count'",
        "quest 'q'.reward: 'xp' tiene que estar entre 0.0 y 2.0 (vale -1.0)",
        "quest 'q'.reward.items: falta el campo 'count'",
    };
    EXPECT_EQ(r.errors, want);
}

// The prefix quotes the id as written, so an empty id shows up as giver ''.
TEST(QuestGiverDef, RefusesFaultyGivers) {
    struct Case {
        const char* json;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {R"({"id": "g", "name": "N"})", {"giver 'g': falta el campo 'title'"}},
        {R"({"id": "g", "name": "N", "title": "", "rol": "x"})",
         {"giver 'g': campo desconocido 'rol'", "giver 'g': 'title' no puede estar vacío"}},
        {R"({"id": "", "name": "N", "title": "T"})", {"giver '': 'id' no puede estar vacío"}},
    };
    for (const auto& c : cases) {
        ErrorList errors;
        EXPECT_FALSE(QuestGiverDef::from_dict(Json::parse(c.json), errors)) << c.json;
        EXPECT_EQ(errors, c.messages) << c.json;
    }
}

TEST(QuestDef, TextFields) {
    auto r = read(kill_quest());
    ASSERT_TRUE(r.quest);
    // Comparing addresses proves that text_field hands out the member itself and not a copy. Names
    // it does not serve give null, even "mob", which is a string field of the quest.
    EXPECT_EQ(r.quest->text_field("name"), &r.quest->name);
    EXPECT_EQ(r.quest->text_field("text"), &r.quest->text);
    EXPECT_EQ(r.quest->text_field("done_text"), &r.quest->done_text);
    EXPECT_EQ(r.quest->text_field("title"), nullptr);
    EXPECT_EQ(r.quest->text_field("mob"), nullptr);

    QuestGiverDef g;
    EXPECT_EQ(g.text_field("name"), &g.name);
    EXPECT_EQ(g.text_field("title"), &g.title);
    EXPECT_EQ(g.text_field("text"), nullptr);
}
