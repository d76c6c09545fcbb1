/*
 * Asks the maker's site which version is published and signals when it is newer than the running
 * one. start() makes one node and queues it for the tree; entering the tree sends the request,
 * process() polls it, and the reply passes through on_response_() to receive(), which keeps the
 * document and emits found. newer() reads that kept document again for whatever language it is
 * asked for. Site, running version, checker reference and found document live at file level, so
 * they outlast the node.
 */
#include "game/net/version_check.h"

#include <algorithm>

#include "core/util/format.h"
#include "core/util/log.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/weak_ref.h"
#include "game/style/ui_theme.h"

namespace virla {

namespace {

#ifdef __EMSCRIPTEN__
constexpr bool WEB_BUILD = true;
#else
constexpr bool WEB_BUILD = false;
#endif

#ifdef VIRLA_SITE_URL
std::string g_site = VIRLA_SITE_URL;
#else
std::string g_site;
#endif

#ifdef VIRLA_GAME_VERSION
std::string g_current = VIRLA_GAME_VERSION;
#else
std::string g_current;
#endif

// Weak because the tree owns the node: once the node is destroyed this reads null and start() may
// make another.
WeakRef<VersionCheck> g_instance;
// The whole document is kept rather than one VersionInfo, so newer() can pick the page for a
// language chosen later. receive() fills it after is_newer() has agreed.
std::optional<Json> g_latest;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && is_blank(s[a])) ++a;
    while (b > a && is_blank(s[b - 1])) --b;
    return s.substr(a, b - a);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Tests the shape, not the calendar: "2024-13-40" passes, so the result is text to show and not a
// date to compute with.
bool is_date(const std::string& s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!is_digit(s[i])) return false;
    return true;
}

// A trimmed https address with something after the scheme and no blank inside.
std::string usable_page(const Json& value) {
    if (!value.is_string()) return "";
    const std::string page = trim(value.get<std::string>());
    // rfind from position 0 can match only at the start, which makes it a prefix test; 8 is the
    // length of the scheme, so the bare scheme is refused.
    if (page.rfind("https://", 0) != 0 || page.size() <= 8) return "";
    if (std::any_of(page.begin(), page.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }))
        return "";
    return page;
}

}  // namespace

// --- GameVersion ---

std::vector<int> GameVersion::parse(const std::string& text) {
    const std::string t = trim(text);
    std::vector<int> parts;
    if (t.empty()) return {};
    std::size_t pos = 0;
    // A dot at the end still leads to one more round, where substr at the end of the text gives an
    // empty part: "1.2." is invalid, and so are ".1" and "1..2".
    while (true) {
        std::size_t dot = t.find('.', pos);
        const std::string part = t.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
        // Nine digits reach at most 999999999, which fits an int, so stoi below cannot overflow.
        if (part.empty() || part.size() > static_cast<std::size_t>(MAX_DIGITS)) return {};
        if (!std::all_of(part.begin(), part.end(), is_digit)) return {};
        parts.push_back(std::stoi(part));
        // A part too many makes the whole text invalid; it is not cut down to the first MAX_PARTS.
        if (static_cast<int>(parts.size()) > MAX_PARTS) return {};
        if (dot == std::string::npos) break;
        pos = dot + 1;
    }
    return parts;
}

int GameVersion::compare(const std::string& a, const std::string& b) {
    const std::vector<int> pa = parse(a), pb = parse(b);
    if (pa.empty() || pb.empty()) return 0;
    const std::size_t n = std::max(pa.size(), pb.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Parts compare as numbers from the left and the first difference decides: 1.10 against
        // 1.9 compares 10 with 9 and gives 1, where comparing text would give the opposite.
        const int x = i < pa.size() ? pa[i] : 0;
        const int y = i < pb.size() ? pb[i] : 0;
        if (x != y) return x > y ? 1 : -1;
    }
    return 0;
}

bool GameVersion::is_newer(const std::string& candidate, const std::string& current) {
    return is_valid(candidate) && is_valid(current) && compare(candidate, current) > 0;
}

VersionInfo GameVersion::read_info(const Json& doc, const std::string& language) {
    if (!doc.is_object()) return {};
    auto v = doc.find("version");
    if (v == doc.end() || !v->is_string() || !is_valid(v->get<std::string>())) return {};
    VersionInfo info;
    info.version = trim(v->get<std::string>());
    auto d = doc.find("date");
    // A malformed date or page blanks just its own field; the version alone decides whether the
    // whole result is empty.
    if (d != doc.end() && d->is_string() && is_date(d->get<std::string>())) info.date = d->get<std::string>();
    auto p = doc.find("pages");
    if (p != doc.end()) info.page = page_for(*p, language);
    return info;
}

std::string GameVersion::page_for(const Json& pages, const std::string& language) {
    if (!pages.is_object()) return "";
    // An entry that is present but unusable falls through to the default language, the same as a
    // missing one.
    for (const std::string& lang : {language, std::string(DEFAULT_LANGUAGE)}) {
        auto it = pages.find(lang);
        if (it == pages.end()) continue;
        std::string page = usable_page(*it);
        if (!page.empty()) return page;
    }
    return "";
}

// --- VersionCheck ---

std::string VersionCheck::SITE() { return g_site; }
void VersionCheck::set_site(const std::string& site) { g_site = site; }
// The path begins with a slash, so the site is expected without one at its end.
std::string VersionCheck::URL() { return g_site.empty() ? "" : g_site + VERSION_PATH; }
std::string VersionCheck::PAGE() { return g_site.empty() ? "" : g_site + PAGE_PATH; }
std::string VersionCheck::current() { return g_current; }
void VersionCheck::set_current(const std::string& version) { g_current = version; }

