/*
 * Accepts connections and carries each request from the network to the API or the hub and back.
 * HttpSession reads a request, hands it to the single database thread and posts the answer back to
 * its stream's executor; a websocket upgrade moves the socket to a WsSession, which relays texts
 * between the client and the hub. Password hashing runs on HashPool, whose results return to the
 * database thread. Session fields have no lock, so they may be touched only from the network side.
 * Sessions live as long as a pending handler holds them, and they refer to Server::Impl by plain
 * reference, so their handlers must not run after the Server is gone.
 */
#include "server/server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "core/util/log.h"
#include "server/http_request.h"
#include "server/request.h"

namespace virla::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

int64_t system_now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

namespace {
// Password checks: a few threads and a bounded queue. Work of callers under suspicion (recent
// failures) waits behind everyone else's and takes one thread at most, so a flood of wrong
// passwords cannot hold up a player's sign-in for long.
class HashPool {
public:
    HashPool(int threads, size_t max_waiting) : max_waiting_(max_waiting) {
        for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
    }
    ~HashPool() { join(); }

    // False means the job was not taken and will never run, either for lack of room or because
    // join() has begun. The limit covers both queues together but not running jobs: with a limit
    // of 4, three ordinary jobs and one suspect waiting refuse the next of either kind.
    bool post(std::function<void()> job, bool suspect) {
        std::lock_guard lock(mutex_);
        if (stopping_ || clean_.size() + suspect_.size() >= max_waiting_) return false;
        (suspect ? suspect_ : clean_).push_back(std::move(job));
        wake_.notify_one();
        return true;
    }
    // Runs what is queued, then ends the threads.
    void join() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        // The joinable() test lets join() be called twice, as happens when ~Server joins and the
        // pool's destructor follows.
        for (auto& t : threads_)
            if (t.joinable()) t.join();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        while (true) {
            // A thread wakes for an ordinary job, for a suspect one when no other suspect job
            // runs, or to end. While stopping, suspect jobs still queued keep the threads waiting
            // for their turn.
            wake_.wait(lock, [this] {
                return !clean_.empty() || (!suspect_.empty() && running_suspect_ == 0) ||
                       (stopping_ && suspect_.empty());
            });
            if (clean_.empty() && (suspect_.empty() || running_suspect_ > 0)) return;
            // Suspect work is picked only when no ordinary job waits. With two threads, two
            // suspect jobs and one ordinary, one thread may take a suspect job while the other
            // does the ordinary one and then waits for the first to finish.
            bool suspect = clean_.empty();
            auto& queue = suspect ? suspect_ : clean_;
            std::function<void()> job = std::move(queue.front());
            queue.pop_front();
            running_suspect_ += suspect;
            // Jobs run unlocked so that post() and the other threads can go on. A job must not
            // throw: an exception leaving the thread ends the process.
            lock.unlock();
            job();
            lock.lock();
            running_suspect_ -= suspect;
            // Wakes all, since the end of a suspect job may free the next one or let stopping
            // threads leave.
            wake_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> clean_, suspect_;
    size_t max_waiting_;
    size_t running_suspect_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
}  // namespace

// Members are built in the order they are declared, and later ones use earlier ones: hub_options()
// needs `options` and `allow`, and the API's callbacks need `allow` and `hashing`. Keep that order
// when adding fields.
struct Server::Impl {
    Impl(asio::io_context& io, Store& store, ServerOptions opts)
        : io(io),
          options(std::move(opts)),
          hashing(2, options.max_hashing),
          db_thread(1),
          api(store, options.api, allow, [this] { return now_ms(); },
              [this](std::function<void()> work, std::function<void()> then, int suspicion) {
                  return hashing.post(
                      [this, work = std::move(work), then = std::move(then)]() mutable {
                          // Only the heavy part runs on the pool. `then` goes back to the database
                          // thread, so API code that follows a hash is never run beside another
                          // API call.
                          work();
                          asio::post(db_thread, std::move(then));
                      },
                      suspicion > 0);
              }),
          hub(hub_options()),
          acceptor(io),
          timer(io),
          accept_timer(io) {}

