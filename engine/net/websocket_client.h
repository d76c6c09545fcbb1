#pragma once
// A websocket client (ws:// and wss://) driven from the frame loop: `poll` advances the
// connection without blocking (no thread of its own) and queues the messages that came.
// Secure connections check the server's certificate and name unless told not to.
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/net_poll.h"

namespace virla {

enum class WebSocketState { CONNECTING, OPEN, CLOSING, CLOSED };

struct WebSocketOptions {
    // Largest message taken in; a bigger one closes the connection with CLOSE_TOO_BIG.
    std::size_t max_message_bytes = 1 << 20;
    // Seconds for connecting, the secure handshake and the upgrade; 0: no limit.
    double handshake_timeout = 15.0;
    // Seconds without anything from the server (pings go out at half of it) before the
    // connection counts as lost; 0: no limit.
    double idle_timeout = 30.0;
    // Check the certificate chain and the host name on wss (off only for local testing).
    bool verify_certificate = true;
    // A PEM file of certificates trusted besides the system's ("" for none).
    std::string ca_file;
    // Extra "Name: value" lines of the upgrade request.
    std::vector<std::string> headers;
};

class WebSocketClient : public PolledClient {
public:
    static constexpr int CLOSE_NORMAL = 1000;
    static constexpr int CLOSE_ABNORMAL = 1006;  // ended without a close frame
    static constexpr int CLOSE_TOO_BIG = 1009;

    explicit WebSocketClient(WebSocketOptions options = {});
    // Drops the connection at once (no close frame).
    ~WebSocketClient() override;
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    // Starts connecting to a "ws://" or "wss://" address, dropping any earlier
    // connection; "" once started, else why not (the state stays CLOSED).
    std::string connect(const std::string& url);
    // Advances the connection: handshakes, sends and receives.
    void poll() override;

    WebSocketState state() const { return state_; }
    // Queues a text message; false unless the connection is open.
    bool send_text(std::string text);
    // Messages received and not taken yet, oldest first.
    std::size_t message_count() const { return inbox_.size(); }
    // Takes the oldest received message ("" when there is none).
    std::string next_message();
    // Starts the closing handshake with `code` (a connection still being made is dropped).
    void close(int code = CLOSE_NORMAL, const std::string& reason = "");

    // Once closed: the code of the close (the server's, ours, or CLOSE_ABNORMAL); -1 before.
    int close_code() const { return close_code_; }
    const std::string& close_reason() const { return close_reason_; }
    // Why the connection failed or was lost ("" after a clean close).
    const std::string& error() const { return error_; }

    struct Session;

private:
    friend struct Session;
    void closed_(int code, std::string reason, std::string error);

    WebSocketOptions options_;
    WebSocketState state_ = WebSocketState::CLOSED;
    std::deque<std::string> inbox_;
    int close_code_ = -1;
    std::string close_reason_;
    std::string error_;
    struct Io;
    std::unique_ptr<Io> io_;
};

const char* websocket_state_name(WebSocketState state);

}  // namespace virla
