#pragma once
// Polls the network until `done` holds; false when it never did (about 20 s, so a hung test
// ends anyway).
#include <chrono>
#include <thread>

#include "engine/net/net_poll.h"

namespace virla::test_support {

template <class F>
bool pump(F done) {
    for (int i = 0; i < 20000; ++i) {
        poll_network();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace virla::test_support
