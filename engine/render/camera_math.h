#pragma once
// Perspective projection and the point <-> screen conversions of a camera.
#include <glm/glm.hpp>

#include "engine/render/types.h"

namespace virla {

struct CameraLens {
    float fov_degrees = 70.0f;  // vertical field of view
    float near = 0.05f;
    float far = 400.0f;

    glm::mat4 projection(float aspect) const;
};

// Screen pixel of a world point (origin top left), given the camera's world transform.
glm::vec2 world_to_screen(const CameraLens& lens, const glm::mat4& camera_transform, const glm::vec2& viewport,
                          const glm::vec3& world_point);
// Whether the point lies behind the camera's plane (the camera looks along its -Z).
bool is_behind_camera(const glm::mat4& camera_transform, const glm::vec3& world_point);
// Ray through a screen pixel: origin on the near plane and unit direction.
void screen_ray(const CameraLens& lens, const glm::mat4& camera_transform, const glm::vec2& viewport,
                const glm::vec2& pixel, glm::vec3* origin, glm::vec3* direction);
// The six planes (inward normals, normalized) of the frustum of a view-projection matrix.
void frustum_planes(const glm::mat4& view_projection, glm::vec4* planes);
// Whether a box lies at least partly inside the frustum of those planes.
bool box_in_frustum(const glm::vec4* planes, const Aabb& box);
// The transform of an object at `eye` looking at `target` (its -Z points at the target).
glm::mat4 looking_at(const glm::vec3& eye, const glm::vec3& target, const glm::vec3& up = glm::vec3(0, 1, 0));

}  // namespace virla
