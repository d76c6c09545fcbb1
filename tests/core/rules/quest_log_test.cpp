/*
 * Follows a quest log through its life: offers by giver and level, acceptance, kill counting,
 * turning in, and the saved record. The log itself holds only progress by quest id and the list of
 * finished ids, so most calls take the definitions as an argument. A quest moves from available to
 * taken, to ready once its kills are reached, and to done when turned in, which in turn unlocks
 * the quests that name it in their after field.
 */
#include <gtest/gtest.h>

#include "core/defs/quest_def.h"
#include "core/rules/quest_log.h"
#include "rules_fixtures.h"

namespace virla {
namespace {

// The defaults make a quest for three wolves from "elder" with nothing required before it, so each
// test spells out only what it is about.
std::shared_ptr<QuestDef> quest(const std::string& id, int64_t level, const std::string& after = "",
                                const std::string& mob = "wolf", int64_t count = 3, bool boss = false,
                                const std::string& giver = "elder") {
    auto q = std::make_shared<QuestDef>();
    q->id = id;
    q->giver = giver;
    q->level = level;
    q->after = after;
    q->mob = mob;
    q->count = count;
    q->boss = boss;
    return q;
}

// The order of the list matters to the tests: two quests of equal level are told apart by it.
QuestMap quests(const std::vector<std::shared_ptr<QuestDef>>& list) {
    QuestMap m;
    for (const auto& q : list) m.add(q->id, q);
    return m;
}

std::vector<std::string> ids(const QuestLog::QuestList& list) {
    std::vector<std::string> out;
    for (const auto& q : list) out.push_back(q->id);
    return out;
}

TEST(QuestLogTest, OffersFollowLevelsAndOrder) {
    auto a = quest("a", 1), b = quest("b", 3, "a"), c = quest("c", 5), d = quest("d", 5), e = quest("e", 1);
    // At level 1 this quest would be open to the player, so its absence from the elder's lists
    // shows that the giver is checked.
    e->giver = "smith";
    QuestMap all = quests({a, b, c, d, e});
    QuestLog log;
    // b fits level 3 but waits for a, and c and d need level 5.
    EXPECT_EQ(ids(log.available(all, "elder", 3)), std::vector<std::string>{"a"});
    EXPECT_EQ(log.upcoming(all, "elder", 3), c);  // b is locked; c comes before d
    ASSERT_TRUE(log.accept(*a));
    EXPECT_TRUE(log.available(all, "elder", 3).empty());
    EXPECT_EQ(ids(log.taken_from(all, "elder")), std::vector<std::string>{"a"});
    for (int i = 0; i < 3; ++i) log.on_kill(all, "wolf", false);
    EXPECT_EQ(ids(log.ready_for(all, "elder")), std::vector<std::string>{"a"});
    ASSERT_TRUE(log.turn_in(*a));
    // Turning in a, not merely completing it, is what opens b.
    EXPECT_EQ(ids(log.available(all, "elder", 3)), std::vector<std::string>{"b"});
    // At level 5 no quest of the elder lies above the player's level any more, and the result is
    // null.
    EXPECT_EQ(log.upcoming(all, "elder", 5), nullptr);
}

TEST(QuestLogTest, AcceptAbandonTurnIn) {
    auto a = quest("a", 1);
    QuestMap all = quests({a});
    QuestLog log;
    EXPECT_TRUE(log.accept(*a));
    EXPECT_FALSE(log.accept(*a));
    log.on_kill(all, "wolf", false);
    EXPECT_EQ(log.progress("a"), 1);
    EXPECT_FALSE(log.turn_in(*a));
    log.abandon("a");
    // Abandoning erases the count, so the quest starts again from 0 when it is taken up later.
    EXPECT_EQ(log.progress("a"), 0);
    EXPECT_TRUE(log.accept(*a));
    EXPECT_EQ(log.progress("a"), 0);
    // Two kills more than needed, to show that progress stops at the quest's count.
    for (int i = 0; i < 5; ++i) log.on_kill(all, "wolf", false);
    EXPECT_EQ(log.progress("a"), 3);  // a complete quest counts no further
    EXPECT_TRUE(log.turn_in(*a));
    // A finished quest cannot be taken a second time.
    EXPECT_FALSE(log.accept(*a));
    EXPECT_EQ(log.done, std::vector<std::string>{"a"});
}

TEST(QuestLogTest, BossKillsAndBossQuests) {
    auto kill = quest("kill", 1, "", "wolf", 3);
    auto boss = quest("boss", 1, "", "wolf", 1, true);
    auto other = quest("other", 1, "", "bear", 2);
    QuestMap all = quests({kill, boss, other});
    QuestLog log;
    log.accept(*kill);
    log.accept(*boss);
    log.accept(*other);
    EXPECT_TRUE(log.wants_boss(all, "wolf"));
    // The bear quest is active but is no boss quest, so a bear boss is not wanted.
    EXPECT_FALSE(log.wants_boss(all, "bear"));
    EXPECT_EQ(ids(log.on_kill(all, "wolf", false)), std::vector<std::string>{"kill"});
    // on_kill returns the quests that moved. A boss also counts as an ordinary wolf for "kill",
    // while the plain wolf before it did nothing for "boss".
    EXPECT_EQ(ids(log.on_kill(all, "wolf", true)), (std::vector<std::string>{"kill", "boss"}));
    EXPECT_TRUE(log.is_complete(*boss));
    // The boss quest is complete though not yet turned in, and that already ends the demand for a
    // boss.
    EXPECT_FALSE(log.wants_boss(all, "wolf"));
    EXPECT_EQ(log.progress("kill"), 2);
    // A quest whose definition left the data counts nothing.
    log.on_kill(quests({boss}), "wolf", false);
    EXPECT_EQ(log.progress("kill"), 2);
}

TEST(QuestLogTest, DropUnknownKeepsOrder) {
    QuestLog log;
    // x goes in ahead of a on purpose, so the entries are not in alphabetical order.
    log.active["x"] = 1;
    log.active["a"] = 2;
    log.active["gone"] = 0;
    log.done = {"old", "b"};
    log.drop_unknown(quests({quest("a", 1), quest("b", 1), quest("x", 1)}));
    // Unknown ids leave both lists: "gone" from the active quests and "old" from the finished
    // ones.
    EXPECT_EQ(log.to_dict(), fx::json(R"({"active": {"x": 1, "a": 2}, "done": ["b"]})"));
}

TEST(QuestLogTest, RecordReadsBackAndReportsProblems) {
    QuestLog log;
    log.active["a"] = 2;
    ErrorList errors;
    Json d = log.to_dict();
    EXPECT_EQ(d, fx::json(R"({"active": {"a": 2}, "done": []})"));
    // The path given to the reader is what its messages start with, as the table below shows with
    // "q".
    QuestLog back = QuestLog::from_reader(DictReader(d, "save.quests", errors));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(back, log);

    struct Case {
        std::string text;
        ErrorList messages;
    };
    // Both fields may be missing. The reader has no quest definitions, so a count of 5 or a quest
    // both active and done passes, and only the form of the record is judged.
    const std::vector<Case> cases = {
        {R"({})", {}},
        {R"({"active": {"a": 5}, "done": ["a"]})", {}},
        {R"({"active": {"a": -1}})", {"q.active: 'a' tiene que ser >= 0 (vale -1)"}},
        {R"({"active": {"a": 1.5}})", {"q.active: 'a' tiene que ser un número entero"}},
        {R"({"active": []})", {"q: 'active' tiene que ser un objeto"}},
        {R"({"done": ["a", ""]})", {"q: 'done' tiene que ser una lista de textos no vacíos"}},
        {R"({"later": 1})", {"q: campo desconocido 'later'"}},
    };
    for (const Case& k : cases) {
        // A new list for each row, or the messages of earlier rows would carry over.
        ErrorList e;
        QuestLog::from_reader(DictReader(fx::json(k.text), "q", e));
        EXPECT_EQ(e, k.messages) << k.text;
    }
}

}  // namespace
}  // namespace virla
