/*
 * Runs a server on a background thread inside the test process and talks to it over real loopback
 * sockets. Set-up empties the tables and fills in the options, a separate call starts the server,
 * and the HTTP and websocket helpers then block the test thread until an answer or an error comes.
 * Test and server hold separate database connections, so accounts can be written directly while
 * the server runs. Work on the server object itself is posted to its io_context, which keeps it on
 * the server's thread.
 */
#include "server_fixture.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/http.hpp>
#include <cstdlib>
#include <future>

#include "server/crypto.h"

namespace virla::server::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

WsClient::WsClient(uint16_t port, const std::string& key, int receive_buffer) {
    beast::error_code ec;
    // The socket is opened by hand here because the receive buffer has to be set before
    // connecting: TCP settles its window scaling during the handshake.
    if (receive_buffer > 0) {
        auto& socket = beast::get_lowest_layer(ws_).socket();
        socket.open(tcp::v4(), ec);
        socket.set_option(asio::socket_base::receive_buffer_size(receive_buffer), ec);
    }
    beast::get_lowest_layer(ws_).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
    if (ec) return;
    ws_.handshake("127.0.0.1", "/realtime/v1/websocket?apikey=" + key + "&vsn=1.0.0", ec);
    ok_ = !ec;
}

void WsClient::send(const Json& frame) { send_text(frame.dump()); }

void WsClient::send_text(const std::string& text) {
    beast::error_code ec;
    ws_.text(true);
    ws_.write(asio::buffer(text), ec);
}

std::optional<Json> WsClient::recv() {
    if (closed_) return std::nullopt;
    bool done = false;
    beast::error_code result;
    ws_.async_read(buffer_, [&](beast::error_code ec, size_t) {
        done = true;
        result = ec;
    });
    // An io_context that ran out of work stays stopped, so without the restart a second call would
    // return at once and look like a timeout.
    io_.restart();
    io_.run_for(std::chrono::seconds(10));
    if (!done) {
        // The pending read still refers to the locals `done` and `result`. Closing the socket
        // cancels it, and the second run lets its handler finish before they go out of scope. The
        // close code stays 0 on this path.
        beast::get_lowest_layer(ws_).socket().close();
        io_.restart();
        io_.run();
        closed_ = true;
        return std::nullopt;
    }
    if (result) {
        closed_ = true;
        close_code_ = ws_.reason().code;
        return std::nullopt;
    }
    std::string text = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    // Text that is not JSON comes back as a discarded value, not as nullopt or an exception.
    return Json::parse(text, nullptr, false);
}

std::optional<Json> WsClient::recv_skipping_presence() {
    while (true) {
        auto f = recv();
        // Each skipped frame starts a new 10 s wait, so steady presence traffic can stretch the
        // call beyond that.
        if (!f || ((*f)["event"] != "presence_diff" && (*f)["event"] != "presence_state")) return f;
    }
}

void WsClient::drop() {
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().close(ec);
    closed_ = true;
}

Json WsClient::join(const std::string& topic, const std::string& token, const std::string& key, int ref) {
    std::string r = std::to_string(ref);
    send({{"topic", topic},
          {"event", "phx_join"},
          {"payload",
           {{"config",
             {{"broadcast", {{"self", false}, {"ack", false}}},
              {"presence", {{"key", key}, {"enabled", true}}},
              {"postgres_changes", Json::array()},
              {"private", true}}},
            {"access_token", token}}},
          {"ref", r},
          {"join_ref", r}});
    // The next frame is taken as the reply without comparing `ref`, so earlier frames must be read
    // first. A closed socket or a timeout gives a null Json.
    auto reply = recv();
    return reply ? *reply : Json();
}

void ServerTest::SetUp() {
    const char* conninfo = std::getenv("VIRLA_TEST_DB");
    ASSERT_TRUE(conninfo) << "run through scripts/with-test-db.sh";
    db_ = std::make_unique<Db>();
    ASSERT_EQ(db_->connect(conninfo), "");
    store_ = std::make_unique<Store>(*db_);
    ASSERT_EQ(store_->init_schema(), "");
    server_db_ = std::make_unique<Db>();
    ASSERT_EQ(server_db_->connect(conninfo), "");
    server_store_ = std::make_unique<Store>(*server_db_);
    ASSERT_TRUE(db_->exec("TRUNCATE virla_partidas, virla_refrescos, virla_cuentas, virla_invitados, "
                          "virla_jugadores")
                    .ok);
    options.api.publishable_key = KEY;
    options.api.jwt_secret = SECRET;
    options.api.hash_iterations = 1000;
    options.hub.jwt_secret = SECRET;
    // The server's thread reads this clock while the test advances it, hence the atomic load.
    options.now_ms = [this] { return now_ms_.load(); };
}

