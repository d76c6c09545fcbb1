#pragma once
// The channel hub: sockets join topics with an access token, track presence and relay
// broadcasts to the other members. It knows no network: each socket is a pair of callbacks.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "server/frame.h"

namespace virla::server {

struct HubOptions {
    std::string jwt_secret;
    FrameLimits limits;
    int max_frames_per_second = 100;
    int64_t idle_ms = 60'000;   // a silent socket is closed after this
    int refuse_joins = 0;       // test switch: refuse the first N joins of each topic
    int drop_after = 0;         // test switch: drop a socket after it sent N frames
    size_t max_meta_bytes = 4096;  // one presence meta as JSON text (the game's holds a name)
    size_t max_presences = 64;     // tracked members of one channel
    // Whether an account's address may play (nullopt: not known now). Asked at each join and
    // sweep; without it every signed-in account may.
    std::function<std::optional<bool>(const std::string& email)> allowed;
};

struct Peer {
    std::function<void(std::string)> send;
    // close(code): a websocket close with that code; 0 drops the connection without one.
    // Neither callback may call back into the hub; the socket's end comes later as disconnect().
    std::function<void(int)> close;
};

class Hub {
public:
    explicit Hub(HubOptions options) : options_(std::move(options)) {}

    int64_t connect(Peer peer, int64_t now_ms);
    void receive(int64_t socket, std::string_view text, int64_t now_ms);
    // The socket is gone: it leaves every topic.
    void disconnect(int64_t socket);
    // Closes silent sockets and ends memberships whose token expired.
    void sweep(int64_t now_ms);

    size_t sockets() const { return sockets_.size(); }
    size_t members(const std::string& topic) const;

private:
    struct Member {
        std::string sub;
        std::string email;
        Json join_ref;
        Json meta;  // null until tracked
        std::string phx_ref;
        int64_t token_exp = 0;
    };
    struct Socket {
        Peer peer;
        int64_t last_ms = 0;
        int64_t window = -1;
        int in_window = 0;
        int64_t frames = 0;
        bool closing = false;
        std::set<std::string> topics;
    };

    void close_socket(Socket& s, int code);
    void reply(Socket& s, const Frame& f, bool ok, const Json& response);
    void join(int64_t id, Socket& s, const Frame& f, int64_t now_ms);
    // "" when tracked, else the reason it was refused.
    std::string track(const std::string& topic, int64_t id, Member& m, const Json& meta);
    void broadcast(const std::string& topic, int64_t from, const Member& m, const Json& inner);
    // Removes a membership and tells the others; `close_frame` also sends the leaver a phx_close.
    void leave(const std::string& topic, int64_t id, bool close_frame);
    void send_diff(const std::string& topic, const Json& joins, const Json& leaves);

    HubOptions options_;
    int64_t next_id_ = 1;
    int64_t next_phx_ref_ = 1;
    std::map<int64_t, Socket> sockets_;
    std::map<std::string, std::map<int64_t, Member>> topics_;
    std::map<std::string, int> join_attempts_;
};

}  // namespace virla::server
