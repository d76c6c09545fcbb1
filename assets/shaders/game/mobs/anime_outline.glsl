// An ink outline for mob portraits, drawn as a second pass: the surface pushed out along its
// normals by `width` metres and only its back faces kept, so a clean rim of `color` shows
// round the silhouette (darker and wider than the mobs' own outline).
#render two_sided unshaded shadows_off
uniform vec4 color = vec4(0.07, 0.05, 0.08, 1.0);
uniform float width = 0.02;

#vertex
void vertex_main(inout vec3 position, inout vec3 normal) {
    position += normalize(normal) * width;
}

#fragment
void fragment_main(inout SurfaceOut s) {
    if (gl_FrontFacing) discard;
    s.albedo = color.rgb;
}
