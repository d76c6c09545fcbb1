/*
 * Runs the online layer without a server. Some tests put a bare `Online` on the stack and show
 * that it stays silent and falls back to solo answers; others check the kill and duel rules. The
 * `SessionView` tests add a world with a player, which the session reads through the static
 * `Online::local_player`, and feed incoming aid in by `route_event`.
 */
#include <gtest/gtest.h>

#include "game/player/player_fixture.h"
#include "game/net/duel.h"
#include "game/ui/chat_box.h"
#include "game/services/online.h"

#include <cmath>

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
    // Callers need not ask for a session first: each of these five sends drops its message, and
    // the count stays 0.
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
    // An empty id counts as no id, so a solo player still has `LOCAL_ID` to be credited by.
    online.user_id = "";
    EXPECT_EQ(online.account_id(), Online::LOCAL_ID);
    online.user_id = "abc";
    EXPECT_EQ(online.account_id(), "abc");
}

TEST(OfflineOnline, DropIdsCountFromOne) {
    Online online;
    online.user_id = "0123456789abcdef";
    // The first eight characters of the account id, a dash and a counter that goes up with each
    // call.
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
    // Alone, only the player's own kill counts; in a team, any member's does. An empty killer id
    // earns nothing in either case.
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

// The session reads the local player through its view while the player is in the world: the
// position, the facing, the bars and the weapon, then nothing once it has left.
class SessionView : public virla::test::PlayerWorld {};

TEST_F(SessionView, ThePlayerInTheWorldIsWhatTheSessionReads) {
    // Either an unset function or an empty view means that nobody is in the world.
    EXPECT_FALSE(Online::local_player && Online::local_player());
    add_player(glm::vec3(12.0f, 0.0f, -3.0f));
    combat->refresh_max();
    combat->hp = combat->hp_max() - 5;
    combat->mp = 7;
    face(glm::vec3(1.0f, 0.0f, 0.0f));
    ASSERT_TRUE(Online::local_player);
    const auto view = Online::local_player();
    ASSERT_TRUE(view);
    EXPECT_NEAR(view->position.x, 12.0f, 1e-3f);
    EXPECT_NEAR(view->position.z, -3.0f, 1e-3f);
    EXPECT_NEAR(view->forward.x, 1.0f, 1e-4f);
    // The yaw is atan2(x, z), so facing +x gives a quarter turn, about 1.571.
    EXPECT_NEAR(view->yaw, std::atan2(1.0f, 0.0f), 1e-4f);
    EXPECT_EQ(view->hp, combat->hp_max() - 5);
    EXPECT_EQ(view->hp_max, combat->hp_max());
    EXPECT_EQ(view->mp, 7.0);
    EXPECT_EQ(view->mp_max, combat->mp_max());
    EXPECT_EQ(view->sheathed, player->model->sheathed);
    player->model->set_gait(2.0f);
    EXPECT_FLOAT_EQ(Online::local_player()->gait, 2.0f);
    // `gone` keeps the removed player alive, so it is leaving the tree that ends the view, not
    // destruction. The fixture's pointers are nulled because the player dies with `gone` at the
    // end of the test.
    auto gone = player->parent()->remove_child(player);
    player = nullptr;
    combat = nullptr;
    EXPECT_FALSE(Online::local_player && Online::local_player());
}

// A mate's support skill reaches this player only when addressed to it, and with its power
// kept within 1..10; other skills and other addressees change nothing.
TEST_F(SessionView, AMatesAidIsReceivedWithItsPowerClamped) {
    Online online;
    Online* before = Online::instance;
    Online::instance = &online;
    online.user_id = "me-1";
    add_player();
    // Makes `mate-2` known as present; the `stranger` of the last case never was, and its aid is
    // dropped.
    online.receive_frame(R"({"event":"presence_state","payload":{"mate-2":{"metas":[{"name":"Mate"}]}}})");
    const SkillDef* cry = registry->skills.get("war_cry").get();
    ASSERT_TRUE(cry && !cry->buff_stats.empty());
    const std::string key = cry->buff_stats.begin()->first;
    // The bonus at power 1. Power 25 is cut to 10 and expects ten times this, while 0.4 and a
    // missing power both count as 1.
    const double base = cry->buff_stats.begin()->second;
    struct Case {
        Json data;
        double power;  // 0: not received
    } cases[] = {
        {{{"id", "mate-2"}, {"to", "me-1"}, {"s", "war_cry"}, {"p", 25}}, 10.0},
        {{{"id", "mate-2"}, {"to", "me-1"}, {"s", "war_cry"}, {"p", 0.4}}, 1.0},
        {{{"id", "mate-2"}, {"to", "me-1"}, {"s", "war_cry"}}, 1.0},
        {{{"id", "mate-2"}, {"to", "me-1"}, {"s", "war_cry"}, {"p", 3}}, 3.0},
        {{{"id", "mate-2"}, {"to", "other"}, {"s", "war_cry"}, {"p", 3}}, 0.0},
        {{{"id", "mate-2"}, {"to", "me-1"}, {"s", "tajo"}, {"p", 3}}, 0.0},
        {{{"id", "mate-2"}, {"to", "me-1"}, {"s", "no_such_skill"}, {"p", 3}}, 0.0},
        {{{"id", "stranger"}, {"to", "me-1"}, {"s", "war_cry"}, {"p", 3}}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.dump());
        character().buffs.clear();
        online.route_event("aid", c.data);
        EXPECT_NEAR(character().buff_bonus(key), base * c.power, 1e-9);
    }
    // `online` lives on the stack, so the old pointer has to be back before it goes.
    Online::instance = before;
}
