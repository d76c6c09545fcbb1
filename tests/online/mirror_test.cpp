// The host's world on a guest, between two headless players with worlds of their own (each
// its own process) and the real server: copies that follow the host's mobs and vanish when it
// stops naming them, hits and slows that reach the host's mobs, deaths and killers alike on
// both, a boss copy, the clock and weather, and forged or out-of-range values.
#include <map>
#include <sstream>

#include "online_fixture.h"
#include "session_client.h"

namespace virla::online_test {
namespace {

constexpr const char* CODE = "GANSO-77";

// One "mob ..." line: its fields by name.
std::map<std::string, std::string> fields(const std::string& line) {
    std::map<std::string, std::string> out;
    std::istringstream in(line.substr(4));
    std::string word;
    while (in >> word) {
        const size_t eq = word.find('=');
        if (eq != std::string::npos) out[word.substr(0, eq)] = word.substr(eq + 1);
    }
    return out;
}

class Mirror : public PlayersTest {
protected:
    void SetUp() override {
        PlayersTest::SetUp();
        start_for_players();
        host = ready("ana@virla.test", "Ana", &host_id, "-100 0 -100");
        guest = ready("beto@virla.test", "Beto", &guest_id, "-100 0 -96");
        host->run(std::string("join ") + CODE + " host");
        ASSERT_TRUE(host->wait(std::string("status En la partida ") + CODE + " · sos el anfitrión"));
        guest->run(std::string("join ") + CODE);
        ASSERT_TRUE(guest->wait(std::string("status En la partida ") + CODE + " · los enemigos son los del anfitrión"));
        ASSERT_TRUE(host->wait("avatar " + guest_id));
        ASSERT_TRUE(guest->wait("avatar " + host_id));
    }
    std::unique_ptr<Client> ready(const std::string& mail, const std::string& name, std::string* id,
                                  const std::string& at) {
        add_account(mail, "clave-secreta");
        auto c = std::make_unique<Client>("http://127.0.0.1:" + std::to_string(port()), server::test::KEY, "mirror");
        *id = c->login(mail);
        c->script({"character " + name, "player " + at});
        return c;
    }
    // Both players' frames for a while, in lockstep slices: each slice of one starts only once
    // the other's last slice has reached it, so what happens depends on the game time run and
    // never on how fast either process runs. What the guest sent in its last slice has reached
    // the host at the end.
    void both(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.1) {
            ASSERT_TRUE(guest->sync_to(*host));
            host->run("run 0.1");
            ASSERT_TRUE(host->sync_to(*guest));
            guest->run("run 0.1");
            // The server takes a bounded number of messages a second from each player.
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        ASSERT_TRUE(guest->sync_to(*host));
    }
    // The mobs a player's world holds, by net id.
    static std::map<int64_t, std::map<std::string, std::string>> mobs(Client& c) {
        std::map<int64_t, std::map<std::string, std::string>> out;
        for (const std::string& l : c.run("mobs"))
            if (l.rfind("mob ", 0) == 0) {
                auto f = fields(l);
                out[std::stoll(f["n"])] = f;
            }
        return out;
    }
    std::unique_ptr<Client> host, guest;
    std::string host_id, guest_id;
};

TEST_F(Mirror, CopiesFollowTheHostTakeHitsAndDieWithTheSameKiller) {
    host->script({"mob zorro 3 -90 0 -90", "run 0.3"});
    both(0.6);
    auto seen = mobs(*guest);
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_TRUE(seen.count(1));
    EXPECT_EQ(seen[1]["id"], "zorro");
    EXPECT_EQ(seen[1]["l"], "3");
    EXPECT_EQ(seen[1]["puppet"], "1");
    EXPECT_EQ(seen[1]["at"], "-90.00,0.00,-90.00");
    // The host's mob moves; the copy glides after it.
    host->run("move 1 -86 0 -91");
    both(1.2);
    EXPECT_EQ(mobs(*guest)[1]["at"], "-86.00,0.00,-91.00");

    // A hit and a slow on the copy reach the host's mob; the copy shows the points it reports.
    const int64_t full = std::stoll(mobs(*host)[1]["hp"].substr(0, mobs(*host)[1]["hp"].find('/')));
    guest->script({"hit 1 3", "slow 1 0.5 3"});
    both(0.6);
    auto on_host = mobs(*host)[1];
    EXPECT_EQ(on_host["hp"], std::to_string(full - 3) + "/" + std::to_string(full));
    EXPECT_EQ(on_host["slow"], "0.50");
    EXPECT_EQ(mobs(*guest)[1]["hp"], on_host["hp"]);
    EXPECT_TRUE(guest->saw("log [online] golpe a 1: 3"));

    // The kill: both see it die, with the guest as killer and the same loot table to roll.
    host->run("hp 1 4");
    both(0.4);
    guest->script({"hit 1 3", "run 0.1", "hit 1 3"});
    both(0.8);
    ASSERT_TRUE(host->saw("killed n=1 id=zorro by=" + guest_id));
    ASSERT_TRUE(guest->saw("killed n=1 id=zorro by=" + guest_id));
    std::string host_loot, guest_loot;
    for (const auto& l : host->lines())
        if (l.rfind("killed n=1 ", 0) == 0) host_loot = l.substr(l.find("loot="));
    for (const auto& l : guest->lines())
        if (l.rfind("killed n=1 ", 0) == 0) guest_loot = l.substr(l.find("loot="));
    EXPECT_EQ(host_loot, guest_loot);
    EXPECT_NE(host_loot, "loot=");
    EXPECT_EQ(guest->count("killed n=1 "), 1);
}

TEST_F(Mirror, CopiesVanishWhenTheHostStopsNamingThem) {
    host->script({"mob zorro 3 -90 0 -90", "run 0.3"});
    both(0.6);
    ASSERT_EQ(mobs(*guest).size(), 1u);
    // The host stops naming it just after a snapshot that named it reached the guest: the
    // copy is kept a while from then, whatever the host's cadence of unchanged snapshots.
    const int snapshots = guest->count("event mobs " + host_id);
    for (int i = 0; i < 30 && guest->count("event mobs " + host_id) == snapshots; ++i) both(0.1);
    ASSERT_GT(guest->count("event mobs " + host_id), snapshots);
    host->run("hide 1");
    both(2.0);
    EXPECT_EQ(mobs(*guest).size(), 1u);
    both(1.0);
    EXPECT_TRUE(mobs(*guest).empty());
    EXPECT_FALSE(guest->saw("killed"));
}

TEST_F(Mirror, ABossCopyHasTheHostsLevelAndPoints) {
    host->script({"boss zorro super -95 0 -90", "run 0.3"});
    both(0.6);
    ASSERT_TRUE(guest->saw("banner n=1 "));
    auto h = mobs(*host)[1];
    auto g = mobs(*guest)[1];
    EXPECT_EQ(g["rank"], "super");
    EXPECT_EQ(g["l"], h["l"]);
    EXPECT_EQ(g["hp"], h["hp"]);
    EXPECT_EQ(guest->count("banner n=1 "), 1);
}

TEST_F(Mirror, ClockAndWeatherFollowTheHost) {
    host->script({"clock 0.30 20", "weather 2"});
    both(5.5);
    std::string sky;
    for (const auto& l : guest->run("sky"))
        if (l.rfind("sky ", 0) == 0) sky = l;
    auto f = fields("sky " + sky.substr(4));
    EXPECT_EQ(f["v"], "20.00");
    EXPECT_EQ(f["w"], "2");
    EXPECT_NE(f["follow"], "none");
    // The guest's clock was set within the last 5 s and runs at the host's speed since.
    std::string host_sky;
    for (const auto& l : host->run("sky"))
        if (l.rfind("sky ", 0) == 0) host_sky = l;
    EXPECT_NEAR(std::stod(fields("sky " + host_sky.substr(4))["t"]), std::stod(f["t"]), 0.01);
}

TEST_F(Mirror, ForgedAndOutOfRangeValuesAreRefusedOrClamped) {
    host->script({"mob zorro 3 -90 0 -90", "run 0.3", "hp 1 1000000"});
    both(0.6);
    // A guest posing as host: its snapshots, clock and shots never arrive.
    guest->script({"send mobs {\"list\":[{\"n\":50,\"m\":\"zorro\",\"l\":3,\"s\":0}]}",
                   "send clock {\"t\":0.9,\"v\":300}"});
    both(0.4);
    EXPECT_EQ(mobs(*host).size(), 1u);
    EXPECT_FALSE(host->saw("event mobs"));
    EXPECT_FALSE(host->saw("event clock"));
    // A hit far beyond the guest's best blow is cut to it; a slow beyond the data is clamped.
    guest->script({"send hit {\"n\":1,\"d\":999999}", "send fx {\"n\":1,\"k\":\"slow\",\"a\":-4,\"s\":1e9,\"c\":\"ffffff\"}"});
    both(0.4);
    auto h = mobs(*host)[1];
    const int64_t hp = std::stoll(h["hp"].substr(0, h["hp"].find('/')));
    EXPECT_GT(hp, 1000000 - 999999);
    EXPECT_LT(hp, 1000000);
    EXPECT_EQ(h["slow"], "0.00");
    EXPECT_TRUE(host->saw("fuera de lo permitido"));
    // A guest cannot hurt the host; the host's blow is cut to what its mob can deal.
    guest->run("send hurt {\"to\":\"" + host_id + "\",\"d\":500,\"n\":1}");
    both(0.3);
    EXPECT_FALSE(host->saw("hurt 500"));
    host->run("send hurt {\"to\":\"" + guest_id + "\",\"d\":1000000,\"n\":1}");
    both(0.3);
    bool cut = false;
    for (const auto& l : guest->lines())
        if (l.rfind("hurt ", 0) == 0) cut = std::stoll(l.substr(5)) > 0 && std::stoll(l.substr(5)) < 1000;
    EXPECT_TRUE(cut);
    // The host's clock out of range is wrapped and clamped.
    const int clocks = guest->count("event clock " + host_id);
    host->run("send clock {\"t\":7.25,\"v\":100000}");
    ASSERT_TRUE(host->sync_to(*guest));
    guest->run("run 0.05");
    ASSERT_GT(guest->count("event clock " + host_id), clocks);
    std::string sky;
    for (const auto& l : guest->run("sky"))
        if (l.rfind("sky ", 0) == 0) sky = l;
    EXPECT_NE(sky.find("v=300.00"), std::string::npos) << sky;
}

}  // namespace
}  // namespace virla::online_test
