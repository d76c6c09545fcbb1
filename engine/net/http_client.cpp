/*
 * Runs HTTP requests through libcurl in two ways that share one Transfer object. request checks
 * the address, sets up an easy handle and either adds it to the client's multi handle or gives it
 * to a worker thread. The libcurl callbacks fill the response while the transfer runs; poll then
 * collects what has finished, has finish_ set status and result, and runs the callbacks last.
 * transfers_ owns the requests under way, and stopping_ holds cancelled worker transfers until
 * their threads are done.
 */
#include "engine/net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <thread>

namespace virla {

namespace {

// A blank string needs the early return, because b - a + 1 has no meaning when nothing was found.
// " text/html\r\n" becomes "text/html".
std::string trim(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    std::size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

void global_init() {
    // The first client made does the global set-up, and clients made at the same time on other
    // threads wait for it to end.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpResult map_result(CURLcode code, bool size_exceeded) {
    // Tested before the code because on_body stops an oversized transfer by refusing data, which
    // libcurl reports as a write error; the switch alone would make that REQUEST_FAILED.
    if (size_exceeded) return HttpResult::BODY_SIZE_LIMIT_EXCEEDED;
    switch (code) {
        // CURLE_OK means an answer came back, whatever its status: a 404 is SUCCESS with status
        // 404, since no option asks libcurl to fail on HTTP errors.
        case CURLE_OK: return HttpResult::SUCCESS;
        case CURLE_COULDNT_CONNECT: return HttpResult::CANT_CONNECT;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return HttpResult::CANT_RESOLVE;
        case CURLE_OPERATION_TIMEDOUT: return HttpResult::TIMEOUT;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return HttpResult::TLS_ERROR;
        case CURLE_FILESIZE_EXCEEDED: return HttpResult::BODY_SIZE_LIMIT_EXCEEDED;
        case CURLE_TOO_MANY_REDIRECTS: return HttpResult::REDIRECT_LIMIT_REACHED;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM: return HttpResult::CONNECTION_ERROR;
        default: return HttpResult::REQUEST_FAILED;
    }
}


}  // namespace

// Held by unique_ptr so that its address stays put: libcurl and the worker keep raw pointers to
// it.
struct HttpClient::Transfer {
    HttpId id = 0;
    CURL* easy = nullptr;
    curl_slist* header_list = nullptr;
    std::size_t max_body = 0;
    bool size_exceeded = false;
    HttpResponse response;
    Callback done;
    // libcurl writes its message here during the transfer, so the buffer must live as long as the
    // easy handle uses it.
    char error_buf[CURL_ERROR_SIZE] = {};

    // Worker-thread transfers.
    bool threaded = false;
    std::thread worker;
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    // A plain int is enough: the worker writes it before the release store to finished, and poll
    // reads it after the acquire load.
    int code = CURLE_OK;

    // Joins before freeing the handle, which curl_easy_perform may still be using. This blocks
    // until the worker notices stop.
    ~Transfer() {
        if (worker.joinable()) {
            stop = true;
            worker.join();
        }
        if (easy) curl_easy_cleanup(easy);
        if (header_list) curl_slist_free_all(header_list);
    }

    // Returning less than n makes libcurl abort. With max_body 100 and 90 bytes held, a chunk of
    // 20 is refused whole (110 > 100) while one of 10 fits; the 90 bytes stay in the response.
    static size_t on_body(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        if (t->stop) return 0;
        if (t->max_body > 0 && t->response.body.size() + n > t->max_body) {
            t->size_exceeded = true;
            return 0;
        }
        t->response.body.append(data, n);
        return n;
    }

    static size_t on_header(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        // The data has no terminating zero, so the length must be given.
        std::string line(data, n);
        if (line.rfind("HTTP/", 0) == 0) {
            t->response.headers.clear();  // a new response (after a redirect or 100-continue)
        } else if (auto colon = line.find(':'); colon != std::string::npos) {
            t->response.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
        }
        // Lines without a colon, such as the blank one ending the headers, are accepted but not
        // stored; returning another number would abort the transfer.
        return n;
    }

