#pragma once
// The HTTP side of the backend: auth tokens and the REST tables.
#include <cstdint>
#include <functional>
#include <string>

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
};

struct ApiResponse {
    int status = 200;
    std::string body;  // JSON text, or "" for none
};

struct ApiOptions {
    std::string publishable_key;
    std::string jwt_secret;
    int64_t access_ttl = 3600;  // seconds
    int hash_iterations = 600000;
};

// Runs `work` away from the network loop, then `then` back on it.
using Offload = std::function<void(std::function<void()> work, std::function<void()> then)>;

class Api {
public:
    Api(Store& store, ApiOptions options, std::function<int64_t()> now_s, Offload offload)
        : store_(store), options_(std::move(options)), now_s_(std::move(now_s)), offload_(std::move(offload)) {}

    // The API key check every request passes first; "" when the key is right.
    std::string key_refusal(const std::string& header_key, const std::string& query_key) const;
    void handle(const ApiRequest& request, std::function<void(ApiResponse)> done);

private:
    void sign_in(const std::string& email, const std::string& password, std::function<void(ApiResponse)> done);
    ApiResponse refresh(const std::string& token);
    ApiResponse session(const Account& account, const std::string& chain);
    ApiResponse rest(const ApiRequest& request, const std::string& table, const Params& params);

    Store& store_;
    ApiOptions options_;
    std::function<int64_t()> now_s_;
    Offload offload_;
};

}  // namespace virla::server
