// Duels between two players: the challenge and its question, the countdown and the fight
// clock, hits bounded by the foe's best blow times the duel's factor, the last hit point
// kept, the heal after, the challenge lapsing, and the ends a foe may and may not claim.
#include "game/net/duel.h"

#include <cmath>

#include "core/rules/peer_bounds.h"
#include "core/util/format.h"
#include "engine/ui/button.h"
#include "engine/render/nodes.h"
#include "engine/ui/label.h"
#include "game/net/question_panel.h"
#include "game/player/player_fixture.h"
#include "peer_fixture.h"

namespace virla::test {
namespace {

// Runs two Duel nodes in one world and checks what each makes of the other's events. Each peer's
// receive is tied to its own node, so an event sent by one side waits in the bus queue until a
// test calls deliver, while the countdown, fight clock and lapse move on with run. Only the local
// side has a combat, so the checks on hit points concern the local player. Tests either play both
// sides through deliver or hand mine an event made on the spot. Duel::instance and the PeerLinks
// hooks are static, so TearDown clears them before the world goes.
class Duels : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        add_player();
        Peer& me = bus.add("me", "Yo");
        Peer& bo = bus.add("bo", "Bo");
        // Cy gets no receive handler, so deliver passes it by; it serves as a name and as the
        // sender of a stranger's events.
        bus.add("cy", "Cy");
        me.combat = player->combat;
        CharacterPtr foe = CharacterState::create(cfg(), "Bo");
        foe->set_level(cfg(), 5);
        // The session's character_of answers from these records, and the bound on Bo's hits comes
        // from this one: without it Bo could hurt nothing.
        bus.records["bo"] = foe->to_dict();
        bus.records["me"] = character().to_dict();
        mine = world->add_child(std::make_unique<Duel>(me.session(), "DuelMe"));
        theirs = world->add_child(std::make_unique<Duel>(bo.session(), "DuelBo"));
        me.receive = [this](const std::string& e, const Json& d, const std::string& from) { mine->on_net(e, d, from); };
        bo.receive = [this](const std::string& e, const Json& d, const std::string& from) { theirs->on_net(e, d, from); };
        Duel::instance = mine;
        Duel::link_player();
    }
    void TearDown() override {
        PeerLinks::duel_fighting = nullptr;
        PeerLinks::duel_foe = nullptr;
        PeerLinks::duel_lose = nullptr;
        PeerLinks::duel_send_hit = nullptr;
        Duel::instance = nullptr;
        PlayerWorld::TearDown();
    }
    Peer& me() { return *bus.peers["me"]; }
    Peer& bo() { return *bus.peers["bo"]; }
    // Bo challenges and the local player accepts; then the countdown runs out.
    void to_fight() {
        theirs->challenge("me", "Yo");
        // The first delivery opens the prompt that is pressed next; the second takes the yes back,
        // without which theirs would stay asked.
        bus.deliver();
        mine->prompt()->yes_button()->pressed.emit();
        bus.deliver();
        run(cfg().duel_countdown + 0.1);
        // A failed ASSERT here only leaves this helper, so the calling test goes on with whatever
        // state was reached.
        ASSERT_EQ(mine->state(), "fight");
        ASSERT_EQ(theirs->state(), "fight");
    }
    // Goes straight to mine, past the bus: no deliver is needed and theirs never learns of the
    // event.
    void from_bo(const std::string& event, Json data) {
        data["to"] = "me";
        mine->on_net(event, data, "bo");
    }
    PeerBus bus;
    Duel* mine = nullptr;
    Duel* theirs = nullptr;
};