    HubOptions hub_options() {
        HubOptions h = options.hub;
        h.allowed = [this](const std::string& email) { return allow.allowed(email); };
        return h;
    }
    int64_t now_ms() const { return options.now_ms ? options.now_ms() : system_now_ms(); }
    void accept();
    void tick();

    asio::io_context& io;
    ServerOptions options;
    // Reached from both sides: the hub and tick() ask it on the network thread, while its refresh
    // runs on the database thread.
    AllowList allow;
    HashPool hashing;             // password checks
    asio::thread_pool db_thread;  // every API call, the only user of the database connection
    Api api;
    Hub hub;
    tcp::acceptor acceptor;
    asio::steady_timer timer;
    asio::steady_timer accept_timer;
    std::chrono::milliseconds accept_delay{0};
    // Set on the network thread and cleared on the database thread, hence atomic.
    std::atomic<bool> allow_reading{false};
    bool stopped = false;
};

namespace {

class WsSession : public std::enable_shared_from_this<WsSession> {
public:
    WsSession(Server::Impl& server, tcp::socket socket) : server_(server), ws_(std::move(socket)) {}

    void run(http::request<http::string_body> req) {
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        ws_.read_message_max(server_.options.hub.limits.max_bytes);
        ws_.text(true);
        ws_.async_accept(req, [self = shared_from_this()](beast::error_code ec) { self->on_accept(ec); });
    }

private:
    void on_accept(beast::error_code ec) {
        if (ec) return;
        // The callbacks hold the session weakly, so keeping a Peer does not keep its socket alive;
        // once the session is gone they do nothing.
        std::weak_ptr<WsSession> weak = shared_from_this();
        Peer peer{[weak](std::string text) {
                      if (auto self = weak.lock()) self->send(std::move(text));
                  },
                  [weak](int code) {
                      if (auto self = weak.lock()) self->close(code);
                  }};
        id_ = server_.hub.connect(std::move(peer), server_.now_ms());
        read();
    }

    void read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) { self->on_read(ec); });
    }

    void on_read(beast::error_code ec) {
        if (ec) return finish();
        std::string text = beast::buffers_to_string(buffer_.data());
        buffer_.consume(buffer_.size());
        server_.hub.receive(id_, text, server_.now_ms());
        // receive() may call back into close() on this very session, so the flag is looked at
        // again before the next read.
        if (!dropped_) read();
    }

    void send(std::string text) {
        if (dropped_ || close_code_) return;
        // The text being written still counts, as it stays at the front until on_write(). With a
        // limit of 3, one in flight and two waiting, the next text cuts the connection.
        if (queue_.size() >= server_.options.max_queued) {
            log::warning("[servidor] socket " + std::to_string(id_) + " demasiado lento: se corta");
            return close(0);
        }
        queue_.push_back(std::move(text));
        if (!writing_) write();
    }

    void write() {
        // Beast allows one write at a time, and the buffer points into queue_.front(). That text
        // must stay in place until on_write() pops it; pushing at the back does not move it.
        writing_ = true;
        ws_.async_write(asio::buffer(queue_.front()),
                        [self = shared_from_this()](beast::error_code ec, size_t) { self->on_write(ec); });
    }

    void on_write(beast::error_code ec) {
        writing_ = false;
        if (ec) return finish();
        queue_.pop_front();
        if (close_code_) return do_close();
        if (!queue_.empty()) write();
    }

    // Code 0 cuts the socket at once with no closing handshake; another code is sent to the client
    // as the websocket close code. A cut still works after a graceful close has begun, but a
    // second code is ignored.
    void close(int code) {
        if (dropped_) return;
        if (code == 0) {
            dropped_ = true;
            beast::error_code ignored;
            beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
            beast::get_lowest_layer(ws_).socket().close(ignored);
            // Not from inside this call: the hub may be walking its members right now.
            asio::post(ws_.get_executor(), [self = shared_from_this()] { self->finish(); });
            return;
        }
        if (close_code_) return;
        close_code_ = code;
        // With a write in flight, on_write() starts the close instead. Of three queued texts the
        // first is completed and the other two are dropped.
        if (!writing_) do_close();
    }

