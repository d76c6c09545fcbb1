// The online service's configuration, its answers to a backend that misbehaves, the sealed
// account file and the cloud decision, without the real server (see tests/online for it).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/net/net_poll.h"
#include "game/services/account_file.h"
#include "game/services/cloud_saves.h"
#include "game/services/online.h"
#include "support/temp_dir.h"
#include "support/network_pump.h"
#include "support/loopback_listener.h"

using namespace virla;
using virla::test_support::TempDir;

namespace {

using test_support::pump;

// Answers every request on loopback with one fixed HTTP reply, and keeps what it was sent.
class CannedServer {
public:
    // The socket is already listening and port_ filled in before the thread starts, so address()
    // is valid as soon as the constructor returns and a client may connect before serve_ reaches
    // its first accept.
    explicit CannedServer(std::string reply) : reply_(std::move(reply)) {
        fd_ = test_support::listen_on_loopback(&port_);
        thread_ = std::thread([this] { serve_(); });
    }
    // Stopping goes in order: the flag first, then the shutdown that makes a waiting accept fail
    // so that serve_ returns, and the join last, since the thread uses the members until it ends.
    ~CannedServer() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int requests() const { return requests_; }
    // Returns a copy taken under the lock, because the server thread replaces last_ with each
    // request. A test that needs an earlier request must copy it before sending the next.
    std::string last_request() {
        std::lock_guard<std::mutex> lock(mutex_);
        return last_;
    }

private:
    // Runs on thread_ and serves one connection at a time: it reads a whole request, records it,
    // counts it, sends the reply and closes.
    void serve_() {
        while (!stop_) {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            std::string in;
            char buf[4096];
            // Total size of the request in bytes, npos until the end of the headers has arrived.
            // With the blank line at offset 120 and a body of 45 bytes it becomes 120 + 4 + 45 =
            // 169.
            size_t need = std::string::npos;
            while (true) {
                ssize_t got = ::recv(c, buf, sizeof buf, 0);
                if (got <= 0) break;
                in.append(buf, size_t(got));
                // Searches all that has come so far, not just the last piece, so a blank line
                // split between two reads is still found.
                const size_t end = in.find("\r\n\r\n");
                if (end != std::string::npos && need == std::string::npos) {
                    size_t length = 0;
                    const size_t at = in.find("Content-Length: ");
                    // 16 is the length of "Content-Length: ". The test against end ignores the
                    // same words inside a body, and a request without the header counts as having
                    // no body.
                    if (at != std::string::npos && at < end) length = std::stoul(in.substr(at + 16));
                    need = end + 4 + length;
                }
                if (need != std::string::npos && in.size() >= need) break;
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                last_ = in;
            }
            // Text and count are both updated before the reply goes out, so a test that has seen
            // its answer can read them without waiting.
            ++requests_;
            ::send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            ::close(c);
        }
    }
    std::string reply_;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    std::string last_;
};

// Builds the reply for CannedServer. The length is in bytes, so accented text in a body is counted
// right, and "Connection: close" agrees with the server closing the socket after one reply.
std::string http_reply(int status, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Gathers the log lines of a test and gives it a temporary home. Services made in the same test
// share the same two paths, so what one leaves on disk is there for the next.
class OnlineAccount : public ::testing::Test {
protected:
    void SetUp() override {
        log::set_sink([this](log::Level, const std::string& line) { lines.push_back(line); });
    }
    // The sink captures this fixture, so it is taken off before the fixture and its lines are
    // destroyed.
    void TearDown() override { log::set_sink(nullptr); }
    std::unique_ptr<Online> service() {
        return std::make_unique<Online>(
            AccountFile((home.path() / "data" / "cuenta.cfg").string(), (home.path() / "conf" / "cuenta.key").string()));
    }
    // Signs in and pumps until the callback has run. Success is reported as an empty string, so
    // the waiting mark has to be a text that no answer uses; if the wait fails, the mark itself is
    // returned.
    std::string login(Online& online, const std::string& mail = "ana@virla.test") {
        std::string answer = "(esperando)";
        online.login(mail, "clave", [&](const std::string& a) { answer = a; });
        EXPECT_TRUE(pump([&] { return answer != "(esperando)"; }));
        return answer;
    }
    TempDir home{"online_account"};
    std::vector<std::string> lines;
};

TEST_F(OnlineAccount, PlainHttpOnlyToThisMachine) {
    struct Case {
        const char* address;
        bool refused;
    } cases[] = {
        {"https://juego.example.org", false},
        {"HTTPS://juego.example.org/", false},
        {"http://127.0.0.1:54321", false},
        {"http://localhost:8080", false},
        {"http://[::1]:8080", false},
        {"http://ana@127.0.0.1:54321", false},
        {"http://juego.example.org", true},
        {"http://127.0.0.1.example.org", true},
        {"http://localhost@juego.example.org", true},
        {"ftp://juego.example.org", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        auto online = service();
        online->configure(c.address, "clave");
        // An accepted address leaves the status empty; a refused one shows the reason straight
        // after configure, before anyone tries to sign in.
        EXPECT_EQ(online->status, c.refused ? Online::NOT_SECURE : "");
        if (!c.refused) continue;
        // Refused at once, without a request.
        std::string answer = "(esperando)";
        // There is no pump here, so the callback has to run inside login() itself; a refusal
        // delivered later would leave the waiting mark in answer.
        online->login("ana@virla.test", "clave", [&](const std::string& a) { answer = a; });
        EXPECT_EQ(answer, Online::NOT_SECURE);
        EXPECT_FALSE(online->logged_in());
    }
}

// With one argument configure takes a file path, with two an address and a key. A missing file is
// not fatal: it leaves an empty url and the default rate, writes a log line, and makes a later
// login answer with what is missing.
TEST_F(OnlineAccount, ReadsItsConfigurationOrKeepsTheDefaults) {
    auto online = service();
    online->configure((home.path() / "no_existe.json").string());
    EXPECT_EQ(online->url, "");
    EXPECT_EQ(online->send_hz, 10.0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "[online] falta " + (home.path() / "no_existe.json").string() + ": sin partidas compartidas");
    std::string answer = "(esperando)";
    online->login("ana@virla.test", "clave", [&](const std::string& a) { answer = a; });
    EXPECT_EQ(answer, "Falta data/online.json");

    const auto path = home.path() / "online.json";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // configure reads it.
    std::ofstream(path) << R"({"supabase_url": "https://juego.example.org/", "publishable_key": "pk", "send_hz": 20})";
    online->configure(path.string());
    // The final slash is dropped, which keeps request paths that begin with a slash from getting
    // two.
    EXPECT_EQ(online->url, "https://juego.example.org");
    EXPECT_EQ(online->key, "pk");
    EXPECT_EQ(online->send_hz, 20.0);
    EXPECT_EQ(online->status, "");
}

// A reply is checked as a whole before any of it is used: one field of the wrong type, such as a
// numeric token or a textual "expires_in", refuses the sign-in and leaves the local identity in
// place.
TEST_F(OnlineAccount, AnAnswerThatIsNotWhatItShouldBeChangesNothing) {
    // Well-formed JSON, but 200 arrays deep: it is refused for its nesting, not for its syntax.
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    // From 500 up the body is ignored and the message carries the status, even when the body has
    // an error text. For a 400 the body's own text is shown: an empty "error" is passed over for
    // "message", and with neither the answer is NO_ANSWER.
    struct Case {
        int status;
        std::string body;
        const char* answer;
    } cases[] = {
        {200, "<html>hola</html>", Online::BAD_ANSWER},
        {200, "[1, 2]", Online::BAD_ANSWER},
        {200, R"({"access_token": 12, "user": {"id": "u"}})", Online::BAD_ANSWER},
        {200, R"({"access_token": "t", "expires_in": "mucho", "user": {"id": "u"}})", Online::BAD_ANSWER},
        {200, R"({"access_token": "t", "user": {"id": 5}})", Online::BAD_ANSWER},
        {200, deep, Online::BAD_ANSWER},
        {503, R"({"error_description": "Correo o contraseña incorrectos"})", "El servicio no está disponible (503)"},
        {500, "", "El servicio no está disponible (500)"},
        {400, R"({"error": "", "message": "No invitada"})", "No invitada"},
        {400, R"({})", Online::NO_ANSWER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        CannedServer server(http_reply(c.status, c.body));
        auto online = service();
        online->configure(server.address(), "clave");
        EXPECT_EQ(login(*online), c.answer);
        EXPECT_FALSE(online->logged_in());
        EXPECT_EQ(online->user_id, Online::LOCAL_ID);
        // The cases share one home, so a file written by any refused sign-in would also show up in
        // the cases after it.
        EXPECT_FALSE(std::filesystem::exists(online->account_file().path()));
        // Wrapped in std::string so that the texts are compared and not the pointers.
        if (std::string(c.answer) == Online::BAD_ANSWER) EXPECT_EQ(online->status, Online::BAD_ANSWER);
    }
}

TEST_F(OnlineAccount, SignInSendsTheKeyAndSchedulesTheRefresh) {
    // The refresh is due 300 seconds before the token expires: 360 gives 60 and 1000 gives 700.
    // Without "expires_in" the result is 3300, the same as for a lifetime of 3600.
    struct Case {
        const char* expires;
        double refresh_in;
    } cases[] = {{"", 3300.0}, {R"(, "expires_in": 360)", 60.0}, {R"(, "expires_in": 1000)", 700.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expires);
        // The expires fragment brings its own leading comma and goes in before the last brace, so
        // an empty one still leaves valid JSON.
        CannedServer server(http_reply(
            200, std::string(R"({"access_token": "tok", "refresh_token": "ref", "user": {"id": "u-1"})") + c.expires + "}"));
        auto online = service();
        online->configure(server.address(), "clave-publica");
        int signed_in = 0;
        online->signed_in.connect([&] { ++signed_in; });
        // The spaces around the address are deliberate: both the stored email and the one in the
        // request must come out trimmed.
        EXPECT_EQ(login(*online, " ana@virla.test "), "");
        EXPECT_EQ(signed_in, 1);
        EXPECT_EQ(online->user_id, "u-1");
        EXPECT_EQ(online->email, "ana@virla.test");
        // Compared with the full time still left, which holds because process() has not been
        // called since the sign-in and no time has been counted off.
        EXPECT_DOUBLE_EQ(online->refresh_left(), c.refresh_in);
        const std::string sent = server.last_request();
        EXPECT_NE(sent.find("POST /auth/v1/token?grant_type=password "), std::string::npos);
        EXPECT_NE(sent.find("apikey: clave-publica"), std::string::npos);
        EXPECT_NE(sent.find(R"("email":"ana@virla.test")"), std::string::npos);
        EXPECT_EQ(sent.find("Authorization"), std::string::npos);  // no token goes with a sign-in
        // The refresh token lies sealed in the account file and reads back.
        AccountFile::Account kept;
        ASSERT_TRUE(online->account_file().read(&kept));
        EXPECT_EQ(kept.refresh_token, "ref");
        online->logout();
    }
}

TEST_F(OnlineAccount, ARestoreThatFailsIsLoggedAndNotRetriedEveryFrame) {
    CannedServer server(http_reply(400, R"({"error": "invalid_grant", "error_description": "La sesión terminó"})"));
    auto online = service();
    online->configure(server.address(), "pk");
    // Plants a saved session as an earlier run would leave it, so that process() has a token to
    // restore from without any login.
    ASSERT_EQ(online->account_file().write({"ana@virla.test", "refresco-viejo"}), "");
    int signed_in = 0;
    online->signed_in.connect([&] { ++signed_in; });
    // A single short frame is enough to start the restore. The request is then still under way,
    // which is why the test pumps until refreshing() turns false.
    online->process(1.0 / 60.0);
    ASSERT_TRUE(online->refreshing());
    ASSERT_TRUE(pump([&] { return !online->refreshing(); }));
    EXPECT_NE(server.last_request().find(R"({"refresh_token":"refresco-viejo"})"), std::string::npos);
    // The log prefers "error_description" to the bare "error" code.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[online] no se pudo renovar la sesión: La sesión terminó"), 1);
    EXPECT_FALSE(online->logged_in());
    EXPECT_EQ(signed_in, 0);
    // 500 seconds of frame time in all. The failed restore must not start again, so the server's
    // count stays at one.
    for (int i = 0; i < 5; ++i) online->process(100.0);
    EXPECT_FALSE(online->refreshing());
    EXPECT_EQ(server.requests(), 1);
    // The refresh token is a credential and must not reach the log, not even when its renewal
    // fails.
    for (const auto& l : lines) EXPECT_EQ(l.find("refresco-viejo"), std::string::npos) << l;
}

// rest() hands over the status together with the parsed body, and an HTTP error such as 403 still
// delivers its data. An empty or unreadable body gives null.
TEST_F(OnlineAccount, RestAnswersWithTheStatusAndTheBody) {
    struct Case {
        int status;
        const char* body;
        Json data;
    } cases[] = {
        {204, "", Json()},
        {200, R"([{"ranura": 1}])", Json::array({{{"ranura", 1}}})},
        {403, R"({"message": "no"})", Json{{"message", "no"}}},
        {200, "no es json", Json()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        CannedServer server(http_reply(c.status, c.body));
        auto online = service();
        online->configure(server.address(), "pk");
        // Setting the token directly stands in for a sign-in; rest() sends it as the Bearer value.
        online->token = "acceso";
        // -1 cannot be an HTTP status, so it marks that the callback has not run yet.
        Online::RestAnswer got{-1, Json()};
        online->rest("DELETE", "/rest/v1/virla_partidas?ranura=eq.2", Json(), [&](const Online::RestAnswer& a) { got = a; });
        ASSERT_TRUE(pump([&] { return got.code != -1; }));
        EXPECT_EQ(got.code, c.status);
        EXPECT_EQ(got.data, c.data);
        // Unreadable text under a 200 still arrives with code 200, and only the status tells that
        // the body was bad. An empty body is no error.
        EXPECT_EQ(online->status, std::string(c.body) == "no es json" ? Online::BAD_ANSWER : "");
        const std::string sent = server.last_request();
        EXPECT_NE(sent.find("DELETE /rest/v1/virla_partidas?ranura=eq.2 "), std::string::npos);
        EXPECT_NE(sent.find("Authorization: Bearer acceso"), std::string::npos);
        EXPECT_NE(sent.find("Prefer: return=minimal"), std::string::npos);
        // The logged path stops before the question mark, so the values in the query stay out of
        // the log.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), strf("[online] /rest/v1/virla_partidas → %d", {c.status})), 1);
        // Two of the cases end in 200 and log the same line, so without this the last one would
        // count 2.
        lines.clear();
    }
}

TEST_F(OnlineAccount, AllowListChangesSucceedOnlyBelow300) {
    // 299 and 300 are the two sides of the limit. From 300 the message asks about admin rights,
    // while 503 gets the general text for a service that is down.
    struct Case {
        int status;
        const char* answer;
    } cases[] = {{200, ""}, {201, ""}, {204, ""}, {299, ""}, {300, "No se pudo (300): ¿sos admin?"},
                 {403, "No se pudo (403): ¿sos admin?"}, {503, "El servicio no está disponible (503)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        CannedServer server(http_reply(c.status, ""));
        auto online = service();
        online->configure(server.address(), "pk");
        online->token = "acceso";
        std::string added = "(esperando)", removed = "(esperando)";
        // The email is trimmed and put in lower case, since it is what players are matched by in
        // the later delete; the name is trimmed but keeps its capitals.
        online->allow_player(" Ana@Virla.test ", " Ana ", [&](const std::string& a) { added = a; });
        ASSERT_TRUE(pump([&] { return added != "(esperando)"; }));
        EXPECT_EQ(added, c.answer);
        // Copied now, because remove_player makes the server overwrite its last request.
        const std::string post = server.last_request();
        EXPECT_NE(post.find("POST /rest/v1/virla_invitados "), std::string::npos);
        EXPECT_NE(post.find("Prefer: resolution=ignore-duplicates"), std::string::npos);
        EXPECT_NE(post.find(R"({"email":"ana@virla.test","nombre":"Ana"})"), std::string::npos);
        // The address mixes characters that may stand in a query as they are (. - _ ~) with two
        // that must be escaped: + becomes %2B, as a bare + can be read as a space, and @ becomes
        // %40.
        online->remove_player("a.b-c_d~e+f@virla.test", [&](const std::string& a) { removed = a; });
        ASSERT_TRUE(pump([&] { return removed != "(esperando)"; }));
        EXPECT_EQ(removed, c.answer);
        // The first refusal ends it; a success goes on to the players' table.
        EXPECT_EQ(server.requests(), c.answer[0] == '\0' ? 3 : 2);
        EXPECT_NE(server.last_request().find(std::string("DELETE /rest/v1/") +
                                             (c.answer[0] == '\0' ? "virla_jugadores" : "virla_invitados") +
                                             "?email=eq.a.b-c_d~e%2Bf%40virla.test "),
                  std::string::npos)
            << server.last_request();
    }
}

// ---- the account file

TEST(AccountFileSeal, TheTokenIsSealedAndOpensOnlyWithItsKey) {
    TempDir home("account_file");
    AccountFile file((home.path() / "data" / "cuenta.cfg").string(), (home.path() / "conf" / "virla" / "cuenta.key").string());
    // write() returns an error text, empty when all went well.
    ASSERT_EQ(file.write({"ana@virla.test", "refresco-secreto"}), "");
    std::string text;
    {
        std::ifstream in(file.path());
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The email stays readable in the file and the token alone is sealed, which is why the email
    // survives the loss of the key further down.
    EXPECT_NE(text.find("ana@virla.test"), std::string::npos);
    EXPECT_EQ(text.find("refresco-secreto"), std::string::npos);
    AccountFile::Account back;
    ASSERT_TRUE(file.read(&back));
    EXPECT_EQ(back.email, "ana@virla.test");
    EXPECT_EQ(back.refresh_token, "refresco-secreto");
    struct stat st {};
    ASSERT_EQ(::stat(file.key_path().c_str(), &st), 0);
    // The key file can be read and written by its owner and nobody else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((home.path() / "conf" / "virla").c_str(), &st), 0);
    // The mask 0077 looks at group and others: the directory must give them nothing, whatever the
    // owner's own bits are.
    EXPECT_EQ(st.st_mode & 0077, 0u);

    // Another key (a copied account file on another computer), a damaged or a missing key,
    // or a changed text: the token reads as none.
    AccountFile other(file.path(), (home.path() / "otra" / "cuenta.key").string());
    other.seal("x");  // makes that other key
    // read() still succeeds with a foreign key. It must empty the token rather than leave the old
    // value, as back still holds the one from the read above.
    ASSERT_TRUE(other.read(&back));
    EXPECT_EQ(back.refresh_token, "");
    EXPECT_EQ(back.email, "ana@virla.test");
    const std::string sealed = file.seal("refresco-secreto");
    std::string plain;
    ASSERT_TRUE(file.open(sealed, &plain));
    std::string changed = sealed;
    // Swaps one character near the end for one that surely differs: '0' becomes '1' and anything
    // else becomes '0'. The length stays the same, so open() has to notice the content.
    changed[changed.size() - 3] = changed[changed.size() - 3] == '0' ? '1' : '0';
    EXPECT_FALSE(file.open(changed, &plain));
    EXPECT_FALSE(file.open("refresco-secreto", &plain));
    EXPECT_FALSE(file.open("v1:00ff", &plain));
    EXPECT_NE(file.seal("refresco-secreto"), sealed);  // a fresh nonce every time
    // Cuts the key file down to five bytes. The text sealed before was good, so the next open()
    // can fail only because of the key.
    std::ofstream(file.key_path(), std::ios::trunc) << "corta";
    EXPECT_FALSE(file.open(sealed, &plain));
    // With a damaged key the token is left out rather than sealed with it.
    EXPECT_NE(file.write({"ana@virla.test", "refresco-secreto"}), "");
    // The write above reports an error and yet saves the account, so the email is kept and the
    // player just has to sign in again.
    ASSERT_TRUE(file.read(&back));
    EXPECT_EQ(back.email, "ana@virla.test");
    {
        std::ifstream in(file.path());
        std::string now(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(now.find("refresh_token"), std::string::npos);
    }
    std::filesystem::remove(file.key_path());
    EXPECT_FALSE(file.open(sealed, &plain));
    EXPECT_FALSE(std::filesystem::exists(file.key_path()));  // reading never makes a key

    file.remove();
    EXPECT_FALSE(file.read(&back));
}

// ---- the decision of one slot

TEST(CloudDecision, EachSideWinsWhenOnlyItChangedAndTheNewerWhenBothDid) {
    // -1 means that the side has no save; the known values are those of the last sync, 0 if there
    // was none. A side has changed when its value is above its known one: 90 against a known 100
    // is no change, so {90, 100, 100, 100} does nothing.
    struct Case {
        int64_t local, cloud, known_local, known_cloud;
        const char* decision;
        bool conflict;
    } cases[] = {
        {-1, -1, 0, 0, CloudSync::NOTHING, false},
        {100, -1, 0, 0, CloudSync::UPLOAD, false},
        {100, -1, 100, 100, CloudSync::UPLOAD, false},
        {-1, 100, 0, 0, CloudSync::DOWNLOAD, false},
        {-1, 100, 100, 100, CloudSync::DOWNLOAD, false},
        {100, 100, 100, 100, CloudSync::NOTHING, false},
        {200, 100, 100, 100, CloudSync::UPLOAD, false},
        {100, 200, 100, 100, CloudSync::DOWNLOAD, false},
        {200, 200, 0, 0, CloudSync::UPLOAD, true},
        {300, 200, 0, 0, CloudSync::UPLOAD, true},
        {200, 300, 0, 0, CloudSync::DOWNLOAD, true},
        {101, 101, 100, 100, CloudSync::UPLOAD, true},
        {90, 100, 100, 100, CloudSync::NOTHING, false},
    };
    // A side without a save is filled from the other, even after an earlier sync, so a lost copy
    // is not taken for a deletion. When both changed it is a conflict and the larger value wins:
    // 300 against 200 uploads. A tie such as 101 and 101 uploads too, and still counts as a
    // conflict.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.local << " " << c.cloud << " " << c.known_local << " " << c.known_cloud);
        EXPECT_EQ(CloudSync::decide(c.local, c.cloud, c.known_local, c.known_cloud), c.decision);
        EXPECT_EQ(CloudSync::conflict(c.local, c.cloud, c.known_local, c.known_cloud), c.conflict);
    }
}

}  // namespace

// Received events reach the handlers of their name only, with the sender they carry; what
// names no sender, is the local player's own echo or comes from someone the channel does not
// report as present reaches nobody.
TEST(OnlineEvents, RoutesByNameAndRefusesWhatHasNoSender) {
    Online online;
    online.user_id = "me-1234";
    // Presence has to come first: route_event checks the sender against it, and without this frame
    // both friends would be refused as strangers.
    online.receive_frame(R"({"event":"presence_state","payload":{"friend-1":{"metas":[{"name":"Uno"}]},
        "friend-2":{"metas":[{"name":"Dos"}]},"me-1234":{"metas":[{"name":"Yo"}]}}})");
    std::vector<std::string> seen;
    // The returned number is what off_event takes later to remove this handler.
    const int chat = online.on_event("chat", [&](const Json& d, const std::string& from) {
        seen.push_back("chat:" + from + ":" + d.value("t", ""));
    });
    online.on_event("emote", [&](const Json&, const std::string& from) { seen.push_back("emote:" + from); });

    EXPECT_TRUE(online.route_event("chat", Json{{"id", "friend-1"}, {"t", "hola"}}));
    EXPECT_TRUE(online.route_event("emote", Json{{"id", "friend-2"}}));
    EXPECT_FALSE(online.route_event("chat", Json{{"id", "me-1234"}, {"t", "echo"}}));
    EXPECT_FALSE(online.route_event("chat", Json{{"t", "nobody"}}));
    // A sender must be a string, so a numeric id is refused like a missing one, and so is a
    // payload that is not an object.
    EXPECT_FALSE(online.route_event("chat", Json{{"id", 7}}));
    EXPECT_FALSE(online.route_event("chat", Json::array({1, 2})));
    // The sender is present here, but no handler is registered for the name, so the result is
    // false as well.
    EXPECT_FALSE(online.route_event("trade", Json{{"id", "friend-1"}}));
    EXPECT_FALSE(online.route_event("chat", Json{{"id", "stranger"}, {"t", "not present"}}));
    EXPECT_EQ(seen, (std::vector<std::string>{"chat:friend-1:hola", "emote:friend-2"}));

    online.off_event(chat);
    EXPECT_FALSE(online.handles("chat"));
    EXPECT_FALSE(online.route_event("chat", Json{{"id", "friend-1"}, {"t", "again"}}));
    // Removing the chat handler leaves the handlers of other names in place.
    EXPECT_TRUE(online.handles("emote"));
}

// The world's events come only from the session's host: the member whose presence says it
// hosts, as the relay names it in "id". Anyone else's are refused and logged once.
TEST(OnlineEvents, HostOnlyEventsOnlyFromTheHost) {
    Online online;
    online.user_id = "me-1234";
    std::vector<std::string> lines;
    // The sink refers to the local lines, which are destroyed before online is, so it must be
    // taken off before the test ends.
    log::set_sink([&](log::Level, const std::string& l) { lines.push_back(l); });
    online.receive_frame(R"({"event":"presence_state","payload":{
        "guest-2":{"metas":[{"name":"Otro","host":true}]}}})");
    std::vector<std::string> seen;
    // The name e is captured by value, as the loop variable is gone by the time the handler runs;
    // seen is shared by reference.
    for (const char* e : Online::HOST_ONLY)
        online.on_event(e, [&, e](const Json&, const std::string& from) { seen.push_back(std::string(e) + ":" + from); });
    EXPECT_EQ(online.host_id(), "guest-2");
    // A second member joins and also claims to host. The claim alone must not move the role while
    // the first host is present.
    online.receive_frame(R"({"event":"presence_diff","payload":{"joins":{
        "forger-3":{"metas":[{"name":"Falso","host":true}]}},"leaves":{}}})");
    EXPECT_EQ(online.host_id(), "guest-2");  // the first host stays the host
    for (const char* e : Online::HOST_ONLY) {
        EXPECT_FALSE(online.route_event(e, Json{{"id", "forger-3"}})) << e;
        EXPECT_TRUE(online.route_event(e, Json{{"id", "guest-2"}})) << e;
    }
    std::vector<std::string> expected;
    for (const char* e : Online::HOST_ONLY) expected.push_back(std::string(e) + ":guest-2");
    EXPECT_EQ(seen, expected);
    int refusals = 0;
    for (const auto& l : lines) refusals += l.find("mensaje inválido de forger-3") != std::string::npos;
    // The forger sent every event in HOST_ONLY and each was refused, yet there is one log line, so
    // a flood from one sender cannot fill the log.
    EXPECT_EQ(refusals, 1);
    // A host takes none of them from anyone.
    online.hosting = true;
    for (const char* e : Online::HOST_ONLY) EXPECT_FALSE(online.route_event(e, Json{{"id", "guest-2"}})) << e;
    log::set_sink(nullptr);
}

