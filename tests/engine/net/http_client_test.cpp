/*
 * Runs the HTTP client against a server on the same machine, covering replies, limits, timeouts,
 * cancelling, redirects and chained requests. Each test gives the server a handler that makes up
 * the reply, then starts requests and keeps polling the client until none is active. The tests
 * with a parameter run twice, once with the request polled and once with it on a worker thread,
 * and expect the same results. Handlers run on the server's threads, so they work from the request
 * and from values that stay unchanged meanwhile.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/net/http_client.h"
#include "engine/net/test_http_server.h"

using namespace virla;
using virla::testing::ReceivedRequest;
using virla::testing::Reply;
using virla::testing::TestHttpServer;

namespace {

class HttpClientTest : public ::testing::Test {
protected:
    // Loopback requests never go through a proxy of the machine.
    void SetUp() override { setenv("no_proxy", "127.0.0.1,localhost", 1); }

    // Polls like a frame loop until every request was handed back (or the time is up).
    static bool run(HttpClient& client, double seconds = 5.0) {
        // A steady clock, so setting the system time cannot shorten or stretch the wait.
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (client.active() > 0 && std::chrono::steady_clock::now() < until) {
            client.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // False means that the time ran out with requests still open.
        return client.active() == 0;
    }

    // One request, run to its end.
    static HttpResponse fetch(HttpRequest req) {
        HttpClient client;
        HttpResponse got;
        int calls = 0;
        std::string error;
        // An id of 0 means the request was not taken, and `error` then says why. Counting the
        // calls shows that the callback ran once, not twice.
        HttpId id = client.request(req, [&](const HttpResponse& r) { got = r, ++calls; }, &error);
        EXPECT_NE(id, 0u) << error;
        EXPECT_TRUE(run(client));
        EXPECT_EQ(calls, 1);
        return got;
    }
};

// The parameter goes into use_thread.
class HttpClientModes : public HttpClientTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HttpClientModes, GetAndPostCarryHeadersBodyAndStatus) {
    TestHttpServer server([](const ReceivedRequest& req) {
        Reply r;
        if (req.path == "/missing") {
            r.status = 404;
            r.body = "no";
            return r;
        }
        r.headers = {"X-Echo-Method: " + req.method};
        // Echoes what arrived, so one string comparison covers method, path, body and the Accept
        // header.
        r.body = req.method + " " + req.path + " [" + req.body + "] " + req.header("Accept");
        return r;
    });

    HttpRequest get;
    get.url = server.url("/download/version.json");
    get.headers = {"Accept: application/json"};
    get.use_thread = GetParam();
    HttpResponse r = fetch(get);
    EXPECT_TRUE(r.succeeded()) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "GET /download/version.json [] application/json");
    // Asked for in lower case on purpose: the reply spells it X-Echo-Method, and header names
    // ignore case.
    EXPECT_EQ(r.header("x-echo-method"), "GET");

    HttpRequest post;
    post.method = "POST";
    post.url = server.url("/api/contacto");
    post.headers = {"Content-Type: application/json"};
    post.body = R"({"message":"hola, ¿qué tal?"})";
    post.use_thread = GetParam();
    r = fetch(post);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "POST /api/contacto [" + post.body + "] */*");
    EXPECT_EQ(server.last_request().header("Content-Type"), "application/json");

    // A status other than 200 is still a finished transfer.
    HttpRequest missing;
    missing.url = server.url("/missing");
    missing.use_thread = GetParam();
    r = fetch(missing);
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "no");
}

TEST_P(HttpClientModes, BodyLimitHoldsWithAndWithoutLength) {
    struct Case {
        std::size_t size;
        bool send_length;
        HttpResult want;
    };
    // The limit is inclusive: 16384 bytes pass and 16385 do not. With a length header the size is
    // known before the body; without one it shows only as the bytes come in, so both ways are
    // tried.
    const Case cases[] = {
        {20000, true, HttpResult::BODY_SIZE_LIMIT_EXCEEDED},
        {20000, false, HttpResult::BODY_SIZE_LIMIT_EXCEEDED},
        {16385, false, HttpResult::BODY_SIZE_LIMIT_EXCEEDED},
        {16384, true, HttpResult::SUCCESS},
        {16384, false, HttpResult::SUCCESS},
    };
    for (const Case& c : cases) {
        // The handler reads `c` by reference from another thread. The server is destroyed at the
        // end of each round and joins its threads, so `c` outlives their use of it.
        TestHttpServer server([&](const ReceivedRequest&) {
            Reply r;
            r.body = std::string(c.size, 'x');
            r.send_length = c.send_length;
            return r;
        });
        HttpRequest req;
        req.url = server.url("/big");
        req.max_body_bytes = 16384;
        req.use_thread = GetParam();
        HttpResponse r = fetch(req);
        SCOPED_TRACE(std::to_string(c.size) + (c.send_length ? " with length" : " without length"));
        EXPECT_EQ(r.result, c.want) << http_result_name(r.result) << " " << r.error;
        if (c.want == HttpResult::SUCCESS) {
            EXPECT_EQ(r.body.size(), c.size);
        } else {
            EXPECT_FALSE(r.error.empty());
        }
    }
}

