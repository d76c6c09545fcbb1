// The REST tables: cloud saves, the allow-list and the statuses the game reads.
#include "server_fixture.h"

namespace virla::server::test {
namespace {

const std::string SAVES = "/rest/v1/virla_partidas";
// Sent as the preference of an upload: the first half makes a POST replace an existing row, the
// second keeps the reply's body empty.
const std::string MERGE = "resolution=merge-duplicates,return=minimal";

// Each test starts with a running server, one administrator and two ordinary accounts, all signed
// in. Requests go through rest(), and the session passed decides whose rows are reached.
class RestTest : public ServerTest {
protected:
    void SetUp() override {
        // The base fixture is set up before start(), and the sessions come last because they need
        // both the running server and the accounts.
        ServerTest::SetUp();
        start();
        admin_id = add_account("admin@virla.test", "clave-secreta", true);
        a_id = add_account("ana@virla.test", "clave-secreta");
        b_id = add_account("beto@virla.test", "clave-secreta");
        admin = session_of("admin@virla.test");
        a = session_of("ana@virla.test");
        b = session_of("beto@virla.test");
    }
    // The owner in the body is separate from the session, so a test can send A's token with B's
    // id. The reply is returned unchecked because some callers expect a refusal.
    Reply upload(const Session& s, const std::string& user, int slot, int64_t saved, const Json& data) {
        return rest("POST", SAVES, s.access_token,
                    Json{{"user_id", user}, {"ranura", slot}, {"datos", data}, {"guardada", saved}}.dump(), MERGE);
    }
    // No order is requested, so callers compare the full result where they expect at most one row
    // and use their own sorted query for more.
    Json list(const Session& s) {
        Reply r = rest("GET", SAVES + "?select=ranura,guardada,datos", s.access_token);
        EXPECT_EQ(r.status, 200) << r.body;
        return r.json;
    }
    std::string admin_id, a_id, b_id;
    Session admin, a, b;
};

TEST_F(RestTest, CloudSaveUploadReplacesTheSlotAndDeleteRemovesIt) {
    Json record = {{"name", "Mishi"}, {"level", 3}, {"bag", {{"slots", Json::array({1, 2})}}}};
    Reply up = upload(a, a_id, 2, 1700, record);
    EXPECT_EQ(up.status, 201) << up.body;
    // The empty body follows from return=minimal in MERGE.
    EXPECT_EQ(up.body, "");
    EXPECT_EQ(list(a), Json::parse(R"([{"ranura":2,"guardada":1700,"datos":{"name":"Mishi","level":3,"bag":{"slots":[1,2]}}}])"));

    // Same account and slot with a later time: the row is replaced, so slot 2 is listed once
    // below, with 1800 and not 1700.
    Json newer = {{"name", "Mishi"}, {"level", 4}};
    EXPECT_EQ(upload(a, a_id, 2, 1800, newer).status, 201);
    EXPECT_EQ(upload(a, a_id, 1, 50, Json::object()).status, 201);
    // Slot 2 comes first because of ranura.desc.
    Reply sorted = rest("GET", SAVES + "?select=ranura,guardada&order=ranura.desc", a.access_token);
    EXPECT_EQ(sorted.json, Json::parse(R"([{"ranura":2,"guardada":1800},{"ranura":1,"guardada":50}])"));

    // The filter limits the delete to slot 2, and slot 1 must survive it.
    Reply del = rest("DELETE", SAVES + "?ranura=eq.2", a.access_token, "", "return=minimal");
    EXPECT_EQ(del.status, 204);
    EXPECT_EQ(list(a), Json::parse(R"([{"ranura":1,"guardada":50,"datos":{}}])"));
}

TEST_F(RestTest, StatusesOfTheSubset) {
    // The row in slot 1 gives the insert below something to collide with and the ignored duplicate
    // something to leave alone.
    upload(a, a_id, 1, 10, Json::object());
    // One request and its expected status. The text in what appears in a failure message, since
    // the loop's line number would be the same for each case.
    struct Case {
        const char* what;
        std::string method, target, body, prefer;
        bool signed_in;
        int status;
    };
    // The cases run in order against one database. The two POSTs to slot 1 differ in preference
    // alone: without one the collision is a 409, with ignore-duplicates it is a 201 that writes
    // nothing. The last case stores a row in slot 4, so a new case should not assume that slot is
    // free.
    std::vector<Case> cases = {
        {"list with empty preference", "GET", SAVES + "?select=ranura,guardada,datos", "", "", true, 200},
        {"no bearer token", "GET", SAVES + "?select=ranura", "", "", false, 401},
        {"unknown table", "GET", "/rest/v1/virla_cuentas?select=email", "", "", true, 404},
        {"unknown column", "GET", SAVES + "?select=ranura,clave", "", "", true, 400},
        {"unknown order column", "GET", SAVES + "?order=clave", "", "", true, 400},
        {"unknown operator", "GET", SAVES + "?ranura=gt.1", "", "", true, 400},
        {"filter value of the wrong kind", "GET", SAVES + "?ranura=eq.uno", "", "", true, 400},
        {"broken percent escape", "GET", SAVES + "?ranura=eq.%2", "", "", true, 400},
        {"insert over an existing row", "POST", SAVES, R"({"ranura":1,"guardada":2,"datos":{}})", "", true, 409},
        {"ignore duplicates", "POST", SAVES, R"({"ranura":1,"guardada":2,"datos":{}})",
         "resolution=ignore-duplicates", true, 201},
        {"body not JSON", "POST", SAVES, "{ranura", MERGE, true, 400},
        {"body a number", "POST", SAVES, "5", MERGE, true, 400},
        {"unknown column in body", "POST", SAVES, R"({"ranura":3,"clave":"x"})", MERGE, true, 400},
        {"slot outside 1 to 5", "POST", SAVES, R"({"ranura":9,"guardada":1,"datos":{}})", MERGE, true, 400},
        {"slot not a whole number", "POST", SAVES, R"({"ranura":"x","guardada":1,"datos":{}})", MERGE, true, 400},
        {"delete without filter", "DELETE", SAVES, "", "return=minimal", true, 400},
        {"update is not served", "PATCH", SAVES + "?ranura=eq.1", R"({"guardada":3})", "", true, 405},
        {"representation", "POST", SAVES, R"({"ranura":4,"guardada":7,"datos":{}})",
         "resolution=merge-duplicates,return=representation", true, 201},
    };
    for (const auto& c : cases) {
        // A case that is not signed in sends an empty token.
        Reply r = rest(c.method, c.target, c.signed_in ? a.access_token : "", c.body, c.prefer);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    }
    // Slot 1 still has the time 10, although the refused insert and the ignored duplicate both
    // offered 2.
    Reply rep = rest("GET", SAVES + "?select=ranura,guardada&ranura=eq.1", a.access_token);
    EXPECT_EQ(rep.json, Json::parse(R"([{"ranura":1,"guardada":10}])")) << "refused writes changed nothing";
    // return=representation answers with the stored rows as an array. The body sent no user_id,
    // yet the row has A's: the owner is filled in from the session.
    Reply rows = rest("POST", SAVES, a.access_token, R"({"ranura":5,"guardada":8,"datos":{"x":1}})",
                      "resolution=merge-duplicates,return=representation");
    EXPECT_EQ(rows.json, Json::parse(R"([{"user_id":")" + a_id + R"(","ranura":5,"guardada":8,"datos":{"x":1}}])"));
}

TEST_F(RestTest, EachAccountSeesAndChangesOnlyItsOwnRows) {
    // Both accounts use slot 1 without a collision, because the key is the account together with
    // the slot.
    ASSERT_EQ(upload(a, a_id, 1, 100, {{"who", "ana"}}).status, 201);
    ASSERT_EQ(upload(b, b_id, 1, 200, {{"who", "beto"}}).status, 201);
    EXPECT_EQ(list(a), Json::parse(R"([{"ranura":1,"guardada":100,"datos":{"who":"ana"}}])"));
    EXPECT_EQ(list(b), Json::parse(R"([{"ranura":1,"guardada":200,"datos":{"who":"beto"}}])"));

    // Writing a row for someone else is refused and leaves that row alone.
    Reply forged = upload(a, b_id, 1, 999, {{"who", "ana"}});
    EXPECT_EQ(forged.status, 403);
    // A filter on the owner does not reach another account's rows.
    Reply peek = rest("GET", SAVES + "?select=ranura,datos&user_id=eq." + b_id, a.access_token);
    EXPECT_EQ(peek.json, Json::array());
    // A delete that matches no row still answers 204, so the status proves nothing here and B's
    // list has to be read again.
    Reply del = rest("DELETE", SAVES + "?ranura=eq.1&user_id=eq." + b_id, a.access_token, "", "return=minimal");
    EXPECT_EQ(del.status, 204);
    EXPECT_EQ(list(b), Json::parse(R"([{"ranura":1,"guardada":200,"datos":{"who":"beto"}}])"));
    // A's own delete takes only A's slot.
    EXPECT_EQ(rest("DELETE", SAVES + "?ranura=eq.1", a.access_token, "", "return=minimal").status, 204);
    EXPECT_EQ(list(a), Json::array());
    EXPECT_EQ(list(b).size(), 1u);
}

TEST_F(RestTest, OnlyAdministratorsReadOrChangeTheAllowList) {
    const std::string inv = "/rest/v1/virla_invitados";
    // ignore-duplicates keeps the first entry: adding luna again as "Otra" gives 201, and the list
    // below still says "Luna".
    auto add = [&](const Session& s, const std::string& mail, const std::string& name) {
        return rest("POST", inv, s.access_token, Json{{"email", mail}, {"nombre", name}}.dump(),
                    "resolution=ignore-duplicates");
    };
    EXPECT_EQ(add(admin, "luna@virla.test", "Luna").status, 201);
    EXPECT_EQ(add(admin, "sol@virla.test", "Sol").status, 201);
    EXPECT_EQ(add(admin, "luna@virla.test", "Otra").status, 201) << "a duplicate is ignored";
    // Sorted by agregado, the entries come back in the order they were added.
    Reply listed = rest("GET", inv + "?select=email,nombre&order=agregado", admin.access_token);
    EXPECT_EQ(listed.status, 200);
    EXPECT_EQ(listed.json,
              Json::parse(R"([{"email":"luna@virla.test","nombre":"Luna"},{"email":"sol@virla.test","nombre":"Sol"}])"));
    Reply players = rest("GET", "/rest/v1/virla_jugadores?select=email&order=agregado", admin.access_token);
    // The three accounts made in SetUp(). Inviting luna and sol did not add them to this table.
    EXPECT_EQ(players.json.size(), 3u);

    // Everyone else: an explicit refusal, and nothing changes.
    for (const auto& [method, target, body] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"GET", inv + "?select=email,nombre&order=agregado", ""},
             {"GET", "/rest/v1/virla_jugadores?select=email,nombre&order=agregado", ""},
             {"POST", inv, R"({"email":"colado@virla.test","nombre":"X"})"},
             {"DELETE", inv + "?email=eq.luna%40virla.test", ""},
             {"DELETE", "/rest/v1/virla_jugadores?email=eq.beto%40virla.test", ""}}) {
        Reply r = rest(method, target, a.access_token, body, "return=minimal");
        EXPECT_EQ(r.status, 403) << method << " " << target;
    }
    // Still two: colado was not added and luna was not deleted.
    EXPECT_EQ(rest("GET", inv + "?select=email", admin.access_token).json.size(), 2u);

