#pragma once
// Something the host names to every player of a session by a number (its mobs), so that
// a message about it can say which one it was.
#include <cstdint>

namespace virla {

class NetNamed {
public:
    virtual ~NetNamed() = default;
    // 0 while it has no number yet.
    virtual int64_t net_number() const = 0;
};

}  // namespace virla