    // A non-zero return aborts. libcurl also calls this while no data arrives, so a cancelled
    // worker can end even when the server is silent.
    static int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Transfer*>(user)->stop ? 1 : 0;
    }
};

HttpClient::HttpClient() {
    global_init();
    multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
    // Easy handles must leave the multi handle before they are freed; worker transfers were never
    // in it.
    for (auto& [id, t] : transfers_)
        if (!t->threaded && multi_) curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
    // Joins the workers; their transfers stop at the next progress call.
    transfers_.clear();
    stopping_.clear();
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

// An early return frees the half-built transfer, and its callback does not run. Ids start at 1,
// which leaves 0 to mean failure.
HttpId HttpClient::request(const HttpRequest& req, Callback done, std::string* error) {
    auto fail = [&](const std::string& why) -> HttpId {
        if (error) *error = why;
        return 0;
    };
    if (!http_supported_url(req.url)) return fail("unsupported address: " + req.url);
    if (!multi_) return fail("the transfer library did not start");

    auto t = std::make_unique<Transfer>();
    t->easy = curl_easy_init();
    if (!t->easy) return fail("cannot create a transfer");
    CURL* e = t->easy;
    t->id = ++next_id_;
    t->done = std::move(done);
    t->max_body = req.max_body_bytes;
    t->threaded = req.use_thread;

    bool ok = true;
    // Remembers a refusal while the later options are still set, so one test of ok after the block
    // is enough. CURLOPT_PRIVATE is what leads poll from a handle back to its Transfer.
    auto set = [&](CURLcode c) { ok = ok && c == CURLE_OK; };
    set(curl_easy_setopt(e, CURLOPT_URL, req.url.c_str()));
    set(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, req.max_redirects > 0 ? 1L : 0L));
    set(curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(std::max(req.max_redirects, 0))));
    set(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
    set(curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error_buf));
    set(curl_easy_setopt(e, CURLOPT_PRIVATE, t.get()));
    set(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::on_body));
    set(curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get()));
    set(curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::on_header));
    set(curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get()));
    set(curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L));
    set(curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress));
    set(curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get()));
    // The floor of 1 ms matters: 0.0004 seconds would truncate to 0, which libcurl takes as no
    // limit.
    if (req.timeout > 0.0)
        set(curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(req.timeout * 1000.0))));
    // Lets libcurl refuse a body whose announced length is too large; on_body catches those that
    // grow past the limit unannounced.
    if (req.max_body_bytes > 0)
        set(curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(req.max_body_bytes)));

    const std::string method = req.method.empty() ? "GET" : req.method;
    if (method == "GET") {
        set(curl_easy_setopt(e, CURLOPT_HTTPGET, 1L));
    } else if (method == "HEAD") {
        set(curl_easy_setopt(e, CURLOPT_NOBODY, 1L));
    } else {
        if (method != "POST") set(curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str()));
        // The size goes first because CURLOPT_COPYPOSTFIELDS uses it to know how much to copy,
        // zero bytes included. The copy frees the caller to drop the request after this returns.
        if (method == "POST" || !req.body.empty()) {
            set(curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size())));
            set(curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, req.body.c_str()));
        }
    }
    for (const std::string& h : req.headers) t->header_list = curl_slist_append(t->header_list, h.c_str());
    // No waiting for "100 Continue" before a body is sent.
    t->header_list = curl_slist_append(t->header_list, "Expect:");
    set(curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->header_list));
    if (!ok) return fail("the transfer library refused an option");

    if (t->threaded) {
        // Stays valid when t moves into transfers_, since only the unique_ptr moves and not the
        // object.
        Transfer* raw = t.get();
        try {
            t->worker = std::thread([raw] {
                raw->code = curl_easy_perform(raw->easy);
                raw->finished.store(true, std::memory_order_release);
            });
        } catch (const std::exception& ex) {
            return fail(std::string("cannot start a worker: ") + ex.what());
        }
    } else {
        // Only registers the handle; the transfer advances when poll calls curl_multi_perform.
        CURLMcode mc = curl_multi_add_handle(static_cast<CURLM*>(multi_), e);
        if (mc != CURLM_OK) return fail(curl_multi_strerror(mc));
    }
    const HttpId id = t->id;
    transfers_.emplace(id, std::move(t));
    return id;
}

// Must run once libcurl has finished with the handle. The error text is the size limit's if that
// was hit, else the detailed message in error_buf, else the general text for the code.
void HttpClient::finish_(Transfer& t, int code) {
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    t.response.status = static_cast<int>(status);
    t.response.result = map_result(static_cast<CURLcode>(code), t.size_exceeded);
    if (t.response.result != HttpResult::SUCCESS) {
        t.response.error = t.size_exceeded ? "the body is larger than the limit"
                           : t.error_buf[0] ? t.error_buf
                                            : curl_easy_strerror(static_cast<CURLcode>(code));
    }
}

void HttpClient::poll() {
    if (polling_) return;
    polling_ = true;
    std::vector<std::unique_ptr<Transfer>> ended;

    CURLM* multi = static_cast<CURLM*>(multi_);
    if (multi) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* raw = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
            // Read before the handle is removed, because msg is no longer valid after that.
            const int code = msg->data.result;
            curl_multi_remove_handle(multi, msg->easy_handle);
            if (!raw) continue;
            auto it = transfers_.find(raw->id);
            if (it == transfers_.end()) continue;
            finish_(*raw, code);
            ended.push_back(std::move(it->second));
            transfers_.erase(it);
        }
    }
    for (auto it = transfers_.begin(); it != transfers_.end();) {
        Transfer& t = *it->second;
        if (t.threaded && t.finished.load(std::memory_order_acquire)) {
            // Setting finished is the worker's last step, so this join hardly waits.
            t.worker.join();
            finish_(t, t.code);
            ended.push_back(std::move(it->second));
            it = transfers_.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(stopping_, [](const std::unique_ptr<Transfer>& t) { return t->finished.load(); });
    polling_ = false;
    // Callbacks run last: they may start or cancel requests.
    std::sort(ended.begin(), ended.end(), [](const auto& a, const auto& b) { return a->id < b->id; });
    // The local list owns these transfers, so a response stays valid during its callback even if
    // the callback changes transfers_.
    for (auto& t : ended)
        if (t->done) t->done(t->response);
}

bool HttpClient::cancel(HttpId id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return false;
    std::unique_ptr<Transfer> t = std::move(it->second);
    transfers_.erase(it);
    if (t->threaded) {
        t->stop = true;  // the worker ends at its next progress call and is reaped by poll
        // Destroying t here would make the caller wait in join.
        stopping_.push_back(std::move(t));
    } else if (multi_) {
        // t is freed on return, so its handle has to leave the multi handle first.
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
    }
    return true;
}

}  // namespace virla
