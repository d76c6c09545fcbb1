/*
 * Gives tests a real socket to talk to, with replies made by a function they supply. The
 * constructor opens the port and starts the accepting thread, which hands each connection to a
 * thread of its own. That thread reads one request, records it, calls the handler, sends the reply
 * and closes. Every wait is cut into short slices that look at a shared stop flag, so the
 * destructor can join all threads even while a client keeps its connection open.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: one thread accepts, one thread
// per connection answers through a handler. No outside network is touched.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace virla::testing {

struct ReceivedRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // Ignores case and returns the first match. A missing header and an empty one both give "".
    std::string header(const std::string& name) const {
        for (const auto& [k, v] : headers)
            if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
        return "";
    }
};

struct Reply {
    int status = 200;
    std::string body;
    std::vector<std::string> headers;  // "Name: value"
    bool send_length = true;           // false: the body ends when the connection closes
    bool hang = false;                 // never answer (until the server stops)
};

class TestHttpServer {
public:
    using Handler = std::function<Reply(const ReceivedRequest&)>;

    // The handler is called from the connection threads, possibly several at once, so whatever it
    // captures must stand that and outlive the server.
    explicit TestHttpServer(Handler handler) : handler_(std::move(handler)) {
        listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free one, so servers can run side by side; getsockname
        // then reads back which it was.
        addr.sin_port = 0;
        ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listen_fd_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, when the socket listens, the port is known and all members, also those
        // declared after the thread, are built.
        acceptor_ = std::thread([this] { accept_loop_(); });
    }

    ~TestHttpServer() {
        stop_ = true;
        // Joined first: after this no new worker can be added to the list.
        acceptor_.join();
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Workers take the same mutex to record their request, so joining them while holding
            // it could deadlock. The list is moved out and joined after the lock is gone.
            workers.swap(workers_);
        }
        for (auto& w : workers) w.join();
        ::close(listen_fd_);
    }

    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int request_count() const { return count_.load(); }
    ReceivedRequest last_request() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return last_;
    }

    // A port on which nothing listens (bound, then closed).
    static int closed_port() {
        // Bound but never set to listen. Nothing reserves the number after the close, so use it
        // right away.
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(fd);
        return ntohs(addr.sin_port);
    }

private:
    void accept_loop_() {
        while (!stop_) {
            pollfd p{listen_fd_, POLLIN, 0};
            // Zero is the 20 ms running out, which sends the loop back to look at the stop flag.
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept(listen_fd_, nullptr, nullptr);
            if (fd < 0) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            // A finished thread stays in the list until the destructor joins it.
            workers_.emplace_back([this, fd] { serve_(fd); });
        }
    }

    // Reads with a short wait so a stopping server is never stuck.
    bool read_some_(int fd, std::string& into) {
        // True means that at least one byte was appended; a closed connection, an error or a
        // stopping server gives false.
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            int r = ::poll(&p, 1, 20);
            if (r == 0) continue;
            if (r < 0) return false;
            char buf[4096];
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return false;
            into.append(buf, static_cast<std::size_t>(n));
            return true;
        }
        return false;
    }

    void serve_(int fd) {
        std::string data;
        std::size_t head_end;
        // The whole text is searched again after each read, so an end mark split over two reads is
        // still found.
        while ((head_end = data.find("\r\n\r\n")) == std::string::npos)
            if (!read_some_(fd, data)) return (void)::close(fd);
        ReceivedRequest req;
        std::string head = data.substr(0, head_end);
        std::size_t line_end = head.find("\r\n");
        std::string first = head.substr(0, line_end);
        std::size_t s1 = first.find(' '), s2 = first.find(' ', s1 + 1);
        req.method = first.substr(0, s1);
        // For "GET /x HTTP/1.1" the spaces are at 3 and 6, so the path is the 6 - 3 - 1 = 2
        // characters from 4.
        req.path = first.substr(s1 + 1, s2 - s1 - 1);
        std::size_t length = 0;
        // `pos` stands on the line break before each header, hence the + 2. The last header has no
        // break after it, as the head was cut there; `next` is then npos, which takes the rest and
        // ends the loop.
        for (std::size_t pos = line_end; pos != std::string::npos && pos < head.size();) {
            std::size_t next = head.find("\r\n", pos + 2);
            std::string line = head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
            std::size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string k = line.substr(0, colon), v = line.substr(colon + 1);
                while (!v.empty() && v.front() == ' ') v.erase(v.begin());
                if (strcasecmp(k.c_str(), "Content-Length") == 0) length = std::stoul(v);
                req.headers.emplace_back(k, v);
            }
            pos = next;
        }
        // The 4 is the blank line's "\r\n\r\n". What is left is the part of the body that came
        // along with the head.
        data.erase(0, head_end + 4);
        while (data.size() < length)
            if (!read_some_(fd, data)) return (void)::close(fd);
        req.body = data.substr(0, length);
        {
            // Recorded and counted before the reply goes out, so a client that has its answer
            // finds its own request here.
            std::lock_guard<std::mutex> lock(mutex_);
            last_ = req;
        }
        ++count_;
        // Called without the lock, so a slow handler does not hold up other connections, and it
        // may ask for last_request() itself.
        Reply reply = handler_(req);
        if (reply.hang) {
            while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ::close(fd);
            return;
        }
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Answer\r\n";
        for (const auto& h : reply.headers) out += h + "\r\n";
        // Without this line the client learns where the body ends only from the close below.
        if (reply.send_length) out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n" + reply.body;
        std::size_t sent = 0;
        while (sent < out.size()) {
            // One send may take only a part. MSG_NOSIGNAL turns writing to a connection the client
            // has dropped, as after a body limit, into an error; otherwise SIGPIPE would end the
            // test process.
            ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
    }

    Handler handler_;
    int listen_fd_ = -1;
    int port_ = 0;
    // Atomic because the destructor sets it while the other threads read it.
    std::atomic<bool> stop_{false};
    std::atomic<int> count_{0};
    std::thread acceptor_;
    // Guards `workers_` and `last_`; mutable so that the const last_request() can lock it.
    mutable std::mutex mutex_;
    std::vector<std::thread> workers_;
    ReceivedRequest last_;
};

}  // namespace virla::testing
