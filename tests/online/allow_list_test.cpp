// The allow-list as the test panel's players page uses it, against the server.
#include "online_fixture.h"

namespace virla::online_test {
namespace {

// Adds an administrator, a player and three invited rows to the server's tables, and turns the
// callbacks of the allow-list calls into plain return values.
class AllowList : public OnlineServerTest {
protected:
    void SetUp() override {
        OnlineServerTest::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function; going on would use a
        // database that may not be there.
        if (HasFatalFailure()) return;
        add_account("jefa@virla.test", "clave-secreta", true);
        add_account("ana@virla.test", "clave-secreta");
        // The players' table in its order of arrival; one address also invited, in other letters.
        ASSERT_TRUE(db_->exec("UPDATE virla_jugadores SET agregado = '2026-01-02', nombre = 'Jefa' "
                              "WHERE email = 'jefa@virla.test'")
                        .ok);
        ASSERT_TRUE(db_->exec("UPDATE virla_jugadores SET agregado = '2026-01-01', nombre = 'Ana jugadora' "
                              "WHERE email = 'ana@virla.test'")
                        .ok);
        // ANA repeats a player in other letters and must be merged with that row; the row with an
        // empty address must not be listed.
        ASSERT_TRUE(db_->exec("INSERT INTO virla_invitados (email, nombre, agregado) VALUES "
                              "('Zoe@Virla.test', 'Zoe', '2026-02-01'), ('ANA@virla.test', 'Ana', '2026-03-01'), "
                              "('', 'vacía', '2026-03-02')")
                        .ok);
    }
    // The callback writes to locals of this function, so it pumps until the answer has arrived. A
    // failed call gives an empty list.
    std::vector<Online::Player> listed(Device& d) {
        std::vector<Online::Player> out;
        bool done = false;
        d.online.allowed_players([&](const std::vector<Online::Player>& list) {
            out = list;
            done = true;
        });
        EXPECT_TRUE(pump([&] { return done; }));
        return out;
    }
    // Success is an empty answer, so the wait needs a starting text that no answer uses. The name
    // is sent with blanks around it to show that they are cut off.
    std::string answer_of(Device& d, bool add, const std::string& mail) {
        std::string answer = "(esperando)";
        auto got = [&](const std::string& a) { answer = a; };
        if (add)
            d.online.allow_player(mail, "  Nueva ", got);
        else
            d.online.remove_player(mail, got);
        EXPECT_TRUE(pump([&] { return answer != "(esperando)"; }));
        return answer;
    }
    static std::vector<std::string> mails(const std::vector<Online::Player>& list) {
        std::vector<std::string> out;
        for (const auto& p : list) out.push_back(p.email + " " + p.nombre);
        return out;
    }
};

TEST_F(AllowList, ListsInvitedThenPlayersOnceEachInLowerCase) {
    auto d = device();
    ASSERT_EQ(d->login("jefa@virla.test"), "");
    // Zoe was invited in February and Ana in March, so they come in that order. Ana carries her
    // invited name, not "Ana jugadora", and is not repeated among the players, which leaves Jefa.
    EXPECT_EQ(mails(listed(*d)), (std::vector<std::string>{"zoe@virla.test Zoe", "ana@virla.test Ana",
                                                           "jefa@virla.test Jefa"}));
}

TEST_F(AllowList, AnAdministratorAddsAndRemovesAddresses) {
    auto d = device();
    ASSERT_EQ(d->login("jefa@virla.test"), "");
    EXPECT_EQ(answer_of(*d, true, "  Nueva@Virla.TEST "), "");
    auto r = db_->exec("SELECT nombre FROM virla_invitados WHERE email = 'nueva@virla.test'");
    // The row count is asserted first because the next line reads row 0.
    ASSERT_TRUE(r.ok && r.rows.size() == 1u);
    EXPECT_EQ(r.rows[0][0].value_or(""), "Nueva");
    EXPECT_EQ(answer_of(*d, true, "nueva@virla.test"), "");  // a second time changes nothing
    // Removing takes the address off both tables: that player can no longer sign in.
    EXPECT_EQ(answer_of(*d, false, "ana@virla.test"), "");
    EXPECT_EQ(db_->exec("SELECT 1 FROM virla_jugadores WHERE email = 'ana@virla.test'").rows.size(), 0u);
    EXPECT_EQ(answer_of(*d, false, "nueva@virla.test"), "");
    for (const auto& p : listed(*d)) EXPECT_NE(p.email, "nueva@virla.test");
}

TEST_F(AllowList, APlayerIsRefusedAndToldSo) {
    auto d = device();
    ASSERT_EQ(d->login("ana@virla.test"), "");
    const std::string add = answer_of(*d, true, "amiga@virla.test");
    // rfind from position 0 tests for a prefix, so the status code between the brackets is left
    // open.
    EXPECT_EQ(add.rfind("No se pudo (", 0), 0u) << add;
    EXPECT_NE(add.find("¿sos admin?"), std::string::npos) << add;
    const std::string remove = answer_of(*d, false, "jefa@virla.test");
    EXPECT_EQ(remove.rfind("No se pudo (", 0), 0u) << remove;
    // The tables are checked as well as the message: the refused add left no row and the refused
    // removal left the administrator's.
    EXPECT_EQ(db_->exec("SELECT 1 FROM virla_invitados WHERE email = 'amiga@virla.test'").rows.size(), 0u);
    EXPECT_EQ(db_->exec("SELECT 1 FROM virla_jugadores WHERE email = 'jefa@virla.test'").rows.size(), 1u);
}

TEST_F(AllowList, WithoutAnAnswerNothingCountsAsDone) {
    auto d = device();
    // Signed out: the calls cannot be made at all.
    EXPECT_EQ(answer_of(*d, true, "amiga@virla.test"), "No se pudo (401): ¿sos admin?");
    EXPECT_EQ(answer_of(*d, false, "amiga@virla.test"), "No se pudo (401): ¿sos admin?");
    EXPECT_TRUE(listed(*d).empty());
    // The server gone: status 0 is a failure too.
    ASSERT_EQ(d->login("jefa@virla.test"), "");
    // Stopped only after the sign-in, so a session is held and the calls do go out. That is why
    // the code is 0 here and not 401.
    ServerTest::TearDown();
    // Keeps the wait for each unanswered call to about a second.
    d->online.request_timeout = 1.0;
    EXPECT_EQ(answer_of(*d, true, "amiga@virla.test"), "No se pudo (0): ¿sos admin?");
    EXPECT_EQ(answer_of(*d, false, "amiga@virla.test"), "No se pudo (0): ¿sos admin?");
}

}  // namespace
}  // namespace virla::online_test