VersionCheck::VersionCheck(std::string address) : Node("VersionCheck"), address_(std::move(address)) {
    set_process_mode(ProcessMode::ALWAYS);
}

VersionCheck::~VersionCheck() = default;

// An empty result switches the check off, since start() then makes no node. The launch argument
// replaces the full address, not just the site.
std::string VersionCheck::source() {
    if (WEB_BUILD) return "";
    const std::string arg = UiTheme::dev_arg("version_url");
    if (!arg.empty()) return arg;
    return URL();
}

VersionCheck* VersionCheck::start(Node* caller) {
    const std::string src = source();
    if (src.empty()) return nullptr;
    if (VersionCheck* alive = g_instance.get()) return alive;
    if (!caller || !caller->tree()) return nullptr;
    SceneTree* tree = caller->tree();
    // The deferred call owns the node until it is added to the tree. The shared_ptr around the
    // unique_ptr makes the lambda copyable, and if the call is dropped unrun the node goes with
    // it.
    auto holder = std::make_shared<std::unique_ptr<VersionCheck>>(std::make_unique<VersionCheck>(src));
    VersionCheck* check = holder->get();
    // Set before the node is in the tree, so a second start() in the same frame gets this node and
    // not a new one.
    g_instance = check;
    tree->call_deferred([tree, holder] {
        if (*holder) tree->root()->add_child(std::move(*holder));
    });
    return check;
}

VersionInfo VersionCheck::newer(const std::string& language) {
    if (!g_latest) return {};
    VersionInfo info = GameVersion::read_info(*g_latest, language);
    if (info.page.empty()) info.page = PAGE();
    return info;
}

// Lets go of the reference without deleting the node: a checker already in the tree stays there.
void VersionCheck::forget_run() {
    g_instance.reset();
    g_latest.reset();
    dismissed = false;
}

std::string VersionCheck::reason(const HttpResponse& r) {
    // A reply with an error status is named by that status whatever the transport result says: a
    // 404 gives "código 404".
    if (r.status > 0 && r.status != 200) return strf("código %d", {r.status});
    switch (r.result) {
        case HttpResult::SUCCESS: return strf("código %d", {r.status});
        case HttpResult::CANT_CONNECT:
        case HttpResult::CANT_RESOLVE:
        case HttpResult::CONNECTION_ERROR: return "sin conexión";
        case HttpResult::TIMEOUT: return strf("tardó más de %d s", {static_cast<int>(TIMEOUT)});
        case HttpResult::TLS_ERROR: return "falló el certificado";
        case HttpResult::BODY_SIZE_LIMIT_EXCEEDED: return "más grande de lo que puede ser";
        default: return strf("resultado %d", {static_cast<int>(r.result)});
    }
}

void VersionCheck::enter_tree() {
    // Entering the tree a second time, as when the node is moved to another parent, must not send
    // the request again.
    if (requested_) return;
    requested_ = true;
    http_ = std::make_unique<HttpClient>();
    HttpRequest req;
    req.url = address_;
    req.headers = {"Accept: application/json", "Cache-Control: no-cache"};
    req.timeout = TIMEOUT;
    req.max_body_bytes = MAX_BYTES;
    req.use_thread = !WEB_BUILD;
    log::info(strf("[version] esta es la %s; pidiendo %s", {current(), address_}));
    std::string error;
    const HttpId id = http_->request(req, [this](const HttpResponse& r) { on_response_(r); }, &error);
    // Id 0 means the request did not start. Dropping the client makes process() return at once
    // from then on.
    if (id == 0) {
        log::warning(strf("[version] no se pudo pedir (%s)", {error}));
        http_.reset();
        done_ = true;
    }
}

void VersionCheck::process(double /*delta*/) {
    if (!http_) return;
    http_->poll();
    // The client is destroyed here and not in on_response_(), because that callback runs from
    // inside the client and would destroy it under its own call.
    if (done_) http_.reset();
}

void VersionCheck::on_response_(const HttpResponse& r) {
    done_ = true;
    // A failure ends the check without a retry: requested_ stays set and found is not emitted.
    if (!r.succeeded() || r.status != 200) {
        log::info(strf("[version] no se pudo saber si hay una nueva (%s)", {reason(r)}));
        return;
    }
    receive(r.body);
}

bool VersionCheck::receive(const std::string& text) {
    JsonParseResult parsed = parse_json(text, {NETWORK_JSON_DEPTH});
    if (!parsed.ok) {
        log::warning(strf("[version] version.json no es un JSON válido (renglón %d: %s)", {parsed.line, parsed.message}));
        return false;
    }
    VersionInfo info = GameVersion::read_info(parsed.value, GameVersion::DEFAULT_LANGUAGE);
    if (info.empty()) {
        log::warning("[version] version.json no trae una versión válida");
        return false;
    }
    // With no running version set, is_newer() is false for whatever the site publishes, so such a
    // build announces nothing.
    if (!GameVersion::is_newer(info.version, current())) {
        log::info(strf("[version] al día: esta es la %s y la publicada, la %s", {current(), info.version}));
        return false;
    }
    // Stored before the signal, so that a listener calling newer() from its handler already finds
    // the document.
    g_latest = parsed.value;
    log::info(strf("[version] hay una nueva: la %s (%s); esta es la %s", {info.version, info.date, current()}));
    found.emit();
    return true;
}

}  // namespace virla
