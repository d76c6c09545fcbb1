// A boss's ground aura: a glowing ring with turning runes and a soft inner pool.
#render transparent additive two_sided no_depth_write unshaded no_fog shadows_off

#fragment
void fragment_main(inout SurfaceOut s) {
    vec2 p = (v_uv - vec2(0.5)) * 2.0;
    float r = length(p);
    if (r > 1.0) discard;
    float a = atan(p.y, p.x) + u_time * 0.6;
    float ring = (1.0 - smoothstep(0.0, 0.07, abs(r - 0.86))) * 1.2;
    float runes = step(0.5, fract(a * 12.0 / 6.2831853)) * (1.0 - smoothstep(0.0, 0.05, abs(r - 0.72))) * 0.8;
    float pool = (1.0 - smoothstep(0.15, 0.95, r)) * (0.45 + 0.1 * sin(u_time * 2.4));
    float v = (ring + runes + pool) * v_color.a;
    s.albedo = v_color.rgb * v;
    s.alpha = clamp(v, 0.0, 1.0);
}
