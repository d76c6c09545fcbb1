// The realtime channel: join, presence, relay, leave, limits and the test switches.
#include "server/jwt.h"
#include "server_fixture.h"

namespace virla::server::test {
namespace {

// frame() falls back to this channel. The refuse_joins test is the one that names a second
// channel, and heartbeats use "phoenix".
const std::string TOPIC = "realtime:virla:GANSO-42";

// Refs travel as strings, so a reply to ref 7 is compared with "7". The default join_ref of 1
// matches the join that enter() makes; a test that joins under another ref passes its own.
Json frame(const std::string& event, const Json& payload, int ref, int join_ref = 1,
           const std::string& topic = TOPIC) {
    return {{"topic", topic}, {"event", event}, {"payload", payload},
            {"ref", std::to_string(ref)}, {"join_ref", std::to_string(join_ref)}};
}
// The envelope is nested: the outer payload says what to do ("track") and the inner one is the
// meta that others read back. After track("Tom", 2), they find "Tom" in joins[id].metas[0].name.
Json track(const std::string& name, int ref) {
    return frame("presence", {{"type", "presence"}, {"event", "track"}, {"payload", {{"name", name}}}}, ref);
}
// A receiver finds the event name in payload.event and the data in payload.payload, one level
// deeper than frame() alone would put them.
Json cast(const std::string& event, const Json& payload, int ref) {
    return frame("broadcast", {{"type", "broadcast"}, {"event", event}, {"payload", payload}}, ref);
}
// There is no join_ref because the frame belongs to the socket, not to a channel. A socket that
// has not joined gets its reply too.
Json heartbeat(int ref) {
    return {{"topic", "phoenix"}, {"event", "heartbeat"}, {"payload", Json::object()}, {"ref", std::to_string(ref)}};
}
// The heartbeat's reply comes after everything the server sent this socket before it.
bool next_is_heartbeat_reply(WsClient& ws, int ref) {
    // Presence frames are skipped, but the first other frame has to be the reply. A stray
    // broadcast or an unexpected refusal therefore makes this false, and that frame is consumed.
    auto f = ws.recv_skipping_presence();
    return f && (*f)["event"] == "phx_reply" && (*f)["ref"] == std::to_string(ref) && (*f)["topic"] == "phoenix";
}

// Three accounts with a session each, so a test can put up to three members in one channel. A test
// that needs special limits sets options, calls begin(), and then opens its sockets on port().
class RealtimeTest : public ServerTest {
protected:
    // Each test calls this itself instead of getting it from SetUp(), which leaves room to change
    // options before start(). The accounts come before the sessions, since session_of() signs in
    // an address that must already exist.
    void begin() {
        start();
        a_id = add_account("ana@virla.test", "clave-secreta");
        b_id = add_account("beto@virla.test", "clave-secreta");
        c_id = add_account("caro@virla.test", "clave-secreta");
        a = session_of("ana@virla.test");
        b = session_of("beto@virla.test");
        c = session_of("caro@virla.test");
    }
    // Joins and tracks; the member sees its own arrival.
    void enter(WsClient& ws, const Session& s, const std::string& name) {
        // The join takes ref 1 and the track ref 2, so callers number their own frames from 3 on.
        // These are also two frames toward any per-second or drop limit.
        Json reply = ws.join(TOPIC, s.access_token, s.user_id, 1);
        ASSERT_EQ(reply["payload"]["status"], "ok") << reply.dump();
        // value_or(Json()) turns a missing frame into a null value, which fails the comparison
        // instead of reading an empty optional.
        ASSERT_EQ(ws.recv().value_or(Json())["event"], "presence_state");
        ws.send(track(name, 2));
        // The reply and the arrival may come in either order, so the loop waits for both. Members
        // who entered earlier still have this arrival queued, which is why later reads on their
        // sockets skip presence or loop past it.
        bool replied = false, arrived = false;
        while (!(replied && arrived)) {
            auto f = ws.recv();
            ASSERT_TRUE(f);
            if ((*f)["event"] == "phx_reply") replied = true;
            if ((*f)["event"] == "presence_diff" && (*f)["payload"]["joins"].contains(s.user_id)) arrived = true;
        }
    }
    std::string a_id, b_id, c_id;
    Session a, b, c;
};

TEST_F(RealtimeTest, JoinPresenceAndBroadcastToTheOthersOnly) {
    begin();
    WsClient wa(port()), wb(port());
    ASSERT_TRUE(wa.ok() && wb.ok());
    // Ref 7 instead of the usual 1 shows that the reply echoes the caller's own ref and join_ref.
    Json reply = wa.join(TOPIC, a.access_token, a_id, 7);
    EXPECT_EQ(reply["event"], "phx_reply");
    EXPECT_EQ(reply["topic"], TOPIC);
    EXPECT_EQ(reply["ref"], "7");
    EXPECT_EQ(reply["join_ref"], "7");
    EXPECT_EQ(reply["payload"]["status"], "ok");
    auto state = wa.recv();
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)["event"], "presence_state");
    // Joining alone does not make a member present: A is in the channel, yet the state is empty
    // until it tracks.
    EXPECT_EQ((*state)["payload"], Json::object());
    // Built with frame() because track() would send join_ref 1, while this join used 7.
    wa.send(frame("presence", {{"type", "presence"}, {"event", "track"}, {"payload", {{"name", "Mishi"}}}}, 8, 7));
    auto own = wa.recv_skipping_presence();  // the track's reply
    ASSERT_TRUE(own);
    EXPECT_EQ((*own)["payload"]["status"], "ok");

