#pragma once
// Skinning math shared by the CPU path (tests, the null renderer, mesh tools)
// and the GPU path: the bone matrix palette and the four-weight blend of a
// surface's vertices.
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/render/mesh.h"

namespace virla::skinning {

// Palette entries the GL shaders' uniform array (u_bones) holds at most; the GL backend
// reads longer palettes (and any that overflow the driver's uniform budget) from a
// palette texture instead.
int gpu_palette_limit();

// a * b with the same sums in the same order as glm's product, written on plain
// floats so that it is inlined and vectorised.
inline void multiply(const glm::mat4& a, const glm::mat4& b, glm::mat4* out) {
    const float* x = &a[0][0];
    const float* y = &b[0][0];
    float r[16];
    for (int c = 0; c < 4; ++c) {
        const float* yc = y + 4 * c;
        for (int i = 0; i < 4; ++i)
            r[4 * c + i] = x[i] * yc[0] + x[4 + i] * yc[1] + x[8 + i] * yc[2] + x[12 + i] * yc[3];
    }
    float* o = &(*out)[0][0];
    for (int k = 0; k < 16; ++k) o[k] = r[k];
}
inline glm::mat4 multiply(const glm::mat4& a, const glm::mat4& b) {
    glm::mat4 m;
    multiply(a, b, &m);
    return m;
}

// One matrix per bind: mesh_inverse * bone_global[bind_bone[i]] * bind_pose[i]
// (identity for a bind whose bone is -1 or out of range). `mesh_inverse` maps the
// skeleton's space into the mesh's own space.
void build_palette(const std::vector<glm::mat4>& bone_globals, const std::vector<int>& bind_bones,
                   const std::vector<glm::mat4>& bind_poses, const glm::mat4& mesh_inverse,
                   std::vector<glm::mat4>* out);

// The blended matrix of one vertex (weights used as given; indices past the palette count as identity).
glm::mat4 vertex_matrix(const std::vector<glm::mat4>& palette, const glm::u16vec4& bones, const glm::vec4& weights);

// Deforms a surface's positions and normals on the CPU. A surface without skin
// arrays is copied unchanged.
void skin_vertices(const Surface& surface, const std::vector<glm::mat4>& palette, std::vector<glm::vec3>* positions,
                   std::vector<glm::vec3>* normals);

// The palette as texture rows for assets/shaders/skinning.glsl (SKIN_PALETTE_TEXTURE):
// one row of three RGBA texels per bone, the matrix's first three rows.
std::vector<float> pack_palette_rows(const std::vector<glm::mat4>& palette);
// The same into `out` (its storage reused).
void pack_palette_rows(const std::vector<glm::mat4>& palette, std::vector<float>* out);

// A copy of the surface with its vertices deformed and the skin arrays dropped.
Surface skinned_copy(const Surface& surface, const std::vector<glm::mat4>& palette);

}  // namespace virla::skinning
