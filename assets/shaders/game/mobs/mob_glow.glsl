// Glowing eyes: a hot core in a soft halo, in the instance colour at its alpha. With
// "billboard" the quad faces the camera, else it lies as placed.
#render transparent additive two_sided no_depth_write unshaded no_fog shadows_off
uniform float billboard = 1.0;

#vertex
void vertex_main(inout vec3 position, inout vec3 normal) {
    if (billboard > 0.5) {
        mat4 m = mat4(i_m0, i_m1, i_m2, i_m3);
        vec3 right = vec3(u_view[0][0], u_view[1][0], u_view[2][0]);
        vec3 up = vec3(u_view[0][1], u_view[1][1], u_view[2][1]);
        vec3 offset = right * position.x * length(m[0].xyz) + up * position.y * length(m[1].xyz);
        position = inverse(mat3(m)) * offset;
    }
}

#fragment
void fragment_main(inout SurfaceOut s) {
    vec2 p = (v_uv - vec2(0.5)) * 2.0;
    float r = length(p);
    float halo = pow(max(0.0, 1.0 - r), 2.0);
    float core = 1.0 - smoothstep(0.12, 0.32, r);
    float v = (halo * 0.8 + core) * v_color.a;
    s.albedo = mix(v_color.rgb, vec3(1.0, 0.95, 0.85), core * 0.6) * v;
    s.alpha = clamp(v, 0.0, 1.0);
}