    ASSERT_EQ(wb.join(TOPIC, b.access_token, b_id, 1)["payload"]["status"], "ok");
    auto seen = wb.recv();
    ASSERT_TRUE(seen);
    EXPECT_EQ((*seen)["event"], "presence_state");
    // The state sent at join is keyed by account id and already holds A, who tracked before B
    // came.
    EXPECT_EQ((*seen)["payload"][a_id]["metas"][0]["name"], "Mishi");
    wb.send(track("Tom", 2));
    // A hears B arrive.
    std::optional<Json> diff;
    do diff = wa.recv(); while (diff && (*diff)["event"] != "presence_diff");
    ASSERT_TRUE(diff);
    EXPECT_EQ((*diff)["payload"]["joins"][b_id]["metas"][0]["name"], "Tom");
    EXPECT_EQ((*diff)["payload"]["leaves"], Json::object());

    // A's broadcast reaches B with A's id, whatever "id" A put in; A gets no echo.
    wa.send(cast("hello", {{"id", b_id}, {"name", "Mishi"}, {"c", {{"level", 2}}}}, 9));
    // The heartbeat marks the end of what the broadcast could have caused: an echo, or a reply to
    // ref 9, would come first and fail the check.
    wa.send(heartbeat(10));
    EXPECT_TRUE(next_is_heartbeat_reply(wa, 10));
    // B never read the reply to its own track, so replies are passed over until the broadcast
    // turns up.
    auto got = wb.recv_skipping_presence();
    while (got && (*got)["event"] == "phx_reply") got = wb.recv_skipping_presence();
    ASSERT_TRUE(got);
    EXPECT_EQ((*got)["event"], "broadcast");
    EXPECT_EQ((*got)["topic"], TOPIC);
    EXPECT_EQ((*got)["payload"]["type"], "broadcast");
    EXPECT_EQ((*got)["payload"]["event"], "hello");
    EXPECT_EQ((*got)["payload"]["payload"]["id"], a_id);
    // Just the id is replaced; the other fields arrive as A sent them.
    EXPECT_EQ((*got)["payload"]["payload"]["c"]["level"], 2);
    // A payload without "id" gets one too.
    wb.send(cast("who", Json::object(), 5));
    auto who = wa.recv_skipping_presence();
    ASSERT_TRUE(who);
    EXPECT_EQ((*who)["payload"]["payload"]["id"], b_id);
}

