// A warning strip on the ground (local z along it, x across): chevrons fill from the start
// with "progress", then the whole strip flashes with "flash".
#render transparent two_sided no_depth_write unshaded no_fog shadows_off
uniform vec4 color = vec4(1.0, 0.25, 0.18, 1.0);
uniform float progress = 0.0;
uniform float flash = 0.0;
uniform float chevrons = 4.0;
uniform float now = 0.0;

#fragment
void fragment_main(inout SurfaceOut s) {
    float along = v_uv.y;             // 0 at the start, 1 at the end
    float across = (v_uv.x - 0.5) * 2.0;
    float edge = smoothstep(0.78, 0.88, abs(across)) * (1.0 - smoothstep(0.93, 1.0, abs(across)));
    float c = fract(along * chevrons - abs(across) * 0.35 - now * 1.5);
    float chev = smoothstep(0.0, 0.08, c) * (1.0 - smoothstep(0.35, 0.45, c)) * step(abs(across), 0.8);
    float filled = step(along, progress);
    float base = 0.18 + 0.1 * sin(now * 8.0);
    float rim = smoothstep(0.93, 0.97, abs(across));
    float v = base + edge * 0.8 + chev * mix(0.25, 0.9, filled) + flash * 0.9;
    vec3 tint = mix(color.rgb, vec3(1.0), flash * 0.35 + chev * filled * 0.1);
    // The strip's ground between the marks and its outer rim are a dark shade of its colour.
    float lit = clamp(edge + chev * filled + flash, 0.0, 1.0);
    s.albedo = mix(mix(color.rgb * 0.3, tint, lit), color.rgb * 0.15, rim);
    s.alpha = clamp(max(v, rim * 0.8), 0.0, 1.0) * 0.85;
}
