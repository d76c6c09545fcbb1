/*
 * Turns bone transforms into one matrix per bind, blends up to four of them per vertex, and
 * applies the blend to positions and normals or packs the palette into float rows. A vertex's bone
 * indices select palette entries, that is binds, not skeleton bones.
 */
#include "engine/render/skinning.h"

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

#include "engine/render/gl_shaders.h"

namespace virla::skinning {

int gpu_palette_limit() { return gl_shaders::MAX_BONES; }

void build_palette(const std::vector<glm::mat4>& bone_globals, const std::vector<int>& bind_bones,
                   const std::vector<glm::mat4>& bind_poses, const glm::mat4& mesh_inverse,
                   std::vector<glm::mat4>* out) {
    // Binds without a partner in the other list are left out, so the palette has the shorter
    // length.
    const size_t n = std::min(bind_bones.size(), bind_poses.size());
    out->resize(n);
    for (size_t i = 0; i < n; ++i) {
        int b = bind_bones[i];
        if (b < 0 || static_cast<size_t>(b) >= bone_globals.size())
            (*out)[i] = glm::mat4(1.0f);
        else
            multiply(multiply(mesh_inverse, bone_globals[b]), bind_poses[i], &(*out)[i]);
    }
}

glm::mat4 vertex_matrix(const std::vector<glm::mat4>& palette, const glm::u16vec4& bones, const glm::vec4& weights) {
    glm::mat4 m(0.0f);
    float total = 0.0f;
    for (int k = 0; k < 4; ++k) {
        float w = weights[k];
        // An unused slot is skipped before its index is looked at, so that index may hold
        // anything.
        if (w == 0.0f) continue;
        size_t b = bones[k];
        m += (b < palette.size() ? palette[b] : glm::mat4(1.0f)) * w;
        total += w;
    }
    // Weights are not normalised: a total of 0.5 gives a half-sized matrix. Only a total of zero
    // falls back to identity, which keeps the vertex from collapsing to the origin.
    return total == 0.0f ? glm::mat4(1.0f) : m;
}

void skin_vertices(const Surface& s, const std::vector<glm::mat4>& palette, std::vector<glm::vec3>* positions,
                   std::vector<glm::vec3>* normals) {
    const size_t n = s.positions.size();
    *positions = s.positions;
    if (normals) *normals = s.normals;
    // Both outputs already hold the undeformed arrays here, so a surface with missing or
    // mismatched skin data comes back as it was.
    if (s.bones.size() != n || s.weights.size() != n) return;
    for (size_t i = 0; i < n; ++i) {
        glm::mat4 m = vertex_matrix(palette, s.bones[i], s.weights[i]);
        (*positions)[i] = glm::vec3(m * glm::vec4(s.positions[i], 1.0f));
        if (normals && i < s.normals.size()) {
            // The 3x3 part leaves translation out of the normal, and dividing by the length
            // removes scale. A zero-length result keeps the undeformed normal.
            glm::vec3 nn = glm::mat3(m) * s.normals[i];
            float len = glm::length(nn);
            (*normals)[i] = len > 0.0f ? nn / len : s.normals[i];
        }
    }
}

std::vector<float> pack_palette_rows(const std::vector<glm::mat4>& palette) {
    std::vector<float> out;
    pack_palette_rows(palette, &out);
    return out;
}

void pack_palette_rows(const std::vector<glm::mat4>& palette, std::vector<float>* out) {
    out->resize(palette.size() * 12);
    float* o = out->data();
    // glm indexes by column first, so this writes rows: 12 floats a bone, with the translation in
    // the fourth float of each row. The omitted last row is 0 0 0 1 for an affine matrix.
    for (const glm::mat4& m : palette)
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col) *o++ = m[col][row];
}

Surface skinned_copy(const Surface& surface, const std::vector<glm::mat4>& palette) {
    Surface out = surface;
    skin_vertices(surface, palette, &out.positions, &out.normals);
    out.bones.clear();
    out.weights.clear();
    return out;
}

}  // namespace virla::skinning