// One socket carries the whole series, which also shows that a refused join leaves it open for the
// next attempt.
TEST_F(RealtimeTest, JoinRefusals) {
    begin();
    WsClient ws(port());
    auto refused = [&](const Json& reply) {
        return reply["event"] == "phx_reply" && reply["payload"]["status"] == "error";
    };
    EXPECT_TRUE(refused(ws.join(TOPIC, "no-es-un-token", a_id, 1)));
    // The token is A's and valid, but the presence key is B's id. The two must name the same
    // account.
    EXPECT_TRUE(refused(ws.join(TOPIC, a.access_token, b_id, 2))) << "presence key of another account";
    // The claims are A's own and the times are current, so the signing key is what makes this
    // token unacceptable.
    TokenClaims forged{a_id, "ana@virla.test", "authenticated", now_s() + 60, now_s(), ""};
    EXPECT_TRUE(refused(ws.join(TOPIC, sign_token(forged, "otro secreto"), a_id, 3)));
    // Frames to a channel not joined are refused.
    ws.send(cast("state", {{"p", {0, 0, 0}}}, 4));
    // None of the three joins above succeeded, so the topic is unknown to this socket and the
    // broadcast gets an error reply instead of silence.
    auto r = ws.recv();
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["payload"]["status"], "error");
    EXPECT_EQ((*r)["payload"]["response"]["reason"], "unmatched topic");
    // The clock is moved instead of waiting. The token is the same one that opens the channel in
    // the other tests, so its age is the difference.
    advance_seconds(3600);
    EXPECT_TRUE(refused(ws.join(TOPIC, a.access_token, a_id, 5))) << "expired token";

    // The upgrade itself wants the key.
    WsClient nokey(port(), "otra-clave");
    // With a wrong key no socket is opened at all, unlike a bad token, which is answered inside an
    // open one.
    EXPECT_FALSE(nokey.ok());
}

TEST_F(RealtimeTest, LeaveAndCloseTellTheOthers) {
    begin();
    WsClient wa(port()), wb(port()), wc(port());
    enter(wa, a, "A");
    enter(wb, b, "B");
    enter(wc, c, "C");
    // Gives null once the socket has no more frames, which lets leaves_of() stop instead of
    // looping on.
    auto next_diff = [](WsClient& ws) {
        std::optional<Json> f;
        do f = ws.recv(); while (f && (*f)["event"] != "presence_diff");
        return f.value_or(Json());
    };
    // A still has the arrivals of B and C queued from enter(). Diffs whose leaves lack the id are
    // passed over, and null means the departure never came.
    auto leaves_of = [&](WsClient& ws, const std::string& id) {
        Json d;
        do d = next_diff(ws); while (!d.is_null() && !d["payload"]["leaves"].contains(id));
        return d;
    };
    // The leaver gets two frames in this order: the reply to its request, then phx_close for the
    // channel.
    wb.send(frame("phx_leave", Json::object(), 3));
    auto r = wb.recv_skipping_presence();
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["event"], "phx_reply");
    EXPECT_EQ((*r)["payload"]["status"], "ok");
    auto closed = wb.recv_skipping_presence();
    ASSERT_TRUE(closed);
    EXPECT_EQ((*closed)["event"], "phx_close");
    // A departure carries the member's last meta, so the others can still read the name of who
    // left.
    EXPECT_EQ(leaves_of(wa, b_id)["payload"]["leaves"][b_id]["metas"][0]["name"], "B");
    EXPECT_FALSE(leaves_of(wc, b_id).is_null());

    // After leaving, B's broadcasts go nowhere.
    wb.send(cast("chat", {{"t", "hola"}}, 4));
    // phx_close ended the channel, not the connection: the same socket still receives this
    // refusal.
    auto refused = wb.recv_skipping_presence();
    ASSERT_TRUE(refused);
    EXPECT_EQ((*refused)["payload"]["response"]["reason"], "unmatched topic");

    // C goes without sending phx_leave, and A is told in the same form as for B's orderly leave.
    wc.drop();
    EXPECT_EQ(leaves_of(wa, c_id)["payload"]["leaves"][c_id]["metas"][0]["name"], "C");
    wa.send(heartbeat(20));
    EXPECT_TRUE(next_is_heartbeat_reply(wa, 20));
}