    // A quote in a value is only a value.
    Reply odd = rest("DELETE", inv + "?email=eq.x%27%20OR%20%271%27%3D%271", admin.access_token, "", "return=minimal");
    EXPECT_EQ(odd.status, 204);
    EXPECT_EQ(rest("GET", inv + "?select=email", admin.access_token).json.size(), 2u);
    Reply gone = rest("DELETE", inv + "?email=eq.luna%40virla.test", admin.access_token, "", "return=minimal");
    EXPECT_EQ(gone.status, 204);
    EXPECT_EQ(rest("GET", inv + "?select=email", admin.access_token).json,
              Json::parse(R"([{"email":"sol@virla.test"}])"));
}

TEST_F(RestTest, TheStandardClientsUpsertAndListInsertKeys) {
    // on_conflict names the columns that decide whether a row already exists. It has to be the
    // full unique key, as the refused cases below show.
    const std::string key = SAVES + "?on_conflict=user_id,ranura";
    Json row = {{"user_id", a_id}, {"ranura", 3}, {"guardada", 10}, {"datos", {{"v", 1}}}};
    EXPECT_EQ(rest("POST", key, a.access_token, row.dump(), "resolution=merge-duplicates").status, 201);
    // Same key with new contents, so the second POST must replace the first row: time 11 instead
    // of 10.
    row["guardada"] = 11;
    row["datos"] = {{"v", 2}};
    // %2C is an escaped comma, so the names are split after unescaping.
    EXPECT_EQ(rest("POST", SAVES + "?on_conflict=ranura%2Cuser_id", a.access_token, row.dump(),
                   "resolution=merge-duplicates")
                  .status,
              201)
        << "the key in any order";
    EXPECT_EQ(list(a), Json::parse(R"([{"ranura":3,"guardada":11,"datos":{"v":2}}])"));

    // A list insert names its columns; keys outside them are not taken.
    Json rows = Json::array({{{"ranura", 4}, {"guardada", 1}, {"datos", {{"n", 4}}}},
                             {{"ranura", 5}, {"guardada", 2}, {"datos", {{"n", 5}}}, {"extra", 1}}});
    // %22 is a double quote, so quoted column names are accepted. The second row's "extra" is not
    // among them and is left out; without a columns list, an unknown key in the body is a 400.
    Reply listed = rest("POST", SAVES + "?columns=%22ranura%22,%22guardada%22,%22datos%22", a.access_token,
                        rows.dump(), "return=minimal");
    EXPECT_EQ(listed.status, 201) << listed.body;
    // Slot 3 comes from the upserts above, 4 and 5 from the list insert.
    EXPECT_EQ(rest("GET", SAVES + "?select=ranura&order=ranura", a.access_token).json,
              Json::parse(R"([{"ranura":3},{"ranura":4},{"ranura":5}])"));

    struct Case {
        const char* what;
        std::string target;
        const char* reason;
    };
    // The messages are compared word for word, so changing one in the server means changing it
    // here. A wrong set of known columns and an unknown column give different texts.
    std::vector<Case> refused = {
        {"conflict on part of the key", SAVES + "?on_conflict=ranura", "on_conflict debe nombrar la clave única (user_id,ranura)"},
        {"conflict on another column", SAVES + "?on_conflict=user_id,guardada", "on_conflict debe nombrar la clave única (user_id,ranura)"},
        {"conflict on an unknown column", SAVES + "?on_conflict=clave", "on_conflict: columna desconocida"},
        {"columns naming an unknown one", SAVES + "?columns=ranura,clave", "columns: columna desconocida"},
        {"any other key", SAVES + "?count=exact", "columna desconocida"},
    };
    for (const auto& c : refused) {
        // The body is the row accepted above, which leaves the query string as the cause of each
        // refusal.
        Reply r = rest("POST", c.target, a.access_token, row.dump(), "resolution=merge-duplicates");
        EXPECT_EQ(r.status, 400) << c.what;
        EXPECT_EQ(r.json.value("message", ""), c.reason) << c.what;
    }
}

