#pragma once
// Pictures of the 3D view alone, the way a camera in the game takes them: every visible 2D
// layer is hidden, two frames are drawn, the window's picture is taken and the layers that
// still exist come back. The picture is kept in memory and can become a texture or PNG bytes.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

namespace virla {

class Texture;

struct ViewPicture {
    glm::ivec2 size{0, 0};
    std::vector<uint8_t> rgba;  // rows top first, 4 bytes a pixel

    bool empty() const { return size.x <= 0 || size.y <= 0 || rgba.size() < static_cast<size_t>(size.x) * size.y * 4; }
    // A texture holding the picture (null when empty).
    std::shared_ptr<Texture> texture() const;
    // The picture as PNG bytes (empty when empty).
    std::vector<uint8_t> png() const;
};

class ViewCapture {
public:
    using Done = std::function<void(const ViewPicture&)>;
    // Takes a picture of the running program's view; `done` is called on the main thread once
    // it is taken (with an empty picture when nothing is drawn, as in a headless run). False,
    // and `done` never called, when no loop runs.
    static bool request(Done done);
};

}  // namespace virla