TEST_F(RealtimeTest, BadFramesAreRefusedWithoutHarmingOtherSockets) {
    begin();
    WsClient wa(port()), wb(port()), wc(port());
    enter(wa, a, "A");
    enter(wb, b, "B");
    enter(wc, c, "C");

    // Deep and malformed frames are dropped; the socket lives on.
    std::string deep = std::string(100, '[') + std::string(100, ']');
    Json deep_cast = cast("state", Json::object(), 3);
    std::string deep_text = deep_cast.dump();
    // size() - 1 is the position of the closing brace, so the text ends in ,"x":[[...]]} and stays
    // valid JSON. Its 100 nested arrays are what get it dropped, not its syntax.
    deep_text.insert(deep_text.size() - 1, ",\"x\":" + deep);
    wb.send_text(deep_text);
    wb.send_text("{not json");
    wb.send_text("[1,2,3]");
    wb.send_text(R"({"topic":5,"event":"broadcast"})");
    // Five frames were dropped without a reply. An error reply to one of them would arrive before
    // the heartbeat's and fail this check.
    wb.send(heartbeat(4));
    EXPECT_TRUE(next_is_heartbeat_reply(wb, 4));

    // A frame over 256 KiB closes only that socket.
    std::string big(300 * 1024, 'x');
    wc.send(cast("hello", {{"c", big}}, 3));
    // Frames queued before the close are read out first; closed() then tells how the stream ended.
    while (wc.recv()) {
    }
    EXPECT_TRUE(wc.closed());

    // Nothing of that reached A; B's and A's traffic still flows.
    wb.send(cast("state", {{"p", {1, 2, 3}}}, 5));
    std::optional<Json> got;
    // C's oversized hello was sent before this state. Had it been relayed, it would be the first
    // broadcast A finds, and the event check would fail.
    do got = wa.recv_skipping_presence(); while (got && (*got)["event"] != "broadcast");
    ASSERT_TRUE(got);
    EXPECT_EQ((*got)["payload"]["event"], "state");
    EXPECT_EQ((*got)["payload"]["payload"]["id"], b_id);
}

TEST_F(RealtimeTest, TooManyMessagesCloseOnlyThatSocket) {
    options.hub.max_frames_per_second = 20;
    begin();
    WsClient wa(port()), wb(port());
    enter(wa, a, "A");  // 2 frames so far
    // B has not joined anything: the limit counts a socket's frames whether or not it is in a
    // channel.
    for (int i = 0; i < 30; ++i) wb.send(heartbeat(100 + i));
    int replies = 0;
    while (auto f = wb.recv()) replies += (*f)["event"] == "phx_reply";
    // Frames 1 to 20 are answered and the 21st closes the socket. 1008 is the WebSocket code for a
    // policy violation.
    EXPECT_EQ(replies, 20);
    EXPECT_EQ(wb.close_code(), 1008);
    // This is A's third frame after its join and track. B's overrun did not use up A's allowance.
    wa.send(heartbeat(50));
    EXPECT_TRUE(next_is_heartbeat_reply(wa, 50));
    // The next second gives a fresh allowance.
    advance_seconds(1);
    // Without the new second, A's 3 earlier frames would leave room for 17 of these 20.
    for (int i = 0; i < 20; ++i) wa.send(heartbeat(200 + i));
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(next_is_heartbeat_reply(wa, 200 + i));
}

