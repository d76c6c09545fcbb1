// A dark outline drawn as a second pass: the surface pushed out along its normals, only its
// back faces kept, so a thin rim shows around the silhouette.
#render two_sided unshaded shadows_off
uniform vec4 color = vec4(0.12, 0.08, 0.1, 1.0);
uniform float width = 0.012;

#vertex
void vertex_main(inout vec3 position, inout vec3 normal) {
    position += normalize(normal) * width;
}

#fragment
void fragment_main(inout SurfaceOut s) {
    if (gl_FrontFacing) discard;
    s.albedo = color.rgb;
}
