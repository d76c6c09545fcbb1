// A warning on the ground before a blow or a spell: a rim that holds and a fill that grows
// from the centre until the moment it lands. Custom numbers: birth, seconds.
#render transparent two_sided no_depth_write unshaded no_fog shadows_off
uniform float now = 0.0;

#vertex
out float v_age;
void vertex_main(inout vec3 position, inout vec3 normal) {
    float len = max(i_custom.y, 0.01);
    v_age = mod(now - i_custom.x + 32.0, 32.0) / len;
}

#fragment
in float v_age;
void fragment_main(inout SurfaceOut s) {
    if (v_age < 0.0 || v_age > 1.15) discard;
    vec2 p = (v_uv - vec2(0.5)) * 2.0;
    float r = length(p);
    if (r > 1.0) discard;
    float k = clamp(v_age, 0.0, 1.0);
    float rim = smoothstep(0.84, 0.92, r) * (1.0 - smoothstep(0.97, 1.0, r));
    float fill = (1.0 - smoothstep(k - 0.04, k, r)) * 0.45;
    float pulse = 0.75 + 0.25 * sin(now * 18.0);
    float flash = v_age > 1.0 ? 1.0 - (v_age - 1.0) / 0.15 : 1.0;
    float appear = smoothstep(0.0, 0.08, v_age);
    s.albedo = mix(v_color.rgb, vec3(1.0, 0.95, 0.85), step(1.0, v_age) * 0.5);
    s.alpha = clamp((rim * pulse + fill + 0.08) * appear * flash, 0.0, 1.0) * v_color.a;
}