TEST_F(RealtimeTest, ASocketThatStopsReadingIsDroppedWithoutHarmingTheOthers) {
    options.max_queued = 8;
    // Raised so that A's stream of broadcasts is not cut by the rate limit before the queue toward
    // B fills up.
    options.hub.max_frames_per_second = 1000;
    begin();
    WsClient wa(port()), wb(port(), KEY, 16 * 1024), wc(port());
    enter(wa, a, "A");
    enter(wb, b, "B");
    enter(wc, c, "C");
    // B reads nothing from here on; A sends until the buffers toward B are full, C keeps up.
    const std::string filler(200 * 1024, 'x');
    bool b_left = false;
    // The loop ends as soon as C sees B leave. The bound of 1000 rounds, about 195 MiB of filler,
    // stops it if B is never cut off.
    for (int i = 0; i < 1000 && !b_left; ++i) {
        wa.send(cast("hello", {{"n", i}, {"c", filler}}, 10 + i));
        std::optional<Json> f;
        // C reads each broadcast before A sends the next, so frames pile up toward B and not
        // toward C. A departure read on the way is noted; one that comes after the broadcast is
        // seen in the next round.
        while ((f = wc.recv()) && (*f)["event"] != "broadcast")
            b_left = b_left || ((*f)["event"] == "presence_diff" && (*f)["payload"]["leaves"].contains(b_id));
        ASSERT_TRUE(f) << "C lost the relay at " << i;
        // Equal numbers in each round show that C lost nothing and got the frames in order.
        EXPECT_EQ((*f)["payload"]["payload"]["n"], i);
    }
    // C heard B leave once B was cut off, and A is still served.
    EXPECT_TRUE(b_left);
    wa.send(heartbeat(500));
    std::optional<Json> r;
    // A read nothing during the loop, so its queued presence frames come before this reply.
    do r = wa.recv(); while (r && !((*r)["event"] == "phx_reply" && (*r)["ref"] == "500"));
    EXPECT_TRUE(r);
}

TEST_F(RealtimeTest, SilentSocketsAndExpiredTokensAreSwept) {
    // Tokens last 600 s: those issued at 0 s end at 600, and the one A gets at 60 s ends at 660.
    options.api.access_ttl = 600;
    begin();
    WsClient wa(port()), wb(port()), wc(port());
    enter(wa, a, "A");
    enter(wb, b, "B");
    // C is connected but in no channel. It still has to speak at 59 s, or the sweep at 60 s would
    // count it as silent.
    ASSERT_TRUE(wc.ok());
    advance_seconds(59);
    wa.send(heartbeat(3));
    EXPECT_TRUE(next_is_heartbeat_reply(wa, 3));
    wc.send(heartbeat(1));
    EXPECT_TRUE(next_is_heartbeat_reply(wc, 1));
    advance_seconds(1);
    sweep();  // B has been silent for 60 s
    while (wb.recv()) {
    }
    EXPECT_TRUE(wb.closed());
    EXPECT_EQ(wb.close_code(), 1008);

    // A renews its token; C's channel membership runs out with its token.
    Session renewed = session_of("ana@virla.test");
    // The new token is taken by the running membership, so A need not leave and join again.
    wa.send(frame("access_token", {{"access_token", renewed.access_token}}, 4));
    std::optional<Json> r;
    do r = wa.recv(); while (r && (*r)["event"] != "phx_reply");
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["payload"]["status"], "ok");
    wc.join(TOPIC, c.access_token, c_id, 2);
    wc.recv();  // presence_state
    // Another account's token does not renew this membership.
    wc.send(frame("access_token", {{"access_token", renewed.access_token}}, 3, 2));
    // A wrong token costs C its membership: an error reply, then phx_close. The socket stays open
    // and joins again below.
    auto bad = wc.recv();
    ASSERT_TRUE(bad);
    EXPECT_EQ((*bad)["payload"]["status"], "error");
    auto close = wc.recv();
    ASSERT_TRUE(close);
    EXPECT_EQ((*close)["event"], "phx_close");

    wc.join(TOPIC, c.access_token, c_id, 4);
    wc.recv();
    // The clock reads 610 s. The jump is longer than the 60 s of allowed silence, so both sockets
    // must send a heartbeat before the sweep, or they would be closed for silence and the token
    // rule would go untested.
    advance_seconds(550);  // C's token (issued at 0 s) is over; A's (renewed at 60 s) is not
    wa.send(heartbeat(5));
    EXPECT_TRUE(next_is_heartbeat_reply(wa, 5));
    wc.send(heartbeat(5));
    EXPECT_TRUE(next_is_heartbeat_reply(wc, 5));
    sweep();
    // On expiry the member first gets a system frame and then phx_close.
    auto sys = wc.recv();
    ASSERT_TRUE(sys);
    EXPECT_EQ((*sys)["event"], "system");
    auto closed = wc.recv();
    ASSERT_TRUE(closed);
    EXPECT_EQ((*closed)["event"], "phx_close");
    wa.send(heartbeat(6));
    EXPECT_TRUE(next_is_heartbeat_reply(wa, 6));
}

