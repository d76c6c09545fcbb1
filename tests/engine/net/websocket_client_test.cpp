/*
 * Drives WebSocketClient against a TestWsServer in the same process and checks its states, message
 * order, close codes, timeouts and certificate checks. An empty string from connect means only
 * that the attempt has begun; the tests then poll, mostly through pump, until a state or a message
 * count is reached. The server works on its own thread meanwhile, so a value it records late is
 * also waited for with pump. Where both stay alive the server is declared first, so the client is
 * destroyed before it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "engine/net/net_poll.h"
#include "engine/net/websocket_client.h"
#include "support/temp_dir.h"
#include "test_ws_server.h"

namespace virla {
namespace {

using testing::TestCertificate;
using testing::TestWsServer;
using testing::WsPeer;

// Polls until `done` holds; false when it still does not after `limit` seconds.
bool pump(WebSocketClient& client, const std::function<bool()>& done, double limit = 10.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    // The condition is tested before the first poll, so one that already holds passes without
    // polling. The short sleep leaves the server's thread time to answer.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        client.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool pump_until_state(WebSocketClient& client, WebSocketState state) {
    return pump(client, [&] { return client.state() == state; });
}

// Greets first, then answers each message, so three messages sent give four received. An empty
// message is still a filled optional and gets its echo; only the end of the connection stops the
// loop.
void echo(WsPeer& peer) {
    peer.write("hola");
    while (auto m = peer.read()) peer.write("eco: " + *m);
}

TEST(WebSocketClient, TextMessagesBothWaysInOrder) {
    TestWsServer server(echo);
    WebSocketOptions options;
    // The second entry has no colon and so is no header. The connection must open all the same,
    // with the first one delivered.
    options.headers = {"X-Prueba: sí", "broken line"};
    WebSocketClient client(options);
    ASSERT_EQ(client.connect(server.url("/realtime/v1/websocket?apikey=abc&vsn=1.0.0")), "");
    EXPECT_EQ(client.state(), WebSocketState::CONNECTING);
    // A message sent before OPEN is refused, not queued: no echo of it appears among the four
    // below.
    EXPECT_FALSE(client.send_text("too early"));
    ASSERT_TRUE(pump_until_state(client, WebSocketState::OPEN)) << client.error();
    EXPECT_EQ(server.last_target(), "/realtime/v1/websocket?apikey=abc&vsn=1.0.0");
    EXPECT_EQ(server.last_header("X-Prueba"), "sí");

    ASSERT_TRUE(client.send_text("uno"));
    ASSERT_TRUE(client.send_text("ñandú"));
    ASSERT_TRUE(client.send_text(""));
    ASSERT_TRUE(pump(client, [&] { return client.message_count() >= 4; }));
    EXPECT_EQ(client.next_message(), "hola");
    EXPECT_EQ(client.next_message(), "eco: uno");
    EXPECT_EQ(client.next_message(), "eco: ñandú");
    EXPECT_EQ(client.next_message(), "eco: ");
    EXPECT_EQ(client.message_count(), 0u);
    // An empty queue also gives an empty string, so message_count is what tells it from an empty
    // message.
    EXPECT_EQ(client.next_message(), "");
    EXPECT_EQ(client.close_code(), -1);
}

TEST(WebSocketClient, PolledByTheFrameLoopsNetworkPoll) {
    TestWsServer server(echo);
    WebSocketClient client;
    ASSERT_EQ(client.connect(server.url()), "");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // client.poll is not called here: poll_network alone has to carry the client through
    // connecting, upgrade and first message.
    while (client.message_count() == 0 && std::chrono::steady_clock::now() < end) {
        poll_network();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(client.next_message(), "hola");
}

TEST(WebSocketClient, ServerCloseGivesItsCodeAndReason) {
    TestWsServer server([](WsPeer& peer) { peer.close(4001, "fuera"); });
    WebSocketClient client;
    ASSERT_EQ(client.connect(server.url()), "");
    ASSERT_TRUE(pump_until_state(client, WebSocketState::CLOSED));
    EXPECT_EQ(client.close_code(), 4001);
    EXPECT_EQ(client.close_reason(), "fuera");
    // A close by the server is an orderly end and leaves error empty, unlike the abnormal ends
    // tested below.
    EXPECT_EQ(client.error(), "");
    EXPECT_FALSE(client.send_text("late"));
}

TEST(WebSocketClient, ClientCloseSendsItsCode) {
    TestWsServer server(echo);
    WebSocketClient client;
    ASSERT_EQ(client.connect(server.url()), "");
    ASSERT_TRUE(pump_until_state(client, WebSocketState::OPEN));
    client.send_text("último");
    client.close(WebSocketClient::CLOSE_NORMAL, "chau");
    // An open connection waits in CLOSING for the server's answer, whereas closing during the
    // attempt goes straight to CLOSED.
    EXPECT_EQ(client.state(), WebSocketState::CLOSING);
    ASSERT_TRUE(pump_until_state(client, WebSocketState::CLOSED)) << client.error();
    EXPECT_EQ(client.close_code(), WebSocketClient::CLOSE_NORMAL);
    EXPECT_EQ(client.error(), "");
    // The client can reach CLOSED before the server's thread has stored the code, so the test
    // waits until it is no longer -1.
    ASSERT_TRUE(pump(client, [&] { return server.client_close_code() >= 0; }));
    EXPECT_EQ(server.client_close_code(), WebSocketClient::CLOSE_NORMAL);
}

TEST(WebSocketClient, MessageOverTheLimitClosesWithTooBig) {
    TestWsServer server([](WsPeer& peer) {
        peer.write(std::string(1000, 'a'));  // exactly at the limit: taken
        // One byte over the limit ends the connection, but the message taken before it stays
        // readable after the close.
        peer.write(std::string(1001, 'b'));
        // The server has to keep reading to meet the client's close frame, which is what sets
        // client_close_code.
        while (peer.read()) {
        }
    });
    WebSocketOptions options;
    options.max_message_bytes = 1000;
    WebSocketClient client(options);
    ASSERT_EQ(client.connect(server.url()), "");
    ASSERT_TRUE(pump_until_state(client, WebSocketState::CLOSED));
    EXPECT_EQ(client.close_code(), WebSocketClient::CLOSE_TOO_BIG);
    EXPECT_NE(client.error(), "");
    ASSERT_EQ(client.message_count(), 1u);
    EXPECT_EQ(client.next_message().size(), 1000u);
    ASSERT_TRUE(pump(client, [&] { return server.client_close_code() >= 0; }));
    EXPECT_EQ(server.client_close_code(), WebSocketClient::CLOSE_TOO_BIG);
}

// The server stops answering before or after the upgrade: the client gives up by its
// timeouts and reports an abnormal close.
TEST(WebSocketClient, ServerThatStopsAnsweringEndsAbnormally) {
    struct Case {
        const char* what;
        bool upgrade;
    };
    // In the first case the behaviour never runs and the handshake cannot finish; in the second
    // the connection opens and then stays idle. Each needs a different one of the two short
    // timeouts below.
    for (const Case& c : {Case{"silent before the upgrade", false}, Case{"silent after it", true}}) {
        SCOPED_TRACE(c.what);
        TestWsServer::Options so;
        so.upgrade = c.upgrade;
        TestWsServer server([](WsPeer& peer) { peer.hang(); }, so);
        WebSocketOptions options;
        options.handshake_timeout = 0.3;
        options.idle_timeout = 0.3;
        WebSocketClient client(options);
        ASSERT_EQ(client.connect(server.url()), "");
        ASSERT_TRUE(pump_until_state(client, WebSocketState::CLOSED));
        EXPECT_EQ(client.close_code(), WebSocketClient::CLOSE_ABNORMAL);
        EXPECT_NE(client.error(), "");
    }
}

TEST(WebSocketClient, NobodyListeningEndsAbnormally) {
    std::string url;
    {
        // The server dies with this block, leaving an address with a valid port that it no longer
        // listens on.
        TestWsServer gone(echo);
        url = gone.url();
    }
    WebSocketClient client;
    // The address is well formed, so connect itself succeeds; the failure only shows while
    // polling.
    ASSERT_EQ(client.connect(url), "");
    ASSERT_TRUE(pump_until_state(client, WebSocketState::CLOSED));
    EXPECT_EQ(client.close_code(), WebSocketClient::CLOSE_ABNORMAL);
    EXPECT_NE(client.error(), "");
}

TEST(WebSocketClient, RefusesAddressesItCannotUse) {
    // In turn: empty, wrong scheme, no host (twice), port above 65535, letter in the port, user
    // part, space, line break that would add a header to the request, unclosed IPv6 bracket.
    for (const char* url : {"", "http://127.0.0.1/", "ws://", "ws://:80/", "ws://host:99999/", "ws://host:8x/",
                            "ws://user@host/", "ws://host/a b", "ws://host/\r\nX: y", "ws://[::1/"}) {
        SCOPED_TRACE(url);
        WebSocketClient client;
        EXPECT_NE(client.connect(url), "");
        EXPECT_EQ(client.state(), WebSocketState::CLOSED);
    }
}

TEST(WebSocketClient, CloseWhileConnectingDropsTheAttempt) {
    TestWsServer::Options so;
    // The server never answers the upgrade, so the client cannot be open when close is called.
    so.upgrade = false;
    TestWsServer server([](WsPeer&) {}, so);
    WebSocketClient client;
    ASSERT_EQ(client.connect(server.url()), "");
    client.close(4000, "");
    EXPECT_EQ(client.state(), WebSocketState::CLOSED);
    EXPECT_EQ(client.close_code(), 4000);
    // A later poll must not revive the dropped attempt.
    client.poll();
    EXPECT_EQ(client.state(), WebSocketState::CLOSED);
}

TEST(WebSocketClient, SecureConnectionChecksTheCertificate) {
    const TestCertificate cert = TestCertificate::make();
    TestWsServer::Options so;
    // The server keeps this pointer, so cert is declared before it and outlives it.
    so.tls = &cert;
    TestWsServer server(echo, so);

    // Not trusted by default: refused.
    {
        WebSocketClient client;
        ASSERT_EQ(client.connect(server.url()), "");
        ASSERT_TRUE(pump_until_state(client, WebSocketState::CLOSED));
        EXPECT_EQ(client.close_code(), WebSocketClient::CLOSE_ABNORMAL);
        EXPECT_NE(client.error().find("TLS"), std::string::npos) << client.error();
    }
    // Trusted through a file of extra certificates: open.
    test_support::TempDir dir("wss");
    const std::string ca = dir.str() + "/ca.pem";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the client gets its path.
    std::ofstream(ca) << cert.cert_pem;
    WebSocketOptions options;
    options.ca_file = ca;
    WebSocketClient client(options);
    ASSERT_EQ(client.connect(server.url()), "");
    ASSERT_TRUE(pump_until_state(client, WebSocketState::OPEN)) << client.error();
    ASSERT_TRUE(client.send_text("seguro"));
    ASSERT_TRUE(pump(client, [&] { return client.message_count() >= 2; }));
    EXPECT_EQ(client.next_message(), "hola");
    EXPECT_EQ(client.next_message(), "eco: seguro");

    WebSocketOptions missing;
    missing.ca_file = dir.str() + "/none.pem";
    WebSocketClient other(missing);
    // A certificate file that does not exist is reported by connect itself, not later as a close.
    EXPECT_NE(other.connect(server.url()), "");
}

}  // namespace
}  // namespace virla
