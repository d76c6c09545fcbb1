// Sign-in, refusals and refresh tokens against the running server.
#include <unistd.h>

#include <algorithm>
#include <set>
#include <thread>

#include "server/jwt.h"
#include "server_fixture.h"

namespace virla::server::test {
namespace {

// Runs a server in the test process through the ServerTest fixture and talks to it over HTTP. A
// test first sets its options, then calls start(), adds accounts and checks the status and JSON of
// each reply. Expiry and waiting are tested by moving the clock with advance_seconds() instead of
// sleeping, and now_s() reads that clock. Some tests also change the allow-list tables directly,
// to reach states that requests alone would not produce.
class AuthTest : public ServerTest {};

TEST_F(AuthTest, SignInAnswersSignedTokenAndUser) {
    // Chosen to differ from the 3600 s seen in the refresh test, so expires_in and exp below prove
    // that the option is used.
    options.api.access_ttl = 600;
    start();
    // Stored in mixed case and signed in with lower case: matching ignores case, while the reply
    // and the token keep the stored spelling.
    std::string id = add_account("Gata@Virla.test", "clave-secreta");
    Reply r = sign_in("gata@virla.test", "clave-secreta");
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.json["user"]["id"], id);
    EXPECT_EQ(r.json["user"]["email"], "Gata@Virla.test");
    EXPECT_EQ(r.json["expires_in"], 600);
    EXPECT_EQ(r.json["token_type"], "bearer");
    ASSERT_TRUE(r.json["refresh_token"].is_string());
    EXPECT_GE(r.json["refresh_token"].get<std::string>().size(), 32u);

