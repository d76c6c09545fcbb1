#pragma once
// Small value types shared by the renderer: colours, boxes, instance records.
#include <cstdint>
#include <functional>
#include <string>

#include <glm/glm.hpp>

namespace virla {

// RGBA as shown on screen (sRGB), components usually 0..1.
using Color = glm::vec4;

inline Color rgb(float r, float g, float b, float a = 1.0f) { return Color(r, g, b, a); }
// Moves the colour toward white by `amount` (0..1), keeping alpha.
Color color_lightened(const Color& c, float amount);
// Moves the colour toward black by `amount` (0..1), keeping alpha.
Color color_darkened(const Color& c, float amount);
Color color_lerp(const Color& a, const Color& b, float t);
// The display (sRGB) colour's rgb in linear light, where light adds up; alpha dropped.
glm::vec3 srgb_to_linear(const Color& c);
float srgb_to_linear(float c);
float linear_to_srgb(float c);

struct Aabb {
    glm::vec3 position{0.0f};  // lower corner
    glm::vec3 size{0.0f};

    glm::vec3 end() const { return position + size; }
    glm::vec3 center() const { return position + size * 0.5f; }
    bool empty() const { return size.x <= 0.0f && size.y <= 0.0f && size.z <= 0.0f; }
    Aabb merged(const Aabb& o) const;
    Aabb expanded(const glm::vec3& p) const;
    Aabb grown(float by) const;
    bool intersects(const Aabb& o) const;
    // The box around this box carried by a transform.
    Aabb transformed(const glm::mat4& m) const;
    static Aabb from_points(const glm::vec3* pts, size_t count);
};

// One instance of an instanced draw: what the shaders read per instance.
struct InstanceData {
    glm::mat4 transform{1.0f};
    Color color{1.0f};
    glm::vec4 custom{0.0f};
};

// Ids that stay unique for the whole run, used as cache keys by the backends.
uint64_t next_render_id();

// Where renderer messages go (shader compile errors and the like); stderr by default.
namespace render_log {
using Sink = std::function<void(const std::string&)>;
void set_sink(Sink sink);
void write(const std::string& line);
}  // namespace render_log

}  // namespace virla
