// Web build: the websocket through the browser's WebSocket (Emscripten's websocket API).
// The browser checks certificates itself; its events are queued here and taken in by poll.
#include "engine/net/websocket_client.h"

#include <emscripten/websocket.h>

#include <cstdint>
#include <map>

namespace virla {

namespace {
struct Event {
    enum Kind { OPEN, MESSAGE, CLOSE, ERROR } kind;
    std::string text;
    int code = 0;
};

// The callbacks are given `serial`, not this struct's address, so an event that comes after the
// struct is gone finds nothing instead of freed memory.
struct SocketState {
    EMSCRIPTEN_WEBSOCKET_T socket = 0;
    std::uint64_t serial = 0;
    std::deque<Event> events;
};
}  // namespace

// Io is private to the client, so the helpers of the unnamed namespace take it through its base
// SocketState.
struct WebSocketClient::Io : SocketState {};

namespace {

// Sockets that may still receive events, by serial. The pointers are borrowed from the clients'
// `io_`: an entry has to be erased before its Io is freed, which is why `drop` comes before
// `io_.reset()`.
std::map<std::uint64_t, SocketState*>& live() {
    static std::map<std::uint64_t, SocketState*> m;
    return m;
}
std::uint64_t next_serial = 0;

// `user` is a serial number cast to a pointer and must not be dereferenced. The result is null
// once the socket was dropped.
SocketState* find(void* user) {
    auto it = live().find(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(user)));
    return it == live().end() ? nullptr : it->second;
}

EM_BOOL on_open(int, const EmscriptenWebSocketOpenEvent*, void* user) {
    if (auto* io = find(user)) io->events.push_back({Event::OPEN, "", 0});
    return EM_TRUE;
}
EM_BOOL on_message(int, const EmscriptenWebSocketMessageEvent* e, void* user) {
    auto* io = find(user);
    if (!io) return EM_TRUE;
    // Text frames arrive with a closing zero that is not part of the message.
    std::size_t n = e->numBytes;
    // For example the text "ok" comes as 3 bytes and is kept as 2; binary data keeps a last zero
    // byte.
    if (e->isText && n > 0 && e->data[n - 1] == 0) --n;
    io->events.push_back({Event::MESSAGE, std::string(reinterpret_cast<const char*>(e->data), n), 0});
    return EM_TRUE;
}
EM_BOOL on_error(int, const EmscriptenWebSocketErrorEvent*, void* user) {
    if (auto* io = find(user)) io->events.push_back({Event::ERROR, "error de la conexión", 0});
    return EM_TRUE;
}
EM_BOOL on_close(int, const EmscriptenWebSocketCloseEvent* e, void* user) {
    if (auto* io = find(user)) io->events.push_back({Event::CLOSE, e->reason, e->code});
    return EM_TRUE;
}

// Unregisters first, so that nothing the close sets off is queued any more. Clearing `socket`
// makes a second call do nothing. The client's `state_` and `io_` are left to the caller.
void drop(SocketState& io) {
    live().erase(io.serial);
    if (io.socket > 0) {
        emscripten_websocket_close(io.socket, WebSocketClient::CLOSE_NORMAL, "");
        emscripten_websocket_delete(io.socket);
        io.socket = 0;
    }
}

}  // namespace

WebSocketClient::WebSocketClient(WebSocketOptions options) : options_(std::move(options)) {}

WebSocketClient::~WebSocketClient() {
    if (io_) drop(*io_);
}

std::string WebSocketClient::connect(const std::string& url) {
    if (io_) drop(*io_);
    io_.reset();
    inbox_.clear();
    close_code_ = -1;
    close_reason_.clear();
    error_.clear();
    state_ = WebSocketState::CLOSED;
    if (url.rfind("ws://", 0) != 0 && url.rfind("wss://", 0) != 0) {
        error_ = "dirección no ws(s): " + url;
        return error_;
    }
    if (!emscripten_websocket_is_supported()) {
        error_ = "el navegador no tiene WebSocket";
        return error_;
    }
    EmscriptenWebSocketCreateAttributes attr;
    emscripten_websocket_init_create_attributes(&attr);
    attr.url = url.c_str();
    attr.protocols = nullptr;
    attr.createOnMainThread = EM_TRUE;
    const EMSCRIPTEN_WEBSOCKET_T s = emscripten_websocket_new(&attr);
    if (s <= 0) {
        error_ = "no se pudo abrir " + url;
        return error_;
    }
    io_ = std::make_unique<Io>();
    io_->socket = s;
    io_->serial = ++next_serial;
    live()[io_->serial] = io_.get();
    void* user = reinterpret_cast<void*>(static_cast<std::uintptr_t>(io_->serial));
    emscripten_websocket_set_onopen_callback(s, user, on_open);
    emscripten_websocket_set_onmessage_callback(s, user, on_message);
    emscripten_websocket_set_onerror_callback(s, user, on_error);
    emscripten_websocket_set_onclose_callback(s, user, on_close);
    state_ = WebSocketState::CONNECTING;
    return "";
}

void WebSocketClient::poll() {
    if (!io_) return;
    while (io_ && !io_->events.empty()) {
        // Taken out of the queue before it is handled, since a close or an oversized message frees
        // `io_` and the queue with it.
        Event e = std::move(io_->events.front());
        io_->events.pop_front();
        switch (e.kind) {
            case Event::OPEN:
                if (state_ == WebSocketState::CONNECTING) state_ = WebSocketState::OPEN;
                break;
            case Event::MESSAGE:
                // A message of exactly the limit passes, and a limit of 0 turns the check off.
                // Events still queued behind the big message are lost with `io_`.
                if (options_.max_message_bytes && e.text.size() > options_.max_message_bytes) {
                    drop(*io_);
                    closed_(CLOSE_TOO_BIG, "", "mensaje demasiado grande");
                    io_.reset();
                    return;
                }
                inbox_.push_back(std::move(e.text));
                break;
            case Event::ERROR:
                if (error_.empty()) error_ = e.text;
                break;
            case Event::CLOSE: {
                // With no earlier error, code 1006 gives "conexión cerrada (1006)"; code 1000
                // clears even an error seen before, so a clean close reports none.
                std::string err = error_;
                if (e.code != CLOSE_NORMAL && err.empty()) err = "conexión cerrada (" + std::to_string(e.code) + ")";
                if (e.code == CLOSE_NORMAL) err.clear();
                drop(*io_);
                closed_(e.code, e.text, err);
                io_.reset();
                return;
            }
        }
    }
}

bool WebSocketClient::send_text(std::string text) {
    if (state_ != WebSocketState::OPEN || !io_) return false;
    return emscripten_websocket_send_utf8_text(io_->socket, text.c_str()) == EMSCRIPTEN_RESULT_SUCCESS;
}

void WebSocketClient::close(int code, const std::string& reason) {
    if (state_ != WebSocketState::CONNECTING && state_ != WebSocketState::OPEN) return;
    if (state_ == WebSocketState::CONNECTING) {
        // No close event is taken in after `drop`, so the final state is set here rather than by
        // `poll`.
        drop(*io_);
        io_.reset();
        closed_(CLOSE_ABNORMAL, "", "");
        return;
    }
    // Further sends are refused from here on, yet messages still arriving are taken in. The state
    // becomes CLOSED when `poll` meets the close event, so the caller has to keep polling.
    state_ = WebSocketState::CLOSING;
    emscripten_websocket_close(io_->socket, static_cast<unsigned short>(code), reason.c_str());
}

}  // namespace virla
