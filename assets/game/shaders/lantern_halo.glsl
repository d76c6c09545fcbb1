// The soft glow round a lantern: a square turned to the camera, its instance colour over a
// round dot that is solid to 0.15 of its radius and fades to the rim; added, and untouched by fog.
#render transparent additive two_sided no_depth_write unshaded no_fog shadows_off
uniform float core = 0.15;

#vertex
void vertex_main(inout vec3 position, inout vec3 normal) {
    mat4 m = mat4(i_m0, i_m1, i_m2, i_m3);
    vec3 right = vec3(u_view[0][0], u_view[1][0], u_view[2][0]);
    vec3 up = vec3(u_view[0][1], u_view[1][1], u_view[2][1]);
    float size = length(m[0].xyz);
    vec3 world = (right * position.x + up * position.y) * size;
    position = inverse(mat3(m)) * world;
    normal = vec3(0.0, 0.0, 1.0);
}

#fragment
void fragment_main(inout SurfaceOut s) {
    float d = clamp(length(v_uv * 2.0 - 1.0), 0.0, 1.0);
    float dot_alpha = d <= core ? 1.0 : 1.0 - (d - core) / max(1.0 - core, 0.0001);
    s.albedo = v_color.rgb;
    s.alpha = clamp(dot_alpha, 0.0, 1.0) * v_color.a;
}
