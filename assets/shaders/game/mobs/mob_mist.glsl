// Mist motes: soft puffs facing the camera that swell, drift and fade over their life.
// Custom numbers: birth (on the 32 s clock), life, drift x, drift z (m/s).
#render transparent two_sided no_depth_write unshaded shadows_off
uniform float now = 0.0;

#vertex
out float v_age;
void vertex_main(inout vec3 position, inout vec3 normal) {
    mat4 m = mat4(i_m0, i_m1, i_m2, i_m3);
    float life = max(i_custom.y, 0.01);
    float age = mod(now - i_custom.x + 32.0, 32.0);
    v_age = age / life;
    float k = clamp(v_age, 0.0, 1.0);
    float grow = 0.6 + 0.7 * k;
    vec3 right = vec3(u_view[0][0], u_view[1][0], u_view[2][0]);
    vec3 up = vec3(u_view[0][1], u_view[1][1], u_view[2][1]);
    vec3 drift = vec3(i_custom.z, 0.25, i_custom.w) * age;
    vec3 offset = (right * position.x * length(m[0].xyz) + up * position.y * length(m[1].xyz)) * grow;
    position = inverse(mat3(m)) * (offset + drift);
}

#fragment
in float v_age;
void fragment_main(inout SurfaceOut s) {
    if (v_age > 1.0 || v_age < 0.0) discard;
    vec2 p = (v_uv - vec2(0.5)) * 2.0;
    float r = length(p);
    float puff = pow(max(0.0, 1.0 - r), 1.6);
    float fade = smoothstep(0.0, 0.15, v_age) * (1.0 - smoothstep(0.55, 1.0, v_age));
    s.albedo = v_color.rgb;
    s.alpha = puff * fade * v_color.a;
}
