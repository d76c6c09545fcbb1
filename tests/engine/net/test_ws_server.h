/*
 * Runs a real websocket endpoint inside the test process, so a client can be taken through
 * upgrade, messages, close and silence. The constructor binds a port and starts the thread; serve_
 * accepts a connection, upgrade_and_run_ answers its HTTP request, and the behaviour then talks
 * through a WsPeer until it returns. What the thread records is read from the test's thread
 * through accessors guarded by a mutex or atomics. Destruction sets stop_, wakes the thread from
 * its blocking calls and joins it, so a behaviour must return once its reads fail or its hang
 * ends.
 */
#pragma once
// A websocket server on 127.0.0.1 for tests (plain or TLS with a certificate made on
// the spot): one thread takes one connection at a time and hands it to a behaviour.
// No outside network is touched.
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace virla::testing {

// A self-signed certificate for the address 127.0.0.1 and its key, as PEM text.
struct TestCertificate {
    std::string cert_pem;
    std::string key_pem;

    static TestCertificate make() {
        TestCertificate out;
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* x = X509_new();
        // The field counts from zero: 2 means X.509 v3, the version that allows the extension
        // added below.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        X509_gmtime_adj(X509_getm_notBefore(x), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
        X509_set_pubkey(x, key);
        X509_NAME* name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(x, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
        // TLS clients that connect by address look for an IP entry among the subject alternative
        // names. X509_add_ext stores a copy, so ext is still ours to free.
        if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1")) {
            X509_add_ext(x, ext, -1);
            X509_EXTENSION_free(ext);
        }
        // Comes after every field is set, because the signature covers them all.
        X509_sign(x, key, EVP_sha256());
        auto to_text = [](auto write) {
            BIO* bio = BIO_new(BIO_s_mem());
            write(bio);
            char* data = nullptr;
            const long n = BIO_get_mem_data(bio, &data);
            std::string text(data, static_cast<std::size_t>(n));
            BIO_free(bio);
            return text;
        };
        out.cert_pem = to_text([&](BIO* b) { PEM_write_bio_X509(b, x); });
        out.key_pem = to_text([&](BIO* b) { PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr); });
        X509_free(x);
        EVP_PKEY_free(key);
        return out;
    }
};

// The server side of one connection, as a behaviour sees it.
class WsPeer {
public:
    virtual ~WsPeer() = default;
    // The next message, or nothing once the connection ended (the client's close code
    // is then in the server's client_close_code).
    virtual std::optional<std::string> read() = 0;
    virtual void write(const std::string& text) = 0;
    virtual void close(int code, const std::string& reason) = 0;
    // Blocks, answering nothing, until the server stops.
    virtual void hang() = 0;
};

struct TestWsServerOptions {
    // Borrowed. The constructor reads the PEM text; afterwards the pointer is only tested for
    // null, to choose between TLS and plain.
    const TestCertificate* tls = nullptr;  // wss with this certificate
    bool upgrade = true;                   // false: take the connection and never answer
};

class TestWsServer {
public:
    using Behaviour = std::function<void(WsPeer&)>;
    using Options = TestWsServerOptions;

    // Port 0 lets the system pick a free port, which is read back for url. The acceptor already
    // listens when the constructor returns, so a client may connect before the thread reaches
    // accept. The thread starts last because serve_ uses the TLS context loaded above it.
    explicit TestWsServer(Behaviour behaviour, Options options = {})
        : behaviour_(std::move(behaviour)), options_(options), acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
        port_ = acceptor_.local_endpoint().port();
        if (options_.tls) {
            tls_.use_certificate_chain(boost::asio::buffer(options_.tls->cert_pem));
            tls_.use_private_key(boost::asio::buffer(options_.tls->key_pem), boost::asio::ssl::context::pem);
        }
        thread_ = std::thread([this] { serve_(); });
    }

    // The thread can be blocked in three kinds of wait, each with its own wake-up: notify_all for
    // hang_, shutdown for socket reads and writes, and a connection for accept. stop_ is set
    // before them so that hang_ and the checks in serve_ see it when they wake.
    ~TestWsServer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        stopped_.notify_all();
        if (int fd = current_fd_.load(); fd >= 0) ::shutdown(fd, SHUT_RDWR);
        // Wake the accept with a connection of our own.
        boost::asio::io_context io;
        boost::asio::ip::tcp::socket wake(io);
        boost::system::error_code ec;
        wake.connect({boost::asio::ip::make_address("127.0.0.1"), port_}, ec);
        thread_.join();
    }

    std::string url(const std::string& path = "/") const {
        return std::string(options_.tls ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(port_) + path;
    }
    // -1 until Peer::read ends on a close that carries a code. Codes met while Peer::close drains
    // the stream are not recorded.
    int client_close_code() const { return client_close_code_.load(); }
    std::string last_target() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return target_;
    }
    // Names are compared exactly, so ask with the case the client sent. An absent header gives the
    // same empty string as an empty value.
    std::string last_header(const std::string& name) const {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = headers_.find(name);
        return it == headers_.end() ? "" : it->second;
    }

