// Realtime frames: read, write again, read back the same.
#include <cstdint>
#include <string_view>

#include "server/frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace virla::server;
    FrameLimits limits;
    FrameResult r = read_frame(std::string_view(reinterpret_cast<const char*>(data), size), limits);
    if (!r.ok) return 0;
    const Frame& f = r.frame;
    std::string text = write_frame(f.topic, f.event, f.payload, f.ref, f.join_ref);
    // Writing adds the missing keys: a little more room for the read back.
    FrameResult again = read_frame(text, FrameLimits{limits.max_bytes + 1024, limits.max_depth});
    if (!again.ok || again.frame.topic != f.topic || again.frame.event != f.event || again.frame.ref != f.ref ||
        again.frame.join_ref != f.join_ref)
        __builtin_trap();
    return 0;
}
