#pragma once
// A listening socket on loopback at a free port, for test servers.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

namespace virla::test_support {

// The socket (listening, backlog 8); `port` gets the port the system chose.
inline int listen_on_loopback(uint16_t* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 8);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    *port = ntohs(a.sin_port);
    return fd;
}

}  // namespace virla::test_support
