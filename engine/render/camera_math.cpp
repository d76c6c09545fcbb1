/*
 * Maps between world space and screen pixels for a perspective camera, and tests boxes against its
 * view volume. Cameras are given by their world transform, which is inverted here to get the view
 * matrix; looking_at() builds such a transform. For culling, frustum_planes() runs once per
 * view-projection matrix and box_in_frustum() then tests each box against its six planes.
 */
#include "engine/render/camera_math.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace virla {

glm::mat4 CameraLens::projection(float aspect) const {
    return glm::perspective(glm::radians(fov_degrees), aspect > 0.0f ? aspect : 1.0f, near, far);
}

glm::vec2 world_to_screen(const CameraLens& lens, const glm::mat4& camera_transform, const glm::vec2& viewport,
                          const glm::vec3& p) {
    glm::mat4 vp = lens.projection(viewport.x / std::max(viewport.y, 1.0f)) * glm::inverse(camera_transform);
    glm::vec4 clip = vp * glm::vec4(p, 1.0f);
    // Keeps the division finite for points on the camera's plane. Points behind it have a negative
    // w and still give a pixel, mirrored, so is_behind_camera() has to tell them apart.
    float w = std::abs(clip.w) < 1e-6f ? 1e-6f : clip.w;
    glm::vec2 ndc(clip.x / w, clip.y / w);
    // NDC y points up and pixel y down, hence the minus: in 800x600, NDC (0.5, 0.5) is pixel (600,
    // 150).
    return glm::vec2((ndc.x * 0.5f + 0.5f) * viewport.x, (0.5f - ndc.y * 0.5f) * viewport.y);
}

bool is_behind_camera(const glm::mat4& camera_transform, const glm::vec3& p) {
    glm::vec3 eye(camera_transform[3]);
    glm::vec3 forward = -glm::normalize(glm::vec3(camera_transform[2]));
    return glm::dot(p - eye, forward) < 0.0f;
}

void screen_ray(const CameraLens& lens, const glm::mat4& camera_transform, const glm::vec2& viewport,
                const glm::vec2& pixel, glm::vec3* origin, glm::vec3* direction) {
    glm::mat4 inv = glm::inverse(lens.projection(viewport.x / std::max(viewport.y, 1.0f)) *
                                 glm::inverse(camera_transform));
    glm::vec2 ndc(pixel.x / viewport.x * 2.0f - 1.0f, 1.0f - pixel.y / viewport.y * 2.0f);
    // The pixel is unprojected at both depth ends, -1 for near and 1 for far, and the ray runs
    // from one to the other.
    glm::vec4 a = inv * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 b = inv * glm::vec4(ndc, 1.0f, 1.0f);
    glm::vec3 pa = glm::vec3(a) / a.w, pb = glm::vec3(b) / b.w;
    if (origin) *origin = pa;
    if (direction) *direction = glm::normalize(pb - pa);
}

glm::mat4 looking_at(const glm::vec3& eye, const glm::vec3& target, const glm::vec3& up) {
    glm::vec3 f = target - eye;
    if (glm::length(f) < 1e-6f) return glm::translate(glm::mat4(1.0f), eye);
    f = glm::normalize(f);
    // Looking nearly along `up` leaves no sideways direction to build from, so Z stands in; with
    // the default up this happens when looking straight up or down.
    glm::vec3 u = std::abs(glm::dot(f, glm::normalize(up))) > 0.999f ? glm::vec3(0, 0, 1) : up;
    return glm::inverse(glm::lookAt(eye, target, u));
}

void frustum_planes(const glm::mat4& m, glm::vec4* p) {
    // GLM stores columns, so transposing makes t[i] the matrix's row i. Each plane is one clip
    // test: x >= -w becomes row 3 + row 0. The order is left, right, bottom, top, near, far.
    glm::mat4 t = glm::transpose(m);
    p[0] = t[3] + t[0];
    p[1] = t[3] - t[0];
    p[2] = t[3] + t[1];
    p[3] = t[3] - t[1];
    p[4] = t[3] + t[2];
    p[5] = t[3] - t[2];
    for (int i = 0; i < 6; ++i) p[i] /= glm::length(glm::vec3(p[i]));
}

bool box_in_frustum(const glm::vec4* planes, const Aabb& b) {
    glm::vec3 lo = b.position, hi = b.end();
    for (int i = 0; i < 6; ++i) {
        const glm::vec4& p = planes[i];
        // Picks the corner farthest along the plane's inward normal; if even that one is outside,
        // the whole box is. A box just outside a frustum corner can still pass, which costs a draw
        // but never hides anything visible.
        glm::vec3 v(p.x >= 0 ? hi.x : lo.x, p.y >= 0 ? hi.y : lo.y, p.z >= 0 ? hi.z : lo.z);
        if (glm::dot(glm::vec3(p), v) + p.w < 0.0f) return false;
    }
    return true;
}

}  // namespace virla
