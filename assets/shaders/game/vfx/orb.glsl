// A glowing orb that faces the camera: a bright body in its colour with a light core, a dark
// rim that keeps it apart from any ground, a soft halo and turning star rays. Blended, not
// added, so its hue survives bright backgrounds.
#render transparent two_sided no_depth_write unshaded no_fog shadows_off
uniform vec4 glow_color = vec4(0.62, 0.45, 1.0, 1.0);
uniform vec4 core_color = vec4(1.0);
uniform float star = 0.0;
uniform float spin = 2.0;
uniform float intensity = 1.0;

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
    vec2 p = (v_uv - vec2(0.5)) * 2.0;
    float r = length(p);
    float a = atan(p.y, p.x) + u_time * spin * 0.25;
    float body = 1.0 - smoothstep(0.5, 0.56, r);
    float core = 1.0 - smoothstep(0.08, 0.3, r);
    float rim = smoothstep(0.4, 0.52, r) * body;
    float halo = (1.0 - smoothstep(0.52, 1.0, r)) * 0.45;
    float rays = star * pow(abs(cos(a * 2.5)), 18.0) * (1.0 - smoothstep(0.15, 0.98, r));
    vec3 c = mix(glow_color.rgb, core_color.rgb, core);
    c = mix(c, glow_color.rgb * 0.3, rim * 0.85);
    c = mix(c, mix(glow_color.rgb, core_color.rgb, 0.5), rays * (1.0 - body));
    float alpha = max(body, max(halo, rays * 0.9));
    s.albedo = mix(glow_color.rgb, c, max(body, rays));
    s.alpha = clamp(alpha, 0.0, 1.0) * intensity;
}
