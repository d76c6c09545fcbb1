#pragma once
// Images from files (PNG through stb_image) into textures.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/render/texture.h"

namespace virla {

// Decodes PNG bytes into an RGBA8 texture; "" on success, else the reason.
std::string decode_image(const uint8_t* data, size_t size, TexturePtr* out);
// Reads and decodes a PNG file.
std::string load_image(const std::string& path, TexturePtr* out);

}  // namespace virla