// Joining needs a code and an account; without them nothing connects and no status is set.
TEST(OnlineSession, JoinWithoutCodeOrAccountConnectsNothing) {
    Online online;
    online.configure("http://127.0.0.1:9", "key");
    std::vector<std::string> statuses;
    // Connected after configure, so that statuses holds just what the join attempts cause.
    online.status_changed.connect([&](const std::string& s) { statuses.push_back(s); });
    online.join("GANSO-42", true);  // signed out
    EXPECT_FALSE(online.connected());
    EXPECT_EQ(online.code, "");
    EXPECT_FALSE(online.hosting && online.in_game());
    online.token = "t";
    // The code is trimmed before it is checked, so one made of spaces counts as none even with an
    // account.
    online.join("   ");
    EXPECT_FALSE(online.connected());
    EXPECT_TRUE(statuses.empty());
    online.join(" ganso-42 ", true);
    // True at once, without pumping: connected() here means that a session has been started, while
    // the status still says that it is connecting.
    EXPECT_TRUE(online.connected());
    EXPECT_EQ(online.code, "GANSO-42");
    EXPECT_EQ(online.status, "Conectando a GANSO-42…");
    // Leaving clears the code and the hosting flag too, so a later join starts without the old
    // role.
    online.leave();
    EXPECT_FALSE(online.connected());
    EXPECT_EQ(online.status, "Fuera de la partida");
    EXPECT_EQ(online.code, "");
    EXPECT_FALSE(online.hosting);
}

