#pragma once
// The HTTP side of the backend: auth tokens and the REST tables.
#include <cstdint>
#include <functional>
#include <string>

#include "server/guard.h"
#include "server/request.h"
#include "server/store.h"

namespace virla::server {

struct ApiRequest {
    std::string method;  // "GET", "POST"...
    std::string target;  // path and query as sent
    std::string apikey;  // the "apikey" header, "" when absent
    std::string authorization;
    std::string prefer;
    std::string body;
    std::string address;  // the client's network address
};

struct ApiResponse {
    int status = 200;
    std::string body;     // JSON text, or "" for none
    int64_t retry_after = 0;  // seconds for a Retry-After header, 0 for none
};

struct ApiOptions {
    std::string publishable_key;
    std::string jwt_secret;
    int64_t access_ttl = 3600;  // seconds
    int hash_iterations = 600000;
    ThrottleOptions throttle;
};

// Runs `work` away from the API thread, then `then` back on it; `suspicion` above 0 lets work
// of unsuspected callers go first. false (and nothing runs) when too much work is waiting.
using Offload = std::function<bool(std::function<void()> work, std::function<void()> then, int suspicion)>;

class Api {
public:
    // `now_ms` is the wall clock; `allow` the allow-list shared with the channel relay.
    Api(Store& store, ApiOptions options, AllowList& allow, std::function<int64_t()> now_ms, Offload offload)
        : store_(store),
          options_(std::move(options)),
          allow_(allow),
          now_ms_(std::move(now_ms)),
          offload_(std::move(offload)),
          throttle_(options_.throttle) {}

    // The API key check every request passes first; "" when the key is right.
    std::string key_refusal(const std::string& header_key, const std::string& query_key) const;
    void handle(const ApiRequest& request, std::function<void(ApiResponse)> done);
    // Reads the allow-list again when it is older than its age limit. On the API thread.
    void refresh_allow_list();

private:
    void sign_in(const std::string& email, const std::string& password, const std::string& address,
                 std::function<void(ApiResponse)> done);
    ApiResponse refresh(const std::string& token);
    ApiResponse session(const Account& account, const std::string& chain);
    ApiResponse rest(const ApiRequest& request, const std::string& table, const Params& params);
    int64_t now_s() const { return now_ms_() / 1000; }

    Store& store_;
    ApiOptions options_;
    AllowList& allow_;
    std::function<int64_t()> now_ms_;
    Offload offload_;
    SignInThrottle throttle_;
};

}  // namespace virla::server
