// Fireflies over the water: particle squares turned to the camera at their own scale, a
// glowing dot in the firefly colour whose brightness follows the particle's colour ramp (the
// blink over its life), with a faint warm rim so they read against the dark lake.
#render transparent additive two_sided no_depth_write unshaded shadows_off
uniform vec3 color = vec3(0.92, 1.0, 0.55);

#vertex
void vertex_main(inout vec3 position, inout vec3 normal) {
    mat4 m = mat4(i_m0, i_m1, i_m2, i_m3);
    vec3 right = vec3(u_view[0][0], u_view[1][0], u_view[2][0]);
    vec3 up = vec3(u_view[0][1], u_view[1][1], u_view[2][1]);
    float size = length(m[0].xyz);
    position = inverse(mat3(m)) * ((right * position.x + up * position.y) * size);
    normal = vec3(0.0, 0.0, 1.0);
}

#fragment
void fragment_main(inout SurfaceOut s) {
    float d = length(v_uv * 2.0 - 1.0);
    float glow = exp(-d * d * 6.0) * (1.0 - smoothstep(0.85, 1.0, d));
    float core = exp(-d * d * 40.0);
    s.albedo = mix(color, vec3(1.0), 0.5 * core) * v_color.rgb;
    s.alpha = clamp((glow + core) * v_color.a, 0.0, 1.0);
}