void ServerTest::start(Store* store) {
    io_ = std::make_unique<asio::io_context>();
    server_ = std::make_unique<Server>(*io_, store ? *store : *server_store_, options);
    // Port 0 lets the system pick a free one. Listening comes before the thread starts, so
    // `port()` is usable as soon as this returns.
    ASSERT_EQ(server_->listen("127.0.0.1", 0), "");
    thread_ = std::thread([this] { io_->run(); });
}

void ServerTest::TearDown() {
    if (server_) {
        // The thread is joined before the server is destroyed, so no handler can still be running
        // on it.
        asio::post(*io_, [this] { io_->stop(); });
        thread_.join();
        server_.reset();
    }
}

void ServerTest::sweep() {
    std::promise<void> done;
    // Needs a started server. Waiting on the future keeps `done` alive for the posted handler, and
    // the sweep's effects are complete on return.
    asio::post(*io_, [&] {
        server_->sweep();
        done.set_value();
    });
    done.get_future().wait();
}

Reply ServerTest::http(const std::string& method, const std::string& target, const std::string& body,
                       const std::map<std::string, std::string>& headers, bool with_key, const std::string& from) {
    std::map<std::string, std::string> all = headers;
    // A caller's own key wins, but the map lookup is case-sensitive: it must be spelled "apikey".
    if (with_key && !all.count("apikey")) all["apikey"] = KEY;
    return http_request(port(), method, target, body, all, from);
}

Reply http_request(uint16_t port, const std::string& method, const std::string& target, const std::string& body,
                   const std::map<std::string, std::string>& headers, const std::string& from) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    // Every early return leaves `status` at 0, which tells a failed connection or exchange from an
    // HTTP error.
    Reply out;
    beast::error_code ec;
    if (!from.empty()) {
        stream.socket().open(tcp::v4(), ec);
        stream.socket().bind(tcp::endpoint(asio::ip::make_address(from), 0), ec);
        if (ec) return out;
    }
    stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
    if (ec) return out;
    http::request<http::string_body> req(http::string_to_verb(method), target, 11);
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::content_type, "application/json");
    // Set after the defaults, so a caller can replace Content-Type.
    for (const auto& [k, v] : headers) req.set(k, v);
    req.body() = body;
    req.prepare_payload();
    http::write(stream, req, ec);
    if (ec) return out;
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(stream, buffer, res, ec);
    if (ec) return out;
    out.status = res.result_int();
    out.body = res.body();
    out.retry_after = std::string(res[http::field::retry_after]);
    out.json = Json::parse(out.body, nullptr, false);
    if (out.json.is_discarded()) out.json = Json();
    return out;
}

Reply ServerTest::rest(const std::string& method, const std::string& target, const std::string& token,
                       const std::string& body, const std::string& prefer) {
    std::map<std::string, std::string> headers = {{"Prefer", prefer}};
    if (!token.empty()) headers["Authorization"] = "Bearer " + token;
    return http(method, target, body, headers);
}

std::string ServerTest::add_account(const std::string& email, const std::string& password, bool admin) {
    std::string id;
    EXPECT_EQ(store_->create_account(email, hash_password(password, 1000), admin, "", &id), "");
    return id;
}

Reply ServerTest::sign_in(const std::string& email, const std::string& password, const std::string& from) {
    return http("POST", "/auth/v1/token?grant_type=password", Json{{"email", email}, {"password", password}}.dump(),
                {}, true, from);
}

Reply ServerTest::refresh(const std::string& refresh_token) {
    return http("POST", "/auth/v1/token?grant_type=refresh_token", Json{{"refresh_token", refresh_token}}.dump());
}

Session ServerTest::session_of(const std::string& email, const std::string& password) {
    Reply r = sign_in(email, password);
    EXPECT_EQ(r.status, 200) << r.body;
    // EXPECT does not stop the test, and converting the missing fields to strings would throw, so
    // a failed sign-in yields an empty session.
    if (r.status != 200) return {};
    return {r.json["access_token"], r.json["refresh_token"], r.json["user"]["id"]};
}

}  // namespace virla::server::test
