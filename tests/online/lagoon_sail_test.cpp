// Two players with worlds of their own, each its own process, against the real server, sail
// the party's boat together: the host at the helm, the guest at the bow, both seeing one pose.
#include <sstream>

#include "online_fixture.h"
#include "session_client.h"

namespace virla::online_test {
namespace {

constexpr const char* CODE = "VELERO-3";

class LagoonSail : public PlayersTest {
protected:
    void SetUp() override {
        PlayersTest::SetUp();
        start_for_players();
    }
    std::unique_ptr<Client> ready(const std::string& mail, const std::string& name, std::string* id) {
        add_account(mail, "clave-secreta");
        auto c = std::make_unique<Client>(address(), server::test::KEY, "shared");
        *id = c->login(mail);
        c->run("character " + name + " 5");
        c->run("spawn 0 0");
        return c;
    }
    void join(Client& p, bool host) {
        p.run(std::string("join ") + CODE + (host ? " host" : ""));
        ASSERT_TRUE(p.wait(std::string("status En la partida ") + CODE));
    }
    struct Pose {
        float x = 0, z = 0, yaw = 0;
        std::string rest;
    };
    static Pose pose(Client& p) {
        Pose out;
        for (const std::string& l : p.run("boat"))
            if (l.rfind("boat ", 0) == 0) {
                std::istringstream in(l.substr(5));
                in >> out.x >> out.z >> out.yaw;
                std::getline(in, out.rest);
            }
        return out;
    }
};

TEST_F(LagoonSail, OneAtTheHelmOneAtTheBowBothSeeTheSamePose) {
    std::string ana_id, beto_id;
    auto ana = ready("ana@virla.test", "Ana", &ana_id);
    auto beto = ready("beto@virla.test", "Beto", &beto_id);
    beto->run("lagoon");
    join(*ana, true);
    join(*beto, false);
    ASSERT_TRUE(states_met(*ana, ana_id, *beto, beto_id));

    // The host opens the party; its travel takes the guest along. The host's boat comes out,
    // she takes the helm, and her "board" brings the same boat out on the guest's lake.
    ana->script({"lagoon 1", "run 0.2", "boat reveal", "run 0.2", "boat board", "run 0.3"});
    beto->run("run 0.5");
    Pose seen = pose(*beto);
    ASSERT_NE(seen.rest.find("driver=" + ana_id), std::string::npos) << seen.rest;
    // The guest rides at the bow.
    beto->script({"boat board", "run 0.3"});
    EXPECT_NE(pose(*beto).rest.find("seat=1"), std::string::npos);
    ana->run("run 0.3");

    // She sails ahead and turns, then lets the boat coast to a stop; he eases after her poses.
    ana->script({"press move_forward", "press move_left", "run 2", "release move_left", "run 1", "release move_forward",
                 "run 9"});
    beto->run("run 1.5");
    const Pose hers = pose(*ana);
    const Pose his = pose(*beto);
    EXPECT_NE(hers.rest.find("seat=0"), std::string::npos) << hers.rest;
    EXPECT_NE(his.rest.find("seat=1 driver=" + ana_id), std::string::npos) << his.rest;
    EXPECT_NEAR(his.x, hers.x, 0.05f);
    EXPECT_NEAR(his.z, hers.z, 0.05f);
    EXPECT_NEAR(std::remainder(his.yaw - hers.yaw, 6.2831853f), 0.0f, 0.02f)
        << hers.x << " " << hers.z << " " << hers.yaw << " / " << his.x << " " << his.z << " " << his.yaw;
}

}  // namespace
}  // namespace virla::online_test