    auto claims = verify_token(r.json["access_token"].get<std::string>(), SECRET, now_s());
    ASSERT_TRUE(claims);
    EXPECT_EQ(claims->sub, id);
    EXPECT_EQ(claims->email, "Gata@Virla.test");
    EXPECT_EQ(claims->role, "authenticated");
    // Exact equality holds only while now_s() still gives the second in which the token was
    // issued.
    EXPECT_EQ(claims->exp, now_s() + 600);
    EXPECT_FALSE(verify_token(r.json["access_token"].get<std::string>(), "otro secreto", now_s()));
    // The expiry second itself is already outside the token's life: issued at t with 600 s, it
    // passes at t + 599 and fails at t + 600.
    EXPECT_FALSE(verify_token(r.json["access_token"].get<std::string>(), SECRET, now_s() + 600));
}

TEST_F(AuthTest, RefusalsCarryTheirReason) {
    start();
    add_account("gata@virla.test", "clave-secreta");
    add_account("fuera@virla.test", "clave-secreta");
    // The account and its password stay, only the player entry goes, so the 403 below comes from
    // the allow-list and not from the credentials.
    ASSERT_TRUE(db_->exec("DELETE FROM virla_jugadores WHERE email = 'fuera@virla.test'").ok);
    struct Case {
        const char* what;
        std::string target, body;
        bool with_key;
        std::map<std::string, std::string> headers;
        int status;
        const char* field;
        const char* text;
    };
    // Correct credentials, for the cases where the key or the grant type has to be the only reason
    // for refusal.
    std::string good = Json{{"email", "gata@virla.test"}, {"password", "clave-secreta"}}.dump();
    const std::string pw = "/auth/v1/token?grant_type=password";
    // A wrong password and an unknown address share one status and one text, so the reply does not
    // tell which addresses have accounts. The "wrong key" row turns the usual key off and passes
    // its own header, so a single key is sent.
    std::vector<Case> cases = {
        {"wrong password", pw, Json{{"email", "gata@virla.test"}, {"password", "otra"}}.dump(), true, {}, 400,
         "error_description", "Correo o contraseña incorrectos"},
        {"unknown address", pw, Json{{"email", "nadie@virla.test"}, {"password", "clave-secreta"}}.dump(), true, {},
         400, "error_description", "Correo o contraseña incorrectos"},
        {"on neither allow-list", pw, Json{{"email", "fuera@virla.test"}, {"password", "clave-secreta"}}.dump(),
         true, {}, 403, "error_description", "Esta dirección no está invitada a jugar"},
        {"no key", pw, good, false, {}, 401, "message", "No API key found in request"},
        {"wrong key", pw, good, false, {{"apikey", "otra"}}, 401, "message", "Invalid API key"},
        {"body not JSON", pw, "{email", true, {}, 400, "error", "invalid_request"},
        {"password missing", pw, Json{{"email", "gata@virla.test"}}.dump(), true, {}, 400, "error",
         "invalid_request"},
        {"unknown grant", "/auth/v1/token?grant_type=magic", good, true, {}, 400, "error", "invalid_request"},
    };
    for (const auto& c : cases) {
        Reply r = http("POST", c.target, c.body, c.headers, c.with_key);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        // An absent field reads as an empty string and fails the comparison with the case's name.
        EXPECT_EQ(r.json.value(c.field, ""), c.text) << c.what;
        EXPECT_FALSE(r.json.contains("access_token")) << c.what;
    }
    // The key as a query value serves as well as the header.
    Reply q = http("POST", pw + "&apikey=" + KEY, good, {}, false);
    EXPECT_EQ(q.status, 200) << q.body;
}

TEST_F(AuthTest, InvitedAddressSignsInInAnyLetterCase) {
    start();
    add_account("invitada@virla.test", "clave-secreta");
    // With no players left, the invitation list is the only way in.
    ASSERT_TRUE(db_->exec("DELETE FROM virla_jugadores").ok);
    EXPECT_EQ(sign_in("invitada@virla.test", "clave-secreta").status, 403);
    // Upper case here against a lower-case sign-in. The server is not restarted between the two
    // tries, so the list has to be read at sign-in, not once at start.
    ASSERT_TRUE(db_->exec("INSERT INTO virla_invitados (email, nombre) VALUES ('INVITADA@virla.test', 'Inv')").ok);
    EXPECT_EQ(sign_in("invitada@virla.test", "clave-secreta").status, 200);
}

TEST_F(AuthTest, RefreshRotatesAndAReusedTokenRevokesItsChain) {
    start();
    std::string id = add_account("gata@virla.test", "clave-secreta");
    Session first = session_of("gata@virla.test");
    Session other = session_of("gata@virla.test");  // a second device: its own chain
    auto refresh = [&](const std::string& token) {
        return http("POST", "/auth/v1/token?grant_type=refresh_token", Json{{"refresh_token", token}}.dump());
    };
    // Separates the refresh from the sign-in: a new token must expire at t + 100 + 3600, and one
    // that kept the first token's expiry would fail the check on exp.
    advance_seconds(100);
    Reply r2 = refresh(first.refresh_token);
    ASSERT_EQ(r2.status, 200) << r2.body;
    EXPECT_EQ(r2.json["user"]["id"], id);
    EXPECT_EQ(r2.json["user"]["email"], "gata@virla.test");
    std::string second = r2.json["refresh_token"];
    EXPECT_NE(second, first.refresh_token);
    auto claims = verify_token(r2.json["access_token"].get<std::string>(), SECRET, now_s());
    ASSERT_TRUE(claims);
    EXPECT_EQ(claims->exp, now_s() + 3600);

    // The old token again: refused, and the token it was swapped for dies with it.
    Reply reused = refresh(first.refresh_token);
    EXPECT_EQ(reused.status, 400);
    EXPECT_EQ(reused.json["error"], "invalid_grant");
    EXPECT_FALSE(reused.json.value("error_description", "").empty());
    // This token had not been used before, so its refusal can only come from the reuse of its
    // predecessor. It has to be tried after the reuse, since a successful refresh would have
    // swapped it.
    EXPECT_EQ(refresh(second).status, 400);
    // Another chain of the same account is untouched.
    EXPECT_EQ(refresh(other.refresh_token).status, 200);
    EXPECT_EQ(refresh("no-es-un-token").status, 400);
}

TEST_F(AuthTest, ShortTokenLifetimeEndsRestAccess) {
    options.api.access_ttl = 5;
    start();
    add_account("gata@virla.test", "clave-secreta");
    Session s = session_of("gata@virla.test");
    EXPECT_EQ(rest("GET", "/rest/v1/virla_partidas?select=ranura", s.access_token).status, 200);
    // Moves the clock exactly to the expiry second, where access must already be refused.
    advance_seconds(5);
    EXPECT_EQ(rest("GET", "/rest/v1/virla_partidas?select=ranura", s.access_token).status, 401);
}

TEST_F(AuthTest, EveryIssuedTokenIsNew) {
    start();
    add_account("gata@virla.test", "clave-secreta");
    // Same account, same second: two sign-ins and a refresh right after.
    Session one = session_of("gata@virla.test");
    // With the clock standing still, account, role and times are the same in both tokens, so the
    // jti has to make them differ.
    Session two = session_of("gata@virla.test");
    Reply again = refresh(one.refresh_token);
    ASSERT_EQ(again.status, 200) << again.body;
    std::string three = again.json["access_token"];
    EXPECT_NE(one.access_token, two.access_token);
    EXPECT_NE(one.access_token, three);
    EXPECT_NE(two.access_token, three);
    // The set drops duplicates, so a size of three means three different ids.
    std::set<std::string> ids;
    for (const auto& t : {one.access_token, two.access_token, three}) {
        auto claims = verify_token(t, SECRET, now_s());
        ASSERT_TRUE(claims);
        EXPECT_FALSE(claims->jti.empty());
        ids.insert(claims->jti);
    }
    EXPECT_EQ(ids.size(), 3u);
}

TEST_F(AuthTest, FailedSignInsWaitLongerAndLongerPerAccount) {
    // Three failures are answered normally and the next try is held.
    options.api.throttle.free_per_account = 3;
    start();
    add_account("gata@virla.test", "clave-secreta");
    add_account("otra@virla.test", "clave-secreta");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sign_in("gata@virla.test", "mal").status, 400) << i;
    // Over the allowance: refused before the password is looked at, even the right one.
    Reply held = sign_in("GATA@virla.test", "clave-secreta");
    EXPECT_EQ(held.status, 429) << held.body;
    EXPECT_EQ(held.retry_after, "1");
    EXPECT_EQ(held.json["error"], "over_request_rate_limit");
    EXPECT_FALSE(held.json.contains("access_token"));
    // Another account from the same address is not held.
    EXPECT_EQ(sign_in("otra@virla.test", "clave-secreta").status, 200);
    // After the wait one more try; a further failure doubles the wait.
    advance_seconds(1);
    // The fourth failure, which takes the wait from 1 s to 2 s.
    EXPECT_EQ(sign_in("gata@virla.test", "mal").status, 400);
    Reply longer = sign_in("gata@virla.test", "clave-secreta");
    EXPECT_EQ(longer.status, 429);
    EXPECT_EQ(longer.retry_after, "2");
    advance_seconds(1);
    // One second into the two-second wait, so still held.
    EXPECT_EQ(sign_in("gata@virla.test", "clave-secreta").status, 429);
    advance_seconds(1);
    // Two seconds after the last real failure. The held tries in between did not lengthen the
    // wait.
    EXPECT_EQ(sign_in("gata@virla.test", "clave-secreta").status, 200);
    // A success starts the account over.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sign_in("gata@virla.test", "mal").status, 400) << i;
    EXPECT_EQ(sign_in("gata@virla.test", "mal").status, 429);
}

