// The garland of bulbs strung from a boat's mast: each bulb's own colour, twinkling out of
// step with its neighbours by its place in the string.
#render unshaded shadows_off

#vertex
out float v_twinkle;
void vertex_main(inout vec3 position, inout vec3 normal) {
    v_twinkle = 0.65 + 0.35 * sin(3.0 * u_time + 1.7 * float(gl_InstanceID));
}

#fragment
in float v_twinkle;
void fragment_main(inout SurfaceOut s) {
    s.albedo = v_color.rgb * v_twinkle;
    s.alpha = 1.0;
}
