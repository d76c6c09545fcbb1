/*
 * Answers the HTTP API: password sign-in, token refresh and table access for signed-in players.
 * handle() checks the target and the API key, then routes the request. sign_in() passes through
 * the throttle and hashes off the calling path, while refresh() runs inside one database
 * transaction; both end in session(), which issues the token pair. rest() verifies the access
 * token, the account and the allow list before it runs a query. The cached allow list is shared:
 * sign-ins and refreshes update it, rest() reads it.
 */
#include "server/api.h"

#include <memory>

#include "core/util/log.h"
#include "server/crypto.h"
#include "server/jwt.h"
#include "server/request.h"
#include "server/rest_sql.h"

namespace virla::server {

namespace {
ApiResponse json_answer(int status, const Json& body) { return {status, body.dump()}; }

// The auth routes describe errors with "error" and "error_description", while the table routes use
// "message", hence the two helpers for an unreachable database.
ApiResponse auth_refusal(int status, const std::string& error, const std::string& description) {
    return json_answer(status, {{"error", error}, {"error_description", description}});
}

// The first match wins when a key is repeated. A missing key and an empty value both give "".
std::string param(const Params& params, const std::string& key) {
    for (const auto& [k, v] : params)
        if (k == key) return v;
    return "";
}

const char* WRONG_LOGIN = "Correo o contraseña incorrectos";
const char* NOT_INVITED = "Esta dirección no está invitada a jugar";
const char* SESSION_OVER = "Sesión vencida: volvé a iniciar sesión";
const char* BUSY = "Servicio ocupado: probá de nuevo en unos segundos";

// The database cannot be reached: the service's fault, never the player's.
ApiResponse auth_unavailable() {
    ApiResponse r = auth_refusal(503, "service_unavailable", SERVICE_DOWN);
    r.retry_after = 5;
    return r;
}
ApiResponse rest_unavailable() {
    ApiResponse r = json_answer(503, {{"message", SERVICE_DOWN}});
    r.retry_after = 5;
    return r;
}

using Outcome = SignInThrottle::Outcome;
}  // namespace

// The query key counts only when the header is empty. An empty result means the key was accepted;
// otherwise it is the text of the refusal.
std::string Api::key_refusal(const std::string& header_key, const std::string& query_key) const {
    const std::string& key = header_key.empty() ? query_key : header_key;
    if (key.empty()) return "No API key found in request";
    if (!equal_constant_time(key, options_.publishable_key)) return "Invalid API key";
    return "";
}

// Every route answers through done. All but the password sign-in call it before returning; that
// one may call it later, from the completion step of the queued work.
void Api::handle(const ApiRequest& req, std::function<void(ApiResponse)> done) {
    Target target = parse_target(req.target);
    if (!target.ok) return done(json_answer(400, {{"message", "dirección inválida"}}));
    std::string refusal = key_refusal(req.apikey, param(target.params, "apikey"));
    if (!refusal.empty()) return done(json_answer(401, {{"message", refusal}}));

    if (target.path == "/auth/v1/token") {
        if (req.method != "POST") return done(json_answer(405, {{"message", "método no permitido"}}));
        std::string grant = param(target.params, "grant_type");
        AuthBody body = parse_auth_body(grant, req.body);
        if (!body.ok) return done(auth_refusal(400, "invalid_request", body.message));
        if (grant == "password") return sign_in(body.email, body.password, req.address, std::move(done));
        return done(refresh(body.refresh_token));
    }
    constexpr std::string_view rest_prefix = "/rest/v1/";
    // What follows the prefix is the table name: "/rest/v1/saves" asks for "saves".
    if (target.path.rfind(rest_prefix, 0) == 0)
        return done(rest(req, target.path.substr(rest_prefix.size()), target.params));
    done(json_answer(404, {{"message", "no existe"}}));
}

void Api::refresh_allow_list() {
    if (!allow_.stale(now_ms_())) return;
    // If the read fails the old list stays, and rest() then works with whatever allow_ can still
    // answer.
    if (auto list = store_.allow_list()) allow_.replace(std::move(*list), now_ms_());
}

void Api::sign_in(const std::string& email, const std::string& password, const std::string& address,
                  std::function<void(ApiResponse)> done) {
    // An admitted attempt holds a place in the throttle, so every path below must call finish()
    // exactly once. A new early return needs its own call.
    if (int64_t wait = throttle_.admit(email, address, now_s()); wait > 0) {
        log::info("[servidor] ingreso frenado: demasiados intentos fallidos");
        ApiResponse r = auth_refusal(429, "over_request_rate_limit",
                                     "Demasiados intentos: probá de nuevo en " + std::to_string(wait) + " s");
        r.retry_after = wait;
        return done(std::move(r));
    }
    // The attempt's own place in flight on both keys is not suspicious.
    int suspicion = throttle_.suspicion(email, address) - 2;
    bool failed = false;
    auto account = std::make_shared<std::optional<Account>>(store_.account_by_email(email, &failed));
    // A failed lookup is told apart from an unknown address: the fault is the database's, so the
    // attempt ends as Abandoned, not Failed.
    if (failed) {
        throttle_.finish(email, address, Outcome::Abandoned, now_s());
        return done(auth_unavailable());
    }
    // Shared because the hashing step writes it and the completion step reads it.
    auto matches = std::make_shared<bool>(false);
    int iterations = options_.hash_iterations;
    // An unknown address costs as much as a wrong password.
    std::string stored = *account ? (*account)->password_hash : "";
    // The first function is the slow hashing and captures only copies, never this. The store and
    // the throttle are touched only in the second one.
    bool queued = offload_(
        [stored, password, matches, iterations] {
            if (!stored.empty()) {
                *matches = verify_password(password, stored);
            } else {
                // Hashed once and kept for later calls. The result is ignored and matches stays
                // false, so an account with no stored hash can't sign in by password either.
                static const std::string dummy = hash_password("-", iterations);
                verify_password(password, dummy);
            }
        },
        [this, email, address, account, matches, done] {
            // Unknown address and wrong password share one answer, so the reply doesn't tell which
            // it was.
            if (!*account || !*matches) {
                throttle_.finish(email, address, Outcome::Failed, now_s());
                return done(auth_refusal(400, "invalid_grant", WRONG_LOGIN));
            }
            bool failed = false;
            // Checked after the password, so only someone who knows it is told that the address
            // isn't invited.
            bool allowed = store_.allowed((*account)->email, &failed);
            if (failed) {
                throttle_.finish(email, address, Outcome::Abandoned, now_s());
                return done(auth_unavailable());
            }
            // The password was right, so the throttle records a success even if the invitation
            // check then refuses.
            throttle_.finish(email, address, Outcome::Succeeded, now_s());
            allow_.note((*account)->email, allowed);
            if (!allowed) {
                log::info("[servidor] ingreso rechazado: dirección sin invitación");
                return done(auth_refusal(403, "access_denied", NOT_INVITED));
            }
            // The empty chain marks a fresh sign-in; refresh() passes on the chain its token came
            // from.
            done(session(**account, ""));
        },
        std::max(suspicion, 0));
    // No completion will follow, so the throttle place is given back here. done is still usable
    // because the lambda captured a copy.
    if (!queued) {
        throttle_.finish(email, address, Outcome::Abandoned, now_s());
        ApiResponse r = auth_refusal(503, "service_unavailable", BUSY);
        r.retry_after = 1;
        done(std::move(r));
    }
}

ApiResponse Api::refresh(const std::string& token) {
    // One transaction: a failure half-way leaves the token as it was, so the player can retry.
    Db& db = store_.db();
    if (!db.exec("BEGIN").ok) return auth_unavailable();
    // Closes the transaction on every path after BEGIN. If the commit fails it rolls back and
    // answers 503 in place of the prepared answer, so no tokens are handed out that were not
    // stored.
    auto end = [&](bool keep, ApiResponse answer) {
        if (!db.exec(keep ? "COMMIT" : "ROLLBACK").ok && keep) {
            db.exec("ROLLBACK");
            return auth_unavailable();
        }
        return answer;
    };
    std::string user_id, chain;
    RefreshUse use = store_.use_refresh(token, user_id, chain);
    if (use == RefreshUse::Failed) return end(false, auth_unavailable());
    if (use == RefreshUse::Reused) {
        log::warning("[servidor] refresh token reusado: se revoca la cadena");
        // Committed although the answer is a refusal: a rollback would undo the revocation of the
        // chain.
        return end(true, auth_refusal(400, "invalid_grant", SESSION_OVER));
    }
    if (use != RefreshUse::Ok) return end(false, auth_refusal(400, "invalid_grant", SESSION_OVER));
    bool failed = false;
    auto account = store_.account_by_id(user_id, &failed);
    if (failed) return end(false, auth_unavailable());
    // Here and for an uninvited address the commit keeps the token spent. Database errors roll
    // back instead, so the same token can be tried again.
    if (!account) return end(true, auth_refusal(400, "invalid_grant", SESSION_OVER));
    bool allowed = store_.allowed(account->email, &failed);
    if (failed) return end(false, auth_unavailable());
    allow_.note(account->email, allowed);
    if (!allowed) return end(true, auth_refusal(403, "access_denied", NOT_INVITED));
    ApiResponse answer = session(*account, chain);
    // session() stores the new refresh token inside this transaction. Anything but a 200 rolls
    // back both that and the use of the old token.
    return end(answer.status == 200, answer);
}

ApiResponse Api::session(const Account& account, const std::string& chain) {
    int64_t now = now_s();
    // Times are in seconds: with a lifetime of 3600, exp is now + 3600, and the same value goes
    // out as "expires_at".
    TokenClaims claims{account.id, account.email, "authenticated", now + options_.access_ttl, now, random_uuid()};
    std::string refresh = store_.issue_refresh(account.id, chain);
    // An empty string from either call means it failed, and no half-made session is sent.
    if (refresh.empty() || claims.jti.empty()) return auth_unavailable();
    Json user = {{"id", account.id}, {"aud", "authenticated"}, {"role", "authenticated"}, {"email", account.email}};
    return json_answer(200, {{"access_token", sign_token(claims, options_.jwt_secret)},
                             {"token_type", "bearer"},
                             {"expires_in", options_.access_ttl},
                             {"expires_at", claims.exp},
                             {"refresh_token", refresh},
                             {"user", user}});
}

ApiResponse Api::rest(const ApiRequest& req, const std::string& table, const Params& params) {
    constexpr std::string_view bearer = "Bearer ";
    std::optional<TokenClaims> claims;
    // A missing header or another scheme leaves claims empty and gets the same 401 as a bad token.
    if (req.authorization.rfind(bearer, 0) == 0)
        claims = verify_token(std::string_view(req.authorization).substr(bearer.size()), options_.jwt_secret,
                              now_s());
    if (!claims) return json_answer(401, {{"message", "JWT inválido o vencido"}});
    bool failed = false;
    // The account is read on each request, so a deleted one is refused while its token is still
    // valid, and the admin flag is the current one, not a claim.
    std::optional<Account> account = store_.account_by_id(claims->sub, &failed);
    if (failed) return rest_unavailable();
    if (!account) return json_answer(401, {{"message", "JWT inválido o vencido"}});
    refresh_allow_list();
    std::optional<bool> allowed = allow_.allowed(account->email);
    // No value means the list can't answer, which is a 503; only a definite false is a refusal.
    if (!allowed) return rest_unavailable();
    if (!*allowed) return json_answer(403, {{"message", NOT_INVITED}});

    RestQuery q = parse_rest_query(table, params);
    if (!q.ok) return json_answer(q.status, {{"message", q.message}});
    if (q.table->admin_only && !account->admin)
        return json_answer(403, {{"message", "solo un administrador puede usar esta tabla"}, {"code", "42501"}});
    Prefer prefer = parse_prefer(req.prefer);
    RestAnswer a;
    if (req.method == "GET") a = rest_select(store_.db(), q, account->id);
    else if (req.method == "POST") a = rest_insert(store_.db(), q, req.body, prefer, account->id);
    else if (req.method == "DELETE") a = rest_delete(store_.db(), q, prefer, account->id);
    else return json_answer(405, {{"message", "método no permitido"}});
    // A successful write to an admin table may have changed who is invited, so the cached list is
    // expired rather than left to age.
    if (q.table->admin_only && req.method != "GET" && a.status < 300) allow_.expire();
    ApiResponse r{a.status, a.body};
    if (a.status == 503) r.retry_after = 5;
    return r;
}

}  // namespace virla::server
