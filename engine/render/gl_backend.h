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
    // A view's colour target holds its picture top row first, like an uploaded image.
    // The name stays valid until the view's texture is freed or the view changes size.
    uint32_t gl_texture_of(const Texture& texture) override;
    void begin_gpu_timer() override;
    void end_gpu_timer() override;
    double gpu_ms() const override;
    // The GL name of the colour target of the view texture with this render target id, drawn
    // by any GL backend on the current context; 0 before its first drawing.
    static uint32_t view_texture(uint64_t render_target_id);

    int shadow_map_size = 2048;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace virla