TEST_F(RealtimeTest, PresenceMetasAndTrackedMembersAreBounded) {
    options.hub.max_presences = 2;
    begin();
    WsClient wa(port()), wb(port()), wc(port());
    enter(wa, a, "A");
    enter(wb, b, "B");
    // The limit of 2 counts tracked members, not joined ones: C joins a full channel and is
    // refused when it tracks.
    ASSERT_EQ(wc.join(TOPIC, c.access_token, c_id, 1)["payload"]["status"], "ok");
    auto state = wc.recv();
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)["payload"].size(), 2u);
    // Reads just one frame, so it suits a socket with nothing queued. "no refusal" makes a wrongly
    // accepted track show up in the failed comparison.
    auto refusal = [](WsClient& ws, const Json& frame) {
        ws.send(frame);
        auto r = ws.recv();
        return r && (*r)["event"] == "phx_reply" && (*r)["payload"]["status"] == "error"
                   ? (*r)["payload"]["response"].value("reason", "")
                   : std::string("no refusal");
    };
    EXPECT_EQ(refusal(wc, track("C", 2)), "la partida está llena");
    // A member already tracked may change its meta, within the size bound.
    std::string big(5000, 'x');
    // A already holds one of the two places, so the limit on members does not apply and the size
    // of the meta is what gets refused.
    wa.send(frame("presence", {{"type", "presence"}, {"event", "track"}, {"payload", {{"name", big}}}}, 3));
    std::optional<Json> r;
    do r = wa.recv(); while (r && (*r)["event"] != "phx_reply");
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["payload"]["response"]["reason"], "presencia demasiado grande");
    // Refused tracks told nobody anything.
    wb.send(heartbeat(9));
    // Plain recv() is used on purpose: a presence_diff from either refused track would arrive here
    // ahead of the heartbeat's reply.
    auto next = wb.recv();
    ASSERT_TRUE(next);
    EXPECT_EQ((*next)["topic"], "phoenix") << *next;
    // A changed meta reaches the others as a join under the same id. Four frames are the most B
    // reads while looking for it.
    wa.send(track("A2", 4));
    bool renamed = false;
    for (int i = 0; i < 4 && !renamed; ++i) {
        auto f = wb.recv();
        ASSERT_TRUE(f);
        renamed = (*f)["event"] == "presence_diff" && (*f)["payload"]["joins"].contains(a_id) &&
                  (*f)["payload"]["joins"][a_id]["metas"][0]["name"] == "A2";
    }
    EXPECT_TRUE(renamed);
    // When one leaves, the next may track.
    wb.send(frame("phx_leave", Json::object(), 5));
    // Waits for the server's answer to the leave. B and C use different sockets, so without it C's
    // track could be handled while B still holds the place.
    wb.recv();
    wc.send(track("C", 6));
    std::optional<Json> ok;
    do ok = wc.recv(); while (ok && (*ok)["event"] != "phx_reply");
    ASSERT_TRUE(ok);
    EXPECT_EQ((*ok)["payload"]["status"], "ok");
}

