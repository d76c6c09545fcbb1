#pragma once
// PNG files from RGBA rows (top row first).
#include <cstdint>
#include <string>
#include <vector>

namespace virla {

// Writes the image; "" on success, else the reason.
std::string write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
// The same image as PNG bytes; empty for an empty or incomplete image.
std::vector<uint8_t> encode_png(int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace virla
