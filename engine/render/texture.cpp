/*
 * Keeps texture contents on the CPU, either as 8-bit RGBA bytes or as a table of floats, each with
 * its own accessors. Both are row-major with four channels per texel, and coordinates outside the
 * image are ignored on write and read back as zero. A write that is accepted raises version_, so a
 * holder of a copy can compare numbers to see that it is stale. A destroyed texture leaves its id
 * in a shared list, which take_released drains.
 */
#include "engine/render/texture.h"

#include <algorithm>
#include <cmath>

namespace virla {

namespace {
// Never destroyed, so that one freed during static teardown (a class-wide cache) still
// has somewhere to write.
std::vector<uint64_t>& released() {
    static auto* r = new std::vector<uint64_t>();
    return *r;
}
// Clamping comes first because a value outside 0..255 would wrap in the cast. 0.5 gives 127.5,
// which lround takes to 128.
uint8_t to_byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

Texture::Texture() : id_(next_render_id()) {}
Texture::~Texture() { released().push_back(id_); }

std::vector<uint64_t> Texture::take_released() {
    std::vector<uint64_t> out;
    // The swap leaves the shared list empty, so an id is handed out once and a second consumer
    // would not see it.
    out.swap(released());
    return out;
}

std::shared_ptr<Texture> Texture::create(int width, int height, Color fill) {
    auto t = std::make_shared<Texture>();
    t->resize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) t->set_pixel(x, y, fill);
    return t;
}

std::shared_ptr<Texture> Texture::generate(int width, int height, const PixelFn& fn) {
    auto t = std::make_shared<Texture>();
    t->resize(width, height);
    // The half-pixel offset samples centres: with width 4, u runs 0.125, 0.375, 0.625, 0.875 and
    // never reaches 0 or 1.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            t->set_pixel(x, y, fn((x + 0.5f) / static_cast<float>(width), (y + 0.5f) / static_cast<float>(height)));
    return t;
}

std::shared_ptr<Texture> Texture::create_half_float(int width, int height, glm::vec4 fill) {
    auto t = std::make_shared<Texture>();
    t->width_ = std::max(0, width);
    t->height_ = std::max(0, height);
    t->half_float_ = true;
    t->filter = false;
    t->values_.resize(static_cast<size_t>(t->width_) * t->height_ * 4);
    for (size_t i = 0; i < t->values_.size(); i += 4) {
        t->values_[i] = fill.r;
        t->values_[i + 1] = fill.g;
        t->values_[i + 2] = fill.b;
        t->values_[i + 3] = fill.a;
    }
    return t;
}

void Texture::set_value(int x, int y, glm::vec4 v) {
    if (!half_float_ || x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // Widening y first keeps the product out of int range limits. With width 4, texel (1, 2)
    // starts at (2 * 4 + 1) * 4 = 36.
    size_t i = (static_cast<size_t>(y) * width_ + x) * 4;
    for (int c = 0; c < 4; ++c) values_[i + c] = v[c];
    ++version_;
}

glm::vec4 Texture::value(int x, int y) const {
    if (!half_float_ || x < 0 || y < 0 || x >= width_ || y >= height_) return glm::vec4(0.0f);
    size_t i = (static_cast<size_t>(y) * width_ + x) * 4;
    return glm::vec4(values_[i], values_[i + 1], values_[i + 2], values_[i + 3]);
}

void Texture::resize(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    // Old contents are not carried over: even a resize to the same size clears the image to
    // transparent black.
    pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
    ++version_;
}

void Texture::set_pixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    size_t i = (static_cast<size_t>(y) * width_ + x) * 4;
    pixels_[i] = to_byte(c.r);
    pixels_[i + 1] = to_byte(c.g);
    pixels_[i + 2] = to_byte(c.b);
    pixels_[i + 3] = to_byte(c.a);
    ++version_;
}

Color Texture::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color(0.0f);
    size_t i = (static_cast<size_t>(y) * width_ + x) * 4;
    return Color(pixels_[i] / 255.0f, pixels_[i + 1] / 255.0f, pixels_[i + 2] / 255.0f, pixels_[i + 3] / 255.0f);
}

void Texture::set_pixels(std::vector<uint8_t> rgba) {
    // A buffer of the wrong size is dropped silently, leaving both the pixels and the version as
    // they were.
    if (rgba.size() != static_cast<size_t>(width_) * height_ * 4) return;
    pixels_ = std::move(rgba);
    ++version_;
}

}  // namespace virla
