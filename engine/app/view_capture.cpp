/*
 * Turns a captured picture into a texture or PNG bytes and hands capture requests to the current
 * loop; an empty picture gives null or no bytes.
 */
#include "engine/app/view_capture.h"

#include "engine/app/app_loop.h"
#include "engine/render/png.h"
#include "engine/render/texture.h"

namespace virla {

std::shared_ptr<Texture> ViewPicture::texture() const {
    if (empty()) return nullptr;
    auto tex = Texture::create(size.x, size.y);
    // empty() accepts a buffer longer than the picture, so only size.x * size.y * 4 bytes are
    // copied.
    tex->set_pixels(std::vector<uint8_t>(rgba.begin(), rgba.begin() + static_cast<size_t>(size.x) * size.y * 4));
    return tex;
}

std::vector<uint8_t> ViewPicture::png() const {
    if (empty()) return {};
    return encode_png(size.x, size.y, rgba);
}

bool ViewCapture::request(Done done) {
    AppLoop* loop = AppLoop::current();
    if (!loop || !done) return false;
    loop->capture_view(std::move(done));
    return true;
}

}  // namespace virla
