/*
 * Opens one WebSocket at a time with Boost.Beast, plain or over TLS. connect parses the address,
 * builds a fresh Io and starts a session; its handlers, run by poll, chain the name lookup, the
 * connection, the TLS handshake for wss and the upgrade. From then on a read is kept pending,
 * received texts go to the client's inbox_, and outgoing texts wait in outbox_ to be written one
 * by one. A session reports its end to the client at most once, and the client's state_ decides
 * which calls are accepted.
 */
#include "engine/net/websocket_client.h"

#include <chrono>
#include <optional>
#include <type_traits>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace virla {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace wsock = boost::beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// host is kept without IPv6 brackets, as the resolver needs it; upgrade_ puts them back for the
// Host header. port is text, and target starts with a slash.
struct WsUrl {
    bool secure = false;
    std::string host;
    std::string port;
    std::string target = "/";
};

std::optional<WsUrl> parse_ws_url(const std::string& url, std::string* why) {
    // Checked first because parts of the address end up in the upgrade request, where a space or
    // line break would change its structure. Bytes from 0x80 up pass.
    for (unsigned char c : url)
        if (c < 0x21 || c == 0x7f) {
            *why = "la dirección tiene espacios o caracteres de control";
            return std::nullopt;
        }
    WsUrl out;
    std::string rest;
    // Compares without regard to case, provided that scheme is given in lower case.
    auto starts = [&](const char* scheme, std::size_t n) {
        if (url.size() < n) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
        return true;
    };
    if (starts("wss://", 6)) {
        out.secure = true;
        rest = url.substr(6);
    } else if (starts("ws://", 5)) {
        rest = url.substr(5);
    } else {
        *why = "la dirección no empieza con ws:// ni wss://";
        return std::nullopt;
    }
    const std::size_t end = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, end);
    if (end != std::string::npos) {
        out.target = rest.substr(end);
        if (const std::size_t hash = out.target.find('#'); hash != std::string::npos) out.target.resize(hash);
        if (out.target.empty() || out.target[0] != '/') out.target = "/" + out.target;
    }
    if (authority.find('@') != std::string::npos) {
        *why = "la dirección no puede llevar usuario";
        return std::nullopt;
    }
    std::string port;
    // An IPv6 address contains colons itself, so its port is looked for only after the bracket:
    // "[::1]:9000" gives host "::1" and port "9000".
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos) {
            *why = "dirección IPv6 sin cerrar";
            return std::nullopt;
        }
        out.host = authority.substr(1, close - 1);
        const std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') {
                *why = "dirección mal formada";
                return std::nullopt;
            }
            port = after.substr(1);
        }
    } else {
        const std::size_t colon = authority.rfind(':');
        out.host = authority.substr(0, colon);
        if (colon != std::string::npos) port = authority.substr(colon + 1);
    }
    if (out.host.empty()) {
        *why = "la dirección no tiene servidor";
        return std::nullopt;
    }
    if (port.empty()) {
        out.port = out.secure ? "443" : "80";
    } else {
        int value = 0;
        for (char c : port) {
            // Testing value before adding a digit keeps it from overflowing: it can reach 655359
            // at most. "70000" leaves the loop normally and fails the range test below, as does
            // "0".
            if (c < '0' || c > '9' || value > 65535) {
                value = -1;
                break;
            }
            value = value * 10 + (c - '0');
        }
        if (value < 1 || value > 65535) {
            *why = "puerto inválido";
            return std::nullopt;
        }
        out.port = port;
    }
    return out;
}

// Keeps fractions of a second, down to the clock's tick.
std::chrono::steady_clock::duration seconds(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

}  // namespace

// One connection's asynchronous steps; its handlers run only inside poll().
struct WebSocketClient::Session {
    virtual ~Session() = default;
    virtual void start(const std::string& host, const std::string& port, const std::string& target) = 0;
    virtual void send(std::string text) = 0;
    virtual void close(int code, const std::string& reason) = 0;
    // Ends the connection now without a close frame; no more notices to the owner.
    virtual void drop() = 0;

