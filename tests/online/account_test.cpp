// Sign-in, refusals, restoring the session at start, refresh and logout against the server.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "online_fixture.h"
#include "support/loopback_listener.h"

namespace virla::online_test {
namespace {

using Account = OnlineServerTest;

TEST_F(Account, SignsInWithTheAddressAsTypedWithoutBlanks) {
    const std::string id = add_account("ana@virla.test", "clave-secreta");
    auto d = device();
    std::vector<std::string> statuses;
    d->online.status_changed.connect([&](const std::string& s) { statuses.push_back(s); });
    EXPECT_EQ(d->login("  ana@virla.test \t", "clave-secreta"), "");
    EXPECT_TRUE(d->online.logged_in());
    EXPECT_EQ(d->online.user_id, id);
    EXPECT_EQ(d->online.email, "ana@virla.test");
    EXPECT_EQ(d->online.status, "Sesión iniciada: ana@virla.test");
    EXPECT_EQ(statuses, std::vector<std::string>{"Sesión iniciada: ana@virla.test"});
    EXPECT_EQ(d->signed_in, 1);
    // An hour's token is renewed five minutes before its end.
    EXPECT_DOUBLE_EQ(d->online.refresh_left(), 3300.0);
    AccountFile::Account kept;
    ASSERT_TRUE(d->online.account_file().read(&kept));
    EXPECT_EQ(kept.email, "ana@virla.test");
    EXPECT_FALSE(kept.refresh_token.empty());
    // A password is sent exactly as typed: with blanks it is another password.
    auto other = device();
    EXPECT_EQ(other->login("ana@virla.test", " clave-secreta"), "Correo o contraseña incorrectos");
}

TEST_F(Account, RefusalsShowTheServiceTextAndSignNobodyIn) {
    add_account("ana@virla.test", "clave-secreta");
    add_account("nadie@virla.test", "clave-secreta");
    ASSERT_TRUE(db_->exec("DELETE FROM virla_jugadores WHERE email = 'nadie@virla.test'").ok);
    struct Case {
        const char* mail;
        const char* password;
        const char* answer;
    } cases[] = {
        {"ana@virla.test", "otra-clave", "Correo o contraseña incorrectos"},
        {"nadie@virla.test", "clave-secreta", "Esta dirección no está invitada a jugar"},
        {"quien@virla.test", "clave-secreta", "Correo o contraseña incorrectos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mail);
        auto d = device();
        EXPECT_EQ(d->login(c.mail, c.password), c.answer);
        EXPECT_FALSE(d->online.logged_in());
        EXPECT_EQ(d->signed_in, 0);
        EXPECT_FALSE(fs::exists(d->online.account_file().path()));
    }
}

TEST_F(Account, TheNextStartRestoresTheSessionFromTheAccountFile) {
    const std::string id = add_account("ana@virla.test", "clave-secreta");
    auto first = device();
    ASSERT_EQ(first->login("ana@virla.test"), "");
    // The same computer started again: a new service over the same account file.
    Online again(AccountFile(first->online.account_file().path(), first->online.account_file().key_path()));
    again.configure(address(), server::test::KEY);
    int signed_in = 0;
    again.signed_in.connect([&] { ++signed_in; });
    EXPECT_FALSE(again.logged_in());
    again.process(1.0 / 60.0);  // the first frame starts the restore
    ASSERT_TRUE(pump([&] { return !again.refreshing(); }));
    EXPECT_TRUE(again.logged_in());
    EXPECT_EQ(again.user_id, id);
    EXPECT_EQ(again.email, "ana@virla.test");
    EXPECT_EQ(again.status, "Sesión iniciada: ana@virla.test");
    EXPECT_EQ(signed_in, 1);
    // Later frames restore nothing more.
    again.process(1.0 / 60.0);
    EXPECT_FALSE(again.refreshing());
    EXPECT_EQ(signed_in, 1);
}

TEST_F(Account, AnExpiringTokenIsRenewedOnceAndTheOldOneStopsWorking) {
    options.api.access_ttl = 400;
    ServerTest::TearDown();
    start();
    add_account("ana@virla.test", "clave-secreta");
    auto d = device();
    ASSERT_EQ(d->login("ana@virla.test"), "");
    EXPECT_DOUBLE_EQ(d->online.refresh_left(), 100.0);
    const std::string old_token = d->online.token;
    advance_seconds(100);
    d->online.process(99.0);
    EXPECT_FALSE(d->online.refreshing());
    d->online.process(1.0);
    EXPECT_TRUE(d->online.refreshing());
    EXPECT_DOUBLE_EQ(d->online.refresh_left(), 60.0);
    // Frames while it is on its way start no second refresh.
    d->online.process(120.0);
    ASSERT_TRUE(pump([&] { return !d->online.refreshing(); }));
    EXPECT_EQ(count_lines("[online] sesión renovada"), 1);
    EXPECT_NE(d->online.token, old_token);
    EXPECT_EQ(d->signed_in, 1);  // a renewal of a held session is no new sign-in
    advance_seconds(350);  // past the old token's end, within the new one's
    EXPECT_EQ(rest("GET", "/rest/v1/virla_partidas?select=ranura", old_token).status, 401);
    int code = -1;
    d->online.rest("GET", "/rest/v1/virla_partidas?select=ranura", Json(), [&](const Online::RestAnswer& a) { code = a.code; });
    ASSERT_TRUE(pump([&] { return code >= 0; }));
    EXPECT_EQ(code, 200);
}

TEST_F(Account, LogoutDropsWhatIsStillOnItsWay) {
    add_account("ana@virla.test", "clave-secreta");
    auto d = device();
    ASSERT_EQ(d->login("ana@virla.test"), "");
    d->make_slot(0, "Miso", 1000);
    d->settle();
    fs::remove(d->known_file());
    int code = -1;
    d->online.rest("GET", "/rest/v1/virla_partidas?select=ranura", Json(), [&](const Online::RestAnswer& a) { code = a.code; });
    d->online.process(d->online.refresh_left());  // a refresh on its way
    ASSERT_TRUE(d->online.refreshing());
    d->cloud.sync();  // and a sync
    ASSERT_TRUE(d->cloud.syncing());
    d->online.logout();
    EXPECT_EQ(d->online.status, "Sesión cerrada");
    EXPECT_FALSE(fs::exists(d->online.account_file().path()));
    d->settle();
    ASSERT_TRUE(pump([&] { return code >= 0; }));
    EXPECT_EQ(code, 0);
    // The late refresh signs nobody in again, and the late sync writes nothing.
    EXPECT_FALSE(d->online.logged_in());
    EXPECT_EQ(d->online.user_id, Online::LOCAL_ID);
    EXPECT_EQ(d->online.email, "");
    EXPECT_EQ(d->signed_in, 1);
    EXPECT_FALSE(fs::exists(d->online.account_file().path()));
    EXPECT_FALSE(fs::exists(d->known_file()));
    EXPECT_EQ(d->synced.size(), 1u);  // only the sync of the sign-in finished
    // Signed out, a REST call answers 401 at once and sends nothing.
    d->online.rest("GET", "/rest/v1/virla_partidas", Json(), [&](const Online::RestAnswer& a) { code = a.code; });
    EXPECT_EQ(code, 401);
}

TEST_F(Account, NoTokenLiesInClearInAnyFileTheGameWrites) {
    add_account("ana@virla.test", "clave-secreta");
    auto d = device();
    d->make_slot(0, "Miso", 1000);
    ASSERT_EQ(d->login("ana@virla.test"), "");
    d->online.process(d->online.refresh_left());
    d->settle();
    AccountFile::Account kept;
    ASSERT_TRUE(d->online.account_file().read(&kept));
    const std::vector<std::string> secrets = {d->online.token, kept.refresh_token};
    ASSERT_FALSE(kept.refresh_token.empty());
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(d->home.path())) {
        if (!entry.is_regular_file()) continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        for (const auto& secret : secrets)
            EXPECT_EQ(text.str().find(secret), std::string::npos) << entry.path();
    }
    EXPECT_GE(files, 4);  // account file, key, slot, known-state file
    for (const auto& line : lines)
        for (const auto& secret : secrets) EXPECT_EQ(line.find(secret), std::string::npos) << line;
    // The key is the user's alone and lies outside the data folder.
    struct stat st {};
    ASSERT_EQ(::stat(d->online.account_file().key_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(fs::path(d->online.account_file().key_path()).string().find((d->home.path() / "data").string()),
              std::string::npos);
}

// A server that takes the connection and never answers.
class SilentServer {
public:
    SilentServer() {
        fd_ = test_support::listen_on_loopback(&port_);
    }
    ~SilentServer() { ::close(fd_); }
    uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

TEST(AccountTimeout, AServerThatNeverAnswersEndsAsNoConnection) {
    SilentServer silent;
    test_support::TempDir home("online_silent");
    Online online(AccountFile((home.path() / "cuenta.cfg").string(), (home.path() / "k" / "cuenta.key").string()));
    online.configure("http://127.0.0.1:" + std::to_string(silent.port()), "clave");
    online.request_timeout = 0.3;
    std::string answer = "(esperando)";
    online.login("ana@virla.test", "x", [&](const std::string& a) { answer = a; });
    ASSERT_TRUE(pump([&] { return answer != "(esperando)"; }));
    EXPECT_EQ(answer, "Sin conexión");
    EXPECT_FALSE(online.logged_in());
    online.token = "held";  // a held session whose calls hang
    int code = -1;
    online.rest("GET", "/rest/v1/virla_partidas", Json(), [&](const Online::RestAnswer& a) { code = a.code; });
    ASSERT_TRUE(pump([&] { return code >= 0; }));
    EXPECT_EQ(code, 0);
    // Every request is bounded well below the refresh's retry.
    EXPECT_LT(Online::REQUEST_TIMEOUT, Online::REFRESH_RETRY);
}

}  // namespace
}  // namespace virla::online_test