TEST_F(RestTest, TheSaveRecordIsAnObject) {
    // The texts are pasted into the body as raw JSON: an array, a string, a number and a boolean.
    // Each is valid JSON but not an object.
    for (const char* data : {"[1,2]", "\"texto\"", "3", "true"}) {
        Reply r = rest("POST", SAVES, a.access_token,
                       std::string(R"({"ranura":1,"guardada":5,"datos":)") + data + "}", MERGE);
        EXPECT_EQ(r.status, 400) << data;
        EXPECT_EQ(r.json.value("message", ""), "datos debe ser un objeto JSON") << data;
    }
    // The refusals stored nothing. An empty object does count as a record, as the next upload
    // shows.
    EXPECT_EQ(list(a), Json::array());
    EXPECT_EQ(upload(a, a_id, 1, 5, Json::object()).status, 201);
}

TEST_F(RestTest, RefusedQueriesNeverShowTheDatabasesOwnWords) {
    // Fills slot 1 so that the insert in the table below finds its key taken.
    upload(a, a_id, 1, 10, {{"x", 1}});
    struct Case {
        const char* what;
        // Points at one of the fixture's sessions. The allow-list case needs the administrator,
        // since another account would get a 403 before its filter value is looked at.
        Session* who;
        std::string method, target, body;
        int status;
        const char* message;
    };
    const std::string inv = "/rest/v1/virla_invitados";
    // Each case reaches a different check: columns that cannot be filtered, values of the wrong
    // kind, a taken key, a slot out of range and nulls. The expected texts are the server's own,
    // and slot 7 and a null time share the same one.
    std::vector<Case> cases = {
        {"filter on the record", &a, "GET", SAVES + "?datos=eq.%7B%7D", "", 400, "no se puede filtrar por esta columna"},
        {"delete by the record", &a, "DELETE", SAVES + "?datos=eq.x", "", 400, "no se puede filtrar por esta columna"},
        {"slot filter not a number", &a, "GET", SAVES + "?ranura=eq.1x", "", 400, "valor inválido"},
        {"time filter not a time", &admin, "GET", inv + "?agregado=eq.ayer", "", 400, "valor inválido"},
        {"row already there", &a, "POST", SAVES, R"({"ranura":1,"guardada":2,"datos":{}})", 409,
         "ya existe una fila con esa clave"},
        {"slot out of range", &a, "POST", SAVES, R"({"ranura":7,"guardada":2,"datos":{}})", 400, "valor inválido"},
        {"record left null", &a, "POST", SAVES, R"({"ranura":2,"guardada":2,"datos":null})", 400,
         "datos debe ser un objeto JSON"},
        {"save time left null", &a, "POST", SAVES, R"({"ranura":2,"guardada":null,"datos":{}})", 400,
         "valor inválido"},
    };
    for (const auto& c : cases) {
        Reply r = rest(c.method, c.target, c.who->access_token, c.body, "");
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        EXPECT_EQ(r.json.value("message", ""), c.message) << c.what;
        // The search covers the raw body, so words in fields other than message count too. It is
        // case-sensitive: "objeto JSON" in the server's own message does not match "json".
        for (const char* db_word : {"invalid input", "violates", "syntax", "operator", "relation", "json"})
            EXPECT_EQ(r.body.find(db_word), std::string::npos) << c.what << ": " << r.body;
    }
}

