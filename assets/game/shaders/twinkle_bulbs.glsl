// A garland of little bulbs: each its instance colour, twinkling out of step with the others
// (the phase follows the bulb's place in the garland, its instance index).
#render unshaded shadows_off

#vertex
flat out float v_bulb;
void vertex_main(inout vec3 position, inout vec3 normal) {
    v_bulb = float(gl_InstanceID);
}

#fragment
flat in float v_bulb;
void fragment_main(inout SurfaceOut s) {
    s.albedo = v_color.rgb * (0.65 + 0.35 * sin(3.0 * u_time + 1.7 * v_bulb));
    s.alpha = 1.0;
}
