#pragma once
// Textures: an RGBA8 image on the CPU, a half-float RGBA data table (lamp tables and the like),
// or the colour output of an off-screen view. Row 0 is the top row for all of them.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/render/types.h"

namespace virla {

class Texture {
public:
    Texture();
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // A w x h image, every pixel `fill`.
    static std::shared_ptr<Texture> create(int width, int height, Color fill = Color(0.0f));
    // Grey levels with alpha, built pixel by pixel from a function of the pixel centre in [0, 1]^2.
    using PixelFn = std::function<Color(float u, float v)>;
    static std::shared_ptr<Texture> generate(int width, int height, const PixelFn& fn);
    // A w x h table of RGBA values kept as floats and sampled as half floats (values outside
    // 0..1 survive); `filter` is off by default so texels read back exactly.
    static std::shared_ptr<Texture> create_half_float(int width, int height, glm::vec4 fill = glm::vec4(0.0f));

    int width() const { return width_; }
    int height() const { return height_; }
    // Row-major, top row first, 4 bytes a pixel.
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    void resize(int width, int height);
    void set_pixel(int x, int y, Color c);
    Color pixel(int x, int y) const;
    // Replaces every pixel (size must match width*height*4).
    void set_pixels(std::vector<uint8_t> rgba);
    void mark_changed() { ++version_; }

    bool is_half_float() const { return half_float_; }
    // Half-float tables only: row-major, top row first, 4 floats a texel.
    const std::vector<float>& values() const { return values_; }
    void set_value(int x, int y, glm::vec4 v);
    glm::vec4 value(int x, int y) const;

    bool filter = true;   // bilinear sampling
    bool repeat = false;  // wrap instead of clamp
    bool mipmaps = false;

    uint64_t id() const { return id_; }
    uint64_t version() const { return version_; }

    // Set for the texture of an off-screen view: the backend draws its colour target instead.
    uint64_t render_target_id() const { return render_target_id_; }
    void bind_render_target(uint64_t id) { render_target_id_ = id; }
    // The drawn size of a view's texture (no pixels are kept on the CPU).
    void set_target_size(int width, int height) {
        width_ = width;
        height_ = height;
    }

    // Ids of textures freed since the last call (backends drop their copies).
    static std::vector<uint64_t> take_released();

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
    uint64_t id_;
    uint64_t version_ = 1;
    uint64_t render_target_id_ = 0;
    bool half_float_ = false;
    std::vector<float> values_;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace virla
