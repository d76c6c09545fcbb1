// Web build: HTTP through the browser's fetch (emscripten_fetch). The browser runs the
// transfers; their results wait here until the frame loop's poll hands them back.
#include "engine/net/http_client.h"

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace virla {

namespace {
// What the browser's callbacks fill in.
struct FetchState {
    std::uint64_t serial = 0;  // the browser's callbacks find the transfer by it
    // Set only while the fetch is open; null tells the destructor and cancel that there is nothing
    // to close.
    emscripten_fetch_t* fetch = nullptr;
    std::string body;          // must outlive the fetch
    std::vector<std::string> header_strings;
    std::vector<const char*> header_ptrs;
    std::size_t max_body = 0;
    bool finished = false;
    HttpResponse response;
};
}  // namespace

struct HttpClient::Transfer : FetchState {
    HttpId id = 0;
    Callback done;
};

namespace {

// Transfers the browser may still report on, by serial; a cancelled one is gone from here.
std::map<std::uint64_t, FetchState*>& live() {
    // Holds plain pointers and owns nothing, so an entry must be erased before its transfer is
    // destroyed.
    static std::map<std::uint64_t, FetchState*> m;
    return m;
}
// Shared by all clients, unlike next_id_: two clients can both have a request 1, but their serials
// differ.
std::uint64_t next_serial = 0;

// Ends a fetch. This Emscripten's emscripten_fetch_close leaves the browser's request running,
// and its later events would write into the freed fetch: a request still under way is aborted first.
void close_fetch(emscripten_fetch_t* f) {
    // Callers erase the transfer from live() first, so an event raised by the abort finds no state
    // to change.
    if (f->readyState != 4) EM_ASM({ var x = Fetch.xhrs[$0 - 1]; if (x) x.abort(); }, f->id);
    emscripten_fetch_close(f);
}

// userData carries the serial as a number, not an address, so a late event for a destroyed
// transfer gives null here instead of a dangling pointer.
FetchState* find(emscripten_fetch_t* f) {
    auto it = live().find(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(f->userData)));
    return it == live().end() ? nullptr : it->second;
}

void read_headers(emscripten_fetch_t* f, HttpResponse& r) {
    const std::size_t n = emscripten_fetch_get_response_headers_length(f);
    if (n == 0) return;
    // One byte more than the reported length, for the terminating zero.
    std::string raw(n + 1, '\0');
    emscripten_fetch_get_response_headers(f, raw.data(), raw.size());
    char** kv = emscripten_fetch_unpack_response_headers(raw.c_str());
    if (!kv) return;
    // The unpacked array alternates names and values and ends with a null pointer.
    for (char** p = kv; p[0] && p[1]; p += 2) r.headers.emplace_back(p[0], p[1]);
    emscripten_fetch_free_unpacked_response_headers(kv);
}

// Everything needed is copied out before the fetch is closed, because closing frees its data.
void ended(emscripten_fetch_t* f, bool ok) {
    FetchState* t = find(f);
    if (!t) return;
    HttpResponse& r = t->response;
    r.status = f->status;
    read_headers(f, r);
    if (t->max_body && f->numBytes > t->max_body) {
        r.result = HttpResult::BODY_SIZE_LIMIT_EXCEEDED;
        r.error = "respuesta demasiado grande";
    } else {
        if (f->data && f->numBytes) r.body.assign(f->data, static_cast<std::size_t>(f->numBytes));
        // A status above 0 means the server answered, so a 404 reported through on_error is still
        // SUCCESS. Without a status the result is CANT_CONNECT.
        if (ok || f->status > 0) {
            r.result = HttpResult::SUCCESS;
        } else {
            r.result = HttpResult::CANT_CONNECT;
            r.error = f->statusText[0] ? f->statusText : "la petición no llegó";
        }
    }
    t->finished = true;
    t->fetch = nullptr;
    live().erase(t->serial);
    emscripten_fetch_close(f);
}

void on_success(emscripten_fetch_t* f) { ended(f, true); }
void on_error(emscripten_fetch_t* f) { ended(f, false); }

// Ends an oversized download early. With a limit of 1000, an announced total of 5000 stops it at
// the first event; if no total is known, the bytes received so far are compared instead.
void on_progress(emscripten_fetch_t* f) {
    FetchState* t = find(f);
    if (!t || !t->max_body) return;
    if (f->totalBytes > t->max_body || f->dataOffset + f->numBytes > t->max_body) {
        t->response.result = HttpResult::BODY_SIZE_LIMIT_EXCEEDED;
        t->response.error = "respuesta demasiado grande";
        t->finished = true;
        t->fetch = nullptr;
        live().erase(t->serial);
        close_fetch(f);
    }
}

}  // namespace

