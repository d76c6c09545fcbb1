#pragma once
// Realtime channel frames as JSON objects: {"topic", "event", "payload", "ref", "join_ref"}.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/util/json.h"

namespace virla::server {

struct FrameLimits {
    size_t max_bytes = 256 * 1024;  // a hello carries a whole character
    int max_depth = 32;
};

struct Frame {
    std::string topic;
    std::string event;
    Json payload = Json::object();
    Json ref;       // text or null
    Json join_ref;  // text or null
};

struct FrameResult {
    bool ok = false;
    std::string error;
    Frame frame;
};

// Reads one frame; refuses what is too big, too deep, not JSON or not frame-shaped.
FrameResult read_frame(std::string_view text, const FrameLimits& limits);

std::string write_frame(std::string_view topic, std::string_view event, const Json& payload, const Json& ref,
                        const Json& join_ref);

}  // namespace virla::server
