/*
 * Collects patches into one surface and turns that surface into a mesh with eye data. Every shape
 * goes through add(), which ties a patch to a colour function, a glow value and a skinning
 * function; rigid shapes put full weight on one bone, while bent ones spread it over segments.
 * Eyes also record a point and a radius beside the surface. Shapes and eyes must therefore be
 * added before finish(), which moves the surface out and starts an empty one.
 */
#include "art/mobs/creature_body.h"

#include <algorithm>
#include <cmath>

namespace virla::art {

Color shade(const Color& c, float k) { return Color(c.r * k, c.g * k, c.b * k, c.a); }

Paint flat(const Color& c) {
    return [c](const glm::vec3&) { return c; };
}

Paint belly(const Color& top, const Color& under, float split, float soft) {
    return [=](const glm::vec3& p) { return glm::mix(under, top, smooth01((p.y - split) / soft * 0.5f + 0.5f)); };
}

Paint tipped(const Color& base, const Color& tip, const glm::vec3& origin, const glm::vec3& dir, float from, float soft) {
    const glm::vec3 d = glm::normalize(dir);
    return [=](const glm::vec3& p) {
        return glm::mix(base, tip, smooth01((glm::dot(p - origin, d) - from) / soft * 0.5f + 0.5f));
    };
}

Paint banded(const Color& a, const Color& b, const glm::vec3& dir, float period, float share) {
    const glm::vec3 d = glm::normalize(dir);
    return [=](const glm::vec3& p) {
        // Taking off the floor keeps the phase in 0..1 below zero too: -0.03 over a period of 0.1
        // gives -0.3, then 0.7, which is `b` at a share of 0.5.
        float x = glm::dot(p, d) / period;
        x -= std::floor(x);
        return x < share ? a : b;
    };
}

void CreatureBody::add(const PatchFn& shape, const Paint& paint, int cols, int rows, float glow,
                       std::function<void(const glm::vec3&, glm::u16vec4*, glm::vec4*)> skin) {
    PatchStyle st;
    st.cols = cols;
    st.rows = rows;
    st.color = [&paint](float, float, const glm::vec3& p) { return paint(p); };
    // The glow travels in u, so it is constant over the shape: 0 for ordinary shapes, the EyeGlow
    // value for an eyeball.
    st.uv = [glow](float, float s, const glm::vec3&) { return glm::vec2(glow, s); };
    st.skin = [skin](const glm::vec3& p, float, float, glm::u16vec4* b, glm::vec4* w) { skin(p, b, w); };
    add_patch(&surface_, shape, st);
}

void CreatureBody::rigid(const std::string& bone, const PatchFn& shape, const Paint& paint, int cols, int rows) {
    // A negative index is raised to bone 0 before the cast, since -1 would otherwise wrap to
    // 65535.
    const uint16_t b = static_cast<uint16_t>(std::max(0, rig_.index(bone)));
    add(shape, paint, cols, rows, 0.0f, [b](const glm::vec3&, glm::u16vec4* bones, glm::vec4* w) {
        *bones = glm::u16vec4(b, 0, 0, 0);
        *w = glm::vec4(1, 0, 0, 0);
    });
}

BoneSegment CreatureBody::segment(const std::string& bone, const glm::vec3& a, const glm::vec3& b) const {
    return {std::max(0, rig_.index(bone)), a, b};
}

void CreatureBody::chain(const std::vector<std::string>& bones, const glm::vec3& end, const PatchFn& shape,
                         const Paint& paint, int cols, int rows) {
    std::vector<BoneSegment> segs;
    for (size_t i = 0; i < bones.size(); ++i) {
        glm::vec3 a = rig_.at(bones[i]);
        // Bones A, B, C give the segments A to B, B to C and C to `end`, so `end` sets how far the
        // last bone's segment reaches.
        glm::vec3 b = i + 1 < bones.size() ? rig_.at(bones[i + 1]) : end;
        segs.push_back(segment(bones[i], a, b));
    }
    bend(segs, shape, paint, cols, rows);
}

void CreatureBody::bend(const std::vector<BoneSegment>& segments, const PatchFn& shape, const Paint& paint, int cols,
                        int rows) {
    add(shape, paint, cols, rows, 0.0f,
        [segments](const glm::vec3& p, glm::u16vec4* b, glm::vec4* w) { segment_weights(p, segments, b, w); });
}

void CreatureBody::eye(const std::string& bone, const glm::vec3& at, float radius, const glm::vec3& facing,
                       const Color& iris, EyeGlow glow) {
    const uint16_t b = static_cast<uint16_t>(std::max(0, rig_.index(bone)));
    auto rigid = [b](const glm::vec3&, glm::u16vec4* bones, glm::vec4* w) {
        *bones = glm::u16vec4(b, 0, 0, 0);
        *w = glm::vec4(1, 0, 0, 0);
    };
    const glm::vec3 f = glm::normalize(facing);
    const glm::quat turn = shortest_arc(glm::vec3(0, 0, 1), f);
    add(ellipsoid(at, glm::vec3(radius, radius * 1.1f, radius * 0.7f), turn), flat(iris), 16, 10,
        static_cast<float>(glow), rigid);
    // The highlight sits up and out on the eye's front.
    const glm::vec3 up = glm::normalize(glm::vec3(0, 1, 0) - f * f.y);
    const glm::vec3 hl = at + f * radius * 0.62f + up * radius * 0.42f;
    add(ellipsoid(hl, glm::vec3(radius * 0.3f, radius * 0.3f, radius * 0.15f), turn), flat(Color(1.0f)), 8, 5, 0.0f,
        rigid);
    // The recorded point lies 0.4 radius in front of the ball's centre, and one size, the largest
    // radius, stands for all the eyes.
    eye_points_.push_back(at + f * radius * 0.4f);
    eye_radius_ = std::max(eye_radius_, radius);
}

void CreatureBody::eyes(const std::string& bone, const glm::vec3& left_at, float radius, const glm::vec3& left_facing,
                        const Color& iris, EyeGlow glow) {
    for (float side : {1.0f, -1.0f})
        eye(bone, glm::vec3(left_at.x * side, left_at.y, left_at.z), radius,
            glm::vec3(left_facing.x * side, left_facing.y, left_facing.z), iris, glow);
}

MeshAsset CreatureBody::finish(const std::string& name, MaterialPtr material, const std::string& eye_bone) {
    surface_.name = name;
    surface_.material = std::move(material);
    MeshAsset out;
    out.mesh = Mesh::from_surface(std::move(surface_));
    Json eyes = Json::array();
    for (const auto& p : eye_points_) eyes.push_back(Json::array({p.x, p.y, p.z}));
    out.meta = Json::object();
    // A body without eyes gets an empty meta object, so readers must expect the three keys to be
    // absent.
    if (!eye_points_.empty()) {
        out.meta["eyes"] = eyes;
        out.meta["eye_bone"] = eye_bone;
        out.meta["eye_size"] = eye_radius_;
    }
    surface_ = Surface{};
    eye_points_.clear();
    return out;
}

}  // namespace virla::art
