#include <gtest/gtest.h>

#include "game/net/duel.h"
#include "game/ui/chat_box.h"
#include "game/services/online.h"

using namespace virla;

namespace {

TEST(OfflineOnline, AnswersThatThereIsNoSessionAndSendsNothing) {
    Online online;
    EXPECT_FALSE(online.in_game());
    EXPECT_FALSE(online.is_guest());
    EXPECT_FALSE(online.is_host());
    EXPECT_EQ(online.team(), nullptr);
    EXPECT_FALSE(online.someone_near(glm::vec3(0.0f), 1000.0f));
    online.hosting = true;  // hosting means nothing without a session
    EXPECT_FALSE(online.is_host());
    online.send_event("aid", Json{{"to", "x"}});
    online.send_hit(3, 10);
    online.send_mob_effect(3, "slow", 0.5, 2.0, Color(1.0f));
    online.send_shot(3, "shot", glm::vec3(1.0f));
    online.send_hurt("x", 10, nullptr);
    EXPECT_EQ(online.sent_count(), 0);
}

TEST(OfflineOnline, TheLocalPlayerHasAKnownId) {
    Online online;
    EXPECT_EQ(online.account_id(), Online::LOCAL_ID);
    online.user_id = "";
    EXPECT_EQ(online.account_id(), Online::LOCAL_ID);
    online.user_id = "abc";
    EXPECT_EQ(online.account_id(), "abc");
}

TEST(OfflineOnline, DropIdsCountFromOne) {
    Online online;
    online.user_id = "0123456789abcdef";
    EXPECT_EQ(online.new_drop_id(), "01234567-1");
    EXPECT_EQ(online.new_drop_id(), "01234567-2");
}

TEST(TeamRule, WhoEarnsAKill) {
    Team team;
    team.members = {"me", "mate"};
    struct Case {
        const Team* team;
        std::string killer;
        bool earns;
    };
    const Case cases[] = {
        {nullptr, "me", true},   {nullptr, "mate", false}, {nullptr, "", false},
        {&team, "me", true},     {&team, "mate", true},    {&team, "stranger", false},
        {&team, "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Team::earns_kill(c.team, "me", c.killer), c.earns) << c.killer;
    EXPECT_FALSE(team.has(""));
}

TEST(OfflineDuel, NeverFights) {
    EXPECT_FALSE(Duel::fighting());
    EXPECT_EQ(Duel::foe(), nullptr);
    Duel::lose();
    EXPECT_FALSE(ChatBox::typing);
}

}  // namespace