TEST_F(Duels, FromChallengeToFightAndAWinForTheOneWhoKeepsStanding) {
    theirs->challenge("me", "Yo");
    EXPECT_EQ(theirs->state(), "asked");
    EXPECT_EQ(bo().last_message(), "Retaste a Yo a duelo");
    bus.deliver();
    EXPECT_EQ(mine->state(), "asking");
    EXPECT_EQ(mine->foe_name(), "Bo");
    EXPECT_EQ(mine->prompt()->text(), strf("Bo te reta a duelo (%d s, nadie muere)", {std::llround(cfg().duel_seconds)}));
    mine->prompt()->yes_button()->pressed.emit();
    bus.deliver();
    EXPECT_EQ(mine->state(), "countdown");
    EXPECT_EQ(theirs->state(), "countdown");
    EXPECT_TRUE(mine->clock()->is_visible());
    // The time is rounded up before it is shown, so 2.4 s left would read as 3.
    EXPECT_EQ(mine->clock()->text(), strf("Duelo con Bo: ¡en %d!", {std::llround(std::ceil(cfg().duel_countdown))}));
    EXPECT_FALSE(Duel::fighting());
    // No hit counts before the fight.
    const int64_t full = player->combat->hp_max();
    from_bo("duel_hit", Json{{"d", 5}});
    EXPECT_EQ(player->combat->hp, full);
    run(cfg().duel_countdown + 0.1);
    EXPECT_TRUE(Duel::fighting("bo"));
    EXPECT_FALSE(Duel::fighting("cy"));
    EXPECT_EQ(me().last_message(), "¡A pelear!");
    // rfind from position 0 matches a prefix only, which leaves the running seconds after the dot
    // out of the check.
    EXPECT_EQ(mine->clock()->text().rfind("Duelo con Bo · ", 0), 0u);
    // Our blows go to the foe.
    Duel::send_hit(7);
    ASSERT_EQ(me().sent.back().first, "duel_hit");
    // Comparing the dumped text pins the order of the keys and the integer form of the amount, not
    // just the values.
    EXPECT_EQ(me().sent.back().second.dump(), R"({"to":"bo","d":7})");
    // The foe's blows: capped by its best blow times the duel's factor, and never the last
    // hit point, which ends the duel as our loss.
    from_bo("duel_hit", Json{{"d", 3}});
    EXPECT_EQ(player->combat->hp, full - 3);
    player->combat->hp = 4;
    int64_t lowest = 4;
    // The heal comes within the same on_net call, so reading hp afterwards would show it full. The
    // listener catches the values on the way: from 4 down to 1, then up again, leaving lowest at
    // 1.
    player->combat->health_changed.connect(player->combat, [&lowest](int64_t hp, int64_t) { lowest = std::min(lowest, hp); });
    from_bo("duel_hit", Json{{"d", 1e12}});
    EXPECT_EQ(lowest, 1);
    EXPECT_EQ(mine->state(), "");
    EXPECT_EQ(me().sent.back().first, "duel_end");
    EXPECT_EQ(me().sent.back().second["loser"], "me");
    EXPECT_EQ(me().last_message(), "Bo ganó el duelo");
    EXPECT_EQ(player->combat->hp, full);  // healed after
    // Our hit of 7 waits ahead of the duel_end, so theirs, whose session has no combat, must get
    // through a hit before it learns that it won.
    bus.deliver();
    EXPECT_EQ(theirs->state(), "");
    EXPECT_EQ(bo().last_message(), "¡Ganaste el duelo contra Yo!");
}

TEST_F(Duels, TheFoesHitIsBoundByItsBestBlowTimesTheDuelsFactor) {
    to_fight();
    ErrorList errors;
    CharacterPtr foe = CharacterState::from_peer(bus.records["bo"], cfg(), registry->items, errors);
    const int64_t best = PeerBounds::best_blow(cfg(), *foe, registry->skills);
    // Worked out here independently of the duel. A best blow of 40 with a factor of 0.5 gives 20;
    // a product of 0.2 rounds to 0 and is lifted to 1.
    const int64_t bound = std::max<int64_t>(1, std::llround(static_cast<double>(best) * cfg().duel_damage_mult));
    EXPECT_EQ(mine->hit_bound(), bound);
    // Damage taken still goes through armour: a blow over the bound hurts as the bound does.
    auto loss = [&](const Json& d) {
        // A million hit points, set anew for each call, make the difference the damage of that one
        // hit and keep it far from the last hit point, where the duel would end.
        player->combat->hp = 1000000;
        Json data = {{"to", "me"}};
        // A null amount means a message without the d field, not a field holding null.
        if (!d.is_null()) data["d"] = d;
        mine->on_net("duel_hit", data, "bo");
        return 1000000 - player->combat->hp;
    };
    const int64_t at_bound = loss(bound);
    EXPECT_GT(at_bound, 0);
    // One amount is a floating number and the next an integer; both must be cut to the bound
    // before armour is applied.
    EXPECT_EQ(loss(1e9), at_bound);
    EXPECT_EQ(loss(bound + 40), at_bound);
    EXPECT_LT(loss(bound / 4), at_bound);
    // Missing, negative and broken amounts deal nothing.
    for (const Json& d : {Json(-40), Json("90"), Json(nullptr)}) EXPECT_EQ(loss(d), 0) << d.dump();
    // A foe whose record we never had can hurt nothing.
    bus.records.erase("bo");
    // The fight is still on and Bo's hits landed a moment ago, so the record must be consulted
    // again during the fight, not just at its start.
    EXPECT_EQ(loss(4), 0);
}

