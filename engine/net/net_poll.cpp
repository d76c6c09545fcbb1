#include "engine/net/net_poll.h"

#include <algorithm>
#include <vector>

namespace virla {

namespace {
std::vector<PolledClient*>& clients() {
    static std::vector<PolledClient*> list;
    return list;
}
}  // namespace

PolledClient::PolledClient() { clients().push_back(this); }

PolledClient::~PolledClient() {
    auto& list = clients();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void poll_network() {
    // A callback may destroy clients (its own included) or make new ones: poll a copy,
    // skipping those gone meanwhile.
    const std::vector<PolledClient*> snapshot = clients();
    for (PolledClient* c : snapshot) {
        const auto& now = clients();
        if (std::find(now.begin(), now.end(), c) != now.end()) c->poll();
    }
}

}  // namespace virla
