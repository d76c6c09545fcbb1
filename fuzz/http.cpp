// The HTTP client's answer handling: a loopback server answers each request with the
// input's bytes as the raw response (status line, headers, body), then closes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "engine/net/http_client.h"
#include "fuzz/support/fuzz_support.h"

namespace {

// Used twice: as the cap given to the client and as the bound its answer is checked against.
constexpr size_t BODY_LIMIT = 4096;

// Opens one loopback socket on the first call and hands the same one back afterwards. The port is
// left at zero, so the system picks a free one and getsockname reads it back.
int listener(int* port) {
    static int fd = -1;
    static int bound_port = 0;
    if (fd < 0) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) __builtin_trap();
        socklen_t len = sizeof addr;
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        bound_port = ntohs(addr.sin_port);
    }
    *port = bound_port;
    return fd;
}

// Serves a single connection on its own thread. The search covers the whole request so far, so a
// blank line split between two reads is still found.
void answer_once(int fd, std::string reply) {
    const int c = accept(fd, nullptr, nullptr);
    if (c < 0) return;
    std::string request;
    char buf[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
    }
    size_t sent = 0;
    while (sent < reply.size()) {
        // The client may hang up before the reply is fully sent; MSG_NOSIGNAL turns that into an
        // error return instead of a SIGPIPE that would end the process.
        const ssize_t n = send(c, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    shutdown(c, SHUT_RDWR);
    close(c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int port = 0;
    const int fd = listener(&port);
    std::thread server(answer_once, fd, virla::fuzz::as_text(data, size));

    virla::HttpClient client;
    virla::HttpRequest req;
    req.url = "http://127.0.0.1:" + std::to_string(port) + "/download/version.json";
    req.timeout = 3.0;
    req.max_body_bytes = BODY_LIMIT;
    req.max_redirects = 0;
    bool done = false;
    virla::HttpResponse got;
    if (client.request(req, [&](const virla::HttpResponse& r) { done = true; got = r; }) == 0) __builtin_trap();
    // Each round without an answer sleeps at least 1 ms, so the loop waits 5 seconds or more, past
    // the time-out of 3.0.
    for (int i = 0; i < 5000 && !done; ++i) {
        client.poll();
        if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A std::thread still joinable when destroyed terminates the program, so the join comes before
    // the checks and the return.
    server.join();
    if (!done) __builtin_trap();  // the time-out must end every transfer
    if (got.succeeded() && got.body.size() > BODY_LIMIT) __builtin_trap();
    (void)got.header("Content-Type");
    return 0;
}