TEST_F(RealtimeTest, AnAddressTakenOffTheAllowListCannotJoinAndIsSweptOut) {
    begin();
    WsClient wa(port()), wb(port()), wc(port());
    enter(wa, a, "A");
    enter(wb, b, "B");
    // The rows are deleted directly in the database, so the server has to find out by rereading.
    ASSERT_TRUE(db_->exec("DELETE FROM virla_jugadores WHERE email IN ('beto@virla.test', 'caro@virla.test')").ok);
    advance_seconds(31);
    // Any call on the API thread rereads the list once it is old; the relay reads the copy.
    EXPECT_EQ(rest("GET", "/rest/v1/virla_partidas?select=ranura", a.access_token).status, 200);
    // C's token is still valid; the address alone causes the refusal.
    Json refused = wc.join(TOPIC, c.access_token, c_id, 1);
    EXPECT_EQ(refused["payload"]["status"], "error");
    EXPECT_EQ(refused["payload"]["response"]["reason"], "Esta dirección no está invitada a jugar");
    // B is already inside, so the sweep has to remove it. At 31 s it is not yet silent for 60 s,
    // and the message confirms which rule applied.
    sweep();
    std::optional<Json> sys;
    do sys = wb.recv(); while (sys && (*sys)["event"] != "system");
    ASSERT_TRUE(sys);
    EXPECT_EQ((*sys)["payload"]["message"], "Esta dirección no está invitada a jugar");
    std::optional<Json> gone;
    do gone = wa.recv(); while (gone && !((*gone)["event"] == "presence_diff" && (*gone)["payload"]["leaves"].contains(b_id)));
    EXPECT_TRUE(gone) << "the others see B leave";
    wa.send(heartbeat(7));
    EXPECT_TRUE(next_is_heartbeat_reply(wa, 7));
}

TEST_F(RealtimeTest, MissingPartitionSwitchRefusesTheFirstJoinsOfEachTopic) {
    options.hub.refuse_joins = 2;
    begin();
    WsClient ws(port());
    // Both refusals use up the count for this topic, so the third join goes through.
    for (int i = 1; i <= 2; ++i) {
        Json r = ws.join(TOPIC, a.access_token, a_id, i);
        EXPECT_EQ(r["payload"]["status"], "error");
        EXPECT_NE(r["payload"]["response"].dump().find("MissingPartition"), std::string::npos);
    }
    EXPECT_EQ(ws.join(TOPIC, a.access_token, a_id, 3)["payload"]["status"], "ok");
    EXPECT_EQ(ws.recv().value_or(Json())["event"], "presence_state");
    // The count is kept per topic: a new one starts with its own refusals although the first is
    // already open.
    EXPECT_EQ(ws.join("realtime:virla:LUNA-10", a.access_token, a_id, 4)["payload"]["status"], "error");
}

TEST_F(RealtimeTest, DropSwitchCutsTheSocketWithoutAClose) {
    options.hub.drop_after = 3;
    begin();
    WsClient wa(port()), wb(port());
    // A sends two frames here and stays below the limit of 3, so it is still connected to see B
    // go.
    enter(wa, a, "A");
    wb.join(TOPIC, b.access_token, b_id, 1);
    wb.recv();
    wb.send(track("B", 2));
    wb.send(heartbeat(3));
    wb.send(heartbeat(4));  // the fourth frame
    while (wb.recv()) {
    }
    EXPECT_TRUE(wb.closed());
    // Code 0 means no close frame arrived, unlike the 1008 of the rate limit and the silence rule.
    EXPECT_EQ(wb.close_code(), 0);
    std::optional<Json> f;
    // Even a cut without a close has to be announced, or B would linger in the others' presence.
    do f = wa.recv(); while (f && !((*f)["event"] == "presence_diff" && (*f)["payload"]["leaves"].contains(b_id)));
    EXPECT_TRUE(f);
}

}  // namespace
}  // namespace virla::server::test