    void do_close() {
        queue_.clear();
        // The handler has nothing to do: the pending read ends with an error when the connection
        // closes, and on_read() calls finish().
        ws_.async_close(websocket::close_reason(static_cast<uint16_t>(close_code_)),
                        [self = shared_from_this()](beast::error_code) {});
    }

    void finish() {
        // A failed read, a failed write and a cut can all lead here, but the hub must hear of the
        // end once. An id of 0 means it was never told of this session.
        if (finished_ || id_ == 0) return;
        finished_ = true;
        server_.hub.disconnect(id_);
    }

    Server::Impl& server_;
    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    std::deque<std::string> queue_;
    int64_t id_ = 0;
    bool writing_ = false, dropped_ = false, finished_ = false;
    int close_code_ = 0;
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(Server::Impl& server, tcp::socket socket) : server_(server), stream_(std::move(socket)) {}

    void read() {
        // A parser serves one message, so each request gets a new one, while buffer_ stays because
        // it may already hold bytes of the next request.
        parser_.emplace();
        limit_parser(*parser_, server_.options.max_body);
        // Covers the arrival of the whole request, including the idle wait on a kept connection.
        stream_.expires_after(std::chrono::seconds(30));
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, size_t) { self->on_read(ec); });
    }

private:
    void on_read(beast::error_code ec) {
        // The rest of the body is still unread on the connection, so it cannot be kept for another
        // request.
        if (ec == http::error::body_limit) return answer(413, R"({"message":"cuerpo demasiado grande"})", false);
        // Nothing is pending after this return, so the last reference goes and the socket closes
        // with the session.
        if (ec) return;
        http::request<http::string_body> req = parser_->release();
        std::string apikey(req["apikey"]);
        if (websocket::is_upgrade(req)) {
            Target t = parse_target(req.target());
            if (!t.ok || t.path != "/realtime/v1/websocket") return answer(404, R"({"message":"no existe"})", false);
            std::string query_key;
            for (const auto& [k, v] : t.params)
                if (k == "apikey") query_key = v;
            std::string refusal = server_.api.key_refusal(apikey, query_key);
            if (!refusal.empty()) return answer(401, Json{{"message", refusal}}.dump(), false);
            // Ends the deadline set by read() before the socket changes hands; WsSession sets
            // websocket timeouts of its own.
            stream_.expires_never();
            std::make_shared<WsSession>(server_, stream_.release_socket())->run(std::move(req));
            return;
        }
        bool keep_alive = req.keep_alive();
        ApiRequest a = api_request(req);
        beast::error_code peer_ec;
        a.address = stream_.socket().remote_endpoint(peer_ec).address().to_string();
        // Copied out before `a` is moved into the handler below. Without a '?' find() gives npos
        // and substr() takes the whole target.
        std::string path = a.target.substr(0, a.target.find('?'));
        std::string method = a.method;
        // The database is never waited for on the network thread.
        asio::post(server_.db_thread, [self = shared_from_this(), a = std::move(a), keep_alive, path, method] {
            self->server_.api.handle(a, [self, keep_alive, path, method](ApiResponse r) {
                asio::post(self->stream_.get_executor(), [self, keep_alive, path, method, r = std::move(r)]() mutable {
                    log::info("[servidor] " + method + " " + path + " → " + std::to_string(r.status));
                    self->answer(r.status, std::move(r.body), keep_alive, r.retry_after);
                });
            });
        });
    }

    void answer(int status, std::string body, bool keep_alive, int64_t retry_after = 0) {
        // async_write() refers to the message without copying it, so the handler's shared pointer
        // keeps it alive until the write ends.
        auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(status), 11);
        res->set(http::field::server, "virla");
        if (retry_after > 0) res->set(http::field::retry_after, std::to_string(retry_after));
        if (!body.empty()) res->set(http::field::content_type, "application/json");
        res->keep_alive(keep_alive);
        res->body() = std::move(body);
        // Has to follow the body, as it sets Content-Length from its size.
        res->prepare_payload();
        http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code ec, size_t) {
            if (ec) return;
            // The next request is read only after this answer is out, so answers keep the order of
            // the requests.
            if (res->keep_alive()) return self->read();
            beast::error_code ignored;
            self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        });
    }

    Server::Impl& server_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<HttpParser> parser_;
};

}  // namespace