TEST_F(AuthTest, FailedSignInsArePacedPerAddressAndBurstsAreHeldAtOnce) {
    // Both allowances are 4, and the in-flight limit is far above the twelve threads below, so it
    // cannot be what holds them.
    options.api.throttle.free_per_account = 4;
    options.api.throttle.free_per_address = 4;
    options.api.throttle.in_flight_per_address = 100;
    start();
    // c0 to c3 use up the first address, c4 shows whom the hold affects, and c5 is kept without
    // failures for the burst.
    for (int i = 0; i < 6; ++i) add_account("c" + std::to_string(i) + "@virla.test", "clave-secreta");
    // Four accounts, one wrong password each, from one address: then the address waits.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sign_in("c" + std::to_string(i) + "@virla.test", "mal").status, 400);
    // c4 has no failures and the right password, so only the address can be the reason.
    EXPECT_EQ(sign_in("c4@virla.test", "clave-secreta").status, 429);
    EXPECT_EQ(sign_in("c4@virla.test", "clave-secreta", "127.0.0.2").status, 200) << "another address is not held";

    // Twelve at once at one account from another address: only the allowance is checked.
    std::vector<std::thread> threads;
    // Sized before the threads start: each one writes its own element, so no lock is needed as
    // long as the vector does not grow.
    std::vector<int> statuses(12);
    for (size_t i = 0; i < statuses.size(); ++i)
        threads.emplace_back([&, i] { statuses[i] = sign_in("c5@virla.test", "mal", "127.0.0.3").status; });
    for (auto& t : threads) t.join();
    // Exactly four whatever the thread order, which requires a try to be counted before its
    // password check ends. Otherwise all twelve could pass before the first failure was recorded.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 400), 4);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 429), 8);
}

