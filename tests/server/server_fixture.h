#pragma once
// A running server on loopback against the test program's own PostgreSQL (VIRLA_TEST_DB),
// with an injected clock, plus small HTTP and websocket clients.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/util/json.h"
#include "server/server.h"
#include "server/store.h"

namespace virla::server::test {

inline constexpr const char* KEY = "test_publishable_key";
inline constexpr const char* SECRET = "test_jwt_secret_0123456789abcdef";
inline constexpr int64_t START_MS = 1'900'000'000'000;

struct Reply {
    int status = 0;
    std::string body;
    Json json;  // parsed body, null when empty or not JSON
    std::string retry_after;  // the Retry-After header, "" when absent
};

// One HTTP request to a server on loopback (`from`: the client's own loopback address).
Reply http_request(uint16_t port, const std::string& method, const std::string& target, const std::string& body,
                   const std::map<std::string, std::string>& headers, const std::string& from = "");

struct Session {
    std::string access_token, refresh_token, user_id;
};

class WsClient {
public:
    // Connects to the realtime socket; `ok` tells whether the upgrade was accepted.
    // `receive_buffer` (bytes, 0 for the system's) caps what the socket takes in unread.
    WsClient(uint16_t port, const std::string& key = KEY, int receive_buffer = 0);
    bool ok() const { return ok_; }
    void send(const Json& frame);
    void send_text(const std::string& text);
    // The next frame, or nullopt when the socket closed (or nothing came within 10 s).
    std::optional<Json> recv();
    // The next frame that is not a presence frame.
    std::optional<Json> recv_skipping_presence();
    bool closed() const { return closed_; }
    int close_code() const { return close_code_; }
    void drop();  // ends the connection without a close handshake

    // Joins `topic` as the signed-in session; answers the reply frame.
    Json join(const std::string& topic, const std::string& token, const std::string& key, int ref);

private:
    boost::asio::io_context io_;
    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_{io_};
    boost::beast::flat_buffer buffer_;
    bool ok_ = false, closed_ = false;
    int close_code_ = 0;
};

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the server; tests that need other options change `options` first. `store` is the
    // server's own (the fixture's by default).
    void start(Store* store = nullptr);

    Reply http(const std::string& method, const std::string& target, const std::string& body = "",
               const std::map<std::string, std::string>& headers = {}, bool with_key = true,
               const std::string& from = "");
    Reply rest(const std::string& method, const std::string& target, const std::string& token,
               const std::string& body = "", const std::string& prefer = "");
    // A new account (on the players' table) with a fast password hash; its id.
    std::string add_account(const std::string& email, const std::string& password, bool admin = false);
    Reply sign_in(const std::string& email, const std::string& password, const std::string& from = "");
    Reply refresh(const std::string& refresh_token);
    Session session_of(const std::string& email, const std::string& password = "clave-secreta");
    void advance_seconds(int64_t s) { now_ms_ += s * 1000; }
    void sweep();
    int64_t now_s() const { return now_ms_ / 1000; }
    uint16_t port() const { return server_->port(); }

    ServerOptions options;
    // The test's own connection; the server has one of its own (it uses it on its own thread).
    std::unique_ptr<Db> db_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<Db> server_db_;
    std::unique_ptr<Store> server_store_;

private:
    std::atomic<int64_t> now_ms_{START_MS};
    std::unique_ptr<boost::asio::io_context> io_;  // a new one for each start
    std::unique_ptr<Server> server_;
    std::thread thread_;
};

}  // namespace virla::server::test