TEST_F(Duels, EndsAFoeMayAndMayNotClaim) {
    struct Case {
        const char* why;
        std::string from;
        // Null leaves the field out of the message, while an empty string is sent and means a
        // draw, so the two must stay distinct.
        Json loser;
        std::string state_after;
        std::string message;
    } cases[] = {
        {"our loss from the foe", "bo", "me", "fight", ""},
        {"someone else as loser", "bo", "cy", "fight", ""},
        {"no loser field", "bo", nullptr, "fight", ""},
        {"from a stranger", "cy", "cy", "fight", ""},
        {"the foe gives up", "bo", "bo", "", "¡Ganaste el duelo contra Bo!"},
        {"the foe's clock", "bo", "", "", "Duelo con Bo: empate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The first four cases leave the fight running and share it; a new one is started at the
        // beginning and after a case that ended the duel.
        if (mine->state().empty()) {
            // Events left over from the last duel would otherwise be delivered into the new one.
            bus.lose();
            to_fight();
        }
        player->combat->hp = 5;
        Json data = {{"to", "me"}};
        if (!c.loser.is_null()) data["loser"] = c.loser;
        mine->on_net("duel_end", data, c.from);
        EXPECT_EQ(mine->state(), c.state_after);
        if (!c.message.empty()) {
            EXPECT_EQ(me().last_message(), c.message);
            EXPECT_EQ(player->combat->hp, player->combat->hp_max());
            // The end was handed to mine alone, so theirs is still fighting and must be freed
            // before it can challenge again.
            theirs->partner_left("me");
        }
    }
    // Hits from a stranger and events addressed elsewhere are ignored.
    player->combat->hp = 50;
    mine->on_net("duel_hit", Json{{"to", "me"}, {"d", 10}}, "cy");
    EXPECT_EQ(player->combat->hp, 50);
}

TEST_F(Duels, WithTheFoesAvatarPresentItIsTheFoeAndItsBlowsLand) {
    auto* avatar = world->add_child(std::make_unique<RemotePlayer>());
    avatar->setup("bo", "Bo", bus.records["bo"]);
    me().avatars["bo"] = avatar;
    to_fight();
    EXPECT_EQ(Duel::foe(), avatar);
    const int64_t before = player->combat->hp;
    from_bo("duel_hit", Json{{"d", 5}});
    EXPECT_LT(player->combat->hp, before);
    mine->partner_left("bo");
    EXPECT_EQ(Duel::foe(), nullptr);
}

TEST_F(Duels, BothClocksEndingTogetherShowOneDraw) {
    to_fight();
    // to_fight has already used about 0.1 s of the fight, so some 0.4 s remain here and the next
    // full second passes the end on both sides.
    run(cfg().duel_seconds - 0.5);
    EXPECT_EQ(mine->state(), "fight");
    run(1.0);
    EXPECT_EQ(mine->state(), "");
    EXPECT_EQ(theirs->state(), "");
    // Each side ended by its own clock with nothing delivered in between, so its own duel_end went
    // out before it could hear the other's.
    EXPECT_EQ(me().sent_count("duel_end"), 1);
    bus.deliver();  // both ends cross and are ignored
    int draws = 0;
    for (const std::string& m : me().messages) draws += m == "Duelo con Bo: empate";
    EXPECT_EQ(draws, 1);
    EXPECT_FALSE(mine->clock()->is_visible());
}

TEST_F(Duels, AMobKillDuringTheFightLosesAndIsNotHealed) {
    to_fight();
    // A blow with no source is not held at the last hit point as a duel hit is, and the loss is
    // settled inside this call, with no frame run.
    player->combat->take_damage(100000000, nullptr);
    EXPECT_EQ(player->combat->hp, 0);
    EXPECT_EQ(mine->state(), "");
    EXPECT_EQ(me().sent_count("duel_end"), 1);
    EXPECT_EQ(player->combat->hp, 0);
    bus.deliver();
    EXPECT_EQ(bo().last_message(), "¡Ganaste el duelo contra Yo!");
}

TEST_F(Duels, AChallengeLapsesOnBothSidesAfterThirtySeconds) {
    theirs->challenge("me", "Yo");
    bus.deliver();
    run(29.9);
    EXPECT_EQ(mine->state(), "asking");
    EXPECT_EQ(theirs->state(), "asked");
    EXPECT_EQ(me().sent_count("duel_no"), 0);
    run(0.2);
    EXPECT_EQ(mine->state(), "");
    EXPECT_EQ(theirs->state(), "");
    EXPECT_FALSE(mine->prompt()->is_open());
    // The asked side says no; the asking side just stops waiting.
    EXPECT_EQ(me().sent_count("duel_no"), 1);
    EXPECT_EQ(bo().sent_count("duel_no"), 0);
    // A yes that comes too late starts nothing and is told so.
    bus.lose();
    // Theirs is idle by now, so this question made by hand leaves mine able to accept a challenge
    // nobody is waiting on.
    mine->on_net("duel_ask", Json{{"to", "me"}}, "bo");
    EXPECT_TRUE(mine->prompt()->is_open());
    mine->answer(true);
    EXPECT_FALSE(mine->prompt()->is_open());
    EXPECT_EQ(mine->state(), "countdown");
    // deliver goes on while replies are queued, so the late yes and the answer that ends mine's
    // countdown can both pass in this call.
    bus.deliver();
    EXPECT_EQ(theirs->state(), "");
    bus.deliver();
    EXPECT_EQ(mine->state(), "");
    EXPECT_EQ(me().last_message(), "Duelo con Bo: empate");
}

TEST_F(Duels, BusyPlayersDeclineAndLeavingEndsTheDuel) {
    theirs->challenge("me", "Yo");
    bus.deliver();
    // A third player's challenge is declined at once.
    mine->on_net("duel_ask", Json{{"to", "me"}}, "cy");
    EXPECT_EQ(me().sent.back().first, "duel_no");
    EXPECT_EQ(me().sent.back().second["to"], "cy");
    EXPECT_EQ(mine->foe_id(), "bo");
    mine->challenge("cy", "Cy");
    EXPECT_EQ(me().last_message(), "Ya estás en un duelo");
    mine->prompt()->no_button()->pressed.emit();
    // The bus also hands Bo the duel_no meant for Cy; only the to field tells the two refusals
    // apart.
    bus.deliver();
    EXPECT_EQ(mine->state(), "");
    EXPECT_EQ(bo().last_message(), "Yo no quiere un duelo ahora");
    to_fight();
    mine->partner_left("cy");
    EXPECT_EQ(mine->state(), "fight");
    mine->partner_left("bo");
    EXPECT_EQ(mine->state(), "");
    EXPECT_EQ(me().last_message(), "Se terminó el duelo");
    // Outside a fight nothing is sent and nothing is lost.
    const size_t sent = me().sent.size();
    Duel::send_hit(3);
    Duel::lose();
    EXPECT_EQ(me().sent.size(), sent);
    // in_game now answers false, and the challenge must stop before it changes the state, not
    // merely fail to send.
    me().joined = false;
    mine->challenge("bo", "Bo");
    EXPECT_EQ(mine->state(), "");
}

}  // namespace
}  // namespace virla::test
