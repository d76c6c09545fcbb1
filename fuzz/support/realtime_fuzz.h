#pragma once
// Shared steps of the realtime readers' fuzz targets: the input read as an event payload
// (the way a frame brings it), and the checks every accepted value must pass.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/net/realtime_readers.h"
#include "core/rules/character_state.h"
#include "core/util/json.h"
#include "fuzz/support/fuzz_support.h"

namespace virla::fuzz {

// The payload of a frame made of the input: what reaches an event reader.
inline std::optional<Json> realtime_payload(const uint8_t* data, size_t size) {
    auto frame = RealtimeReader::frame(as_text(data, size));
    if (!frame) return std::nullopt;
    return frame->payload;
}

// A shown name is valid UTF-8, within the name limit and free of control characters.
inline void check_name(const std::string& name) {
    if (!utf8_valid(name) || utf8_code_points(name) > CharacterState::NAME_LIMIT) __builtin_trap();
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) __builtin_trap();
}

}  // namespace virla::fuzz
