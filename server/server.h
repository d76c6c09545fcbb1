#pragma once
// One port for everything: HTTP requests for auth and the REST tables, and the websocket
// upgrade of the realtime channel. The network and the channel relay run on one io_context;
// the API calls (and so the database) run on a thread of their own and password hashing on a
// small pool, so that neither holds up the relay.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>

#include "server/api.h"
#include "server/guard.h"
#include "server/realtime.h"

namespace virla::server {

struct ServerOptions {
    ApiOptions api;
    HubOptions hub;
    size_t max_body = 1 << 20;            // HTTP body limit
    size_t max_queued = 4096;             // frames waiting for a slow socket before it is dropped
    size_t max_hashing = 32;              // password checks waiting at once; more are answered 503
    std::function<int64_t()> now_ms;      // wall clock in milliseconds; tests inject their own
};

class Server {
public:
    Server(boost::asio::io_context& io, Store& store, ServerOptions options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Listens on host:port (0 lets the system pick). "" on success.
    std::string listen(const std::string& host, uint16_t port);
    uint16_t port() const;
    // Runs the idle and token-expiry sweep now (on the io_context's thread).
    void sweep();
    void stop();
    // The allow-list as the server holds it (the channel relay asks it at each join).
    AllowList& allow_list();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Milliseconds of the system clock.
int64_t system_now_ms();

}  // namespace virla::server