TEST_F(AuthTest, ADatabaseThatIsDownIsTheServicesFaultAndChangesNothing) {
    start();
    std::string id = add_account("gata@virla.test", "clave-secreta");
    // Issued while the database still answers, to be redeemed after the outage.
    std::string kept_refresh = store_->issue_refresh(id);
    ASSERT_FALSE(kept_refresh.empty());
    // Stops the first server by hand. The framework calls TearDown() again at the end, so it has
    // to work more than once per test.
    TearDown();
    // A server whose database does not answer (a socket folder with nothing in it).
    char dir[] = "/tmp/virla_nodb.XXXXXX";
    ASSERT_TRUE(::mkdtemp(dir));
    Db down;
    // A host that begins with a slash is a Unix socket folder to libpq. This one is empty, so
    // connecting must return an error text.
    EXPECT_NE(down.connect(std::string("host=") + dir + " user=virla dbname=postgres connect_timeout=2"), "");
    Store down_store(down);
    start(&down_store);
    // Signed here because no sign-in can succeed now. It is valid, so the REST request gets past
    // the token check and fails on the database.
    std::string token = sign_token({id, "gata@virla.test", "authenticated", now_s() + 600, now_s(), ""}, SECRET);
    struct Case {
        const char* what;
        Reply reply;
        const char* field;
    };
    // The requests are sent while this list is built, one after another, and the loop below only
    // compares the stored replies.
    std::vector<Case> cases = {
        {"sign-in", sign_in("gata@virla.test", "clave-secreta"), "error_description"},
        {"wrong password", sign_in("gata@virla.test", "mal"), "error_description"},
        {"refresh", refresh(kept_refresh), "error_description"},
        {"REST", rest("GET", "/rest/v1/virla_partidas?select=ranura", token), "message"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.reply.status, 503) << c.what << ": " << c.reply.body;
        EXPECT_EQ(c.reply.json.value(c.field, ""), "Servicio no disponible: probá de nuevo en un rato") << c.what;
        EXPECT_FALSE(c.reply.retry_after.empty()) << c.what;
    }
    // Repeated failures of the database are no failed sign-ins.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(sign_in("gata@virla.test", "clave-secreta").status, 503);
    // The server uses down_store, a local of this test, so it must stop before that goes out of
    // scope.
    TearDown();
    ::rmdir(dir);
    // Back on the real database: the refresh token still works once.
    start();
    // Works only if the refresh tried during the outage did not use the token up.
    EXPECT_EQ(refresh(kept_refresh).status, 200);
    EXPECT_EQ(sign_in("gata@virla.test", "clave-secreta").status, 200);
}

}  // namespace
}  // namespace virla::server::test
