// What the desktop and the web websocket clients share.
#include "engine/net/websocket_client.h"

namespace virla {

const char* websocket_state_name(WebSocketState state) {
    switch (state) {
        case WebSocketState::CONNECTING: return "connecting";
        case WebSocketState::OPEN: return "open";
        case WebSocketState::CLOSING: return "closing";
        case WebSocketState::CLOSED: return "closed";
    }
    return "?";
}

// An empty message also gives "", so `message_count` is what tells it from an empty inbox.
std::string WebSocketClient::next_message() {
    if (inbox_.empty()) return "";
    std::string out = std::move(inbox_.front());
    inbox_.pop_front();
    return out;
}

// Replaces `error_`, so a caller that wants to keep an earlier error passes it in. The inbox
// stays, and messages received before the close can still be taken.
void WebSocketClient::closed_(int code, std::string reason, std::string error) {
    state_ = WebSocketState::CLOSED;
    close_code_ = code;
    close_reason_ = std::move(reason);
    error_ = std::move(error);
}

}  // namespace virla
