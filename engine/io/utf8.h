#pragma once
// UTF-8 helpers shared by everything that draws or edits text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace virla {

// Code points of a UTF-8 text; bytes that start no sequence are skipped.
std::vector<std::uint32_t> utf8_decode(std::string_view text);
std::string utf8_encode(std::uint32_t cp);
// Byte offset of the code point `index` (clamped to the end).
std::size_t utf8_offset(std::string_view text, std::size_t index);
std::size_t utf8_length(std::string_view text);

}  // namespace virla