private:
    // One adapter for the plain and the TLS stream. It borrows both references and lives on the
    // stack of upgrade_and_run_, so a behaviour must not keep it after returning.
    template <class Ws>
    class Peer : public WsPeer {
    public:
        Peer(Ws& ws, TestWsServer& server) : ws_(ws), server_(server) {}
        std::optional<std::string> read() override {
            boost::beast::flat_buffer buffer;
            boost::system::error_code ec;
            ws_.read(buffer, ec);
            if (ec) {
                // The client's close frame may be followed at once by the end of the connection.
                if (ws_.reason().code != boost::beast::websocket::close_code::none) server_.client_close_code_ = ws_.reason().code;
                return std::nullopt;
            }
            return boost::beast::buffers_to_string(buffer.data());
        }
        // Errors are dropped here; a behaviour notices a lost connection at its next read.
        void write(const std::string& text) override {
            boost::system::error_code ec;
            ws_.text(true);
            ws_.write(boost::asio::buffer(text), ec);
        }
        void close(int code, const std::string& reason) override {
            boost::system::error_code ec;
            ws_.close(boost::beast::websocket::close_reason(static_cast<boost::beast::websocket::close_code>(code), reason), ec);
            // Reads until the client's answer to the close.
            boost::beast::flat_buffer buffer;
            while (!ec) ws_.read(buffer, ec);
        }
        void hang() override { server_.hang_(); }

    private:
        Ws& ws_;
        TestWsServer& server_;
    };

    // The predicate makes this return at once when stop_ is already set, and go back to waiting
    // after a spurious wake-up.
    void hang_() {
        std::unique_lock<std::mutex> lock(mutex_);
        stopped_.wait(lock, [this] { return stop_; });
    }

    bool stopping_() {
        std::lock_guard<std::mutex> lock(mutex_);
        return stop_;
    }

    template <class Ws>
    void upgrade_and_run_(Ws& ws) {
        namespace http = boost::beast::http;
        boost::beast::flat_buffer buffer;
        http::request<http::string_body> req;
        boost::system::error_code ec;
        // The request is read by hand from the stream under the websocket, so that its target and
        // headers can be kept before accept answers it.
        http::read(ws.next_layer(), buffer, req, ec);
        if (ec) return;
        {
            // Stored before the upgrade is answered, so a client that sees itself open finds its
            // own request here. The lock ends before the behaviour runs, since hang_ takes the
            // same mutex.
            std::lock_guard<std::mutex> lock(mutex_);
            target_ = std::string(req.target());
            headers_.clear();
            for (const auto& f : req) headers_[std::string(f.name_string())] = std::string(f.value());
        }
        ws.accept(req, ec);
        if (ec) return;
        Peer<Ws> peer(ws, *this);
        behaviour_(peer);
    }

    void serve_() {
        using boost::asio::ip::tcp;
        while (!stopping_()) {
            tcp::socket sock(io_);
            boost::system::error_code ec;
            acceptor_.accept(sock, ec);
            // The second check catches the destructor's wake-up connection, which must not reach
            // the behaviour.
            if (ec || stopping_()) break;
            // Taken before sock is moved into a stream; the descriptor stays the same after the
            // move.
            current_fd_ = sock.native_handle();
            if (!options_.upgrade) {
                hang_();
            } else if (options_.tls) {
                boost::beast::websocket::stream<boost::beast::ssl_stream<tcp::socket>> ws(std::move(sock), tls_);
                ws.next_layer().handshake(boost::asio::ssl::stream_base::server, ec);
                // A failed handshake, such as a client refusing the certificate, only ends this
                // connection; the loop takes the next.
                if (!ec) upgrade_and_run_(ws);
            } else {
                boost::beast::websocket::stream<tcp::socket> ws(std::move(sock));
                upgrade_and_run_(ws);
            }
            current_fd_ = -1;
        }
    }

    Behaviour behaviour_;
    Options options_;
    // Must stay declared before acceptor_, which is built from it.
    boost::asio::io_context io_;
    boost::asio::ssl::context tls_{boost::asio::ssl::context::tls_server};
    boost::asio::ip::tcp::acceptor acceptor_;
    unsigned short port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
    std::atomic<int> current_fd_{-1};
    std::atomic<int> client_close_code_{-1};
    std::string target_;
    std::map<std::string, std::string> headers_;
};

}  // namespace virla::testing
