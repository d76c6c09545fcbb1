// The channel hub fed frames from three sockets. Each input line is one step: its first byte
// picks the socket and the action, the rest is the frame text, where "$T" stands for a valid
// access token of that socket's account. Everything the hub sends must read as a frame.
#include <cstdint>
#include <string>
#include <vector>

#include "core/util/log.h"
#include "server/jwt.h"
#include "server/realtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace virla::server;
    static const bool quiet = [] {
        virla::log::set_sink([](virla::log::Level, const std::string&) {});
        return true;
    }();
    (void)quiet;
    const std::string secret = "fuzz-secret";
    const int64_t start_ms = 1'900'000'000'000;
    HubOptions opts;
    opts.jwt_secret = secret;
    opts.max_frames_per_second = 50;
    opts.refuse_joins = 1;
    Hub hub(opts);
    int64_t now = start_ms;
    const char* subs[] = {"u1", "u2", "u3"};
    std::vector<int64_t> ids(3, 0);
    std::vector<bool> closed(3, false);
    auto open = [&](int i) {
        closed[i] = false;
        ids[i] = hub.connect({[](std::string text) {
                                  // Presence nests metas deeper and gathers several of them.
                                  if (!read_frame(text, FrameLimits{1 << 24, 64}).ok) __builtin_trap();
                              },
                              [&closed, i](int) { closed[i] = true; }},
                             now);
    };
    for (int i = 0; i < 3; ++i) open(i);

    std::string input(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    while (at < input.size()) {
        size_t nl = input.find('\n', at);
        std::string line = input.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        at = nl == std::string::npos ? input.size() : nl + 1;
        if (line.empty()) continue;
        unsigned char op = static_cast<unsigned char>(line[0]);
        int i = op % 3;
        std::string text = line.substr(1);
        TokenClaims claims{subs[i], "", "authenticated", now / 1000 + 30, now / 1000};
        for (size_t p; (p = text.find("$T")) != std::string::npos;) text.replace(p, 2, sign_token(claims, secret));
        switch ((op / 3) % 4) {
            case 0:
            case 1: hub.receive(ids[i], text, now); break;
            case 2: now += 1000 * (1 + text.size() % 40); hub.sweep(now); break;
            case 3: hub.disconnect(ids[i]); open(i); break;
        }
        // A socket the hub closed goes away, as its connection would.
        for (int k = 0; k < 3; ++k)
            if (closed[k]) {
                hub.disconnect(ids[k]);
                open(k);
            }
    }
    for (int i = 0; i < 3; ++i) hub.disconnect(ids[i]);
    if (hub.sockets() != 0) __builtin_trap();
    return 0;
}
