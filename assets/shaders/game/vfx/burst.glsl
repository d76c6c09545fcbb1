// A hit flash facing the camera: a white-hot core and a ring that opens and fades.
#render transparent additive two_sided no_depth_write unshaded no_fog shadows_off
uniform vec4 color = vec4(1.0, 0.8, 0.38, 1.0);
uniform float progress = 0.0;

#vertex
void vertex_main(inout vec3 position, inout vec3 normal) {
    mat4 m = mat4(i_m0, i_m1, i_m2, i_m3);
    vec3 right = vec3(u_view[0][0], u_view[1][0], u_view[2][0]);
    vec3 up = vec3(u_view[0][1], u_view[1][1], u_view[2][1]);
    vec3 offset = right * position.x * length(m[0].xyz) + up * position.y * length(m[1].xyz);
    position = inverse(mat3(m)) * offset;
}

#fragment
void fragment_main(inout SurfaceOut s) {
    float t = clamp(progress, 0.0, 1.0);
    vec2 p = (v_uv - vec2(0.5)) * 2.0;
    float r = length(p);
    float a = atan(p.y, p.x);
    float ring_r = 0.25 + 0.7 * (1.0 - (1.0 - t) * (1.0 - t));
    float ring = 1.0 - smoothstep(0.0, 0.07 + 0.08 * (1.0 - t), abs(r - ring_r));
    float core = (1.0 - smoothstep(0.0, 0.45 * (1.0 - t) + 0.05, r)) * (1.0 - t);
    float spikes = pow(abs(cos(a * 3.0)), 12.0) * (1.0 - smoothstep(0.0, 0.9, r)) * (1.0 - t) * step(t, 0.6);
    float fade = 1.0 - smoothstep(0.55, 1.0, t);
    float v = (ring * 0.8 + core * 1.4 + spikes) * fade * step(progress, 1.0);
    s.albedo = mix(color.rgb, vec3(1.0), clamp(core, 0.0, 1.0)) * v * 1.3;
    s.alpha = clamp(v, 0.0, 1.0);
}
