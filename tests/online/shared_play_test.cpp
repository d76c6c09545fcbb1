// Players with worlds of their own, each its own process, against the real server: the other
// player's avatar easing after its states, replaying its skills, dying and reviving; its pet
// following it; and floor drops shared between them, contested and partly taken.
#include <cstdio>
#include <sstream>

#include "engine/io/image_file.h"
#include "engine/render/texture.h"
#include "online_fixture.h"
#include "session_client.h"

namespace virla::online_test {
namespace {

constexpr const char* CODE = "GANSO-7";

class SharedPlay : public PlayersTest {
protected:
    void SetUp() override {
        PlayersTest::SetUp();
        start_for_players();
    }
    // A signed-in player with a character, standing in its world.
    std::unique_ptr<Client> ready(const std::string& mail, const std::string& name, std::string* id,
                                       const std::string& at, const std::string& extra = "") {
        add_account(mail, "clave-secreta");
        auto c = std::make_unique<Client>(address(), server::test::KEY, "shared");
        *id = c->login(mail);
        c->run("character " + name + " 12");
        if (!extra.empty()) c->run(extra);
        c->run("spawn " + at);
        return c;
    }
    void join(Client& p, bool host) {
        p.run(std::string("join ") + CODE + (host ? " host" : ""));
        ASSERT_TRUE(p.wait(std::string("status En la partida ") + CODE));
    }
    // x and z of another player's avatar in a report line "avatar <id> <x> <z> ...".
    // Until `viewer` has placed the avatar of `mover`: the avatar is made once the hello is
    // known, and the mover's next keep-alive state places it.
    void placed(Client& viewer, Client& mover, const std::string& mover_id) {
        ASSERT_TRUE(viewer.wait("event hello " + mover_id));
        viewer.run("run 0.2");
        mover.run("run 1.1");
        // Its states may come long after the frames that sent them.
        ASSERT_TRUE(mover.sync_to(viewer));
        ASSERT_TRUE(viewer.wait("event state " + mover_id));
        viewer.run("run 0.5");
    }
    static glm::vec2 where(const std::string& line) {
        std::istringstream in(line);
        std::string word, id;
        float x = 0, z = 0;
        in >> word >> id >> x >> z;
        return {x, z};
    }
    static glm::vec2 pet_of(const std::string& line) {
        const size_t at = line.find("pet=");
        float x = 0, z = 0;
        if (at == std::string::npos || std::sscanf(line.c_str() + at + 4, "%f,%f", &x, &z) != 2) return {1e9f, 1e9f};
        return {x, z};
    }
};

TEST_F(SharedPlay, AnAvatarEasesAfterItsPlayerReplaysItsSkillsAndDiesAndRevives) {
    std::string ana_id, beto_id;
    auto ana = ready("ana@virla.test", "Ana", &ana_id, "0 0");
    auto beto = ready("beto@virla.test", "Beto", &beto_id, "5 5");
    join(*ana, true);
    join(*beto, false);
    placed(*ana, *beto, beto_id);
    std::string line = ana->report("avatar " + beto_id);
    ASSERT_FALSE(line.empty()) << "no avatar of Beto";
    EXPECT_NEAR(where(line).x, 5.0f, 0.1f);
    EXPECT_NEAR(where(line).y, 5.0f, 0.1f);
    EXPECT_NE(line.find("dead=0"), std::string::npos);
    EXPECT_NE(line.find("level=12"), std::string::npos);

    // A move: the avatar is on its way at first, then there.
    beto->script({"spawn 9 5", "run 0.2"});
    ASSERT_TRUE(ana->wait("\"p\":[9.0,"));
    ana->run("run 0.05");
    const float halfway = where(ana->report("avatar " + beto_id)).x;
    EXPECT_GT(halfway, 5.05f);
    EXPECT_LT(halfway, 8.95f);
    ana->run("run 1");
    EXPECT_NEAR(where(ana->report("avatar " + beto_id)).x, 9.0f, 0.1f);

    // A projectile skill is replayed with shots that hurt nobody.
    beto->run("skill chispa");
    ASSERT_TRUE(ana->wait("event skill " + beto_id));
    ana->run("run 0.25");
    EXPECT_NE(ana->report("shots "), "shots 0");

    // Out of hit points: dead, and alive again with them.
    beto->script({"hp 0", "run 0.3"});
    ASSERT_TRUE(ana->wait("\"hp\":0,"));
    ana->run("run 0.3");
    EXPECT_NE(ana->report("avatar " + beto_id).find("dead=1"), std::string::npos);
    beto->script({"hp 40", "run 0.3"});
    ASSERT_TRUE(ana->wait("\"hp\":40,"));
    ana->run("run 0.3");
    EXPECT_NE(ana->report("avatar " + beto_id).find("dead=0"), std::string::npos);
}

TEST_F(SharedPlay, APetFollowsItsPlayersAvatar) {
    std::string ana_id, beto_id;
    auto ana = ready("ana@virla.test", "Ana", &ana_id, "0 0");
    auto beto = ready("beto@virla.test", "Beto", &beto_id, "4 0", "pet companion_t1_ferret");
    join(*ana, true);
    join(*beto, false);
    placed(*ana, *beto, beto_id);
    ana->run("run 1");
    std::string line = ana->report("avatar " + beto_id);
    ASSERT_NE(line.find("pet="), std::string::npos);
    ASSERT_EQ(line.find("pet=none"), std::string::npos) << line;
    EXPECT_LT(glm::length(pet_of(line) - where(line)), 4.0f);
    beto->script({"spawn 12 0", "run 0.2"});
    ASSERT_TRUE(ana->wait("\"p\":[12.0,"));
    ana->run("run 3");
    line = ana->report("avatar " + beto_id);
    EXPECT_NEAR(where(line).x, 12.0f, 0.1f);
    EXPECT_LT(glm::length(pet_of(line) - where(line)), 4.0f) << line;
}

TEST_F(SharedPlay, AThrownItemIsGrantedToTheFirstWhoAsks) {
    std::string ana_id, beto_id, cata_id;
    auto ana = ready("ana@virla.test", "Ana", &ana_id, "0 0");
    auto beto = ready("beto@virla.test", "Beto", &beto_id, "0 2");
    auto cata = ready("cata@virla.test", "Cata", &cata_id, "2 0");
    join(*ana, true);
    join(*beto, false);
    join(*cata, false);
    ASSERT_TRUE(ana->wait("event state " + cata_id));
    for (auto* p : {beto.get(), cata.get()}) p->run("bag potion_hp_sap 1 6");
    ana->script({"bag potion_hp_sap 3 6", "throw"});
    const std::string drop_id = ana_id.substr(0, 8) + "-1";
    ASSERT_TRUE(beto->wait("event drop " + ana_id));
    ASSERT_TRUE(cata->wait("event drop " + ana_id));
    EXPECT_EQ(beto->report("drop "), "drop " + drop_id + " " + ana_id + " 3");
    EXPECT_EQ(cata->report("drop "), "drop " + drop_id + " " + ana_id + " 3");
    // Both ask before the owner hears either; it hears Beto first and grants him the drop.
    ana->run("pause");
    beto->run("pick");
    // Beto's ask is through the server before Cata's is sent: on a busy server two asks from
    // different players could otherwise be relayed in either order.
    ASSERT_TRUE(cata->wait("event pick " + beto_id));
    cata->run("pick");
    EXPECT_TRUE(beto->has_line("pick kept"));
    EXPECT_TRUE(cata->has_line("pick kept"));
    ASSERT_TRUE(ana->wait("event pick " + beto_id));
    ASSERT_TRUE(ana->wait("event pick " + cata_id));
    ASSERT_TRUE(beto->wait("event picked " + ana_id));
    ASSERT_TRUE(cata->wait("event picked " + ana_id));
    EXPECT_EQ(beto->report("bag "), "bag 4");
    EXPECT_EQ(cata->report("bag "), "bag 1");
    EXPECT_EQ(ana->report("drop "), "");
    EXPECT_EQ(beto->report("drop "), "");
    EXPECT_EQ(cata->report("drop "), "");
}

TEST_F(SharedPlay, APartialPickUpOfOnesOwnDropLeavesTheRestForTheOwnerAlone) {
    std::string ana_id, beto_id;
    auto ana = ready("ana@virla.test", "Ana", &ana_id, "0 0");
    auto beto = ready("beto@virla.test", "Beto", &beto_id, "0 2");
    join(*ana, true);
    join(*beto, false);
    ASSERT_TRUE(ana->wait("event state " + beto_id));
    // Ana throws 5 potions, then has room for only some of them.
    ana->script({"bag potion_hp_sap 5 1", "throw"});
    ASSERT_TRUE(beto->wait("event drop " + ana_id));
    const std::string drop_id = ana_id.substr(0, 8) + "-1";
    EXPECT_EQ(beto->report("drop "), "drop " + drop_id + " " + ana_id + " 5");
    ana->script({"bag potion_hp_sap 18 0", "pick"});
    // Two fit in the stack of 20; three stay on the floor, Ana's alone.
    EXPECT_EQ(ana->report("bag "), "bag 20");
    EXPECT_EQ(ana->report("drop "), "drop local " + ana_id + " 3");
    ASSERT_TRUE(beto->wait("event picked " + ana_id + " {\"d\":\"" + drop_id + "\",\"to\":\"" + ana_id));
    EXPECT_EQ(beto->report("drop "), "");
    // Asking for it is no longer possible: Beto sees nothing, Ana still has it.
    ana->run("run 0.3");
    EXPECT_EQ(ana->report("drop "), "drop local " + ana_id + " 3");
}

TEST_F(SharedPlay, TheOnlineWindowCreatesASessionWhoseCodeOthersJoinAndListsThem) {
    std::string ana_id, beto_id;
    auto ana = ready("ana@virla.test", "Ana", &ana_id, "0 0");
    auto beto = ready("beto@virla.test", "Beto", &beto_id, "3 0");
    ana->run("create");
    ASSERT_TRUE(ana->wait("status En la partida "));
    ana->run("window");
    std::string line;
    for (const auto& l : ana->lines())
        if (l.rfind("window ", 0) == 0) line = l;
    const std::string code = line.substr(12, line.find('|') - 12);
    ASSERT_FALSE(code.empty()) << line;
    EXPECT_EQ(line, "window code=" + code + "|players=Todavía no hay nadie más|team=Sin team: clic derecho sobre otro → "
                                           "Invitar al team|leave_team=0");
    beto->run("join " + code);
    ASSERT_TRUE(beto->wait("status En la partida " + code));
    ASSERT_TRUE(ana->wait("event hello " + beto_id));
    ana->run("window");
    EXPECT_TRUE(ana->has_line("window code=" + code + "|players=Con vos: Beto|team=Sin team: clic derecho sobre otro → "
                                                      "Invitar al team|leave_team=0"));

    // The window as Ana sees it in the session: the paper panel over the backdrop, with
    // lines of dark ink on it (code, players, team) from its top to its bottom.
    const std::string png = std::string(VIRLA_BUILD_DIR) + "/online_window_in_session.png";
    ana->run("shot " + png);
    std::string shot;
    for (const auto& l : ana->lines())
        if (l.rfind("shot ", 0) == 0) shot = l;
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(shot.c_str(), "shot %d %d %d %d", &x, &y, &w, &h), 4) << shot;
    TexturePtr picture;
    ASSERT_EQ(load_image(png, &picture), "");
    auto lum = [&](int px, int py) {
        const Color c = picture->pixel(px, py);
        return 0.3f * c.r + 0.6f * c.g + 0.1f * c.b;
    };
    EXPECT_GT(lum(x + w / 2, y + 6), 0.75f) << "no paper at the top of the panel";
    int inked_rows = 0;
    for (int py = y + 10; py < y + h - 10; py += 2) {
        bool ink = false;
        for (int px = x + 12; px < x + w - 12 && !ink; ++px) ink = lum(px, py) < 0.35f;
        if (ink) ++inked_rows;
    }
    EXPECT_GT(inked_rows, 12) << "the panel holds no readable lines";
    EXPECT_LT(lum(std::max(0, x - 40), y + h / 2), 0.6f) << "the backdrop beside the window is as bright as the paper";
}

}  // namespace
}  // namespace virla::online_test
