// The lighthouse's turning beam: two long cones from the lamp, added to the picture. Bright
// where the cone is seen side-on and near the lamp, fading to nothing at its wide end; faint by
// day, full at night.
#render transparent additive two_sided no_depth_write unshaded no_fog shadows_off
uniform vec3 color = vec3(1.0, 0.9, 0.55);
uniform float beam_length = 26.0;  // the cone's length; its point is at +half, in mesh space
uniform float night_glow;          // global

#vertex
out float v_near;
void vertex_main(inout vec3 position, inout vec3 normal) {
    v_near = clamp(position.y / beam_length + 0.5, 0.0, 1.0);
}

#fragment
in float v_near;
void fragment_main(inout SurfaceOut s) {
    vec3 view = normalize(u_camera_pos - v_world_pos);
    float facing = abs(dot(normalize(v_normal), view));
    float dark = clamp(night_glow, 0.0, 1.0);
    s.albedo = color * 0.4 * facing * v_near * (0.06 + 0.94 * dark);
    s.alpha = 1.0;
}