// A malformed event from a present player is dropped and logged once for that player; the
// frames that are not objects are dropped too, and nothing throws.
TEST(OnlineEvents, MalformedMessagesAreDroppedAndLoggedOncePerSender) {
    Online online;
    online.user_id = "me-1234";
    std::vector<std::string> lines;
    log::set_sink([&](log::Level, const std::string& l) { lines.push_back(l); });
    // Both senders are made present first; otherwise the events below would be refused for their
    // sender and their content would never be tested.
    online.receive_frame(R"({"event":"presence_state","payload":{"friend-1":{"metas":[{"name":"Uno"}]},
        "friend-2":{"metas":[{"name":"Dos"}]}}})");
    // One fault in each: a coordinate of 1e9, which is a number but out of range, a position that
    // is text, and a rotation that is text.
    const Json bad_states[] = {
        {{"id", "friend-1"}, {"p", {1e9, 0, 0}}, {"r", 0}},
        {{"id", "friend-1"}, {"p", "here"}, {"r", 0}},
        {{"id", "friend-2"}, {"p", {0, 0, 0}}, {"r", "north"}},
    };
    for (const Json& s : bad_states) EXPECT_FALSE(online.route_event("state", s));
    EXPECT_FALSE(online.route_event("hello", Json{{"id", "friend-1"}, {"name", 5}}));
    EXPECT_FALSE(online.route_event("skill", Json{{"id", "friend-2"}, {"s", "x"}, {"d", {NAN, 0}}}));
    for (const char* frame : {"not json", "[1]", "{\"event\":", ""}) online.receive_frame(frame);
    // One byte above the limit, so it is the size that gets it dropped.
    online.receive_frame(std::string(Online::MAX_MESSAGE_BYTES + 1, ' '));
    auto count = [&](const std::string& text) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    // The first friend sent three bad messages and the second two, and five bad frames came with
    // no sender, which are logged under the server's name. Each source gets one line.
    EXPECT_EQ(count("mensaje inválido de friend-1"), 1);
    EXPECT_EQ(count("mensaje inválido de friend-2"), 1);
    EXPECT_EQ(count("mensaje inválido de el servidor"), 1);
    // Refused messages must leave no half-made character behind.
    EXPECT_TRUE(online.characters().empty());
    // A well-formed hello still reads.
    EXPECT_TRUE(online.route_event("hello", Json{{"id", "friend-1"}, {"name", "Uno\nDos"}, {"c", Json::object()}}));
    // The line break in the name becomes a space, so a name stays on one line wherever it is shown
    // or logged.
    EXPECT_EQ(online.names.at("friend-1"), "Uno Dos");
    log::set_sink(nullptr);
}
