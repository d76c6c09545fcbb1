#pragma once
// HTTP(S) requests driven from the frame loop: `poll` advances every transfer
// without blocking and runs the callbacks of the finished ones. A request may
// instead run its transfer on a worker thread of its own; its callback still
// runs inside `poll`, on the caller's thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/net_poll.h"

namespace virla {

enum class HttpResult : int {
    SUCCESS = 0,
    CANT_CONNECT = 1,
    CANT_RESOLVE = 2,
    CONNECTION_ERROR = 3,
    TLS_ERROR = 4,  // certificate check or secure handshake failed
    TIMEOUT = 5,
    BODY_SIZE_LIMIT_EXCEEDED = 6,
    REDIRECT_LIMIT_REACHED = 7,
    REQUEST_FAILED = 8,
};

// "success", "cant_connect", ...
const char* http_result_name(HttpResult result);
// Whether the client can fetch an address: "http://" or "https://" (any case) and more.
bool http_supported_url(const std::string& url);

struct HttpRequest {
    std::string method = "GET";
    // "http://" or "https://" addresses only.
    std::string url;
    // "Name: value" lines.
    std::vector<std::string> headers;
    std::string body;
    // Seconds for the whole transfer; 0: no limit.
    double timeout = 0.0;
    // Largest accepted body; 0: no limit.
    std::size_t max_body_bytes = 0;
    int max_redirects = 8;
    // Run the transfer on a worker thread instead of the polled transfers.
    bool use_thread = false;
};

struct HttpResponse {
    HttpResult result = HttpResult::REQUEST_FAILED;
    // The HTTP status; 0 when none came back.
    int status = 0;
    // The last response's headers, names as sent.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The transfer library's description of a failure ("" on success).
    std::string error;

    bool succeeded() const { return result == HttpResult::SUCCESS; }
    // The first header of that name (case-insensitive), or "".
    std::string header(const std::string& name) const;
};

using HttpId = std::uint64_t;

class HttpClient : public PolledClient {
public:
    using Callback = std::function<void(const HttpResponse&)>;

    HttpClient();
    // Ends every running transfer; their callbacks do not run.
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a request; its id, or 0 with the reason in *error when it cannot be sent.
    HttpId request(const HttpRequest& request, Callback done, std::string* error = nullptr);
    // Advances the transfers and runs the callbacks of those that ended.
    void poll() override;
    // Ends a request; its callback never runs. False for an unknown id.
    bool cancel(HttpId id);
    // Requests started and not yet handed back.
    std::size_t active() const { return transfers_.size(); }

private:
    struct Transfer;
    void finish_(Transfer& t, int code);

    void* multi_ = nullptr;
    HttpId next_id_ = 0;
    std::map<HttpId, std::unique_ptr<Transfer>> transfers_;
    // Cancelled worker transfers, reaped once their thread has ended.
    std::vector<std::unique_ptr<Transfer>> stopping_;
    bool polling_ = false;
};

}  // namespace virla
