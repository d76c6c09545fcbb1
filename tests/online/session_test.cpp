// Shared sessions between headless players, each its own process, against the real server:
// joining by code, presence, the hello, who and state exchange, join retries, the token
// handed to the channel, the host leaving, and the world's events refused from anyone but
// the host. A raw socket stands in for a player who misbehaves.
#include "session_fixture.h"

namespace virla::online_test {
namespace {

TEST_F(Session, PlayersMeetByCodeAndFollowEachOthersStates) {
    begin();
    std::string ana_id, beto_id;
    auto ana = ready("ana@virla.test", "Ana", &ana_id);
    auto beto = ready("beto@virla.test", "Beto", &beto_id, "5 0 5");
    ana->run("join ganso-42 host");
    ASSERT_TRUE(ana->wait("status En la partida GANSO-42 · sos el anfitrión: los enemigos son los tuyos"));
    EXPECT_TRUE(ana->saw("status Conectando a GANSO-42…"));
    beto->run("join  GANSO-42 ");
    ASSERT_TRUE(beto->wait("status En la partida GANSO-42 · los enemigos son los del anfitrión"));
    // Presence and hellos: each knows the other's name and record and places its avatar.
    ASSERT_TRUE(ana->wait("avatar create " + beto_id + " Beto"));
    ASSERT_TRUE(beto->wait("avatar create " + ana_id + " Ana"));
    EXPECT_TRUE(ana->saw("players " + beto_id + "=Beto;"));
    EXPECT_TRUE(beto->saw("players " + ana_id + "=Ana;"));
    EXPECT_EQ(ana->query(), "query in_game=1 host=1 guest=0 code=GANSO-42 host_id=");
    EXPECT_EQ(beto->query(), "query in_game=1 host=0 guest=1 code=GANSO-42 host_id=" + ana_id);

    // States: a move reaches the other's avatar; an action goes out at once with the next one.
    beto->script({"player 6.5 0 5", "run 0.2"});
    ASSERT_TRUE(ana->wait("avatar state " + beto_id + " [6.5,0.0,5.0] []"));
    beto->script({"action attack", "run 0.2"});
    ASSERT_TRUE(ana->wait("avatar state " + beto_id + " [6.5,0.0,5.0] [\"attack\"]"));
    // The guest's avatar stands where its states put it.
    auto near = [&](const std::string& where) {
        for (const auto& l : ana->run("near " + where))
            if (l.rfind("near ", 0) == 0) return l == "near 1";
        return false;
    };
    EXPECT_TRUE(near("6.5 0 6.9 2"));
    EXPECT_FALSE(near("6.5 0 7.1 2"));
    // A skill is replayed along the user's facing.
    beto->run("skill fireball");
    ASSERT_TRUE(ana->wait("avatar skill " + beto_id + " fireball [0.0,1.0]"));

    // A standing player sends nothing new until its one-second keep-alive.
    beto->run("send chat {\"text\":\"a\"}");
    ASSERT_TRUE(ana->wait("{\"text\":\"a\""));
    const int before = ana->count("event state " + beto_id);
    beto->script({"run 0.5", "send chat {\"text\":\"b\"}"});
    ASSERT_TRUE(ana->wait("{\"text\":\"b\""));
    EXPECT_EQ(ana->count("event state " + beto_id), before);
    beto->script({"run 0.6", "send chat {\"text\":\"c\"}"});
    ASSERT_TRUE(ana->wait("{\"text\":\"c\""));
    EXPECT_EQ(ana->count("event state " + beto_id), before + 1);

    // A new look sends a hello that rebuilds the avatar; a hello with the same look does not.
    beto->script({"level 7", "run 1.1"});
    ASSERT_TRUE(ana->wait("avatar setup " + beto_id + " Beto"));
    beto->run("run 3.1");  // past the time in which one asker is answered once
    ana->run("send who {}");
    ASSERT_TRUE(ana->wait("event hello " + beto_id));
    ana->run("run 0.1");
    EXPECT_EQ(ana->count("avatar setup " + beto_id), 1);

    // A world left and entered again gets new avatars from the records kept.
    ana->run("unload");
    ASSERT_TRUE(ana->wait("avatar create " + beto_id + " Beto"));
    EXPECT_EQ(ana->count("avatar create " + beto_id), 2);

    // The guest goes: the host forgets it.
    beto->run("leave");
    EXPECT_TRUE(beto->saw("status Fuera de la partida"));
    ASSERT_TRUE(ana->wait("log [online] se fue " + beto_id));
    ana->run("run 0.2");
    EXPECT_EQ(ana->count("avatar create " + beto_id), 2);  // none for a player who left
    EXPECT_EQ(beto->query(), "query in_game=0 host=0 guest=0 code= host_id=");
    EXPECT_EQ(ana->query(), "query in_game=1 host=1 guest=0 code=GANSO-42 host_id=");
}

TEST_F(Session, NoHelloWithoutACharacterAndOneOnceItIsChosen) {
    begin();
    std::string ana_id, beto_id;
    add_account("ana@virla.test", "clave-secreta");
    auto ana = player();
    ana_id = ana->login("ana@virla.test");
    ana->run(std::string("join ") + CODE + " host");
    ASSERT_TRUE(ana->wait("status En la partida"));
    auto beto = ready("beto@virla.test", "Beto", &beto_id);
    beto->run(std::string("join ") + CODE);
    ASSERT_TRUE(beto->wait("status En la partida"));
    // Without a player in the world (the main menu) the records come but no avatar.
    ASSERT_TRUE(ana->wait("event hello " + beto_id));
    EXPECT_FALSE(ana->saw("avatar create"));
    ana->run("player 0 0 0");
    ASSERT_TRUE(ana->wait("avatar create " + beto_id + " Beto"));
    ana->run("send chat {\"text\":\"fin\"}");
    ASSERT_TRUE(beto->wait("event chat " + ana_id));
    EXPECT_FALSE(beto->saw("event hello " + ana_id));
    EXPECT_FALSE(beto->saw("avatar create " + ana_id));
    // A character chosen: the next look check introduces it.
    ana->script({"character Ana", "run 1.1"});
    ASSERT_TRUE(beto->wait("avatar create " + ana_id + " Ana"));
    EXPECT_TRUE(beto->saw("event hello " + ana_id));
}

TEST_F(Session, AMissedHelloIsAskedForWithWhoAtMostEveryTwoSeconds) {
    begin();
    std::string ana_id;
    auto ana = ready("ana@virla.test", "Ana", &ana_id);
    add_account("cato@virla.test", "clave-secreta");
    const server::test::Session cato = session_of("cato@virla.test");
    RawPeer peer(port());
    // Cato is in the channel before Ana, unseen, and shows itself only once the server has
    // passed on the hello of Ana's joining: the hellos it counts from then on are answers.
    ASSERT_TRUE(peer.listen(cato.access_token, cato.user_id));
    ana->run(std::string("join ") + CODE + " host");
    ASSERT_TRUE(ana->wait("status En la partida"));
    EXPECT_EQ(count_of(peer.events_until("hello"), "hello"), 1);
    peer.track("Cato");
    ASSERT_TRUE(ana->wait("players " + cato.user_id + "=Cato;"));
    // Cato's hello never came: its states ask for one, once.
    const Json state = {{"p", {1, 0, 1}}, {"r", 0}, {"g", 0}, {"hp", 10}, {"hm", 10}, {"mp", 0}, {"mm", 0},
                        {"s", true}, {"a", Json::array()}};
    peer.say("state", state);
    peer.say("state", state);
    peer.say("chat", {{"text", "fin"}});
    ASSERT_TRUE(ana->wait("event chat " + cato.user_id));
    ana->run("send chat {\"text\":\"fin\"}");
    auto seen = peer.events_until("chat");
    EXPECT_EQ(count_of(seen, "who"), 1);
    EXPECT_EQ(count_of(seen, "hello"), 1);  // the one that greeted Cato's arrival
    // Two seconds on, the next state asks again.
    ana->run("run 2.1");
    peer.say("state", state);
    peer.say("chat", {{"text", "fin"}});
    ASSERT_TRUE(ana->wait("event chat " + cato.user_id));
    ana->run("send chat {\"text\":\"fin\"}");
    seen = peer.events_until("chat");
    EXPECT_EQ(count_of(seen, "who"), 1);
    // Its hello answers it: the avatar appears.
    peer.say("hello", {{"name", "Cato"}, {"c", Json::object()}});
    ASSERT_TRUE(ana->wait("avatar create " + cato.user_id + " Cato"));

    // A flood of "who" from one asker gets one hello every few seconds.
    for (int i = 0; i < 5; ++i) peer.say("who", Json::object());
    peer.say("chat", {{"text", "fin"}});
    ASSERT_TRUE(ana->wait("event chat " + cato.user_id));
    ana->run("send chat {\"text\":\"fin\"}");
    seen = peer.events_until("chat");
    EXPECT_EQ(count_of(seen, "hello"), 1);
}

TEST_F(Session, ANotReadyChannelIsTriedAgainWithTheAttemptNumbers) {
    options.hub.refuse_joins = 2;
    begin();
    std::string ana_id;
    auto ana = ready("ana@virla.test", "Ana", &ana_id);
    ana->run(std::string("join ") + CODE + " host");
    ASSERT_TRUE(ana->wait("status Preparando la partida… (intento 2)"));
    ana->run("run 1.9");
    EXPECT_FALSE(ana->saw("(intento 3)"));  // two seconds apart
    ana->run("run 0.2");
    ASSERT_TRUE(ana->wait("status Preparando la partida… (intento 3)"));
    ana->run("run 2.1");
    ASSERT_TRUE(ana->wait("status En la partida GANSO-42 · sos el anfitrión"));
    EXPECT_EQ(ana->query(), "query in_game=1 host=1 guest=0 code=GANSO-42 host_id=");
}

TEST_F(Session, AChannelNeverReadyEndsInTheRefusalAfterFourRetries) {
    options.hub.refuse_joins = 100;
    begin();
    std::string ana_id;
    auto ana = ready("ana@virla.test", "Ana", &ana_id);
    ana->run(std::string("join ") + CODE);
    for (int attempt = 2; attempt <= 5; ++attempt) {
        ASSERT_TRUE(ana->wait("status Preparando la partida… (intento " + std::to_string(attempt) + ")"));
        ana->run("run 2.1");
    }
    ASSERT_TRUE(ana->wait("status No se pudo entrar: {\"reason\":\"UnableToConnectToProject: MissingPartition\"}"));
    ana->run("run 4.2");
    EXPECT_FALSE(ana->saw("(intento 6)"));
    EXPECT_EQ(ana->count("status Preparando"), 4);
    EXPECT_EQ(ana->query(), "query in_game=0 host=0 guest=0 code=GANSO-42 host_id=");
    // A retry pending when the player leaves belongs to a join that is gone.
    ana->run(std::string("join ") + CODE);
    ASSERT_TRUE(ana->wait("status Preparando la partida… (intento 2)"));
    ana->script({"leave", "run 2.5"});
    EXPECT_EQ(ana->count("status Preparando la partida… (intento 3)"), 1);  // the first round's only
}

TEST_F(Session, ARenewedTokenKeepsThePlayerInTheChannel) {
    begin();
    std::string ana_id, beto_id;
    auto ana = ready("ana@virla.test", "Ana", &ana_id);
    auto beto = ready("beto@virla.test", "Beto", &beto_id);
    together(*ana, ana_id, *beto, beto_id);
    // Close to the hour's end the guest renews its token and hands it to the channel.
    advance_seconds(3400);
    beto->run("frame 3300");
    ASSERT_TRUE(beto->wait("log [online] sesión renovada"));
    // Frames of one socket are handled in order: once its chat is through, so is its token.
    beto->run("send chat {\"text\":\"token\"}");
    ASSERT_TRUE(ana->wait("{\"text\":\"token\""));
    // The hour is over: the host's token has expired, the guest's new one holds.
    advance_seconds(400);
    sweep();
    ASSERT_TRUE(ana->wait("status El servidor cerró la partida: phx_close"));
    EXPECT_EQ(ana->query(), "query in_game=0 host=0 guest=0 code= host_id=");
    ASSERT_TRUE(beto->wait("status El anfitrión se fue: volviste a tu mundo, con tus enemigos"));
}

TEST_F(Session, WhenTheHostLeavesTheGuestsGoBackToTheirWorlds) {
    begin();
    std::string ana_id, beto_id;
    auto ana = ready("ana@virla.test", "Ana", &ana_id);
    auto beto = ready("beto@virla.test", "Beto", &beto_id);
    together(*ana, ana_id, *beto, beto_id);
    ana->run("leave");
    ASSERT_TRUE(beto->wait("status El anfitrión se fue: volviste a tu mundo, con tus enemigos"));
    EXPECT_EQ(beto->query(), "query in_game=0 host=0 guest=0 code= host_id=");
    EXPECT_TRUE(beto->has_line("players "));  // nobody is left
}

TEST_F(Session, ALostConnectionEndsTheSessionWithItsCloseCode) {
    options.hub.drop_after = 14;  // the server drops a socket after that many frames
    begin();
    std::string ana_id, beto_id;
    auto ana = ready("ana@virla.test", "Ana", &ana_id);
    auto beto = ready("beto@virla.test", "Beto", &beto_id);
    together(*ana, ana_id, *beto, beto_id);
    // The guest's keep-alive states use up its frames: its connection goes without a close.
    beto->run("run 12");
    ASSERT_TRUE(beto->wait("status Se cortó la conexión (1006)"));
    EXPECT_TRUE(beto->saw("session ended"));
    // Nothing reconnects; the code and role stay until the next join or leave.
    EXPECT_EQ(beto->query(), "query in_game=0 host=0 guest=0 code=GANSO-42 host_id=");
    EXPECT_TRUE(beto->has_line("players "));
    ASSERT_TRUE(ana->wait("player left " + beto_id));
    EXPECT_EQ(ana->query(), "query in_game=1 host=1 guest=0 code=GANSO-42 host_id=");
}

TEST_F(Session, TheWorldsEventsAreTakenOnlyFromTheHost) {
    begin();
    std::string ana_id, beto_id;
    auto ana = ready("ana@virla.test", "Ana", &ana_id);
    auto beto = ready("beto@virla.test", "Beto", &beto_id);
    together(*ana, ana_id, *beto, beto_id);
    add_account("cato@virla.test", "clave-secreta");
    const server::test::Session cato = session_of("cato@virla.test");
    RawPeer peer(port());
    // Cato even claims to host in its presence: the first host stays the host.
    ASSERT_TRUE(peer.ws.join(TOPIC, cato.access_token, cato.user_id, 1).value("payload", Json::object()).value(
                    "status", "") == "ok");
    peer.send_frame("presence", {{"type", "presence"}, {"event", "track"}, {"payload", {{"name", "Cato"}, {"host", true}}}});
    ASSERT_TRUE(beto->wait(cato.user_id + "=Cato;"));
    const char* forged[][2] = {{"mobs", R"({"list":[]})"},
                               {"clock", R"({"t":0.5,"v":1,"in":false,"f":false})"},
                               {"shot", R"({"n":1,"k":"shot","p":[0,1,0]})"},
                               {"travel", R"({"place":"back"})"},
                               {"goose", R"({"k":"hud"})"},
                               {"hunt", R"({"k":"start"})"}};
    for (const auto& [event, payload] : forged) peer.say(event, Json::parse(payload));
    peer.say("chat", {{"text", "fin"}});
    ASSERT_TRUE(beto->wait("event chat " + cato.user_id));
    ASSERT_TRUE(ana->wait("event chat " + cato.user_id));
    for (const auto& [event, payload] : forged) {
        EXPECT_FALSE(beto->saw(std::string("event ") + event + " " + cato.user_id)) << event;
        EXPECT_FALSE(ana->saw(std::string("event ") + event + " " + cato.user_id)) << event;
    }
    EXPECT_EQ(beto->count("log [online] mensaje inválido de " + cato.user_id), 1);
    EXPECT_EQ(beto->query(), "query in_game=1 host=0 guest=1 code=GANSO-42 host_id=" + ana_id);
    // The same events from the host reach the guest.
    for (const auto& [event, payload] : forged) ana->run(std::string("send ") + event + " " + payload);
    for (const auto& [event, payload] : forged) EXPECT_TRUE(beto->wait(std::string("event ") + event + " " + ana_id)) << event;
}

}  // namespace
}  // namespace virla::online_test
