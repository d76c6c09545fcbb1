// Linear blend skinning from the bone palette that the animation side writes for
// each skinned mesh: palette[i] = mesh_inverse * bone_global_pose * bind_pose of
// bind i, so a vertex bound in the mesh's own space lands in that space posed.
//
// The palette reaches the shader one of two ways:
// - SKINNED: the renderer's uniform array `u_bones[MAX_BONES]` (the built-in
//   vertex stage already applies it before vertex_main);
// - SKIN_PALETTE_TEXTURE: an RGBA32F texture `u_bone_rows`, one row of three
//   texels per bone holding the matrix's first three rows (affine transforms need
//   no fourth), as skinning::pack_palette_rows writes it. It lifts the uniform
//   limit (GLSL ES 3.00 only guarantees 256 vertex uniform vectors); this
//   material's vertex_main then skins the vertex itself.
// Weights are normalised; a vertex without weight is left as it is.
uniform vec4 color = vec4(1.0);

#vertex
#ifdef SKIN_PALETTE_TEXTURE
uniform highp sampler2D u_bone_rows;

mat4 skin_bone(int i) {
    vec4 r0 = texelFetch(u_bone_rows, ivec2(0, i), 0);
    vec4 r1 = texelFetch(u_bone_rows, ivec2(1, i), 0);
    vec4 r2 = texelFetch(u_bone_rows, ivec2(2, i), 0);
    // Rows back into the column-major matrix.
    return mat4(vec4(r0.x, r1.x, r2.x, 0.0), vec4(r0.y, r1.y, r2.y, 0.0), vec4(r0.z, r1.z, r2.z, 0.0),
                vec4(r0.w, r1.w, r2.w, 1.0));
}
#elif defined(SKINNED)
mat4 skin_bone(int i) { return u_bones[i]; }
#else
mat4 skin_bone(int i) { return mat4(1.0); }
#endif

mat4 skin_matrix(vec4 bones, vec4 weights) {
    float total = weights.x + weights.y + weights.z + weights.w;
    if (total <= 0.0) return mat4(1.0);
    vec4 w = weights / total;
    return skin_bone(int(bones.x)) * w.x + skin_bone(int(bones.y)) * w.y + skin_bone(int(bones.z)) * w.z +
           skin_bone(int(bones.w)) * w.w;
}

void skin_vertex(inout vec3 position, inout vec3 normal, vec4 bones, vec4 weights) {
    mat4 m = skin_matrix(bones, weights);
    position = (m * vec4(position, 1.0)).xyz;
    normal = normalize(mat3(m) * normal);
}

void vertex_main(inout vec3 position, inout vec3 normal) {
#ifdef SKIN_PALETTE_TEXTURE
    skin_vertex(position, normal, a_bones, a_weights);
#endif
}

#fragment
void fragment_main(inout SurfaceOut s) {
    s.albedo = color.rgb * v_color.rgb;
}