TEST_P(HttpClientModes, TimeOutAndRefusedConnection) {
    TestHttpServer server([](const ReceivedRequest&) {
        Reply r;
        // The connection is accepted and the request read, so only the time limit can end the
        // transfer.
        r.hang = true;
        return r;
    });
    HttpRequest slow;
    slow.url = server.url("/slow");
    slow.timeout = 0.3;
    slow.use_thread = GetParam();
    auto begin = std::chrono::steady_clock::now();
    HttpResponse r = fetch(slow);
    EXPECT_EQ(r.result, HttpResult::TIMEOUT) << http_result_name(r.result);
    // No status line ever came, so the status stays 0.
    EXPECT_EQ(r.status, 0);
    // Far above the 0.3 s asked for, to bear a slow machine, yet below the 5 s after which `run`
    // gives up.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));

    HttpRequest refused;
    // Nothing listens there, so the connection is refused and the default timeout plays no part.
    refused.url = "http://127.0.0.1:" + std::to_string(TestHttpServer::closed_port()) + "/";
    refused.use_thread = GetParam();
    r = fetch(refused);
    EXPECT_EQ(r.result, HttpResult::CANT_CONNECT) << http_result_name(r.result);
}

TEST_P(HttpClientModes, CancelledRequestNeverCallsBack) {
    TestHttpServer server([](const ReceivedRequest&) {
        Reply r;
        r.hang = true;
        return r;
    });
    HttpClient client;
    bool called = false;
    HttpRequest req;
    req.url = server.url("/slow");
    req.use_thread = GetParam();
    HttpId id = client.request(req, [&](const HttpResponse&) { called = true; });
    ASSERT_NE(id, 0u);
    // About 40 ms of polling lets the request get under way, so the cancel meets a running
    // transfer and not one still waiting to start.
    for (int i = 0; i < 20; ++i) {
        client.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(client.cancel(id));
    // The id is used up by the first cancel, and the request stops counting as active at once,
    // without another poll.
    EXPECT_FALSE(client.cancel(id));
    EXPECT_EQ(client.active(), 0u);
    // Further polls would hand out a result that had been left in a queue.
    for (int i = 0; i < 20; ++i) client.poll();
    EXPECT_FALSE(called);
}

// Two suites of one value each, so a failing test's name tells the mode.
INSTANTIATE_TEST_SUITE_P(Polled, HttpClientModes, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(Worker, HttpClientModes, ::testing::Values(true));

TEST_F(HttpClientTest, OnlyHttpAddressesAreSent) {
    HttpClient client;
    // Other schemes, an empty string, a missing host and a missing scheme must all be turned down
    // by `request` itself, before any poll.
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "", "http://", "127.0.0.1/x", "gopher://x"}) {
        std::string error;
        HttpRequest req;
        req.url = url;
        EXPECT_EQ(client.request(req, nullptr, &error), 0u) << url;
        EXPECT_FALSE(error.empty()) << url;
    }
    EXPECT_EQ(client.active(), 0u);
}

TEST_F(HttpClientTest, RedirectsStayOnHttp) {
    TestHttpServer server([](const ReceivedRequest& req) {
        Reply r;
        if (req.path == "/old") {
            r.status = 302;
            // A relative address: the client has to resolve it against the server, and /new then
            // falls to the last branch.
            r.headers = {"Location: /new"};
        } else if (req.path == "/file") {
            r.status = 302;
            r.headers = {"Location: file:///etc/passwd"};
        } else {
            r.body = "moved here";
        }
        return r;
    });
    HttpRequest req;
    req.url = server.url("/old");
    HttpResponse r = fetch(req);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "moved here");

    req.url = server.url("/file");
    r = fetch(req);
    // Either outcome is accepted, a failed transfer or the redirect's own status; only a finished
    // 200 would mean that the file address was followed.
    EXPECT_FALSE(r.succeeded() && r.status == 200);
    EXPECT_EQ(r.body.find("root:"), std::string::npos);
}

TEST_F(HttpClientTest, CallbackMayStartTheNextRequest) {
    TestHttpServer server([](const ReceivedRequest& req) {
        Reply r;
        r.body = req.path;
        return r;
    });
    HttpClient client;
    std::vector<std::string> bodies;
    HttpRequest second;
    second.url = server.url("/second");
    HttpRequest first;
    first.url = server.url("/first");
    client.request(first, [&](const HttpResponse& r) {
        bodies.push_back(r.body);
        // Runs while `poll` is handing out the first result, so the client must bear a new request
        // at that moment. It has to count as active before `run` looks again, or the loop would
        // end with only "/first" collected.
        client.request(second, [&](const HttpResponse& r2) { bodies.push_back(r2.body); });
    });
    EXPECT_TRUE(run(client));
    EXPECT_EQ(bodies, (std::vector<std::string>{"/first", "/second"}));
}

}  // namespace
