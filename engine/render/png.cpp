/*
 * Encodes tightly packed 8-bit RGBA rows as PNG through stb_image_write, either straight to disk
 * or into a byte vector. Both routes apply the same size test before the library reads the buffer;
 * a failure comes back as a message from one and as an empty vector from the other.
 */
#include "engine/render/png.h"

#include <filesystem>

// The implementation stays private to this file so it never clashes with another copy.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace virla {

std::string write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    // The cast comes first so the product is worked out in size_t: 30000 x 30000 x 4 is
    // 3,600,000,000, more than a 32-bit int holds. A longer buffer is accepted and its tail
    // ignored.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4)
        return "imagen vacía o incompleta";
    std::error_code ec;
    std::filesystem::path p(path);
    // With an error code the call reports trouble without throwing; a folder that could not be
    // made then shows up as a failed write below.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) return "no se pudo escribir " + path;
    return "";
}

std::vector<uint8_t> encode_png(int width, int height, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) return out;
    // Captures nothing, so it converts to the plain function pointer stb expects; the vector
    // travels as the context. It appends, since the encoder may deliver the bytes in several
    // pieces.
    auto append = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(context);
        const auto* from = static_cast<const uint8_t*>(data);
        bytes->insert(bytes->end(), from, from + size);
    };
    if (!stbi_write_png_to_func(append, &out, width, height, 4, rgba.data(), width * 4)) out.clear();
    return out;
}

}  // namespace virla