    // Plain pointer to the client; null means that nothing more may be reported.
    WebSocketClient* owner = nullptr;
    bool upgraded = false;

protected:
    // The state test keeps a late upgrade from reopening a connection that has left CONNECTING.
    void opened_() {
        if (owner && owner->state_ == WebSocketState::CONNECTING) owner->state_ = WebSocketState::OPEN;
    }
    void received_(std::string text) {
        if (owner) owner->inbox_.push_back(std::move(text));
    }
    void ended_(int code, std::string reason, std::string error) {
        if (!owner) return;
        WebSocketClient* o = owner;
        // Cleared before the call, so a read and a write that both fail produce one notice, not
        // two.
        owner = nullptr;
        o->closed_(code, std::move(reason), std::move(error));
    }
};

namespace {

using PlainStream = wsock::stream<beast::tcp_stream>;
using SecureStream = wsock::stream<beast::ssl_stream<beast::tcp_stream>>;

// Each handler holds a shared_ptr to the session, which keeps it alive while an operation is
// pending even if the client has let go of it.
template <class Stream>
class SessionOf : public WebSocketClient::Session, public std::enable_shared_from_this<SessionOf<Stream>> {
public:
    static constexpr bool SECURE = std::is_same_v<Stream, SecureStream>;

    // args is empty for a plain stream and holds the TLS context for a secure one.
    template <class... Args>
    SessionOf(const WebSocketOptions& options, asio::io_context& io, Args&... args)
        : options_(options), resolver_(io), ws_(io, args...) {}

    // Returns at once. The strings are stored because later steps need them: host_ for TLS and the
    // Host header, target_ for the upgrade.
    void start(const std::string& host, const std::string& port, const std::string& target) override {
        host_ = host;
        port_ = port;
        target_ = target;
        resolver_.async_resolve(host, port, [self = this->shared_from_this()](beast::error_code ec, tcp::resolver::results_type r) {
            self->on_resolve_(ec, r);
        });
    }

    void send(std::string text) override {
        outbox_.push_back(std::move(text));
        // Beast allows one write at a time, so while one is running the text just waits; the
        // write's handler picks it up.
        if (!writing_) write_next_();
    }

    void close(int code, const std::string& reason) override {
        if (!upgraded) {
            // Before the upgrade there is no close frame to send. The end is reported first,
            // because drop clears owner and the notice would be lost after it.
            end_(code, reason, "");
            drop();
            return;
        }
        close_code_ = code;
        close_reason_ = reason;
        // A close frame may not overlap a running write either, so the write's handler sends it.
        if (writing_) {
            close_pending_ = true;
        } else {
            send_close_();
        }
    }

    void drop() override {
        // Goes first, so the errors that the cancelled operations bring are not reported.
        owner = nullptr;
        beast::error_code ignored;
        resolver_.cancel();
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }

private:
    void on_resolve_(beast::error_code ec, const tcp::resolver::results_type& results) {
        if (ec) return failed_("no se pudo resolver " + host_ + ": " + ec.message());
        auto& low = beast::get_lowest_layer(ws_);
        // One deadline covers both the connection and the TLS handshake, as it is not renewed
        // between them. With 10 seconds, those two share 10 and the upgrade gets 10 of its own;
        // the name lookup is outside both.
        if (options_.handshake_timeout > 0) low.expires_after(seconds(options_.handshake_timeout));
        low.async_connect(results, [self = this->shared_from_this()](beast::error_code e, const tcp::endpoint&) {
            self->on_connect_(e);
        });
    }

    void on_connect_(beast::error_code ec) {
        if (ec) return failed_(ec == beast::error::timeout ? "el servidor no contestó" : "no se pudo conectar: " + ec.message());
        if constexpr (SECURE) {
            auto& tls = ws_.next_layer();
            // Tells the server which name is wanted, so that one with several certificates can
            // pick the right one. It must be set before the handshake.
            if (!SSL_set_tlsext_host_name(tls.native_handle(), host_.c_str()))
                return failed_("TLS: no se pudo fijar el nombre del servidor");
            // Checking the chain alone would accept a valid certificate issued for another name.
            if (options_.verify_certificate) tls.set_verify_callback(asio::ssl::host_name_verification(host_));
            tls.async_handshake(asio::ssl::stream_base::client, [self = this->shared_from_this()](beast::error_code e) {
                if (e) return self->failed_(e == beast::error::timeout ? "el servidor no contestó" : "TLS: " + e.message());
                self->upgrade_();
            });
        } else {
            upgrade_();
        }
    }

