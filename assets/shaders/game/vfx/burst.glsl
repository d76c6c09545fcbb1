// A hit flash facing the camera: a light core and a ring in the hit's colour that opens and
// fades, edged dark so it reads on any ground.
#render transparent two_sided no_depth_write unshaded no_fog shadows_off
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
    float ring_w = 0.07 + 0.08 * (1.0 - t);
    float ring = 1.0 - smoothstep(0.0, ring_w, abs(r - ring_r));
    float edge = 1.0 - smoothstep(ring_w, ring_w + 0.07, abs(r - ring_r));
    float core = (1.0 - smoothstep(0.0, 0.45 * (1.0 - t) + 0.05, r)) * (1.0 - t);
    float spikes = pow(abs(cos(a * 3.0)), 12.0) * (1.0 - smoothstep(0.0, 0.9, r)) * (1.0 - t) * step(t, 0.6);
    float fade = (1.0 - smoothstep(0.55, 1.0, t)) * step(progress, 1.0);
    float lit = clamp(ring + core * 1.4 + spikes, 0.0, 1.0);
    vec3 bright = mix(color.rgb, vec3(1.0), clamp(core * 0.6, 0.0, 0.6));
    s.albedo = mix(color.rgb * 0.25, bright, lit);
    s.alpha = clamp(max(lit, edge * 0.6), 0.0, 1.0) * fade;
}
