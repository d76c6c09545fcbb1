#pragma once
// The OpenGL 3.3 core backend (through libepoxy). Needs a current GL context.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/renderer.h"

namespace virla {

class GlBackend : public RenderBackend {
public:
    GlBackend();
    ~GlBackend() override;
    const char* name() const override { return "gl"; }
    std::string draw(const FrameData& frame, const RenderTargetDesc& target) override;
    void present(glm::ivec2 window_size) override;
    bool read_pixels(uint64_t target_id, std::vector<uint8_t>* rgba, glm::ivec2* size) override;
    int program_count() const override;
    // A view's colour target keeps GL's row order (bottom row first): flip v to draw it upright.
    // The name stays valid until the view's texture is freed or the view changes size.
    uint32_t gl_texture_of(const Texture& texture) override;

    int shadow_map_size = 2048;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace virla
