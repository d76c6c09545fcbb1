#pragma once
// Network clients that the frame loop polls: each registers itself while it lives,
// and poll_network() advances all of them once (no thread of our own).
namespace virla {

class PolledClient {
public:
    PolledClient();
    virtual ~PolledClient();
    PolledClient(const PolledClient&) = delete;
    PolledClient& operator=(const PolledClient&) = delete;
    virtual void poll() = 0;
};

// Polls every living client once; clients made or destroyed by the callbacks are handled.
void poll_network();

}  // namespace virla
