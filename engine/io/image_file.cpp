/*
 * Turns PNG bytes into a texture through stb_image, which is compiled in here as static code
 * limited to PNG from memory. load_image fetches the bytes and puts the path before any error from
 * decode_image; out is assigned only after a full decode.
 */
#include "engine/io/image_file.h"

#include <climits>
#include <vector>

#include "engine/io/files.h"

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace virla {

namespace {
// Larger images are refused before decoding (a hostile file could ask for gigabytes).
constexpr int MAX_SIDE = 16384;
}  // namespace

std::string decode_image(const uint8_t* data, size_t size, TexturePtr* out) {
    if (!data || size == 0) return "imagen vacía";
    // stb_image takes its length as an int, so a larger size would not survive the casts below.
    if (size > static_cast<size_t>(INT_MAX)) return "imagen demasiado grande";
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &comp))
        return std::string("imagen no válida: ") + stbi_failure_reason();
    if (w <= 0 || h <= 0 || w > MAX_SIDE || h > MAX_SIDE) return "imagen de tamaño no admitido";
    // The 4 forces RGBA whatever the file holds: a 2x2 image gives 16 bytes, the length copied
    // below.
    unsigned char* px = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &comp, 4);
    if (!px) return std::string("imagen no válida: ") + stbi_failure_reason();
    auto t = std::make_shared<Texture>();
    t->resize(w, h);
    t->set_pixels(std::vector<uint8_t>(px, px + static_cast<size_t>(w) * h * 4));
    stbi_image_free(px);
    *out = std::move(t);
    return "";
}

std::string load_image(const std::string& path, TexturePtr* out) {
    std::string bytes;
    if (!read_text_file(path, &bytes)) return "no se puede abrir " + path;
    std::string err = decode_image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
    return err.empty() ? err : path + ": " + err;
}

}  // namespace virla