void Server::Impl::accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (stopped || ec == asio::error::operation_aborted) return;
        if (ec) {
            // Out of descriptors, say: the same error would come back at once, so wait
            // (10 ms, doubling to a second) instead of spinning.
            if (accept_delay.count() == 0) log::warning("[servidor] no se pudo aceptar una conexión: " + ec.message());
            // From zero, doubling gives 0 and the lower bound lifts it to 10; then come 20, 40 and
            // so on to 640, where 1280 is cut to 1000. A nonzero delay also keeps the warning to
            // one per run of failures.
            accept_delay = std::min(std::max(accept_delay * 2, std::chrono::milliseconds(10)),
                                    std::chrono::milliseconds(1000));
            accept_timer.expires_after(accept_delay);
            accept_timer.async_wait([this](beast::error_code wait_ec) {
                if (!wait_ec && !stopped) accept();
            });
            return;
        }
        accept_delay = std::chrono::milliseconds(0);
        socket.set_option(tcp::no_delay(true), ec);
        std::make_shared<HttpSession>(*this, std::move(socket))->read();
        accept();
    });
}

void Server::Impl::tick() {
    timer.expires_after(std::chrono::seconds(1));
    timer.async_wait([this](beast::error_code ec) {
        if (ec || stopped) return;
        // The allow-list is read on the database's thread, never here.
        if (allow.stale(now_ms()) && !allow_reading.exchange(true))
            asio::post(db_thread, [this] {
                api.refresh_allow_list();
                allow_reading = false;
            });
        hub.sweep(now_ms());
        tick();
    });
}

Server::Server(asio::io_context& io, Store& store, ServerOptions options)
    : impl_(std::make_unique<Impl>(io, store, std::move(options))) {}

Server::~Server() {
    // The pool ends first because its jobs post to the database thread, which then runs what it
    // was left. Both must end while the API they call still exists.
    stop();
    impl_->hashing.join();
    impl_->db_thread.join();
}

AllowList& Server::allow_list() { return impl_->allow; }

// Returns an empty string on success, otherwise the error text. `host` must be a numeric address,
// as names are not resolved, and each step runs only if the ones before it succeeded.
std::string Server::listen(const std::string& host, uint16_t port) {
    beast::error_code ec;
    auto address = asio::ip::make_address(host, ec);
    if (ec) return "dirección inválida: " + host;
    tcp::endpoint ep(address, port);
    impl_->acceptor.open(ep.protocol(), ec);
    if (!ec) impl_->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) impl_->acceptor.bind(ep, ec);
    if (!ec) impl_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return ec.message();
    impl_->accept();
    impl_->tick();
    // The allow-list is read before any request that reaches the database.
    asio::post(impl_->db_thread, [impl = impl_.get()] { impl->api.refresh_allow_list(); });
    return "";
}

// Asks the socket itself, so after listening on port 0 it gives the port the system chose.
uint16_t Server::port() const {
    beast::error_code ec;
    return impl_->acceptor.local_endpoint(ec).port();
}

void Server::sweep() { impl_->hub.sweep(impl_->now_ms()); }

void Server::stop() {
    // Set before the cancels: a handler already queued without an error is not cancelled, and this
    // flag is what keeps it from starting another round. Open sessions are not closed here.
    impl_->stopped = true;
    beast::error_code ec;
    impl_->acceptor.close(ec);
    impl_->timer.cancel();
    impl_->accept_timer.cancel();
}

}  // namespace virla::server
