/*
 * Signs the player in to an account service over HTTP, renews and stores the session, edits the
 * list of allowed players, and sends game events to a shared session. Sign-in and renewal go
 * through auth_, table calls through rest, and both report by callback, sometimes before they
 * return. epoch_ guards the account: a successful login and every logout raise it, and an answer
 * requested under an older value is not applied. process has to run regularly, since it restores
 * the saved account, counts down to the next renewal and calls pump_.
 */
#include "game/services/online.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "core/util/text.h"
#include "core/net/mob_wire.h"
#include "core/net/realtime_protocol.h"
#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/io/files.h"
#include "game/services/event_bus.h"
#include "game/services/net_named.h"

namespace virla {

Online* Online::instance = nullptr;

namespace {

using text::trimmed;
using text::lowered;
using text::percent_encoded;

// Cuts the query off for the log, because it can hold a player's email, as in remove_player. A
// path without '?' is returned whole.
std::string path_of(const std::string& path) { return path.substr(0, path.find('?')); }

// Plain http:// carries the tokens in clear: only to this machine.
bool loopback_host(const std::string& address) {
    const size_t start = address.find("://");
    if (start == std::string::npos) return false;
    std::string rest = address.substr(start + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    // What stands before the last '@' is user information, so a "localhost" written there is not
    // taken for the host.
    if (const size_t at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
    std::string host;
    // An IPv6 host contains colons, so it is cut at its closing bracket instead of at the port's
    // colon.
    if (!rest.empty() && rest[0] == '[') {
        host = rest.substr(0, rest.find(']') + 1);
    } else {
        host = rest.substr(0, rest.find(':'));
    }
    host = lowered(host);
    if (host == "localhost" || host == "[::1]") return true;
    // After the "127." prefix only digits and points are accepted; a name that merely begins that
    // way could lead to another machine.
    if (host.rfind("127.", 0) != 0) return false;
    return std::all_of(host.begin(), host.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; });
}

}  // namespace

// Falls back to an object of its own when no service was set, and makes it the instance, so
// callers need no null test.
Online& Online::get() {
    static Online offline;
    if (!instance) instance = &offline;
    return *instance;
}

Online::Online() : Online(AccountFile()) {}

Online::Online(AccountFile file) : Node("Online"), file_(std::move(file)) {}

Online::~Online() = default;

// ---- configuration

void Online::configure(const std::string& config_path) {
    std::string text;
    JsonParseResult parsed;
    if (read_text_file(config_path, &text)) parsed = parse_json(text, {NETWORK_JSON_DEPTH});
    // An unreadable, malformed or non-object file leaves the address and key empty, and requests
    // are then turned away before they are sent.
    if (!parsed.ok || !parsed.value.is_object()) {
        log::error(strf("[online] falta %s: sin partidas compartidas", {config_path}));
        configure("", "");
        return;
    }
    const Json& c = parsed.value;
    auto text_of = [&](const char* name) {
        auto it = c.find(name);
        return it != c.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    // A rate that is missing, not a number, zero or negative leaves send_hz as it was.
    if (auto it = c.find("send_hz"); it != c.end() && it->is_number() && it->get<double>() > 0.0) send_hz = it->get<double>();
    configure(text_of("supabase_url"), text_of("publishable_key"));
}

void Online::configure(const std::string& address, const std::string& public_key) {
    // Request paths begin with '/', so trailing slashes are removed to avoid doubling them.
    url = address;
    while (!url.empty() && url.back() == '/') url.pop_back();
    key = public_key;
    // Cleared first, so a valid address can replace one that was refused earlier.
    refusal_.clear();
    if (url.empty()) return;
    // Without "://" find returns npos, and adding 3 wraps round to 2. The two characters taken
    // then match neither scheme and the address is refused.
    const std::string scheme = lowered(url.substr(0, url.find("://") + 3));
    if (!http_supported_url(url) || (scheme != "https://" && !(scheme == "http://" && loopback_host(url)))) {
        refusal_ = NOT_SECURE;
        set_status_(refusal_);
    }
}

// ---- requests

std::vector<std::string> Online::headers_(bool with_token) const {
    std::vector<std::string> h = {"apikey: " + key, "Content-Type: application/json"};
    if (with_token) h.push_back("Authorization: Bearer " + token);
    return h;
}

// Failures reach done as an object with a "msg", in the same form as an answer from the server, so
// callers tell success by the presence of "access_token".
void Online::auth_(const std::string& path, const Json& body, AuthDone done) {
    if (url.empty() || key.empty()) {
        done(Json{{"msg", NO_CONFIG}});
        return;
    }
    if (!refusal_.empty()) {
        set_status_(refusal_);
        done(Json{{"msg", refusal_}});
        return;
    }
    HttpRequest req;
    req.method = "POST";
    req.url = url + path;
    req.headers = headers_(false);
    req.body = dump_json(body);
    req.timeout = request_timeout;
    req.max_body_bytes = MAX_ANSWER_BYTES;
    // No redirect is followed, so the password or refresh token in the body is not passed on to
    // another address.
    req.max_redirects = 0;
    // Both the answer callback and the failed start below need done, so they share one copy.
    auto shared = std::make_shared<AuthDone>(std::move(done));
    HttpId id = http_.request(req, [this, path, shared](const HttpResponse& r) {
        const int code = r.succeeded() ? r.status : 0;
        log::info(strf("[online] %s → %d", {path_of(path), code}));
        if (code == 0) {
            if (r.result == HttpResult::BODY_SIZE_LIMIT_EXCEEDED) set_status_(BAD_ANSWER);
            (*shared)(Json{{"msg", r.result == HttpResult::BODY_SIZE_LIMIT_EXCEEDED ? BAD_ANSWER : NO_CONNECTION}});
            return;
        }
        // Server errors are reported by their code before parsing, since their body may not be
        // JSON. A 4xx answer goes on, because its body can explain the refusal to the caller.
        if (code >= 500) {
            (*shared)(Json{{"msg", strf(UNAVAILABLE, {code})}});
            return;
        }
        JsonParseResult parsed = parse_json(r.body, {NETWORK_JSON_DEPTH});
        if (!parsed.ok || !parsed.value.is_object()) {
            set_status_(BAD_ANSWER);
            (*shared)(Json{{"msg", BAD_ANSWER}});
            return;
        }
        (*shared)(parsed.value);
    });
    // An id of 0 is treated as a request that did not start, and the caller gets its answer here.
    if (id == 0) (*shared)(Json{{"msg", NO_CONNECTION}});
}

// Checks the types before login and refresh_session_ read the fields. Only the access token is
// required; another field may be missing, but if present it must have the expected type.
bool Online::session_answer_ok_(const Json& a) {
    auto is = [&](const char* name, auto test) {
        auto it = a.find(name);
        return it == a.end() || test(*it);
    };
    auto it = a.find("access_token");
    if (it == a.end() || !it->is_string() || it->get<std::string>().empty()) return false;
    if (!is("refresh_token", [](const Json& v) { return v.is_string(); })) return false;
    if (!is("expires_in", [](const Json& v) { return v.is_number(); })) return false;
    if (!is("user", [](const Json& v) { return v.is_object() || v.is_null(); })) return false;
    if (auto u = a.find("user"); u != a.end() && u->is_object()) {
        for (const char* field : {"id", "email"})
            if (auto f = u->find(field); f != u->end() && !f->is_string()) return false;
    }
    return true;
}

namespace {
// Seconds until the next renewal: the token's life, 3600 when not given, less REFRESH_MARGIN.
// REFRESH_RETRY is the lower limit, so a very short life does not cause a renewal every frame.
double next_refresh(const Json& a) {
    double expires = 3600.0;
    if (auto it = a.find("expires_in"); it != a.end() && it->is_number()) expires = it->get<double>();
    return std::max(Online::REFRESH_RETRY, expires - Online::REFRESH_MARGIN);
}
std::string user_field(const Json& a, const char* field) {
    auto u = a.find("user");
    if (u == a.end() || !u->is_object()) return "";
    auto f = u->find(field);
    return f != u->end() && f->is_string() ? f->get<std::string>() : "";
}
}  // namespace

void Online::login(const std::string& mail, const std::string& password, TextDone done) {
    const std::string address = trimmed(mail);
    // Remembered now and compared when the answer comes. If two logins overlap, the first to
    // succeed raises epoch_ and the other ends with SIGNED_OUT.
    const uint64_t epoch = epoch_;
    auth_("/auth/v1/token?grant_type=password", Json{{"email", address}, {"password", password}},
          [this, address, epoch, done](const Json& a) {
              if (epoch != epoch_) {
                  done(SIGNED_OUT);  // the account changed while the answer was on its way
                  return;
              }
              if (!a.contains("access_token")) {
                  const std::string why = RealtimeProtocol::auth_error(a);
                  done(why.empty() ? NO_ANSWER : why);
                  return;
              }
              if (!session_answer_ok_(a)) {
                  set_status_(BAD_ANSWER);
                  done(BAD_ANSWER);
                  return;
              }
              // Renewals and table requests still on their way belong to the previous account, and
              // raising the epoch makes their answers be dropped.
              ++epoch_;
              token = a["access_token"].get<std::string>();
              refresh_token_ = a.value("refresh_token", std::string());
              refresh_left_ = next_refresh(a);
              user_id = user_field(a, "id");
              email = address;
              set_status_(strf(SIGNED_IN, {email}));
              save_account_();
              // Emitted once the tokens, user id and email are set and saved, so listeners find a
              // complete session. done comes after them.
              signed_in.emit();
              done("");
          });
}

void Online::refresh_session_() {
    if (refreshing_) return;
    // Set before the request so that a failure waits REFRESH_RETRY until the next attempt; a
    // success replaces it with the token's own time.
    refresh_left_ = REFRESH_RETRY;
    // Set before auth_, which may call back at once and clear it. The other order would leave it
    // set and block later renewals.
    refreshing_ = true;
    const uint64_t epoch = epoch_;
    auth_("/auth/v1/token?grant_type=refresh_token", Json{{"refresh_token", refresh_token_}},
          [this, epoch](const Json& a) {
              // Cleared before the epoch test, since an answer for a former account must also make
              // room for the next renewal.
              refreshing_ = false;
              if (epoch != epoch_) return;  // signed out (or in again) meanwhile
              // A failed renewal keeps the current tokens. While there is an access token, process
              // tries again when the countdown ends.
              if (!a.contains("access_token") || !session_answer_ok_(a)) {
                  std::string why = a.contains("access_token") ? BAD_ANSWER : RealtimeProtocol::auth_error(a);
                  if (why.empty()) why = NO_ANSWER;
                  log::warning("[online] no se pudo renovar la sesión: " + why);
                  return;
              }
              // Has to be read before the token is replaced: an empty one means this renewal is
              // signing in from the stored account, which is announced below like a login.
              const bool restoring = token.empty();
              token = a["access_token"].get<std::string>();
              // The server may send a new refresh token; when it sends none, the old one stays in
              // use.
              if (std::string r = a.value("refresh_token", std::string()); !r.empty()) refresh_token_ = r;
              refresh_left_ = next_refresh(a);
              if (std::string id = user_field(a, "id"); !id.empty()) user_id = id;
              if (std::string mail = user_field(a, "email"); !mail.empty()) email = mail;
              save_account_();
              // The channel checks the token too: a joined session hands it the new one.
              if (joined_) send_frame_(RealtimeProtocol::access_token(code, token, next_ref_(), join_ref_));
              if (restoring) {
                  set_status_(strf(SIGNED_IN, {email}));
                  signed_in.emit();
              }
              log::info("[online] sesión renovada");
          });
}

// Stores the email and the refresh token but not the access token, which restore obtains anew. A
// write error is only logged, and the session goes on.
void Online::save_account_() {
    if (std::string err = file_.write({email, refresh_token_}); !err.empty())
        log::warning("[online] cuenta.cfg: " + err);
}

void Online::restore() {
    if (logged_in() || refreshing_) return;  // signed in already: nothing to restore
    AccountFile::Account account;
    if (!file_.read(&account) || url.empty()) return;
    // The email is filled in before the server has answered. The player counts as signed in again
    // only when the renewal brings a token.
    email = account.email;
    refresh_token_ = account.refresh_token;
    if (!refresh_token_.empty()) refresh_session_();
}

void Online::logout() {
    // Leaves the session first, while the token and user id are still in place.
    leave();
    // Answers still on their way would otherwise write tokens back into the cleared account.
    ++epoch_;
    token.clear();
    refresh_token_.clear();
    user_id = LOCAL_ID;
    email.clear();
    refresh_left_ = std::numeric_limits<double>::infinity();
    file_.remove();
    set_status_(SIGNED_OUT);
}

void Online::process(double delta) {
    if (!started_) {
        // The first frame: every service has started by now.
        started_ = true;
        restore();
    }
    // The event bus may appear after the first frame, so this is tried each time until it exists,
    // and the flag then keeps the handler from being connected twice.
    if (!skill_hooked_ && EventBus::instance) {
        skill_hooked_ = true;
        EventBus::instance->skill_used.connect(this, [this](const std::string& skill) { relay_skill_(skill); });
    }
    // The countdown runs only while signed in. refreshing_ prevents a second request when an
    // answer takes longer than the retry time.
    if (!token.empty()) {
        refresh_left_ -= delta;
        if (refresh_left_ <= 0.0 && !refreshing_) refresh_session_();
    }
    pump_(delta);
}

void Online::set_status_(const std::string& text) {
    status = text;
    status_changed.emit(text);
    log::info("[online] " + text);
}

// Code 401 without a request means nobody is signed in. Code 0 stands for a missing or refused
// address, a failed connection or an account that changed meanwhile. Any other code is the
// server's own.
void Online::rest(const std::string& method, const std::string& path, const Json& body, RestDone done,
                  const std::string& prefer) {
    if (token.empty()) {
        done({401, Json()});
        return;
    }
    if (!refusal_.empty() || url.empty()) {
        done({0, Json()});
        return;
    }
    HttpRequest req;
    req.method = method;
    req.url = url + path;
    req.headers = headers_(true);
    req.headers.push_back("Prefer: " + prefer);
    req.body = body.is_null() ? "" : dump_json(body);
    req.timeout = request_timeout;
    req.max_body_bytes = MAX_ANSWER_BYTES;
    req.max_redirects = 0;
    const uint64_t epoch = epoch_;
    auto shared = std::make_shared<RestDone>(std::move(done));
    HttpId id = http_.request(req, [this, path, epoch, shared](const HttpResponse& r) {
        const int code = r.succeeded() ? r.status : 0;
        log::info(strf("[online] %s → %d", {path_of(path), code}));
        // The callback still runs, so a chain of requests can finish, but it gets no data from the
        // former account.
        if (epoch != epoch_) {
            (*shared)({0, Json()});  // for an account that is gone: nothing to act on
            return;
        }
        RestAnswer answer{code, Json()};
        if (r.result == HttpResult::BODY_SIZE_LIMIT_EXCEEDED) set_status_(BAD_ANSWER);
        // An empty body is normal for some calls and leaves data null. A body that is not valid
        // JSON sets the status, yet the code is still passed on with null data.
        if (code != 0 && !r.body.empty()) {
            JsonParseResult parsed = parse_json(r.body, {NETWORK_JSON_DEPTH});
            if (parsed.ok)
                answer.data = std::move(parsed.value);
            else
                set_status_(BAD_ANSWER);
        }
        (*shared)(answer);
    });
    if (id == 0) (*shared)({0, Json()});
}

// ---- the allow-list

namespace {
// Both tables are read and cleared in this order. In allowed_players the first one to list an
// email also decides the name shown.
constexpr const char* ALLOW_TABLES[] = {"virla_invitados", "virla_jugadores"};

std::string refusal_text(int code) {
    if (code >= 500) return strf(Online::UNAVAILABLE, {code});
    return strf(Online::NOT_ADMIN, {code});
}
}  // namespace

// Reads the tables one after another into a shared list. A table that fails or returns no array
// adds nothing, and done gets whatever was collected without an error.
void Online::allowed_players(PlayersDone done) {
    auto list = std::make_shared<std::vector<Player>>();
    auto step = std::make_shared<std::function<void(size_t)>>();
    // Each answer holds the step on to the next table; the step itself holds only a weak link.
    std::weak_ptr<std::function<void(size_t)>> weak = step;
    *step = [this, list, weak, done](size_t table) {
        if (table >= std::size(ALLOW_TABLES)) {
            done(*list);
            return;
        }
        // The strong link goes into the request's callback and keeps the step alive until the
        // answer comes. Held by the step itself, it would form a cycle and not be freed.
        auto step = weak.lock();
        rest("GET", strf("/rest/v1/%s?select=email,nombre&order=agregado", {ALLOW_TABLES[table]}), Json(),
             [list, step, table](const RestAnswer& a) {
                 if (a.data.is_array()) {
                     for (const Json& row : a.data) {
                         if (!row.is_object()) continue;
                         auto e = row.find("email");
                         if (e == row.end() || !e->is_string()) continue;
                         // Emails are compared in lower case, so the same one written differently
                         // in the two tables appears once.
                         const std::string mail = lowered(e->get<std::string>());
                         if (mail.empty()) continue;
                         if (std::any_of(list->begin(), list->end(), [&](const Player& p) { return p.email == mail; }))
                             continue;
                         auto n = row.find("nombre");
                         list->push_back({mail, n != row.end() && n->is_string() ? n->get<std::string>() : ""});
                     }
                 }
                 (*step)(table + 1);
             });
    };
    (*step)(0);
}

// The email is trimmed and put in lower case before it is stored. The preference for ignoring
// duplicates lets a player already in the table count as a success.
void Online::allow_player(const std::string& mail, const std::string& display_name, TextDone done) {
    rest("POST", "/rest/v1/virla_invitados", Json{{"email", lowered(trimmed(mail))}, {"nombre", trimmed(display_name)}},
         [done](const RestAnswer& a) { done(a.code >= 200 && a.code < 300 ? "" : refusal_text(a.code)); },
         "resolution=ignore-duplicates");
}

void Online::remove_player(const std::string& mail, TextDone done) {
    // The email becomes part of a query, where characters such as '+' or '&' would otherwise
    // change its meaning.
    const std::string address = percent_encoded(mail);
    auto step = std::make_shared<std::function<void(size_t)>>();
    std::weak_ptr<std::function<void(size_t)>> weak = step;
    *step = [this, address, weak, done](size_t table) {
        if (table >= std::size(ALLOW_TABLES)) {
            done("");
            return;
        }
        auto step = weak.lock();
        rest("DELETE", strf("/rest/v1/%s?email=eq.%s", {ALLOW_TABLES[table], address}), Json(),
             [step, table, done](const RestAnswer& a) {
                 // Stops at the first failure. Rows already deleted from the earlier table stay
                 // deleted, and the caller gets the reason.
                 if (a.code < 200 || a.code >= 300) {
                     done(refusal_text(a.code));
                     return;
                 }
                 (*step)(table + 1);
             });
    };
    (*step)(0);
}


// An empty handler is not stored but still receives a handle, and passing that to off_event simply
// removes nothing.
int Online::on_event(const std::string& event, EventHandler handler) {
    const int handle = next_handle_++;
    if (handler) handlers_.push_back({handle, event, std::move(handler)});
    return handle;
}

void Online::off_event(int handle) {
    std::erase_if(handlers_, [&](const Handler& h) { return h.handle == handle; });
}

bool Online::handles(const std::string& event) const {
    return std::any_of(handlers_.begin(), handlers_.end(), [&](const Handler& h) { return h.event == event; });
}

// Outside a game the hit is neither sent nor logged.
void Online::send_hit(int64_t net_id, int64_t amount) {
    if (!in_game()) return;
    send_event("hit", Json{{"n", net_id}, {"d", amount}});
    log::info(strf("[online] golpe a %d: %d", {net_id, amount}));
}

void Online::send_mob_effect(int64_t net_id, const std::string& kind, double amount, double seconds, const Color& tint) {
    // The tint travels as text made from its red, green and blue parts.
    if (!in_game()) return;
    send_event("fx", Json{{"n", net_id},
                          {"k", kind},
                          {"a", amount},
                          {"s", seconds},
                          {"c", MobWire::hex_of({tint.r, tint.g, tint.b})}});
}

void Online::send_shot(int64_t net_id, const std::string& kind, const glm::vec3& point) {
    // Only the host reports shots, and a mob with number 0 has not been given one yet, so other
    // players could not tell which it is.
    if (!is_host() || net_id == 0) return;
    send_event("shot", Json{{"n", net_id},
                            {"k", kind},
                            {"p", Json::array({MobWire::round2(point.x), MobWire::round2(point.y),
                                               MobWire::round2(point.z)})}});
}

void Online::send_hurt(const std::string& account_id, int64_t raw, Node* attacker) {
    if (!in_game()) return;
    // The cast gives null for a null attacker and for one that is not NetNamed. Both are sent as
    // 0, the same value as a mob without a number.
    const auto* named = dynamic_cast<const NetNamed*>(attacker);
    send_event("hurt", Json{{"to", account_id}, {"d", raw}, {"n", named ? named->net_number() : 0}});
}

// The start of the user id separates the players and the counter separates one player's drops:
// with an id beginning "1234abcd" and the counter going from 2 to 3, the result is "1234abcd-3".
std::string Online::new_drop_id() {
    ++drop_counter_;
    return strf("%s-%d", {user_id.substr(0, 8), drop_counter_});
}

}  // namespace virla
