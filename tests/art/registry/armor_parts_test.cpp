// Armour part meshes: tubes that a limb goes through are closed at their ends, so no part
// looks hollow from any side.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "art/gear/gear_meshes.h"
#include "art/kitten/kitten_rig.h"
#include "engine/render/mesh.h"

namespace virla::art {
namespace {

// Distance along the ray to the nearest triangle of the mesh, or infinity.
float hit(const Mesh& mesh, const glm::vec3& from, const glm::vec3& dir) {
    float best = std::numeric_limits<float>::infinity();
    for (int si = 0; si < mesh.surface_count(); ++si) {
        const Surface& s = mesh.surface(si);
        for (size_t t = 0; t + 2 < s.indices.size(); t += 3) {
            const glm::vec3 a = s.positions[s.indices[t]], b = s.positions[s.indices[t + 1]], c = s.positions[s.indices[t + 2]];
            const glm::vec3 e1 = b - a, e2 = c - a, p = glm::cross(dir, e2);
            const float det = glm::dot(e1, p);
            if (std::abs(det) < 1e-12f) continue;
            const glm::vec3 q = from - a;
            const float u = glm::dot(q, p) / det;
            if (u < 0.0f || u > 1.0f) continue;
            const glm::vec3 r = glm::cross(q, e1);
            const float v = glm::dot(dir, r) / det;
            if (v < 0.0f || u + v > 1.0f) continue;
            const float d = glm::dot(e2, r) / det;
            if (d > 0.0f) best = std::min(best, d);
        }
    }
    return best;
}

TEST(ArmorParts, TubesAreClosedAtTheirEnds) {
    const glm::vec3 up(0, 1, 0);
    const MeshAsset bracer = GearMeshes::piece("bracer");
    ASSERT_NE(bracer.mesh, nullptr);
    // The forearm's axis, along which the bracer and the glove's cuff run.
    const glm::vec3 axis =
        glm::normalize(KittenRig::bone("LeftHand").global_position - KittenRig::bone("LeftLowerArm").global_position);
    const struct {
        const char* name;
        glm::vec3 inside;
        glm::vec3 out;
    } openings[] = {
        {"boot", {0.0f, 0.04f, 0.0f}, up},
        {"sabaton", {0.0f, 0.035f, 0.0f}, up},
        {"greave", {0.0f, 0.0f, 0.0f}, up},
        {"greave", {0.0f, 0.0f, 0.0f}, -up},
        {"thigh_wrap", {0.0f, 0.0f, 0.0f}, up},
        {"thigh_wrap", {0.0f, 0.0f, 0.0f}, -up},
    };
    for (const auto& o : openings) {
        SCOPED_TRACE(o.name);
        const MeshAsset part = GearMeshes::piece(o.name);
        ASSERT_NE(part.mesh, nullptr);
        EXPECT_LT(hit(*part.mesh, o.inside, o.out), 0.2f);
    }
    for (const char* name : {"bracer", "glove", "gauntlet"}) {
        SCOPED_TRACE(name);
        const MeshAsset part = GearMeshes::piece(name);
        ASSERT_NE(part.mesh, nullptr);
        // Along the forearm both ways from inside each end, the part is closed.
        for (float k : {-1.0f, 1.0f}) EXPECT_LT(hit(*part.mesh, axis * (0.036f * k), axis * k), 0.2f) << k;
    }
}

}  // namespace
}  // namespace virla::art