    void upgrade_() {
        // The WebSocket layer has its own timers from here on; the earlier deadline would
        // otherwise cut a working connection.
        beast::get_lowest_layer(ws_).expires_never();
        wsock::stream_base::timeout t;
        t.handshake_timeout = options_.handshake_timeout > 0 ? seconds(options_.handshake_timeout) : wsock::stream_base::none();
        t.idle_timeout = options_.idle_timeout > 0 ? seconds(options_.idle_timeout) : wsock::stream_base::none();
        // With pings, a peer that is quiet but still answers does not run into the idle timeout.
        t.keep_alive_pings = options_.idle_timeout > 0;
        ws_.set_option(t);
        ws_.read_message_max(options_.max_message_bytes);
        std::vector<std::pair<std::string, std::string>> extra;
        for (const std::string& line : options_.headers) {
            const std::size_t colon = line.find(':');
            // A line break inside a header would add further lines to the request, so such lines
            // are skipped, as are those without a name or colon.
            if (colon == std::string::npos || colon == 0 || line.find_first_of("\r\n") != std::string::npos) continue;
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(" \t"));
            extra.emplace_back(line.substr(0, colon), value);
        }
        // The headers are captured by value because extra is gone when this function returns. set
        // replaces an equal name, so a User-Agent from the options wins over the one here.
        ws_.set_option(wsock::stream_base::decorator([extra](wsock::request_type& req) {
            req.set(beast::http::field::user_agent, "Virla");
            for (const auto& [k, v] : extra) req.set(k, v);
        }));
        // The port is named only when it is not the scheme's default: port 443 gives "host" for
        // wss but "host:443" for ws, and IPv6 gives "[::1]:9000".
        const bool default_port = port_ == (SECURE ? "443" : "80");
        const std::string host = host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_;
        ws_.async_handshake(default_port ? host : host + ":" + port_, target_,
                            [self = this->shared_from_this()](beast::error_code e) { self->on_upgrade_(e); });
    }

    void on_upgrade_(beast::error_code ec) {
        if (ec) return failed_(ec == beast::error::timeout ? "el servidor no contestó" : "no se pudo abrir el websocket: " + ec.message());
        upgraded = true;
        opened_();
        // Beast answers pings and close frames only while a read is in progress, so one is kept
        // pending.
        read_next_();
        if (!outbox_.empty() && !writing_) write_next_();
    }

    void read_next_() {
        ws_.async_read(buffer_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->on_read_(ec); });
    }

    void on_read_(beast::error_code ec) {
        // Returning without a new read ends the chain.
        if (ec) return lost_(ec);
        received_(beast::buffers_to_string(buffer_.data()));
        // Without this the next message would be appended to the current one.
        buffer_.consume(buffer_.size());
        read_next_();
    }

    // The buffer only points at the front text, which must stay in place until the handler pops
    // it. Adding to the end of a deque does not move it.
    void write_next_() {
        writing_ = true;
        ws_.text(true);
        ws_.async_write(asio::buffer(outbox_.front()), [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
            self->writing_ = false;
            if (ec) return self->lost_(ec);
            self->outbox_.pop_front();
            // A waiting close goes before the texts still queued.
            if (self->close_pending_) {
                self->close_pending_ = false;
                self->send_close_();
            } else if (!self->outbox_.empty()) {
                self->write_next_();
            }
        });
    }

    void send_close_() {
        // Texts that have not started are discarded.
        outbox_.clear();
        ws_.async_close(wsock::close_reason(static_cast<wsock::close_code>(close_code_), close_reason_),
                        [self = this->shared_from_this()](beast::error_code ec) {
                            if (ec) return self->lost_(ec);
                            // The peer's code and reason are reported if it sent a code, otherwise
                            // the ones given to close.
                            const auto& r = self->ws_.reason();
                            self->end_(r.code != wsock::close_code::none ? static_cast<int>(r.code) : self->close_code_,
                                       r.code != wsock::close_code::none ? std::string(r.reason.c_str()) : self->close_reason_, "");
                        });
    }

    // Reads, writes and closes that fail end up here. A close by the peer carries its own code, or
    // CLOSE_NORMAL if it gave none, and no error text; the other cases add one.
    void lost_(beast::error_code ec) {
        if (ec == wsock::error::closed) {
            const auto& r = ws_.reason();
            return end_(r.code != wsock::close_code::none ? static_cast<int>(r.code) : WebSocketClient::CLOSE_NORMAL,
                        std::string(r.reason.c_str()), "");
        }
        if (ec == wsock::error::message_too_big)
            return end_(WebSocketClient::CLOSE_TOO_BIG, "", "un mensaje pasó el límite de tamaño");
        if (ec == beast::error::timeout) return failed_("el servidor dejó de responder");
        if (ec == asio::error::operation_aborted) return failed_("conexión cancelada");
        failed_("se perdió la conexión: " + ec.message());
    }

    // For ends without a closing handshake, where there is no code from the peer to report.
    void failed_(const std::string& why) { end_(WebSocketClient::CLOSE_ABNORMAL, "", why); }

    void end_(int code, std::string reason, std::string error) { ended_(code, std::move(reason), std::move(error)); }

    WebSocketOptions options_;
    tcp::resolver resolver_;
    Stream ws_;
    beast::flat_buffer buffer_;
    std::deque<std::string> outbox_;
    bool writing_ = false;
    bool close_pending_ = false;
    int close_code_ = WebSocketClient::CLOSE_NORMAL;
    std::string close_reason_;
    std::string host_, port_, target_;
};

}  // namespace

