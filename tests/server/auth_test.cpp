// Sign-in, refusals and refresh tokens against the running server.
#include "server/jwt.h"
#include "server_fixture.h"

namespace virla::server::test {
namespace {

class AuthTest : public ServerTest {};

TEST_F(AuthTest, SignInAnswersSignedTokenAndUser) {
    options.api.access_ttl = 600;
    start();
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
    EXPECT_EQ(claims->exp, now_s() + 600);
    EXPECT_FALSE(verify_token(r.json["access_token"].get<std::string>(), "otro secreto", now_s()));
    EXPECT_FALSE(verify_token(r.json["access_token"].get<std::string>(), SECRET, now_s() + 600));
}

TEST_F(AuthTest, RefusalsCarryTheirReason) {
    start();
    add_account("gata@virla.test", "clave-secreta");
    add_account("fuera@virla.test", "clave-secreta");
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
    std::string good = Json{{"email", "gata@virla.test"}, {"password", "clave-secreta"}}.dump();
    const std::string pw = "/auth/v1/token?grant_type=password";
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
    ASSERT_TRUE(db_->exec("DELETE FROM virla_jugadores").ok);
    EXPECT_EQ(sign_in("invitada@virla.test", "clave-secreta").status, 403);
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
    advance_seconds(5);
    EXPECT_EQ(rest("GET", "/rest/v1/virla_partidas?select=ranura", s.access_token).status, 401);
}

}  // namespace
}  // namespace virla::server::test