TEST_F(RestTest, AnAddressTakenOffTheAllowListLosesRestWithinAMinute) {
    const std::string target = SAVES + "?select=ranura";
    // Shows that B has access before the row goes, so the later 403 can be put down to the
    // removal.
    ASSERT_EQ(rest("GET", target, b.access_token).status, 200);
    // Removed behind the server's back: the short cache still answers for a while.
    ASSERT_TRUE(db_->exec("DELETE FROM virla_jugadores WHERE email = 'beto@virla.test'").ok);
    // At 29 s the server still answers from its copy of the list, and at 31 s it has read it
    // again. A change to the copy's lifetime has to stay between those two or move these numbers.
    advance_seconds(29);
    EXPECT_EQ(rest("GET", target, b.access_token).status, 200);
    advance_seconds(2);
    Reply gone = rest("GET", target, b.access_token);
    EXPECT_EQ(gone.status, 403);
    EXPECT_EQ(gone.json.value("message", ""), "Esta dirección no está invitada a jugar");
    // A rereading must not shut out those who are still listed.
    EXPECT_EQ(rest("GET", target, a.access_token).status, 200) << "the others keep theirs";
    // Put back by the administrator through REST: at once.
    EXPECT_EQ(rest("POST", "/rest/v1/virla_invitados", admin.access_token,
                   R"({"email":"Beto@virla.test","nombre":"Beto"})", "resolution=ignore-duplicates")
                  .status,
              201);
    // B's old token works again with no new sign-in and no wait. The entry was written as Beto@
    // while the account is beto@, so case does not matter in the match.
    EXPECT_EQ(rest("GET", target, b.access_token).status, 200);
    // Taken off by the administrator through REST: at once too.
    EXPECT_EQ(rest("DELETE", "/rest/v1/virla_invitados?email=eq.Beto%40virla.test", admin.access_token, "",
                   "return=minimal")
                  .status,
              204);
    // The clock has not moved since the delete, so a change made through REST does not wait for
    // the copy to age as the direct one did.
    EXPECT_EQ(rest("GET", target, b.access_token).status, 403);
}

}  // namespace
}  // namespace virla::server::test
