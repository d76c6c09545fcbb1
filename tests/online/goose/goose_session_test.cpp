// The goose event in a shared session, host and guest each a process with its own world,
// against the real server: the guest near the host follows it into the corral, reads the
// host's status line and notes, and comes back beside the host's goose road when the host's
// event ends, its own waiting goose still waiting; a guest who was far away stays in its world;
// a guest whose host falls silent goes back where it stood.
#include "../session_fixture.h"

namespace virla::online_test {
namespace {

class GooseSession : public Session {
protected:
    GooseSession() { world = "goose"; }
    // A guest joins the host's session and each sees the other; the guest's world keeps running
    // a moment so that its hello goes out.
    void meet(Client& host, const std::string& host_id, Client& guest, const std::string& guest_id) {
        guest.run(std::string("join ") + CODE);
        ASSERT_TRUE(guest.wait(std::string("status En la partida ") + CODE + " · los enemigos son los del anfitrión"));
        guest.run("run 0.5");
        host.run("run 0.5");
        ASSERT_TRUE(host.wait("avatar create " + guest_id));
        ASSERT_TRUE(guest.wait("avatar create " + host_id));
    }
    void host_session(Client& host) {
        host.run(std::string("join ") + CODE + " host");
        ASSERT_TRUE(host.wait(std::string("status En la partida ") + CODE + " · sos el anfitrión"));
    }
};

TEST_F(GooseSession, AGuestNearTheHostFollowsItIntoTheCorralAndBack) {
    begin();
    std::string host_id, near_id, far_id;
    auto host = ready("anfitrion@virla.test", "Anfitrión", &host_id, "60 0 0");
    auto near = ready("cerca@virla.test", "Cerca", &near_id, "66 0 4");
    auto far = ready("lejos@virla.test", "Lejos", &far_id, "90 0 0");
    host_session(*host);
    meet(*host, host_id, *near, near_id);
    meet(*host, host_id, *far, far_id);

    // The host starts: only the guest within 15 m of it follows.
    EXPECT_EQ(host->count("start 1"), 0);
    host->run("start");
    EXPECT_EQ(host->count("start 1"), 1);
    host->run("run 0.2");
    ASSERT_TRUE(near->wait("visit 1"));
    host->run("run 3");
    ASSERT_TRUE(near->wait("goose status Corral Revuelto · Oleada 1/"));
    ASSERT_TRUE(near->wait("goose notice Oleada 1 de"));
    auto at = near->run("where");
    EXPECT_NE(std::find_if(at.begin(), at.end(), [](const std::string& l) { return l.rfind("where 1.5 604.0 phase=1 visiting=1", 0) == 0; }),
              at.end());
    far->run("run 0.5");
    EXPECT_EQ(far->count("visit 1"), 0);

    // The host beats the boss; after the wait the event ends and the guest goes back.
    host->run("boss");
    host->run("run 0.5");
    host->run("killboss");
    ASSERT_TRUE(near->wait("goose notice ¡Le ganaste al Ganso Loco!"));
    host->run("run 13");
    ASSERT_TRUE(host->wait("log [goose] fin del evento"));
    ASSERT_TRUE(near->wait("visit 0"));
    at = near->run("where");
    // Beside the host's way back: (x + 1.5, z + 1) of the host's return point, 2 m along +x from its goose.
    EXPECT_NE(std::find_if(at.begin(), at.end(), [](const std::string& l) { return l.rfind("where 47.5 7.0 phase=1 visiting=0", 0) == 0; }),
              at.end())
        << (at.empty() ? "" : at.front());
}

TEST_F(GooseSession, AGuestIsNeverStrandedWhenTheHostGoesSilent) {
    begin();
    std::string host_id, guest_id;
    auto host = ready("anfitrion@virla.test", "Anfitrión", &host_id, "60 0 0");
    auto guest = ready("invitada@virla.test", "Invitada", &guest_id, "62 0 0");
    host_session(*host);
    meet(*host, host_id, *guest, guest_id);
    host->run("start");
    host->run("run 0.2");
    ASSERT_TRUE(guest->wait("visit 1"));
    // The host's process stops: no "hud" comes any more.
    guest->run("run 11");
    ASSERT_TRUE(guest->wait("visit 0"));
    auto at = guest->run("where");
    EXPECT_NE(std::find_if(at.begin(), at.end(), [](const std::string& l) { return l.rfind("where 62.0 0.0", 0) == 0; }), at.end());
}

}  // namespace
}  // namespace virla::online_test