HttpClient::HttpClient() = default;

// Fetches are closed here, before the members go, because they may still use the body and header
// strings of their transfers.
HttpClient::~HttpClient() {
    for (auto& [id, t] : transfers_) {
        live().erase(t->serial);
        if (t->fetch) close_fetch(t->fetch);
    }
}

HttpId HttpClient::request(const HttpRequest& req, Callback done, std::string* error) {
    auto fail = [&](const std::string& why) -> HttpId {
        if (error) *error = why;
        return 0;
    };
    if (!http_supported_url(req.url)) return fail("dirección no http(s): " + req.url);
    // The name must fit the fixed array it is copied into below with its terminating zero, so 31
    // characters is the longest accepted.
    if (req.method.empty() || req.method.size() >= 32) return fail("método no válido");

    auto t = std::make_unique<Transfer>();
    t->id = ++next_id_;
    t->serial = ++next_serial;
    t->done = std::move(done);
    t->max_body = req.max_body_bytes;
    t->body = req.body;
    // Names and values are stored in turn: "Accept:  text/html" gives "Accept" and "text/html". A
    // line without a colon is skipped.
    for (const std::string& line : req.headers) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        t->header_strings.push_back(line.substr(0, colon));
        t->header_strings.push_back(value);
    }
    // Pointers are taken only when the list is complete, since growing the vector may move the
    // strings. The null after them marks the end.
    for (const std::string& s : t->header_strings) t->header_ptrs.push_back(s.c_str());
    t->header_ptrs.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, req.method.c_str(), sizeof(attr.requestMethod) - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.onsuccess = on_success;
    attr.onerror = on_error;
    attr.onprogress = on_progress;
    attr.userData = reinterpret_cast<void*>(static_cast<std::uintptr_t>(t->serial));
    attr.timeoutMSecs = req.timeout > 0 ? static_cast<unsigned long>(req.timeout * 1000.0) : 0;
    attr.requestHeaders = t->header_ptrs.data();
    if (!t->body.empty()) {
        attr.requestData = t->body.data();
        attr.requestDataSize = t->body.size();
    }
    // Registered before the fetch starts, so that an event raised inside emscripten_fetch already
    // finds its transfer.
    live()[t->serial] = t.get();
    Transfer* raw = t.get();
    const HttpId id = t->id;
    transfers_[id] = std::move(t);
    // A fetch may end inside this call; its result still waits for poll.
    emscripten_fetch_t* f = emscripten_fetch(&attr, req.url.c_str());
    // If it finished inside the call, the fetch is already closed and f must not be kept.
    if (!raw->finished) raw->fetch = f;
    return id;
}

// Nothing is left to do here: the browser's callbacks have already filled in the response.
void HttpClient::finish_(Transfer&, int) {}

void HttpClient::poll() {
    if (polling_) return;
    polling_ = true;
    // Ids are collected first because callbacks may add or remove entries. They come in ascending
    // order, so older requests are handed back first.
    std::vector<HttpId> ready;
    for (auto& [id, t] : transfers_)
        if (t->finished) ready.push_back(id);
    for (HttpId id : ready) {
        auto it = transfers_.find(id);
        if (it == transfers_.end()) continue;  // cancelled by an earlier callback
        // Taken out before the callback runs: the id is then unknown to cancel, and the response
        // lives until the callback returns.
        std::unique_ptr<Transfer> t = std::move(it->second);
        transfers_.erase(it);
        if (t->done) t->done(t->response);
    }
    polling_ = false;
}

// Also drops a transfer that has finished but still waits for poll. The fetch is closed before the
// entry is erased, as it may still be using the body.
bool HttpClient::cancel(HttpId id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return false;
    Transfer& t = *it->second;
    live().erase(t.serial);
    if (t.fetch) close_fetch(t.fetch);
    transfers_.erase(it);
    return true;
}

}  // namespace virla
