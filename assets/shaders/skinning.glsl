// Linear blend skinning from the bone palette that the animation side writes for
// each skinned mesh: palette[i] = mesh_inverse * bone_global_pose * bind_pose of
// bind i, so a vertex bound in the mesh's own space lands in that space posed.
//
// The renderer's built-in vertex stage skins every SKINNED draw before vertex_main,
// reading the palette one of two ways through `skin_bone(i)`:
// - the uniform array `u_bones[MAX_BONES]`, while the palette fits the driver's
//   uniform budget;
// - SKIN_PALETTE_TEXTURE: an RGBA32F texture `u_bone_rows`, one row of three
//   texels per bone holding the matrix's first three rows (affine transforms need
//   no fourth), as skinning::pack_palette_rows writes it. It lifts the uniform
//   limit (GLSL ES 3.00 only guarantees 256 vertex uniform vectors).
// Bones past the palette count as identity. The helpers below blend with normalised
// weights, for a vertex stage that skins extra points of its own.
uniform vec4 color = vec4(1.0);

#vertex
#ifndef SKINNED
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

// The built-in stage has skinned the vertex already.
void vertex_main(inout vec3 position, inout vec3 normal) {}

#fragment
void fragment_main(inout SurfaceOut s) {
    s.albedo = color.rgb * v_color.rgb;
}
