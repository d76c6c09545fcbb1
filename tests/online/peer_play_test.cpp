// Two players, each its own process with a world, and the server: they see each other,
// chat in public and in private, team up, fight a duel that one loses, and trade an item
// for gold, after which each one's save holds its own half of the deal.
#include "online_fixture.h"
#include "session_client.h"

namespace virla::online_test {
namespace {

constexpr const char* CODE = "LAGO-3";

class PeerPlay : public PlayersTest {
protected:
    void SetUp() override {
        PlayersTest::SetUp();
        start_for_players();
    }
    std::unique_ptr<Client> ready(const std::string& mail, const std::string& name, std::string* id, const std::string& at) {
        add_account(mail, "clave-secreta");
        auto c = std::make_unique<Client>(address(), server::test::KEY, "shared");
        *id = c->login(mail);
        c->run("character " + name + " 12");
        c->run("spawn " + at);
        return c;
    }
    static std::string peers(Client& p, const std::string& prefix) {
        for (const std::string& l : p.run("peers"))
            if (l.rfind(prefix, 0) == 0) return l;
        return "";
    }
};

TEST_F(PeerPlay, TwoPlayersChatTeamUpDuelAndTrade) {
    std::string ana_id, beto_id;
    auto ana = ready("ana@virla.test", "Ana", &ana_id, "0 0");
    auto beto = ready("beto@virla.test", "Beto", &beto_id, "2 1");
    ana->run(std::string("join ") + CODE + " host");
    ASSERT_TRUE(ana->wait(std::string("status En la partida ") + CODE));
    beto->run(std::string("join ") + CODE);
    ASSERT_TRUE(beto->wait(std::string("status En la partida ") + CODE));
    ASSERT_TRUE(states_met(*ana, ana_id, *beto, beto_id));
    // They see each other.
    ana->run("run 0.5");
    beto->run("run 0.5");
    EXPECT_EQ(ana->report("avatar ").rfind("avatar " + beto_id, 0), 0u);
    EXPECT_EQ(beto->report("avatar ").rfind("avatar " + ana_id, 0), 0u);

    // Chat: a public line and a whisper.
    ana->run("say hola Beto");
    ASSERT_TRUE(beto->wait("log [chat] Ana: hola Beto"));
    beto->run("say @Ana nos vemos en el lago");
    ASSERT_TRUE(ana->wait("log [chat] Beto (privado): nos vemos en el lago"));
    EXPECT_EQ(peers(*beto, "chat "), "chat Vos a Ana: nos vemos en el lago");

    // A team: Ana invites, Beto accepts; both hold the roster with Ana leading.
    ana->run("invite " + beto_id);
    ASSERT_TRUE(beto->wait("event team_ask " + ana_id));
    beto->run("answer team yes");
    ASSERT_TRUE(ana->wait("log [team] entra Beto"));
    ASSERT_TRUE(beto->wait("event team " + ana_id));
    const std::string roster = "team " + ana_id + " " + ana_id + " " + beto_id;
    EXPECT_EQ(peers(*ana, "team "), roster);
    EXPECT_EQ(peers(*beto, "team "), roster);

    // A duel: Beto, at two hit points, takes a hard blow and loses; nobody dies.
    ana->run("challenge " + beto_id);
    ASSERT_TRUE(beto->wait("event duel_ask " + ana_id));
    beto->run("answer duel yes");
    ASSERT_TRUE(ana->wait("event duel_yes " + beto_id));
    beto->run("hp 2");
    ana->run("run 3.5");
    beto->run("run 3.5");
    EXPECT_EQ(peers(*ana, "duel "), "duel fight");
    EXPECT_EQ(peers(*beto, "duel "), "duel fight");
    ana->run("hit 100000");
    ASSERT_TRUE(beto->wait("log [duel] termina con Ana: perdió"));
    ASSERT_TRUE(ana->wait("log [duel] termina con Beto: ganó"));
    EXPECT_EQ(peers(*ana, "duel "), "duel -");
    beto->run("hp -1");

    // A trade: five potions for fifty gold, each side applies its own half and saves it.
    ana->script({"purse 100", "bag potion_hp_sap 5 6"});
    beto->script({"purse 300", "bag potion_hp_sap 1 6"});
    ana->run("trade " + beto_id);
    ASSERT_TRUE(beto->wait("event trade_ask " + ana_id));
    beto->run("answer trade yes");
    ASSERT_TRUE(ana->wait("event trade_yes " + beto_id));
    ana->run("offer 0");
    ASSERT_TRUE(beto->wait("event trade_offer " + ana_id));
    beto->run("gold 50");
    ASSERT_TRUE(ana->wait("event trade_offer " + beto_id));
    ana->run("accept");
    ASSERT_TRUE(beto->wait("event trade_ok " + ana_id));
    beto->run("accept");
    ASSERT_TRUE(beto->wait("log [trade] hecho con Ana: dio 0 y recibió 1 (oro -50)"));
    ASSERT_TRUE(ana->wait("log [trade] hecho con Beto: dio 1 y recibió 0 (oro +50)"));
    EXPECT_EQ(ana->run("saved").front(), "saved gold=150 potion_hp_sap=0 items=33");
    EXPECT_EQ(beto->run("saved").front(), "saved gold=250 potion_hp_sap=6 items=34");
}

}  // namespace
}  // namespace virla::online_test