// Declared in this order so that the pending handlers (and the sessions they keep
// alive) go with the context, before the TLS settings they use.
struct WebSocketClient::Io {
    std::unique_ptr<asio::ssl::context> tls;
    asio::io_context context;
    std::shared_ptr<Session> session;
};

WebSocketClient::WebSocketClient(WebSocketOptions options) : options_(std::move(options)) {}

// Detaches the session first, so nothing reaches this client while its members are destroyed.
WebSocketClient::~WebSocketClient() {
    if (io_ && io_->session) io_->session->drop();
}

// Returns "" once the attempt has started, not when it has succeeded: state_ is then CONNECTING
// and poll does the rest. An earlier connection is dropped even if the new address turns out to be
// invalid.
std::string WebSocketClient::connect(const std::string& url) {
    if (io_ && io_->session) io_->session->drop();
    inbox_.clear();
    close_code_ = -1;
    close_reason_.clear();
    error_.clear();
    state_ = WebSocketState::CLOSED;

    std::string why;
    std::optional<WsUrl> u = parse_ws_url(url, &why);
    if (!u) {
        error_ = why;
        return why;
    }
    // Replacing the old Io also destroys its pending handlers.
    io_ = std::make_unique<Io>();
    if (u->secure) {
        io_->tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
        auto& tls = *io_->tls;
        beast::error_code ec;
        if (options_.verify_certificate) {
            tls.set_verify_mode(asio::ssl::verify_peer);
            tls.set_default_verify_paths(ec);
            // The file adds to the system's certificates and does not replace them. If it cannot
            // be read, no session is made and state_ stays CLOSED.
            if (!options_.ca_file.empty()) {
                tls.load_verify_file(options_.ca_file, ec);
                if (ec) {
                    error_ = "no se pudo leer " + options_.ca_file + ": " + ec.message();
                    io_.reset();
                    return error_;
                }
            }
        } else {
            tls.set_verify_mode(asio::ssl::verify_none);
        }
        io_->session = std::make_shared<SessionOf<SecureStream>>(options_, io_->context, tls);
    } else {
        io_->session = std::make_shared<SessionOf<PlainStream>>(options_, io_->context);
    }
    // Set before start, so the session has someone to report to from its first step.
    io_->session->owner = this;
    state_ = WebSocketState::CONNECTING;
    io_->session->start(u->host, u->port, u->target);
    return "";
}

void WebSocketClient::poll() {
    if (!io_) return;
    // A context that has run out of work counts as stopped, and poll would return at once without
    // this. Only handlers that are ready run, so the call does not wait for the network.
    io_->context.restart();
    io_->context.poll();
}

// True means queued, not delivered.
bool WebSocketClient::send_text(std::string text) {
    if (state_ != WebSocketState::OPEN || !io_ || !io_->session) return false;
    io_->session->send(std::move(text));
    return true;
}

void WebSocketClient::close(int code, const std::string& reason) {
    // A second call, or one on a closed connection, does nothing. In the two accepted states io_
    // has a session, because connect creates it before leaving CLOSED.
    if (state_ != WebSocketState::CONNECTING && state_ != WebSocketState::OPEN) return;
    if (state_ == WebSocketState::OPEN) state_ = WebSocketState::CLOSING;
    io_->session->close(code, reason);
}

}  // namespace virla
