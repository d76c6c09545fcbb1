// Teams: the roster's rules and its wire form, and invitations between players of a session
// (the 30-second question, a full team, a busy player, leaving, kicking and the leader's
// roster reaching everyone).
#include "game/net/team_invites.h"

#include "engine/ui/button.h"
#include "game/net/question_panel.h"
#include "peer_fixture.h"

namespace virla::test {
namespace {

// Exercises the roster without any network. The first id added becomes leader, empty and repeated
// ids are refused, and five members fill the team. Removing an unknown id changes nothing, while
// removing the leader passes the lead to the member who joined next: with a gone, b leads.
TEST(TeamRoster, KeepsItsRules) {
    Team t;
    EXPECT_FALSE(t.add(""));
    EXPECT_TRUE(t.add("a"));
    EXPECT_EQ(t.leader, "a");
    EXPECT_FALSE(t.add("a"));
    for (const char* id : {"b", "c", "d", "e"}) EXPECT_TRUE(t.add(id));
    EXPECT_TRUE(t.is_full());
    EXPECT_FALSE(t.add("f"));
    EXPECT_EQ(t.size(), 5u);
    t.remove("zz");
    EXPECT_EQ(t.size(), 5u);
    t.remove("a");
    EXPECT_EQ(t.leader, "b");
    t.remove("d");
    EXPECT_EQ(t.leader, "b");
    EXPECT_EQ(t.members, (std::vector<std::string>{"b", "c", "e"}));
    // Here b, c and e remain. Once c and e go, b would be alone, and a team of one is cleared
    // entirely, so the size ends at 0 rather than 1 and the leader becomes the empty string.
    t.remove("c");
    t.remove("e");
    EXPECT_EQ(t.size(), 0u);
    EXPECT_EQ(t.leader, "");
    EXPECT_FALSE(t.has(""));
}

// On the wire "l" holds the leader and "m" the member ids in order. A roster is taken whole or not
// at all: one bad entry, such as the number in {"a", 3}, gives an empty team instead of a team of
// the entries that were fine.
TEST(TeamRoster, ReadsOnlyWholeRosters) {
    struct Case {
        const char* why;
        Json data;
        size_t size;
        std::string leader;
    } cases[] = {
        {"two with a leader", Json{{"l", "b"}, {"m", {"a", "b"}}}, 2, "b"},
        {"five", Json{{"l", "a"}, {"m", {"a", "b", "c", "d", "e"}}}, 5, "a"},
        {"one member leading", Json{{"l", "a"}, {"m", {"a"}}}, 0, ""},
        {"a leader outside", Json{{"l", "c"}, {"m", {"a", "b"}}}, 0, ""},
        {"no leader", Json{{"m", {"a", "b"}}}, 0, ""},
        {"six", Json{{"l", "a"}, {"m", {"a", "b", "c", "d", "e", "f"}}}, 0, ""},
        {"twice the same", Json{{"l", "a"}, {"m", {"a", "b", "a"}}}, 0, ""},
        {"a number", Json{{"l", "a"}, {"m", {"a", 3}}}, 0, ""},
        {"an empty id", Json{{"l", "a"}, {"m", {"a", ""}}}, 0, ""},
        {"not a list", Json{{"l", "a"}, {"m", "a,b"}}, 0, ""},
        {"not an object", Json::array({"a", "b"}), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Team t = Team::from_dict(c.data);
        EXPECT_EQ(t.size(), c.size);
        EXPECT_EQ(t.leader, c.leader);
    }
    // Index 1 is the row "five", so a row inserted before it would change what this round trip
    // tests. The exact dump also pins the key names and the member order that peers exchange.
    Team t = Team::from_dict(cases[1].data);
    EXPECT_EQ(Team::from_dict(t.to_dict()).members, t.members);
    EXPECT_EQ(t.to_dict().dump(), R"({"l":"a","m":["a","b","c","d","e"]})");
}

// Seven players share one bus and one scene tree. Whatever a player sends waits in the bus queue
// until deliver(), so a test can look at the state between sending and receiving; time for the
// question advances through the tree's frames.
class Teams : public ::testing::Test {
protected:
    TeamInvites& add(const std::string& id, const std::string& name) {
        Peer& p = bus.add(id, name);
        auto* t = tree.root()->add_child(std::make_unique<TeamInvites>(p.session(), "Team-" + id));
        // The callback and the map both keep a plain pointer to the node, which the tree owns
        // through the unique_ptr given to add_child. The node must therefore stay in the tree for
        // as long as messages are delivered.
        p.receive = [t](const std::string& e, const Json& d, const std::string& from) { t->on_net(e, d, from); };
        inv[id] = t;
        return *t;
    }
    void SetUp() override {
        for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{
                 {"ana", "Ana"}, {"bo", "Bo"}, {"cy", "Cy"}, {"di", "Di"}, {"ed", "Ed"}, {"fa", "Fa"}, {"gu", "Gu"}})
            add(id, name);
    }
    Peer& p(const std::string& id) { return *bus.peers[id]; }
    // `leader` invites `who` and `who` answers.
    void join(const std::string& leader, const std::string& who, bool yes = true) {
        // The first deliver() brings the question to `who`, which must happen before answer() has
        // anything to answer. The second carries the answer to the leader and also the roster the
        // leader sends in response, so both sides are up to date on return.
        inv[leader]->invite(who, bus.names[who]);
        bus.deliver();
        inv[who]->answer(yes);
        bus.deliver();
    }
    void run(double seconds) {
        // Half-second steps are exact in binary, so the frame count is predictable: run(29.0)
        // makes 58 frames and run(1.5) makes 3.
        for (double t = 0; t < seconds; t += 0.5) tree.frame(0.5);
    }
    SceneTree tree;
    PeerBus bus;
    std::map<std::string, TeamInvites*> inv;
};

TEST_F(Teams, AnAcceptedInvitationMakesATeamThatEveryMemberHolds) {
    inv["ana"]->invite("bo", "Bo");
    EXPECT_EQ(p("ana").last_message(), "Invitaste a Bo a tu team");
    // The invitation is recorded as pending on sending, before the other player has received it. A
    // later yes is checked against this record.
    EXPECT_EQ(inv["ana"]->pending().count("bo"), 1u);
    bus.deliver();
    EXPECT_EQ(inv["bo"]->asking(), "ana");
    EXPECT_TRUE(inv["bo"]->prompt()->is_open());
    EXPECT_EQ(inv["bo"]->prompt()->text(),
              "Ana te invita a su team: la XP de lo que cacen cerca se reparte y las bendiciones de grupo los alcanzan.");
    // Nobody else saw a question.
    EXPECT_EQ(inv["cy"]->asking(), "");
    // Emitting the button's signal instead of calling answer() also covers the connection between
    // the panel and the invitation logic.
    inv["bo"]->prompt()->yes_button()->pressed.emit();
    EXPECT_FALSE(inv["bo"]->prompt()->is_open());
    bus.deliver();
    EXPECT_EQ(p("ana").team.leader, "ana");
    EXPECT_EQ(p("ana").team.members, (std::vector<std::string>{"ana", "bo"}));
    EXPECT_EQ(p("bo").team.members, p("ana").team.members);
    EXPECT_EQ(p("ana").last_message(), "Bo entró a tu team");
    EXPECT_EQ(p("bo").last_message(), "Entraste al team de Ana");
    EXPECT_EQ(p("cy").team.size(), 0u);  // a roster update from a stranger is not taken
    EXPECT_TRUE(inv["ana"]->pending().empty());
    join("ana", "cy");
    EXPECT_EQ(p("bo").team.size(), 3u);
    EXPECT_EQ(p("cy").team.size(), 3u);
    // One change comes from bo's own entry and at least one more from the roster sent when cy
    // joined.
    EXPECT_GE(p("bo").team_changes, 2);
}

TEST_F(Teams, TheQuestionExpiresAfterThirtySecondsAsANo) {
    inv["ana"]->invite("bo", "Bo");
    bus.deliver();
    run(29.0);
    EXPECT_EQ(inv["bo"]->asking(), "ana");
    EXPECT_EQ(p("bo").sent_count("team_no"), 0);
    // Together with the 29 seconds before, this makes 30.5, just past the limit. Expiry closes the
    // panel and sends a single team_no, so the inviter learns of it as of any other refusal.
    run(1.5);
    EXPECT_EQ(inv["bo"]->asking(), "");
    EXPECT_FALSE(inv["bo"]->prompt()->is_open());
    ASSERT_EQ(p("bo").sent_count("team_no"), 1);
    bus.deliver();
    EXPECT_EQ(p("ana").last_message(), "Bo no quiere entrar al team");
    EXPECT_EQ(p("ana").team.size(), 0u);
    // A late yes is refused: the invitation is no longer pending.
    inv["bo"]->answer(true);
    bus.deliver();
    EXPECT_EQ(p("ana").team.size(), 0u);
}

// The no button and closing the panel must have the same effect. The final count of two team_no
// messages, one per invitation, also shows that the panel closing after the button does not send a
// second refusal.
TEST_F(Teams, DecliningAndTheCloseButtonSayNo) {
    inv["ana"]->invite("bo", "Bo");
    bus.deliver();
    inv["bo"]->prompt()->no_button()->pressed.emit();
    bus.deliver();
    EXPECT_EQ(p("ana").last_message(), "Bo no quiere entrar al team");
    // A yes after the no is not taken.
    bus.queue.push_back({"team_yes", Json{{"to", "ana"}}, "bo"});
    bus.deliver();
    EXPECT_EQ(p("ana").team.size(), 0u);
    inv["ana"]->invite("bo", "Bo");
    bus.deliver();
    inv["bo"]->prompt()->close();  // the title's close button or Esc
    bus.deliver();
    EXPECT_EQ(p("bo").sent_count("team_no"), 2);
    EXPECT_EQ(p("ana").team.size(), 0u);
}

// The invited player's side replies by itself, without opening a question, both when it has a team
// and when another question is open. The inviter reads the same text in both cases, and the
// question already open stays untouched.
TEST_F(Teams, BusyPlayersAnswerAtOnce) {
    join("ana", "bo");
    inv["cy"]->invite("bo", "Bo");
    bus.deliver();
    EXPECT_EQ(inv["bo"]->asking(), "");
    EXPECT_EQ(p("cy").last_message(), "Bo ya está en un team");
    // A player answering one question declines a second one.
    inv["di"]->invite("ed", "Ed");
    bus.deliver();
    inv["fa"]->invite("ed", "Ed");
    bus.deliver();
    EXPECT_EQ(inv["ed"]->asking(), "di");
    EXPECT_EQ(p("fa").last_message(), "Ed ya está en un team");
}

// Room is checked twice: when the leader invites and again when a yes arrives. With ana, bo, cy
// and di there are four members, so both invitations may go out; ed takes the fifth place and fa's
// yes is then refused with a message of its own.
TEST_F(Teams, AFullTeamRefusesAndOnlyTheLeaderInvites) {
    join("ana", "bo");
    join("ana", "cy");
    join("ana", "di");
    // Two invitations out with one place left: the later yes finds the team full.
    inv["ana"]->invite("ed", "Ed");
    inv["ana"]->invite("fa", "Fa");
    bus.deliver();
    inv["ed"]->answer(true);
    bus.deliver();
    EXPECT_TRUE(p("ana").team.is_full());
    inv["fa"]->answer(true);
    bus.deliver();
    EXPECT_EQ(p("fa").last_message(), "El team de Ana ya estaba completo");
    EXPECT_EQ(p("fa").team.size(), 0u);
    EXPECT_EQ(p("ana").team.size(), 5u);
    inv["ana"]->invite("gu", "Gu");
    // No deliver() is needed before this check, because the leader's own side turns the invitation
    // down before anything is sent.
    EXPECT_EQ(p("ana").last_message(), "El team ya está completo (5)");
    inv["bo"]->invite("gu", "Gu");
    EXPECT_EQ(p("bo").last_message(), "Solo el líder del team puede invitar");
    EXPECT_EQ(p("bo").sent_count("team_ask"), 0);
    // Inviting a mate does nothing.
    const size_t before = p("ana").messages.size();
    inv["ana"]->invite("bo", "Bo");
    EXPECT_EQ(p("ana").messages.size(), before);
}

TEST_F(Teams, AnUninvitedYesAndForgedRostersChangeNothing) {
    inv["bo"]->answer(true);  // no question open: nothing is sent
    EXPECT_EQ(p("bo").sent_count("team_yes"), 0);
    // A queue entry is the event, its data and the sender. Pushing one directly skips bo's own
    // check for an open question, so it is ana's list of pending invitations that must reject this
    // yes.
    bus.queue.push_back({"team_yes", Json{{"to", "ana"}}, "bo"});
    bus.deliver();
    EXPECT_EQ(p("ana").team.size(), 0u);
    join("ana", "bo");
    // Only the leader's roster counts; one addressed elsewhere is ignored.
    bus.queue.push_back({"team", Json{{"l", "cy"}, {"m", {"cy", "bo"}}}, "cy"});
    bus.queue.push_back({"team_ask", Json{{"to", "someone"}}, "cy"});
    bus.deliver();
    EXPECT_EQ(p("bo").team.leader, "ana");
    EXPECT_EQ(inv["bo"]->asking(), "");
    // A broken roster from the leader reads as no team.
    bus.queue.push_back({"team", Json{{"l", "ana"}, {"m", {"ana", "bo", "bo"}}}, "ana"});
    // The repeated bo makes Team::from_dict return an empty team. Since the message comes from
    // bo's current leader it is still applied, and bo ends up without a team rather than with the
    // old one.
    bus.deliver();
    EXPECT_EQ(p("bo").team.size(), 0u);
    EXPECT_EQ(p("bo").last_message(), "Ya no estás en un team");
}

TEST_F(Teams, LeavingAndKicking) {
    join("ana", "bo");
    join("ana", "cy");
    inv["bo"]->leave_team();
    // The one who leaves drops the team at once, before delivery. The others change when the
    // leader has heard of it and sent round the shorter roster.
    EXPECT_EQ(p("bo").team.size(), 0u);
    bus.deliver();
    EXPECT_EQ(p("ana").last_message(), "Bo salió del team");
    EXPECT_EQ(p("ana").team.members, (std::vector<std::string>{"ana", "cy"}));
    EXPECT_EQ(p("cy").team.members, p("ana").team.members);
    join("ana", "bo");
    // Only the leader kicks, never itself.
    inv["cy"]->kick("bo");
    inv["ana"]->kick("ana");
    // Both kicks are refused locally, so the sizes can be checked without delivering. The count
    // below confirms that cy, who is not the leader, never sent a roster.
    EXPECT_EQ(p("ana").team.size(), 3u);
    EXPECT_EQ(p("cy").team.size(), 3u);
    EXPECT_EQ(p("cy").sent_count("team"), 0);
    inv["ana"]->kick("bo");
    bus.deliver();
    EXPECT_EQ(p("bo").team.size(), 0u);
    EXPECT_EQ(p("bo").last_message(), "Ya no estás en un team");
    EXPECT_EQ(p("cy").team.size(), 2u);
    // The leader leaving a team of two empties it everywhere.
    inv["ana"]->leave_team();
    bus.deliver();
    EXPECT_EQ(p("ana").team.size(), 0u);
    EXPECT_EQ(p("cy").team.size(), 0u);
    // Taking ana out of a team of two leaves one member, which clears the roster. The empty roster
    // is still sent, because cy learns from it that the team is over.
    EXPECT_EQ(p("ana").sent.back().second.dump(), R"({"l":"","m":[]})");
}

TEST_F(Teams, ALeaderLeavingHandsTheTeamToTheNextMember) {
    join("ana", "bo");
    join("ana", "cy");
    inv["ana"]->leave_team();
    bus.deliver();
    // The roster announcing bo as leader is accepted because it comes from ana, whom the others
    // still hold as leader. From then on they compare senders with bo.
    EXPECT_EQ(p("bo").team.leader, "bo");
    EXPECT_EQ(p("cy").team.members, (std::vector<std::string>{"bo", "cy"}));
    // The new leader's roster is the one taken now.
    join("bo", "di");
    EXPECT_EQ(p("cy").team.size(), 3u);
}

// Here each remaining player is told of the departure directly, and no goodbye comes from ana.
// Each removes ana from its own copy, and because member order is the same everywhere, bo becomes
// leader in both. Just the new leader then sends a roster, which avoids several competing ones.
TEST_F(Teams, APlayerLeavingTheSession) {
    join("ana", "bo");
    join("ana", "cy");
    inv["di"]->invite("ed", "Ed");
    bus.deliver();
    // Everyone removes the one who left by itself; all agree on the new leader.
    for (const char* id : {"bo", "cy", "di", "ed"}) inv[id]->member_left("ana");
    bus.peers.erase("ana");
    EXPECT_EQ(p("bo").team.leader, "bo");
    EXPECT_EQ(p("cy").team.leader, "bo");
    EXPECT_EQ(p("bo").sent_count("team"), 1);
    EXPECT_EQ(p("cy").sent_count("team"), 0);
    bus.deliver();
    EXPECT_EQ(p("cy").team.members, (std::vector<std::string>{"bo", "cy"}));
    // A question from the one who left closes without an answer.
    inv["ed"]->member_left("di");
    EXPECT_EQ(inv["ed"]->asking(), "");
    EXPECT_EQ(p("ed").sent_count("team_no"), 0);
    inv["bo"]->member_left("cy");
    // With cy gone bo would be alone, so the team is cleared here as well.
    EXPECT_EQ(p("bo").team.size(), 0u);
}

// Without a session, invite() returns silently: nothing is sent and the player sees no message.
// The second call adds an empty id.
TEST_F(Teams, NothingOutsideASession) {
    p("ana").joined = false;
    inv["ana"]->invite("bo", "Bo");
    inv["ana"]->invite("", "?");
    EXPECT_TRUE(p("ana").sent.empty());
    EXPECT_TRUE(p("ana").messages.empty());
}

}  // namespace
}  // namespace virla::test
